/*
 * Feeds rows of raw terminal bytes to DecodeTerminalKey and checks what comes back. Each row goes
 * through the one parameterised test below, which compares the outcome, the count of bytes used
 * and, for a decoded key, its character and scan code. The rows also say whether the gap has
 * passed, since the same bytes can mean "wait" before it and a plain Esc after it. Plain keys
 * carry a character with scan code 0; extended keys carry character 0 with a scan code.
 */
#include "door/platform/posix/console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_name.h"

namespace dovian::platform::posix {
namespace {

struct KeyCase {
  const char* what;
  // Built from a C string literal, so a row cannot hold a zero byte. A hex escape also runs on
  // through any hex digits after it: "\x1b[A" is fine because '[' is not one.
  std::string bytes;
  bool gapPassed;
  DecodeOutcome outcome;
  // Bytes used from the front: "ab" gives 1 and leaves 'b'. It is 0 for kIncomplete, as the bytes
  // must stay to be decoded again with more.
  std::size_t consumed;
  std::uint8_t character;
  std::uint8_t scanCode;
};

class TerminalKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TerminalKey, Decodes) {
  const KeyCase& c = GetParam();
  const DecodedKey decoded = DecodeTerminalKey(
      {reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()}, c.gapPassed);
  EXPECT_EQ(decoded.outcome, c.outcome) << c.what;
  EXPECT_EQ(decoded.consumed, c.consumed) << c.what;
  // Rows with another outcome fill character and scanCode with 0, and those zeros are not checked.
  if (c.outcome == DecodeOutcome::kKey) {
    EXPECT_EQ(decoded.key.character, c.character) << c.what;
    EXPECT_EQ(decoded.key.scanCode, c.scanCode) << c.what;
  }
}

constexpr auto kKey = DecodeOutcome::kKey;
constexpr auto kIgnored = DecodeOutcome::kIgnored;
constexpr auto kIncomplete = DecodeOutcome::kIncomplete;

// A dropped sequence still counts in full: "\x1b[200~" uses 6 bytes, so none of them turn up later
// as typed characters. An abandoned one uses only the Esc: "\x1b[1" after the gap gives 27 and
// leaves "[1". Test names come from the row texts and must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Keys, TerminalKey,
    ::testing::Values(
        KeyCase{"letter", "ab", false, kKey, 1, 'a', 0},
        KeyCase{"Enter", "\r", false, kKey, 1, 13, 0},
        KeyCase{"DEL is Backspace", "\x7f", false, kKey, 1, 8, 0},
        KeyCase{"Backspace", "\b", false, kKey, 1, 8, 0},
        KeyCase{"code page byte", "\x82", false, kKey, 1, 0x82, 0},
        KeyCase{"F1 vt100", "\x1bOP", false, kKey, 3, 0, 0x3B},
        KeyCase{"F4 vt100", "\x1bOS", false, kKey, 3, 0, 0x3E},
        KeyCase{"F1 rxvt", "\x1b[11~", false, kKey, 5, 0, 0x3B},
        KeyCase{"F5", "\x1b[15~", false, kKey, 5, 0, 0x3F},
        KeyCase{"F6", "\x1b[17~", false, kKey, 5, 0, 0x40},
        KeyCase{"F10", "\x1b[21~", false, kKey, 5, 0, 0x44},
        KeyCase{"F1 Linux console", "\x1b[[A", false, kKey, 4, 0, 0x3B},
        KeyCase{"F5 Linux console", "\x1b[[E", false, kKey, 4, 0, 0x3F},
        KeyCase{"Up", "\x1b[A", false, kKey, 3, 0, 0x48},
        KeyCase{"Down", "\x1b[B", false, kKey, 3, 0, 0x50},
        KeyCase{"Right", "\x1b[C", false, kKey, 3, 0, 0x4D},
        KeyCase{"Left", "\x1b[D", false, kKey, 3, 0, 0x4B},
        KeyCase{"Up application mode", "\x1bOA", false, kKey, 3, 0, 0x48},
        KeyCase{"Ctrl-Up keeps the key", "\x1b[1;5A", false, kKey, 6, 0, 0x48},
        KeyCase{"Home xterm", "\x1b[H", false, kKey, 3, 0, 0x47},
        KeyCase{"Home vt220", "\x1b[1~", false, kKey, 4, 0, 0x47},
        KeyCase{"Home rxvt", "\x1b[7~", false, kKey, 4, 0, 0x47},
        KeyCase{"End xterm", "\x1bOF", false, kKey, 3, 0, 0x4F},
        KeyCase{"End vt220", "\x1b[4~", false, kKey, 4, 0, 0x4F},
        KeyCase{"Insert", "\x1b[2~", false, kKey, 4, 0, 0x52},
        KeyCase{"Delete", "\x1b[3~", false, kKey, 4, 0, 0x53},
        KeyCase{"Page Up", "\x1b[5~", false, kKey, 4, 0, 0x49},
        KeyCase{"Page Down then more", "\x1b[6~x", false, kKey, 4, 0, 0x51},
        KeyCase{"lone Esc waits for the gap", "\x1b", false, kIncomplete, 0, 0, 0},
        KeyCase{"lone Esc after the gap", "\x1b", true, kKey, 1, 27, 0},
        KeyCase{"unfinished sequence waits", "\x1b[1", false, kIncomplete, 0, 0, 0},
        KeyCase{"unfinished sequence after the gap is Esc", "\x1b[1", true, kKey, 1, 27, 0},
        KeyCase{"Esc then a letter is Esc first", "\x1bx", false, kKey, 1, 27, 0},
        KeyCase{"sequence without a PC key is dropped", "\x1b[200~", false, kIgnored, 6, 0, 0},
        KeyCase{"unknown final letter is dropped", "\x1b[Z", false, kIgnored, 3, 0, 0},
        KeyCase{"control byte inside ends it as Esc", "\x1b[1\r", false, kKey, 1, 27, 0},
        KeyCase{"endless parameters are noise", "\x1b[1111111111111111111111", false, kKey, 1, 27,
                0}),
    [](const auto& c) { return tembrel::test::CaseName(c.param.what); });

}  // namespace
}  // namespace dovian::platform::posix
