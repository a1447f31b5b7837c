// Whole calls of the door built on the machine with faults
// (tembrel_with_faults, plan_from_environment.cpp), beside the same calls
// of the door itself: with the machine's calls interrupted, refusing for a
// moment or moving a byte at a time, the caller, the sysop and the log see
// what they see without.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/process/door_process.h"
#include "tests/process/process_board.h"
#include "tests/support/case_name.h"

namespace tembrel::process_test {
namespace {

struct LineCase {
  const char* name;
  std::optional<std::string> fossil;  // none: the local line, at the console
  bool onDescriptor3 = true;          // the caller's socket is descriptor 3
  std::vector<int> alsoOn{};          // and these of the door's standard descriptors
};

struct FaultCase {
  const char* name;
  const char* plan;  // TEMBREL_FAULTS
};

void PrintTo(const LineCase& c, std::ostream* out) {
  *out << c.name;
}
void PrintTo(const FaultCase& c, std::ostream* out) {
  *out << c.name;
}

const LineCase kLines[] = {
    {"socket", "0=fd:3"},
    {"telnet", "0=telnet:3"},
    {"socket as standard input and output", "0=stdio", false, {0, 1}},
    {"local line", std::nullopt, false},
};

// Only what the machine does: EINTR from the calls a signal can interrupt,
// EAGAIN from the transfers of the descriptors that never wait (a regular
// file's never do), and any transfer cut short.
const FaultCase kFaults[] = {
    {"every transfer one byte at a time",
     "read=short:1;write=short:1;pread=short:1;pwrite=short:1;recv=short:1;send=short:1"},
    {"every call interrupted once",
     "read=interrupted,pass;write=interrupted,pass;pread=interrupted,pass;"
     "pwrite=interrupted,pass;recv=interrupted,pass;send=interrupted,pass;"
     "poll=interrupted,pass;open=interrupted,pass;close=interrupted,pass;"
     "tcsetattr=interrupted,pass;flock=interrupted,pass;ftruncate=interrupted,pass;"
     "fsync=interrupted,pass"},
    {"every transfer of the line and the console would block once",
     "sparefiles;read=wouldblock,pass;write=wouldblock,pass;recv=wouldblock,pass;"
     "send=wouldblock,pass"},
};

// What one call left: its status and what each of its parties saw.
struct CallSeen {
  std::optional<int> status;
  std::string line;
  std::string screen;
  std::vector<std::string> log;
  std::string errors;
};

class DoorThroughFaults : public ::testing::TestWithParam<std::tuple<LineCase, FaultCase>> {
 protected:
  // A caller without ANSI who pages on once, stops at the second "More"
  // and ends.
  CallSeen Call(const std::string& binary, const std::string& plan) {
    TempDir board;
    EXPECT_TRUE(WriteBoard(board.path(), LongList(60), BoardCaller{.ansi = false}));
    DoorOptions options;
    const LineCase& line = std::get<0>(GetParam());
    options.fossil = line.fossil;
    options.callerOnDescriptor3 = line.onDescriptor3;
    options.callerAlsoOn = line.alsoOn;
    const bool local = !options.fossil;
    const bool screen = std::ranges::find(line.alsoOn, 1) == line.alsoOn.end();
    options.binary = binary;
    options.environment = {{"TEMBREL_FAULTS", plan}};
    DoorRun door(board.path(), options);
    CallSeen seen;
    if (!door.started()) {
      ADD_FAILURE() << binary << " did not start";
      return seen;
    }
    const int second = kEntriesOnFirstPage + kEntriesOnLaterPages;
    const std::vector<std::pair<std::string, std::string>> answers = {
        {kDatePrompt, "\r"},
        {MorePromptAfter(kEntriesOnFirstPage), "Y"},
        {MorePromptAfter(second), "N"},
        {kPressEnter, "\r"},
    };
    // On the local line the sysop is the caller: the keys come from the
    // keyboard and the session is seen on the screen.
    Channel& reads = local ? door.screen() : door.caller();
    Channel& types = local ? door.keyboard() : door.caller();
    for (const auto& [text, keys] : answers) {
      if (!reads.WaitFor(text)) {
        ADD_FAILURE() << "waiting for '" << Printable(text) << "'\n" << door.Transcript();
        break;
      }
      EXPECT_TRUE(types.Send(keys));
    }
    seen.status = door.Wait();
    if (!local) {
      EXPECT_TRUE(door.caller().WaitForEnd());
      seen.line = door.caller().Received();
    }
    // Every byte the door wrote, once its ends have closed.
    if (screen) {
      EXPECT_TRUE(door.screen().WaitForEnd());
      seen.screen = door.screen().Received();
    }
    EXPECT_TRUE(door.errors().WaitForEnd());
    seen.errors = door.errors().Received();
    std::vector<std::string> lines;
    EXPECT_TRUE(ReadLog(board.path(), lines));
    seen.log = TagsAndTexts(lines);
    return seen;
  }
};

TEST_P(DoorThroughFaults, TheCallerTheSysopAndTheLogSeeWhatTheySeeWithoutFaults) {
  const CallSeen plain = Call(kDoorBinary, "");
  const CallSeen faulty = Call(TEMBREL_DOOR_WITH_FAULTS, std::get<1>(GetParam()).plan);
  EXPECT_TRUE(ExitedWith(plain.status, 2));
  EXPECT_EQ(StatusText(faulty.status), StatusText(plain.status));
  EXPECT_EQ(Printable(faulty.line), Printable(plain.line));
  EXPECT_EQ(Printable(faulty.screen), Printable(plain.screen));
  EXPECT_EQ(faulty.log, plain.log);
  EXPECT_TRUE(faulty.errors.find("faults met: ") != std::string::npos &&
              faulty.errors.find("faults met: 0\n") == std::string::npos)
      << "the plan never reached the door: " << Printable(faulty.errors);
}

INSTANTIATE_TEST_SUITE_P(Calls, DoorThroughFaults,
                         ::testing::Combine(::testing::ValuesIn(kLines),
                                            ::testing::ValuesIn(kFaults)),
                         tembrel::test::CombinedCaseName());

}  // namespace
}  // namespace tembrel::process_test
