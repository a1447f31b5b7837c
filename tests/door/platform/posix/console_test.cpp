/*
 * Checks which locale variable settles whether text goes out as UTF-8, and what a console built
 * from a screen, an input and a keyboard writes and reads. The locale cases are a table run
 * through one parameterised test. The console tests use one pipe for both directions: the screen
 * writes to its write end and the input is given its read end, so a test can read back what was
 * shown or leave a byte waiting.
 */
#include "door/platform/posix/console/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "tests/support/case_name.h"

namespace dovian::platform::posix {
namespace {

struct LocaleCase {
  const char* lcAll;
  const char* lcCtype;
  const char* lang;
  bool utf8;
};

// The variables a case sets, with their values: "LC_ALL_C_LANG_en_US_UTF_8";
// "NoneSet" when none is.
std::string CaseName(const LocaleCase& c) {
  std::string name;
  for (const auto& [variable, value] :
       {std::pair{"LC_ALL", c.lcAll}, {"LC_CTYPE", c.lcCtype}, {"LANG", c.lang}}) {
    if (value == nullptr) continue;
    name +=
        (name.empty() ? "" : "_") + tembrel::test::ValueName(std::string(variable) + "=" + value);
  }
  return name.empty() ? "NoneSet" : name;
}

class LocaleChoice : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleChoice, FirstSetVariableDecides) {
  const LocaleCase& c = GetParam();
  EXPECT_EQ(LocaleIsUtf8(c.lcAll, c.lcCtype, c.lang), c.utf8);
}

// Both spellings, UTF-8 and utf8, give true. The search stops at the first variable that is set: C
// in LC_ALL gives false although LANG is en_US.UTF-8.
INSTANTIATE_TEST_SUITE_P(Values, LocaleChoice,
                         ::testing::Values(LocaleCase{nullptr, nullptr, "en_GB.UTF-8", true},
                                           LocaleCase{nullptr, nullptr, "de_DE.utf8", true},
                                           LocaleCase{nullptr, nullptr, "C", false},
                                           LocaleCase{nullptr, nullptr, nullptr, false},
                                           LocaleCase{"C", nullptr, "en_US.UTF-8", false},
                                           LocaleCase{"", "C.UTF-8", "C", true},
                                           LocaleCase{nullptr, "POSIX", "en_US.UTF-8", false}),
                         [](const auto& c) { return CaseName(c.param); });

class ConsoleOutput : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe(fds_), 0); }
  void TearDown() override {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  // Reads back with a single read of at most 256 bytes, which blocks while the pipe is empty. The
  // bytes given must therefore produce some output by the time Write returns, and no more than 256
  // bytes of it.
  std::string Shown(bool utf8, std::string_view bytes) {
    ConsoleInput input(fds_[0], false, true);
    PosixKeyboard keyboard(input);
    LocalScreen screen(fds_[1], utf8);
    auto console = MakePosixConsole(screen, input, keyboard);
    console->Write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    std::string got(256, '\0');
    got.resize(static_cast<std::size_t>(::read(fds_[0], got.data(), got.size())));
    return got;
  }
  int fds_[2] = {-1, -1};
};

TEST_F(ConsoleOutput, Utf8TerminalSeesTheBoxCharactersAndUnchangedColours) {
  // C9, CD and BB are the code page 437 bytes for these three box characters.
  EXPECT_EQ(Shown(true, "\x1b[1;32m\xC9\xCD\xBB\r\n"), "\x1b[1;32m╔═╗\r\n");
}

TEST_F(ConsoleOutput, OtherwiseBytesPassUnchanged) {
  EXPECT_EQ(Shown(false, "\x1b[0m\xC9\xCD\r\n"), "\x1b[0m\xC9\xCD\r\n");
}

TEST_F(ConsoleOutput, StandardInputThatIsTheLineReadsAsTheEnd) {
  ConsoleInput input(fds_[0], false, true);
  PosixKeyboard keyboard(input);
  LocalScreen screen(fds_[1], false);
  auto console = MakePosixConsole(screen, input, keyboard);
  // With this byte waiting in the pipe, a Read that took from it would return 1, so the 0 below
  // shows it was left alone.
  ASSERT_EQ(::write(fds_[1], "x", 1), 1);
  std::uint8_t buffer[16];
  EXPECT_EQ(console->Read(buffer), 0U);
}

}  // namespace
}  // namespace dovian::platform::posix
