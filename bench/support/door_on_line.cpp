#include "bench/support/door_on_line.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>

namespace bench {
namespace {

// How long the end of the line may come after the process's end (later
// only when something the process started still holds the line).
constexpr double kLineEndAfterExitSeconds = 5;

tembrel::test::Duration Millis(double seconds) {
  return std::chrono::duration_cast<tembrel::test::Duration>(
      std::chrono::duration<double>(seconds));
}

}  // namespace

const std::string& DoorBinary() {
  static const std::string binary = [] {
    const char* other = std::getenv("TEMBREL_BENCH_DOOR");
    return std::string(other != nullptr && *other != '\0' ? other : TEMBREL_BINARY);
  }();
  return binary;
}

const std::string& OneByteBinary() {
  static const std::string binary = ONE_BYTE_BINARY;
  return binary;
}

const std::string& ReplayBinary() {
  static const std::string binary = REPLAY_BINARY;
  return binary;
}

tembrel::test::DoorOptions OnTheLine(const std::vector<std::string>& arguments,
                                     const std::string& binary, bool lineOnStandardOutput) {
  tembrel::test::DoorOptions options;
  options.binary = binary;
  options.arguments = arguments;
  options.fossil = "0=fd:3";
  options.callerOnDescriptor3 = true;
  if (lineOnStandardOutput) options.callerAlsoOn = {1};
  return options;
}

bool DoorEnd::ExitedWith(int status) const {
  return WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == status;
}

double DoorEnd::CpuSeconds() const {
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::optional<double> WaitFor(DoorRun& door, std::string_view text, double timeoutSeconds) {
  if (!door.started() || !door.caller().WaitFor(text, Millis(timeoutSeconds))) return std::nullopt;
  return door.caller().MatchedAt();
}

std::optional<double> WaitForLineEnd(DoorRun& door, double timeoutSeconds) {
  if (!door.started() || !door.caller().WaitForEnd(Millis(timeoutSeconds))) return std::nullopt;
  return door.caller().EndedAt();
}

std::optional<DoorEnd> Wait(DoorRun& door, double timeoutSeconds) {
  if (!door.started()) return std::nullopt;
  const std::optional<int> status = door.Wait(Millis(timeoutSeconds));
  if (!status) return std::nullopt;
  // The process has closed its end of the line; the reader may still have
  // its last bytes to take, and the caller's channel is to hold all of them.
  WaitForLineEnd(door, kLineEndAfterExitSeconds);
  return DoorEnd{*status, door.process().usage()};
}

std::optional<DoorEnd> Stop(DoorRun& door) {
  if (door.started()) door.process().Signal(SIGTERM);
  return Wait(door, 10);
}

std::string LineText(const DoorRun& door) {
  return door.started() ? door.caller().Received() : std::string();
}

}  // namespace bench
