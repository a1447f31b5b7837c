// The built door and the signals a board sends it. A board ends a door whose
// caller hung up with SIGHUP, then SIGTERM, then SIGKILL a few seconds
// later: SIGHUP must end the run as a lost carrier, and SIGTERM (or a
// sysop's Ctrl-C) must end it at once and leave the sysop's terminal as it
// was.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/process/door_process.h"
#include "tests/process/door_waits.h"
#include "tests/process/process_board.h"

namespace tembrel::process_test {
namespace {

class SignalTest : public BoardDoorTest {
 protected:
  void Start(Console console, bool hangUpIgnored = false, bool detached = false,
             std::vector<std::pair<decltype(RLIMIT_CORE), rlim_t>> limits = {}) {
    DoorOptions options;
    options.limits = std::move(limits);
    options.fossil = "0=fd:3";
    options.callerOnDescriptor3 = true;
    options.console = console;
    options.hangUpIgnored = hangUpIgnored;
    options.detached = detached;
    StartDoor(LongList(30), BoardCaller{.ansi = false}, options);
  }

  void Answer(const std::string& text, const std::string& keys) {
    AnswerOn(door_->caller(), door_->caller(), text, keys);
  }
};

// Where the door waits when the hang-up comes, and the status it ends with:
// the pager takes a failed key itself (the carrier exit code, 8); the date
// prompt's line read fails with the lost carrier's I/O error, 192. A board
// started under nohup hands the door SIGHUP ignored; it still counts.
struct HangUpSignalCase {
  const char* name;
  bool atMorePrompt;
  int status;
  bool hangUpIgnored = false;
};

// Names the case in test listings.
void PrintTo(const HangUpSignalCase& c, std::ostream* out) {
  *out << c.name;
}

class HangUpSignalTest : public SignalTest, public testing::WithParamInterface<HangUpSignalCase> {};

TEST_P(HangUpSignalTest, SighupEndsTheRunAsALostCarrier) {
  Start(Console::kPipes, GetParam().hangUpIgnored);
  if (GetParam().atMorePrompt) {
    Answer(kDatePrompt, "\r");
    ASSERT_TRUE(door_->caller().WaitFor(MorePromptAfter(kEntriesOnFirstPage)))
        << door_->Transcript();
  } else {
    ASSERT_TRUE(door_->caller().WaitFor(kDatePrompt)) << door_->Transcript();
  }
  // The signal must find the door waiting for the caller's key, past the
  // prompt's drain.
  ASSERT_TRUE(WaitsForAKey(door_->process())) << door_->Transcript();
  door_->process().Signal(SIGHUP);

  EXPECT_TRUE(ExitedWith(door_->Wait(5s), GetParam().status)) << door_->Transcript();
  EXPECT_EQ(Log(), std::vector<std::string>{"+ TEMBREL John Doe: start."});
}

INSTANTIATE_TEST_SUITE_P(
    Waits, HangUpSignalTest,
    testing::Values(HangUpSignalCase{"AtTheDatePrompt", false, 192},
                    HangUpSignalCase{"AtTheMorePrompt", true, 8},
                    HangUpSignalCase{"IgnoredByTheBoardsShell", false, 192, true}),
    [](const testing::TestParamInfo<HangUpSignalCase>& p) { return p.param.name; });

// The local line (FOSSIL unset): the caller is whoever sits at the door's
// standard input and output, as on a board that runs the door on the
// caller's own pty. The board's SIGHUP, or the pty closed under the door
// (the kernel's SIGHUP), used to go unnoticed there, and a door whose
// caller had left waited out its two-minute time-out. It now ends the run
// as a hang-up on a line does.
struct LocalHangUpCase {
  const char* name;
  Console console;
  bool atMorePrompt;
  bool closeTerminal;  // the pty's other side goes, instead of a kill
  int status;
};

void PrintTo(const LocalHangUpCase& c, std::ostream* out) {
  *out << c.name;
}

class LocalHangUpTest : public SignalTest, public testing::WithParamInterface<LocalHangUpCase> {};

TEST_P(LocalHangUpTest, AHangUpOnTheLocalLineEndsTheRunAsOnACallersLine) {
  const LocalHangUpCase& c = GetParam();
  ASSERT_TRUE(WriteBoard(board_.path(), LongList(30), BoardCaller{.ansi = false}));
  DoorOptions options;
  options.console = c.console;
  door_ = std::make_unique<DoorRun>(board_.path(), options);
  ASSERT_TRUE(door_->started());
  Channel& screen = door_->screen();
  ASSERT_TRUE(screen.WaitFor(kDatePrompt)) << door_->Transcript();
  if (c.atMorePrompt) {
    ASSERT_TRUE(door_->keyboard().Send("\r"));
    ASSERT_TRUE(screen.WaitFor(MorePromptAfter(kEntriesOnFirstPage))) << door_->Transcript();
  }
  ASSERT_TRUE(WaitsForAKey(door_->process())) << door_->Transcript();
  if (c.closeTerminal) {
    screen.HangUp();
  } else {
    door_->process().Signal(SIGHUP);
  }

  // Far sooner than the input time-out of two minutes.
  EXPECT_TRUE(ExitedWith(door_->Wait(), c.status)) << door_->Transcript();
  EXPECT_EQ(Log(), std::vector<std::string>{"+ TEMBREL John Doe: start."});
}

INSTANTIATE_TEST_SUITE_P(
    LocalLine, LocalHangUpTest,
    testing::Values(LocalHangUpCase{"SighupAtTheDatePrompt", Console::kPipes, false, false, 192},
                    LocalHangUpCase{"SighupAtTheMorePrompt", Console::kPipes, true, false, 8},
                    LocalHangUpCase{"PtyClosedAtTheDatePrompt", Console::kTerminal, false, true,
                                    192},
                    LocalHangUpCase{"PtyClosedAtTheMorePrompt", Console::kTerminal, true, true, 8}),
    [](const testing::TestParamInfo<LocalHangUpCase>& p) { return std::string(p.param.name); });

// The door started at the sysop's terminal (its controlling terminal, put
// in raw mode for the keyboard) with the caller on descriptor 3.
class TerminalEndTest : public SignalTest, public testing::WithParamInterface<int> {};

TEST_P(TerminalEndTest, TheSignalEndsTheDoorAtOnceWithTheTerminalRestored) {
  const int signal = GetParam();
  Start(Console::kTerminal);
  ASSERT_TRUE(door_->caller().WaitFor(kDatePrompt)) << door_->Transcript();
  ASSERT_FALSE(IsCooked(door_->terminal())) << "the door runs with its terminal in raw mode";

  door_->process().Signal(signal);
  EXPECT_TRUE(ExitedWith(door_->Wait(2s), 128 + signal)) << door_->Transcript();
  EXPECT_TRUE(HasSettings(door_->terminal(), door_->terminalBefore()));
  EXPECT_TRUE(IsCooked(door_->terminal()));
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalEndTest, testing::Values(SIGTERM, SIGINT, SIGQUIT),
                         [](const testing::TestParamInfo<int>& p) {
                           return std::string(sigabbrev_np(p.param));
                         });

// A door that crashes puts the sysop's terminal back before the crash
// ends it, as the signal's own end (no core here, so none is left behind).
class FatalSignalTest : public SignalTest, public testing::WithParamInterface<int> {};

TEST_P(FatalSignalTest, ACrashLeavesTheTerminalAsItWasAndStillEndsTheDoor) {
  const int signal = GetParam();
  Start(Console::kTerminal, false, false, {{RLIMIT_CORE, 0}});
  ASSERT_TRUE(door_->caller().WaitFor(kDatePrompt)) << door_->Transcript();
  ASSERT_FALSE(IsCooked(door_->terminal())) << "the door runs with its terminal in raw mode";

  door_->process().Signal(signal);
  const std::optional<int> status = door_->Wait(2s);
  EXPECT_EQ(StatusText(status), "killed by signal " + std::to_string(signal));
  EXPECT_TRUE(HasSettings(door_->terminal(), door_->terminalBefore()));
  EXPECT_TRUE(IsCooked(door_->terminal()));
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignalTest, testing::Values(SIGSEGV, SIGABRT),
                         [](const testing::TestParamInfo<int>& p) {
                           return std::string(sigabbrev_np(p.param));
                         });

TEST_F(SignalTest, ANormalEndLeavesTheTerminalAsItWas) {
  Start(Console::kTerminal);
  Answer(kDatePrompt, "\r");
  Answer(kMorePrompt, "Y");
  Answer(kPressEnter, "\r");
  EXPECT_TRUE(ExitedWith(door_->Wait(), 0)) << door_->Transcript();
  EXPECT_TRUE(HasSettings(door_->terminal(), door_->terminalBefore()));
}

// A door a board started without a terminal (no shell's job control could
// ever continue it) used to stop for good on a stop signal, holding its
// caller's line. It now takes no notice of them and serves the caller.
class StopSignalTest : public SignalTest, public testing::WithParamInterface<int> {};

TEST_P(StopSignalTest, ADoorWithoutATerminalTakesNoNoticeOfAStopSignal) {
  Start(Console::kPipes, false, true);
  ASSERT_TRUE(door_->caller().WaitFor(kDatePrompt)) << door_->Transcript();
  door_->process().Signal(GetParam());
  ASSERT_TRUE(door_->caller().Send("\r"));
  Answer(kMorePrompt, "Y");
  Answer(kPressEnter, "\r");
  EXPECT_TRUE(ExitedWith(door_->Wait(), 0)) << door_->Transcript();
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, testing::Values(SIGTSTP, SIGTTIN, SIGTTOU),
                         [](const testing::TestParamInfo<int>& p) {
                           return std::string(sigabbrev_np(p.param));
                         });

// At the sysop's terminal Ctrl-C is a key, character 3, as on the PC's
// keyboard: the line editor drops it. It used to end the door at once with
// 130, with no word in the log. On the local line the sysop's keys drive
// the run, so a Ctrl-C typed into the date goes nowhere and the run goes on.
TEST_F(SignalTest, CtrlCAtTheSysopsTerminalIsAKeyTheLineEditorDrops) {
  ASSERT_TRUE(WriteBoard(board_.path(), ShortList(), BoardCaller{.ansi = false}));
  DoorOptions options;
  options.console = Console::kTerminal;
  door_ = std::make_unique<DoorRun>(board_.path(), options);
  ASSERT_TRUE(door_->started());
  Channel& terminal = door_->screen();
  ASSERT_TRUE(terminal.WaitFor(kDatePrompt)) << door_->Transcript();
  ASSERT_TRUE(terminal.Send("\x03\r"));
  ASSERT_TRUE(terminal.WaitFor(kPressEnter)) << door_->Transcript();
  ASSERT_TRUE(terminal.Send("\r"));
  EXPECT_TRUE(ExitedWith(door_->Wait(), 0)) << door_->Transcript();
  EXPECT_EQ(Log(), (std::vector<std::string>{"+ TEMBREL John Doe: start.",
                                             "  TEMBREL John Doe: 2 files found.",
                                             "- TEMBREL John Doe: Normal ending."}));
  EXPECT_TRUE(HasSettings(door_->terminal(), door_->terminalBefore()));
}

}  // namespace
}  // namespace tembrel::process_test
