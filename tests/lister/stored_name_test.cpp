/*
 * Checks the form in which a caller's name is stored and the folded form used to compare names. A
 * table runs each name through StoredName and its result through MatchingName; then a whole run
 * shows that the log holds the stored form.
 */
#include "lister/stored_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lister/whole_run.h"
#include "tests/support/case_name.h"

namespace tembrel::test {
namespace {

struct NameCase {
  const char* what;
  std::string name;
  std::string stored;
  std::string matching;
};

class StoredNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(StoredNameTest, IsTrimmedWithControlsAsQuestionMarks) {
  EXPECT_EQ(StoredName(GetParam().name), GetParam().stored);
  EXPECT_EQ(MatchingName(StoredName(GetParam().name)), GetParam().matching);
}

// Blanks and tabs at the ends are cut off first, so they leave no question mark, while a tab
// inside the name becomes one. The rest of an escape sequence is printable and stays: ESC "[2J"
// gives "?[2J". A name of blanks ends up empty.
INSTANTIATE_TEST_SUITE_P(
    Names, StoredNameTest,
    testing::Values(NameCase{"plain", "John Doe", "John Doe", "john doe"},
                    NameCase{"blanks at both ends", " \t John Doe\t ", "John Doe", "john doe"},
                    NameCase{"blanks inside stay", "John \t Doe", "John ? Doe", "john ? doe"},
                    NameCase{"escape sequences", "\x1B[2J\x1B]0;x\x07Jo", "?[2J?]0;x?Jo",
                             "?[2j?]0;x?jo"},
                    NameCase{"line ends and delete", "Jo\r\nhn\x7F", "Jo??hn?", "jo??hn?"},
                    NameCase{"code page 437 letters are not folded", "J\x8E\x84RG", "J\x8E\x84RG",
                             "j\x8E\x84rg"},
                    NameCase{"blanks only", " \t ", "", ""}),
    [](const auto& c) { return CaseName(c.param.what); });

TEST_F(WholeRunTest, ACallersNameCannotDriveTheSysopsTerminalThroughTheLog) {
  // Three control bytes stand in this name, two ESC and one BEL, so the log shows three question
  // marks; the blank at the end is gone.
  PutOpusUser({.name = "\x1B]0;owned\x07John\x1B[2J ", .lastCall = Seconds(kLastCall)});
  PutList(ListBlock("Utilities", Entries(1, "04-02-91")) + ListEnd());
  Line().When(kDatePrompt, "\r");
  Line().When("Press Enter", "\r");

  const sim::RunResult r = Start();

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"+ TEMBREL ?]0;owned?John?[2J: start.",
                                             "  TEMBREL ?]0;owned?John?[2J: 1 files found.",
                                             "- TEMBREL ?]0;owned?John?[2J: Normal ending."}));
}

}  // namespace
}  // namespace tembrel::test
