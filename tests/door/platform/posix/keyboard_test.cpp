// The sysop's keyboard on a pipe and on a terminal (a pty the test drives).
#include "door/platform/posix/console/keyboard.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "door/platform/posix/console/console.h"
#include "door/platform/posix/console/terminal_mode.h"
#include "door/platform/posix/system/restore_record.h"
#include "tests/support/pty.h"

namespace dovian::platform::posix {
namespace {

// Asks KeyWaiting before each TakeKey, because TakeKey with nothing left gives a key of (0, 0)
// that would look like a real entry.
std::vector<KeyStroke> TakeAll(PosixKeyboard& keyboard) {
  std::vector<KeyStroke> keys;
  while (keyboard.KeyWaiting()) keys.push_back(keyboard.TakeKey());
  return keys;
}

// Returns void because ASSERT_EQ needs that. A failed or short write marks the test failed but
// only leaves this helper; the calling test runs on.
void Write(int fd, std::string_view bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Both arguments are narrowed to a byte, so a row can mix character literals and plain numbers
// without sign or width differences.
MATCHER_P2(IsKey, character, scanCode, "") {
  return arg.character == static_cast<std::uint8_t>(character) &&
         arg.scanCode == static_cast<std::uint8_t>(scanCode);
}

class PipedKeyboard : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe(fds_), 0); }
  void TearDown() override {
    ::close(fds_[0]);
    // CloseWriter leaves -1 here, which keeps the same descriptor number from being closed twice.
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  // A pipe's reader meets end of file only once the write end is closed, so tests call this to end
  // the input.
  void CloseWriter() {
    ::close(fds_[1]);
    fds_[1] = -1;
  }
  // fds_[0] is the end the keyboard reads, fds_[1] the end the test writes.
  int fds_[2] = {-1, -1};
};

TEST_F(PipedKeyboard, BytesAreKeysAndLineEndsAreEnter) {
  ConsoleInput input(fds_[0], false, false);
  PosixKeyboard keyboard(input);
  // The CR LF after 'N' makes one Enter, while a lone LF or a lone CR makes one each. Nothing
  // decodes escape sequences on a pipe, so "\x1b[A" stays three keys: 27, '[' and 'A'.
  Write(fds_[1], "y\nN\r\nq\r\x1b[A");
  EXPECT_THAT(TakeAll(keyboard),
              ::testing::ElementsAre(IsKey('y', 0), IsKey(13, 0), IsKey('N', 0), IsKey(13, 0),
                                     IsKey('q', 0), IsKey(13, 0), IsKey(27, 0), IsKey('[', 0),
                                     IsKey('A', 0)));
}

TEST_F(PipedKeyboard, KeyWaitingDoesNotBlockAndEndOfInputMeansNoKeyEver) {
  ConsoleInput input(fds_[0], false, false);
  PosixKeyboard keyboard(input);
  EXPECT_FALSE(keyboard.KeyWaiting());  // returns at once with the writer still open
  // An empty pipe and an ended one both answer false to KeyWaiting; only NoMoreKeys tells them
  // apart.
  EXPECT_FALSE(keyboard.NoMoreKeys());
  CloseWriter();
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_TRUE(keyboard.NoMoreKeys());
  EXPECT_THAT(keyboard.TakeKey(), IsKey(0, 0));
}

TEST_F(PipedKeyboard, StandardInputThatIsTheLineGivesNoKey) {
  ConsoleInput input(fds_[0], false, true);
  PosixKeyboard keyboard(input);
  Write(fds_[1], "x");
  EXPECT_FALSE(keyboard.KeyWaiting());
  char byte = 0;
  // The write end is still open, so if the keyboard had taken the byte this read would hang rather
  // than fail.
  EXPECT_EQ(::read(fds_[0], &byte, 1), 1) << "the byte is left for the line";
}

TEST_F(PipedKeyboard, ConsoleReadsGiveTheBytesThenTheEnd) {
  ConsoleInput input(fds_[0], false, false);
  PosixKeyboard keyboard(input);
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  LocalScreen screen(nowhere, false);
  auto console = MakePosixConsole(screen, input, keyboard);
  Write(fds_[1], "k");
  ASSERT_TRUE(keyboard.KeyWaiting());  // the keyboard has taken the byte from the kernel
  Write(fds_[1], "line\r\n");
  // The read loop below stops when Read returns 0, which needs the end of file; with the writer
  // open it would wait for more.
  CloseWriter();
  std::vector<std::uint8_t> buffer(128);
  std::string got;
  while (const std::size_t n = console->Read(buffer))
    got.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
  // The key already decoded stays a key; the rest is the console's.
  EXPECT_EQ(got, "line\r\n");
  EXPECT_THAT(keyboard.TakeKey(), IsKey('k', 0));
  ::close(nowhere);
}

// A terminal: the test holds the pty's master side, the keyboard its slave.
class TerminalKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::optional<tembrel::test::PtyMaster> pty = tembrel::test::OpenPtyMaster();
    ASSERT_TRUE(pty);
    master_ = pty->fd;
    // O_NOCTTY keeps the pty from becoming the test process's controlling terminal.
    slave_ = ::open(pty->slavePath.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    // Without raw mode the terminal would hold bytes back until a line end, so a lone Esc would
    // never become readable, and its own echo would mix with what Shown reads.
    rawEntry_ = EnterRawMode(slave_);
    ASSERT_GE(rawEntry_, 0);
  }
  void TearDown() override {
    // The settings go back while the slave is still open.
    RestoreEntry(rawEntry_);
    ::close(slave_);
    ::close(master_);
  }

  // Waits until the slave has something to read.
  void Arrive() { ::poll(std::vector<pollfd>{{slave_, POLLIN, 0}}.data(), 1, 1000); }

  // What the terminal has shown: read from the master side until `size`
  // bytes have come, or nothing more has for a second.
  std::string Shown(std::size_t size) {
    std::string shown;
    char buffer[64];
    // A read is appended whole, so the result can be longer than `size`; surplus output that comes
    // in the same read then fails the caller's comparison instead of being cut off.
    while (shown.size() < size &&
           ::poll(std::vector<pollfd>{{master_, POLLIN, 0}}.data(), 1, 1000) > 0) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      shown.append(buffer, static_cast<std::size_t>(n));
    }
    return shown;
  }

  int master_ = -1;
  int slave_ = -1;
  int rawEntry_ = -1;
};

TEST_F(TerminalKeyboard, EscapeSequencesBecomeExtendedKeys) {
  ConsoleInput input(slave_, true, false);
  PosixKeyboard keyboard(input);
  // Thirteen bytes make six keys: 'a', Enter, Backspace from DEL, then F1, Up and Page Down from
  // sequences of 3, 3 and 4 bytes.
  Write(master_, "a\r\x7f\x1bOP\x1b[A\x1b[6~");
  Arrive();
  EXPECT_THAT(TakeAll(keyboard),
              ::testing::ElementsAre(IsKey('a', 0), IsKey(13, 0), IsKey(8, 0), IsKey(0, 0x3B),
                                     IsKey(0, 0x48), IsKey(0, 0x51)));
}

TEST_F(TerminalKeyboard, LoneEscIsAKeyOnlyAfterTheGap) {
  ConsoleInput input(slave_, true, false);
  PosixKeyboard keyboard(input);
  Write(master_, "\x1b");
  Arrive();
  // The Esc has arrived but may still begin a sequence, so no key is reported yet.
  EXPECT_FALSE(keyboard.KeyWaiting());
  // Sleeps 10 ms beyond kEscapeGap so that the gap has surely passed at the next look.
  std::this_thread::sleep_for(kEscapeGap + std::chrono::milliseconds(10));
  ASSERT_TRUE(keyboard.KeyWaiting());
  EXPECT_THAT(keyboard.TakeKey(), IsKey(27, 0));
}

TEST_F(TerminalKeyboard, SequenceSplitWithinTheGapIsStillOneKey) {
  ConsoleInput input(slave_, true, false);
  PosixKeyboard keyboard(input);
  Write(master_, "\x1b[");
  Arrive();
  EXPECT_FALSE(keyboard.KeyWaiting());
  // Has to come before kEscapeGap runs out; after it, the held "\x1b[" would no longer wait for
  // its final letter.
  Write(master_, "B");
  Arrive();
  ASSERT_TRUE(keyboard.KeyWaiting());
  EXPECT_THAT(keyboard.TakeKey(), IsKey(0, 0x50));
  // All three bytes went into the Down key, so neither '[' nor 'B' is left over as a letter.
  EXPECT_FALSE(keyboard.KeyWaiting());
}

TEST_F(TerminalKeyboard, ConsoleLineEditorEchoesAndTakesBackspace) {
  ConsoleInput input(slave_, true, false);
  PosixKeyboard keyboard(input);
  // The screen writes to the slave, so the editor's echo comes out on the master side, where Shown
  // reads it.
  LocalScreen screen(slave_, false);
  auto console = MakePosixConsole(screen, input, keyboard);
  // The literal is split because 'c' is a hex digit: written together, "\x7fc" would be read as
  // one escape.
  Write(master_,
        "ab\x7f"
        "c\x1b[D\r");
  std::vector<std::uint8_t> buffer(128);
  const std::size_t n = console->Read(buffer);
  // DEL removes the 'b', the Left key adds nothing, and Enter ends the line as CR LF.
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n)), "ac\r\n");
  // The terminal's output processing turns the echoed LF into CR LF.
  const std::string echo = "ab\b \bc\r\r\n";
  // Nine bytes: "ab", then "\b \b" to step back, blank the 'b' and step back again, then 'c', CR
  // and the widened LF. The Left key echoes nothing.
  EXPECT_EQ(Shown(echo.size()), echo);
}

TEST(TerminalMode, RestoresTheSettingsOnTheWayOut) {
  const std::optional<tembrel::test::PtyMaster> pty = tembrel::test::OpenPtyMaster();
  ASSERT_TRUE(pty);
  const int master = pty->fd;
  const int slave = ::open(pty->slavePath.c_str(), O_RDWR | O_NOCTTY);
  termios before{};
  ASSERT_EQ(::tcgetattr(slave, &before), 0);
  const int entry = EnterRawMode(slave);
  ASSERT_GE(entry, 0);
  termios raw{};
  ::tcgetattr(slave, &raw);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON), 0U);
  // ISIG stays on, so Ctrl-C at the sysop's terminal still raises its signal.
  EXPECT_NE(raw.c_lflag & ISIG, 0U);
  RestoreEntry(entry);
  termios after{};
  ::tcgetattr(slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  ::close(slave);
  ::close(master);
}

}  // namespace
}  // namespace dovian::platform::posix
