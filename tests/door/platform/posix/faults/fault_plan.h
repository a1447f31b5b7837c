// The machine's calls with faults in them, for the tests that link the
// second build of the real machine (the one whose sys:: calls come here,
// sys_calls.h). A test writes a plan of what each kind of call meets: an
// error in place of the call (EINTR, EAGAIN) or the call made with fewer
// bytes than asked. Without a plan, or past its end, every call is the
// C library's own.
#pragma once

#include <cerrno>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace dovian::platform::posix::faults {

enum class Call {
  kRead,
  kWrite,
  kPread,
  kPwrite,
  kRecv,
  kSend,
  kPoll,
  kOpen,
  kClose,
  kFstat,
  kStat,
  kLstat,
  kFcntl,
  kIoctl,
  kFlock,
  kFtruncate,
  kFsync,
  kRename,
  kTcgetattr,
  kTcsetattr,
  kTcflush,
  kIsatty,
  kShutdown,
  kPipe2,
  kGetpeername,
  kSignalfd,
};
inline constexpr std::size_t kCallKinds = static_cast<std::size_t>(Call::kSignalfd) + 1;

// What one call meets: an error, answered without making the call, or the
// call made with at most `most` bytes (only a transfer has a count).
struct Step {
  int error = 0;
  std::size_t most = std::numeric_limits<std::size_t>::max();
};
inline constexpr Step kPass{};
inline constexpr Step kInterrupted{EINTR};
inline constexpr Step kWouldBlock{EAGAIN};
constexpr Step Short(std::size_t most) {
  return Step{0, most};
}

// A plan is in force from its making to its end, one at a time. Calls of
// other threads (a lock's helper) meet it too.
class FaultPlan {
 public:
  FaultPlan();
  ~FaultPlan();
  FaultPlan(const FaultPlan&) = delete;
  FaultPlan& operator=(const FaultPlan&) = delete;

  // The next calls of `call` meet `steps`, one each.
  FaultPlan& Next(Call call, std::vector<Step> steps);
  // Past those, every call of `call` meets `steps` in turn, round and round.
  FaultPlan& Always(Call call, std::vector<Step> steps);
  // From now on the transfers of regular files pass untouched: their
  // reads and writes never wait, so a plan for the lines and the console
  // leaves the files alone.
  FaultPlan& SpareFiles();
  // How many calls of `call` met a fault: an error, or a count cut short.
  int Met(Call call) const;

  // For the seam: what this call of `call`, moving `size` bytes (0 for a
  // call that moves none), meets; `file`: it moves them to or from a
  // regular file.
  Step Take(Call call, std::size_t size, bool file = false);

 private:
  struct Script {
    std::vector<Step> next;
    std::size_t taken = 0;
    std::vector<Step> always;
    std::size_t round = 0;
    int met = 0;
  };
  Script& Of(Call call) { return scripts_[static_cast<std::size_t>(call)]; }
  const Script& Of(Call call) const { return scripts_[static_cast<std::size_t>(call)]; }

  std::vector<Script> scripts_;
  bool spareFiles_ = false;
};

// A plan's calls in words, for the names of test cases: "read" for kRead.
std::string CallName(Call call);

}  // namespace dovian::platform::posix::faults
