/*
 * Ends the run by putting back the recorded terminal and descriptor states before std::exit starts
 * on exit handlers and static destructors.
 */
#include "door/platform/posix/process.h"

#include <cstdlib>

#include "door/platform/posix/restore_record.h"

namespace dovian::platform::posix {
namespace {

class PosixProcess final : public Process {
 public:
  [[noreturn]] void Exit(int status) override {
    RestoreAll();
    std::exit(status);
  }
};

}  // namespace

std::unique_ptr<Process> MakePosixProcess() {
  return std::make_unique<PosixProcess>();
}

}  // namespace dovian::platform::posix
