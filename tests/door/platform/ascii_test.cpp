/*
 * The tests pin down ASCII-only case folding, digit and letter checks, comparison without case,
 * and trimming of blanks. They concentrate on the bytes just outside each accepted range and on
 * bytes from 80h up, which must pass through unchanged and count as neither letters, digits nor
 * blanks.
 */
#include "door/platform/ascii.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace dovian::platform {
namespace {

struct CaseOfByte {
  std::uint8_t byte;
  std::uint8_t upper;
  std::uint8_t lower;
};

// The bytes on either side of each run of letters, where a range test that
// is one off or a fold by the 20h bit alone ("[" to "{", "@" to "`") goes
// wrong, and code page 437's letters, which keep their case.
constexpr CaseOfByte kBytes[] = {
    {'@', '@', '@'},    {'A', 'A', 'a'},    {'Z', 'Z', 'z'},    {'[', '[', '['},
    {'`', '`', '`'},    {'a', 'A', 'a'},    {'z', 'Z', 'z'},    {'{', '{', '{'},
    {0x00, 0x00, 0x00}, {0x81, 0x81, 0x81}, {0x9A, 0x9A, 0x9A}, {0xA4, 0xA4, 0xA4},
    {0xA5, 0xA5, 0xA5}, {0xE1, 0xE1, 0xE1}, {0xFF, 0xFF, 0xFF},
};

TEST(AsciiCaseTest, OnlyTheLettersOfAsciiChangeCase) {
  for (const CaseOfByte& c : kBytes) {
    char shown[8];
    std::snprintf(shown, sizeof shown, "%02Xh", c.byte);
    SCOPED_TRACE(shown);
    const auto byte = static_cast<char>(c.byte);
    EXPECT_EQ(UpperAscii(c.byte), c.upper);
    // Where char is signed, 0x81 would compare as a negative number with the expected 129, so the
    // result is cast back to an unsigned byte first.
    EXPECT_EQ(static_cast<std::uint8_t>(UpperAscii(byte)), c.upper);
    EXPECT_EQ(static_cast<std::uint8_t>(LowerAscii(byte)), c.lower);
    // A byte counts as a letter exactly when its two expected forms differ: 'A' and 'a' do, while
    // '[' has the same form twice.
    EXPECT_EQ(IsAsciiLetter(byte), c.upper != c.lower);
  }
  EXPECT_EQ(UpperAscii("/t3 files.lst \x81"), "/T3 FILES.LST \x81");
  EXPECT_EQ(LowerAscii("Files.BBS \x9A"), "files.bbs \x9A");
}

TEST(AsciiDigitTest, AreZeroToNineAlone) {
  EXPECT_TRUE(IsAsciiDigit('0'));
  EXPECT_TRUE(IsAsciiDigit('9'));
  EXPECT_FALSE(IsAsciiDigit('/'));
  EXPECT_FALSE(IsAsciiDigit(':'));
  EXPECT_FALSE(IsAsciiDigit('\xB0')) << "B0h, 30h with the top bit";
  EXPECT_FALSE(IsAsciiDigit('\xFD')) << "code page 437's superscript two";
}

TEST(AsciiCaseTest, TextsAreEqualButForTheCaseOfAsciiLetters) {
  EXPECT_TRUE(EqualIgnoringAsciiCase("files.bbs", "FILES.BBS"));
  EXPECT_TRUE(EqualIgnoringAsciiCase("", ""));
  // The shorter text stands on either side in turn, so a comparison that stops at the end of one
  // argument is caught both ways.
  EXPECT_FALSE(EqualIgnoringAsciiCase("FILES.BB", "FILES.BBS"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("FILES.BBS", "FILES.BB"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("[", "{"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("\x81", "\x9A")) << "code page 437's letters keep case";
}

TEST(TrimBlanksTest, DropsSpacesAndTabsAtBothEndsOnly) {
  EXPECT_EQ(TrimBlanks(" \t John  Doe \t "), "John  Doe");
  EXPECT_EQ(TrimBlanks(" \t "), "");
  EXPECT_EQ(TrimBlanks(""), "");
  EXPECT_EQ(TrimBlanks("\r name\x1A"), "\r name\x1A") << "other control bytes are no blanks";
  // The literal is split because a hex escape takes in every hex digit that follows, and the 'a'
  // would otherwise become part of it.
  EXPECT_EQ(TrimBlanks("\xFF"
                       "a\xFF"),
            "\xFF"
            "a\xFF")
      << "nor is FFh, a blank on the screen";
}

}  // namespace
}  // namespace dovian::platform
