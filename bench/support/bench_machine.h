// A machine for measuring the door's own work in one process: the real
// file system (so the file list is read the way the door reads it), a
// console that only counts what it is given, and the simulated clock,
// keyboard, FOSSIL and exit, which cost nothing and never wait for real.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "door/platform/machine.h"
#include "tests/sim/sim_machine.h"

namespace bench {

// A console that throws its output away.
class SinkConsole final : public dovian::platform::Console {
 public:
  void Write(std::span<const std::uint8_t> bytes) override { written_ += bytes.size(); }
  std::size_t Read(std::span<std::uint8_t>) override { return 0; }
  void ShowUtf8() override {}
  std::uint64_t Written() const { return written_; }

 private:
  std::uint64_t written_ = 0;
};

class SinkMachine {
 public:
  SinkMachine();
  SinkMachine(const SinkMachine&) = delete;
  SinkMachine& operator=(const SinkMachine&) = delete;

  dovian::platform::Machine& Machine() { return machine_; }
  // Keys for `count` "More" prompts, each answered with Y.
  void AnswerPrompts(std::size_t count);
  // Runs `body`; answers true when the program ended inside it.
  bool Run(const std::function<void()>& body);

  const SinkConsole& console() const { return console_; }

 private:
  sim::SimMachine sim_;
  std::unique_ptr<dovian::platform::FileSystem> files_;
  SinkConsole console_;
  dovian::platform::Machine machine_;
};

}  // namespace bench
