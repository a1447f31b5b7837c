// The simulated end of the program.
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "door/platform/process.h"

namespace sim {

// What SimProcess::Exit throws. The library itself never throws; this is
// the test's only way to leave a [[noreturn]] exit and still look at the
// line, the console and the files afterwards, the way a board looks at a
// door that has ended. Only RunLibrary (or a test) catches it.
class ProgramExit : public std::exception {
 public:
  explicit ProgramExit(int exitStatus)
      : status(exitStatus), message_("the program ended with status " + std::to_string(status)) {}
  const char* what() const noexcept override { return message_.c_str(); }

  int status;

 private:
  std::string message_;
};

class SimProcess final : public dovian::platform::Process {
 public:
  // Records `status` and throws ProgramExit{status}.
  [[noreturn]] void Exit(int status) override;

  // The status of the last exit, if the program has ended.
  std::optional<int> ExitStatus() const { return exitStatus_; }
  int Exits() const { return exits_; }

 private:
  std::optional<int> exitStatus_;
  int exits_ = 0;
};

}  // namespace sim
