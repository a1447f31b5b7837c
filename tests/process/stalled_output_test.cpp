// The built door when what it writes is not read: a sysop's screen that has
// stopped (a paused terminal, a board reading its door's output through a
// pipe late or never), and a caller who stays on line but stops reading.
// Neither may hold the door longer than its own limits say, and neither may
// cost the caller a byte that could still reach him. And whatever way the
// door ends, even killed, the descriptors it shares with the board keep
// the flags the board gave them.

#include <fcntl.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "tests/process/door_process.h"
#include "tests/process/process_board.h"

namespace tembrel::process_test {
namespace {

// The door's clock runs this many times as fast as the real one where a
// test waits for the door's minutes.
constexpr int kFastClock = 40;

// A listing far longer than the line's buffers: 400 entries, 17 "More"
// prompts.
constexpr int kLongEntries = 400;
constexpr int kLongPrompts = 17;

class StalledOutputTest : public BoardDoorTest {
 protected:
  void Start(const boardkit::FileList& list, DoorOptions options) {
    options.fossil = "0=fd:3";
    options.callerOnDescriptor3 = true;
    StartDoor(list, BoardCaller{.ansi = false}, options);
  }
  Channel& Line() { return door_->caller(); }
};

// A screen that nobody reads used to stop the door inside its local echo:
// no carrier watch, no time-out, a door still running a minute after its
// caller hung up. The caller now gets the whole page while the screen is
// stalled, and the door ends within three seconds of the hang-up: at most
// one second of that is the end's wait for the screen.
TEST_F(StalledOutputTest, AStalledScreenNeitherHoldsUpTheCallerNorOutlivesTheHangUp) {
  DoorOptions options;
  options.console = Console::kStalledScreen;
  Start(LongList(60), options);
  AnswerOn(Line(), Line(), kDatePrompt, "\r");
  ASSERT_TRUE(Line().WaitFor("FILE19.ZIP")) << door_->Transcript();
  ASSERT_TRUE(Line().WaitFor(MorePromptAfter(kEntriesOnFirstPage))) << door_->Transcript();
  const auto hungUp = Clock::now();
  Line().HangUp();

  const auto status = door_->Wait(3s);
  EXPECT_LT(Clock::now() - hungUp, 3s);
  // As for any lost carrier: 8 at the prompt's key read, 192 when the
  // hang-up meets the prompt's own write still draining.
  EXPECT_TRUE(ExitedWith(status, 8) || ExitedWith(status, 192)) << door_->Transcript();
  EXPECT_EQ(Log(), std::vector<std::string>{"+ TEMBREL John Doe: start."});
}

// A caller who stays on line but reads nothing more: the door ends with
// 195 and its report after one drain of 300 seconds on its clock (the
// simulated machine shows that it is one drain and not two). Keys typed
// ahead answer every prompt, so that only the output can hold the door.
TEST_F(StalledOutputTest, ACallerWhoStopsReadingIsGivenUpWith195) {
  DoorOptions options;
  options.lineBufferBytes = 4096;
  options.clockSpeed = kFastClock;
  Start(LongList(kLongEntries), options);
  ASSERT_TRUE(Line().WaitFor(kDatePrompt)) << door_->Transcript();
  Line().PauseReading();
  ASSERT_TRUE(Line().Send("\r" + std::string(kLongPrompts, 'Y') + "\r"));
  const auto stopped = Clock::now();

  const auto status = door_->Wait(OnDoorClock(300s + 120s, kFastClock) + kGuard);
  EXPECT_TRUE(ExitedWith(status, 195)) << door_->Transcript();
  EXPECT_GE(Clock::now() - stopped, OnDoorClock(300s, kFastClock) - 1s) << "gave up early";
  EXPECT_TRUE(door_->screen().WaitFor("Runtime error 195 at ", 1s)) << door_->Transcript();
  EXPECT_EQ(Log(), std::vector<std::string>{"+ TEMBREL John Doe: start."});
}

// A pause shorter than the drain limit, as a caller's XOFF or a modem's
// flow control makes one, loses nothing: the listing goes on where it
// stopped and the run ends normally.
TEST_F(StalledOutputTest, ACallerWhoPausesForLessThanTheDrainLimitGetsEverything) {
  DoorOptions options;
  options.lineBufferBytes = 4096;
  options.clockSpeed = kFastClock;
  Start(LongList(kLongEntries), options);
  ASSERT_TRUE(Line().WaitFor(kDatePrompt)) << door_->Transcript();
  Line().PauseReading();
  ASSERT_TRUE(Line().Send("\r" + std::string(kLongPrompts, 'Y')));
  // The pause is the stimulus: 200 seconds on the door's clock.
  std::this_thread::sleep_for(OnDoorClock(200s, kFastClock));
  Line().ResumeReading();
  AnswerOn(Line(), Line(), kPressEnter, "\r");

  EXPECT_TRUE(ExitedWith(door_->Wait(), 0)) << door_->Transcript();
  const std::string line = Line().Received();
  for (const int entry : {1, 200, kLongEntries}) {
    EXPECT_EQ(Occurrences(line, "FILE" + std::to_string(entry) + ".ZIP "), 1) << entry;
  }
  EXPECT_TRUE(InOrder(line, {FilesFound(kLongEntries), kPressEnter})) << Printable(line);
  EXPECT_EQ(Log(), (std::vector<std::string>{"+ TEMBREL John Doe: start.",
                                             "  TEMBREL John Doe: 400 files found.",
                                             "- TEMBREL John Doe: Normal ending."}));
}

// The board hands the door its caller's socket and its own screen; a door
// that set O_NONBLOCK on them and was then killed (nothing runs after a
// SIGKILL) left the board a socket that fails its reads with EAGAIN.
struct KilledCase {
  const char* name;
  std::string fossil;
  bool callerOnDescriptor3;
  std::vector<int> shared;  // the door's descriptors whose flags are looked at
};

void PrintTo(const KilledCase& c, std::ostream* out) {
  *out << c.name;
}

class KilledDoorTest : public BoardDoorTest, public testing::WithParamInterface<KilledCase> {};

TEST_P(KilledDoorTest, AKilledDoorLeavesTheBoardsDescriptorsWithTheirFlags) {
  const KilledCase& c = GetParam();
  DoorOptions options;
  options.fossil = c.fossil;
  options.callerOnDescriptor3 = c.callerOnDescriptor3;
  options.keepDoorEnds = true;
  StartDoor(ShortList(), {}, options);
  std::vector<int> before;
  for (const int fd : c.shared) before.push_back(door_->DoorEndFlags(fd));
  Channel& caller = c.callerOnDescriptor3 ? door_->caller() : door_->screen();
  ASSERT_TRUE(caller.WaitFor(kDatePrompt)) << door_->Transcript();

  door_->process().Signal(SIGKILL);
  ASSERT_TRUE(door_->Wait().has_value());
  for (std::size_t i = 0; i < c.shared.size(); ++i) {
    EXPECT_NE(before[i], -1);
    EXPECT_EQ(door_->DoorEndFlags(c.shared[i]), before[i]) << "descriptor " << c.shared[i];
    EXPECT_EQ(door_->DoorEndFlags(c.shared[i]) & O_NONBLOCK, 0) << "descriptor " << c.shared[i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, KilledDoorTest,
    testing::Values(KilledCase{"CallersSocketAndScreen", "0=fd:3", true, {3, 1}},
                    KilledCase{"StandardInputAndOutput", "0=stdio", false, {0, 1}}),
    [](const testing::TestParamInfo<KilledCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tembrel::process_test
