/*
 * Ends the process in a fixed order: the caller's hook, then the terminal restore, then std::exit.
 */
#include "door/platform/posix/system/process.h"

#include <cstdlib>
#include <utility>

#include "door/platform/posix/system/restore_record.h"

namespace dovian::platform::posix {
namespace {

class PosixProcess final : public Process {
 public:
  explicit PosixProcess(std::function<void()> beforeExit) : beforeExit_(std::move(beforeExit)) {}

  [[noreturn]] void Exit(int status) override {
    // An empty std::function, the factory's default, would throw if called.
    if (beforeExit_) beforeExit_();
    RestoreAll();
    // Does not unwind the stack, so destructors of callers' locals never run.
    std::exit(status);
  }

 private:
  std::function<void()> beforeExit_;
};

}  // namespace

std::unique_ptr<Process> MakePosixProcess(std::function<void()> beforeExit) {
  return std::make_unique<PosixProcess>(std::move(beforeExit));
}

}  // namespace dovian::platform::posix
