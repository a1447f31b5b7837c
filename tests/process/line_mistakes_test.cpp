// The built door given a FOSSIL setting that cannot reach the caller: it
// runs on the local line then, as the configuration says (or on a
// descriptor no caller is at), and used to do so in silence for the two
// minutes of its time-out while the caller waited.
// It now says on standard error, in one line, which port and line it is
// and why. Its documented uses stay silent: FOSSIL unset (the sysop's test
// at the board's keyboard) and a descriptor that is the caller's socket.

#include <signal.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "tests/process/door_process.h"
#include "tests/process/process_board.h"

namespace tembrel::process_test {
namespace {

struct MistakeCase {
  const char* what;
  std::optional<std::string> fossil;
  bool caller;         // a socket on descriptor 3
  bool callerGone;     // ... whose caller hung up before the door started
  const char* report;  // the line on standard error; "" for none
};

void PrintTo(const MistakeCase& c, std::ostream* out) {
  *out << c.what;
}

class LineMistakeTest : public BoardDoorTest, public testing::WithParamInterface<MistakeCase> {};

TEST_P(LineMistakeTest, SaysOnceWhyTheDoorRunsOnTheLocalLine) {
  const MistakeCase& c = GetParam();
  DoorOptions options;
  options.fossil = c.fossil;
  options.callerOnDescriptor3 = c.caller;
  options.callerGoneBeforeStart = c.callerGone;
  StartDoor(ShortList(), {}, options);
  const std::string report = c.report;
  if (!report.empty()) {
    ASSERT_TRUE(door_->errors().WaitFor(report)) << door_->Transcript();
  } else {
    // The run has gone past the opening of its line to the date prompt.
    Channel& prompt = c.caller && !c.callerGone ? door_->caller() : door_->screen();
    ASSERT_TRUE(prompt.WaitFor(kDatePrompt)) << door_->Transcript();
  }
  door_->process().Signal(SIGTERM);
  door_->Wait();
  EXPECT_TRUE(door_->errors().WaitForEnd());
  EXPECT_EQ(door_->errors().Received(), report.empty() ? "" : report + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Settings, LineMistakeTest,
    testing::Values(
        MistakeCase{"StandardOutputAPipe", "0=fd:1", false, false,
                    "FOSSIL port 0 (fd:1): descriptor 1 is a pipe, not a connected socket, tty "
                    "or pty; no caller can be reached on it."},
        MistakeCase{"CallerGoneBeforeTheStart", "0=fd:3", true, true,
                    "FOSSIL port 0 (fd:3): no carrier when the port was opened; the door runs "
                    "on the local line."},
        MistakeCase{"PortNotListed", "1=fd:3", true, false,
                    "FOSSIL port 0: FOSSIL lists only port 1; the door runs on the local line."},
        MistakeCase{"EmptyValue", "", false, false,
                    "FOSSIL port 0: FOSSIL lists no port; the door runs on the local line."},
        MistakeCase{"UnsetForTheSysopsTest", std::nullopt, false, false, ""},
        MistakeCase{"TheCallersSocket", "0=fd:3", true, false, ""}),
    [](const testing::TestParamInfo<MistakeCase>& setting) {
      return std::string(setting.param.what);
    });

}  // namespace
}  // namespace tembrel::process_test
