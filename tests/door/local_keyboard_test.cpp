/*
 * The tests drive LocalKeyboard with simulated keys and watch how it turns keystrokes into bytes.
 * An extended key takes two reads: the first gives zero and leaves the scan code pending, and the
 * second gives that code before the buffer is looked at again. Simulated time, idle calls and
 * event waits are counted to show when a read gives time away or sleeps.
 */
#include "door/local_keyboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "tests/sim/sim_clock.h"
#include "tests/sim/sim_event_wait.h"
#include "tests/sim/sim_fossil.h"
#include "tests/sim/sim_keyboard.h"
#include "tests/sim/sim_timer.h"

namespace dovian {
namespace {

using namespace std::chrono_literals;
using platform::KeyStroke;

class LocalKeyboardTest : public ::testing::Test {
 protected:
  // Members are built in the order of declaration, and the later ones take references to the
  // earlier ones, so the clock must stay first and the keyboard last.
  sim::SimClock clock;
  sim::SimTimer timer{clock};
  sim::SimKeyboard keys{clock};
  sim::SimFossil fossil{clock};
  sim::SimEventWait events{clock, fossil, keys};
  LocalKeyboard keyboard{keys, timer, events};
};

TEST_F(LocalKeyboardTest, EachKeyReadsAsItsCharacterOrAsZeroAndItsScanCode) {
  struct Case {
    const char* what;
    KeyStroke key;
    std::vector<std::uint8_t> reads;
  };
  const Case cases[] = {
      {"a", sim::CharKey('a'), {'a'}},
      {"Enter", sim::kEnter, {13}},
      {"F1", sim::kF1, {0, 59}},
      {"Up", sim::kUpArrow, {0, 0x48}},
      {"Ctrl-Break reads as Ctrl-C", sim::kCtrlBreak, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    keys.Press(c.key);
    std::vector<std::uint8_t> reads;
    // The number of reads follows from the expected bytes: one for 'a', two for F1. The checks
    // after it prove that no half of a key is left over.
    for (std::size_t i = 0; i < c.reads.size(); ++i) reads.push_back(keyboard.ReadKey());
    EXPECT_EQ(reads, c.reads);
    EXPECT_EQ(keyboard.PendingScanCode(), 0);
    EXPECT_FALSE(keyboard.KeyPressed());
  }
}

TEST_F(LocalKeyboardTest, TheSecondHalfOfAnExtendedKeyIsThereWithoutWaiting) {
  keys.Press(sim::kF1);
  keys.Type("b");
  EXPECT_EQ(keyboard.ReadKey(), 0);
  // The buffer holds only 'b' now, yet the scan code comes first.
  EXPECT_TRUE(keyboard.KeyPressed());
  // These readings are taken after the first half of F1, so the equalities below cover only the
  // read of the scan code, which must neither idle nor move the clock.
  const std::uint64_t idles = timer.IdleCalls();
  const auto before = clock.Elapsed();
  EXPECT_EQ(keyboard.ReadKey(), 59);
  EXPECT_EQ(timer.IdleCalls(), idles);
  EXPECT_EQ(clock.Elapsed(), before);
  EXPECT_EQ(keyboard.ReadKey(), 'b');
}

TEST_F(LocalKeyboardTest, TheScanCodeIsPendingEvenWithAnEmptyBuffer) {
  keys.Press(sim::kF10);
  EXPECT_EQ(keyboard.ReadKey(), 0);
  // The first read takes the whole keystroke out of the buffer, so KeyPressed can be true here
  // only because of the pending scan code.
  EXPECT_EQ(keys.KeysLeft(), 0u);
  EXPECT_TRUE(keyboard.KeyPressed());
  EXPECT_TRUE(keyboard.KeyPressed());
  EXPECT_EQ(keyboard.ReadKey(), 0x44);
  EXPECT_FALSE(keyboard.KeyPressed());
}

TEST_F(LocalKeyboardTest, KeyPressedNeverTakesAKey) {
  EXPECT_FALSE(keyboard.KeyPressed());
  keys.Type("x");
  EXPECT_TRUE(keyboard.KeyPressed());
  EXPECT_TRUE(keyboard.KeyPressed());
  EXPECT_EQ(keys.KeysLeft(), 1u);
  EXPECT_EQ(keyboard.ReadKey(), 'x');
  EXPECT_FALSE(keyboard.KeyPressed());
}

// The idle call still comes first, once; then the read sleeps until the
// key comes instead of asking again and again.
TEST_F(LocalKeyboardTest, ReadKeyGivesTimeAwayOnceAndWakesWhenTheKeyComes) {
  // Even a key that is already waiting is read after one idle call.
  keys.Type("a");
  EXPECT_EQ(keyboard.ReadKey(), 'a');
  EXPECT_EQ(timer.IdleCalls(), 1u);
  EXPECT_EQ(events.Waits(), 0u);

  keys.Type("z", 50ms);
  EXPECT_FALSE(keyboard.KeyPressed());
  EXPECT_EQ(keyboard.ReadKey(), 'z');
  // The clock stands at exactly 50ms, so the earlier read of 'a' took no virtual time and this one
  // woke as soon as 'z' arrived.
  EXPECT_EQ(clock.Elapsed(), 50ms);
  EXPECT_EQ(timer.IdleCalls(), 2u);
  EXPECT_EQ(events.Waits(), 1u);
}

}  // namespace
}  // namespace dovian
