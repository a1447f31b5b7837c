/*
 * Runs ReadWholeNumber over a table of texts, each with the expected success flag and number. One
 * parameterized test checks both results for every row, so a new rule or edge case needs only
 * another row.
 */
#include "door/whole_number.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/case_name.h"

namespace dovian {
namespace {

struct WholeNumberCase {
  std::string text;
  bool reads;
  std::int32_t value;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of WholeNumberCase. The quotes make leading and trailing spaces visible.
void PrintTo(const WholeNumberCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class WholeNumberTest : public testing::TestWithParam<WholeNumberCase> {};

TEST_P(WholeNumberTest, ReadsOrFailsWithZero) {
  const WholeNumberCase& c = GetParam();
  // No row expects 12345, so a value left unwritten shows up in the second check.
  std::int32_t value = 12345;  // must be overwritten, also on failure
  EXPECT_EQ(ReadWholeNumber(c.text, value), c.reads) << '"' << c.text << '"';
  EXPECT_EQ(value, c.value) << '"' << c.text << '"';
}

// The sign goes before the "$", so "-$10" is -16 and "$-1" fails. Spaces may lead but not follow,
// and a tab is no space. Length is no limit: 22 digits that are mostly zeros still read as 42. The
// digits alone may not exceed 2147483647, which is why -2147483648 fails although it fits the
// type.
INSTANTIATE_TEST_SUITE_P(
    Texts, WholeNumberTest,
    testing::Values(
        // Leading spaces, one sign, then decimal or "$" hexadecimal digits.
        WholeNumberCase{"12", true, 12}, WholeNumberCase{" 12", true, 12},
        WholeNumberCase{"   7", true, 7}, WholeNumberCase{"+12", true, 12},
        WholeNumberCase{"-12", true, -12}, WholeNumberCase{" -5", true, -5},
        WholeNumberCase{"007", true, 7}, WholeNumberCase{"$1F", true, 31},
        WholeNumberCase{"$1f", true, 31}, WholeNumberCase{"-$10", true, -16},
        WholeNumberCase{"+$A", true, 10}, WholeNumberCase{"2147483647", true, 2147483647},
        WholeNumberCase{"$7FFFFFFF", true, 2147483647},
        WholeNumberCase{"-2147483647", true, -2147483647},
        WholeNumberCase{"0000000000000000000042", true, 42},
        // Anything else fails and gives 0.
        WholeNumberCase{"", false, 0}, WholeNumberCase{" ", false, 0},
        WholeNumberCase{"12x", false, 0}, WholeNumberCase{"1 2", false, 0},
        WholeNumberCase{"12 ", false, 0}, WholeNumberCase{"5 ", false, 0},
        WholeNumberCase{"+ 1", false, 0}, WholeNumberCase{"--1", false, 0},
        WholeNumberCase{"+-1", false, 0}, WholeNumberCase{"$-1", false, 0},
        WholeNumberCase{"1F", false, 0}, WholeNumberCase{"$G", false, 0},
        WholeNumberCase{"\t1", false, 0},
        // A sign or a "$" with nothing after it reads as no number.
        WholeNumberCase{"-", false, 0}, WholeNumberCase{"+", false, 0},
        WholeNumberCase{"$", false, 0}, WholeNumberCase{"-$", false, 0},
        // 2^31 and above fail, whichever the sign and however many digits.
        WholeNumberCase{"2147483648", false, 0}, WholeNumberCase{"$80000000", false, 0},
        WholeNumberCase{"-2147483648", false, 0}, WholeNumberCase{"-$80000000", false, 0},
        WholeNumberCase{"$FFFFFFFF", false, 0},
        WholeNumberCase{"99999999999999999999999", false, 0},
        WholeNumberCase{"$123456789ABCDEF0123", false, 0}),
    [](const auto& c) { return tembrel::test::ValueName(c.param.text); });

}  // namespace
}  // namespace dovian
