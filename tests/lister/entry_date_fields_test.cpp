// The scan reads a date's two-digit fields directly when they are plain
// digits and through the general whole-number conversion otherwise. Both
// ways must give what the conversion gives: the same dates read, the same
// ones refused, and a field's low 16 bits kept as the 16-bit field keeps
// them.
#include <gtest/gtest.h>

#include <string>

#include "door/date_time.h"
#include "lister/file_list_scan.h"
#include "tests/support/case_name.h"
#include "tools/boardkit/file_list.h"

namespace tembrel {
namespace {

using dovian::DateTime;

struct FieldCase {
  const char* date;
  bool reads;
  DateTime expected;
};

class EntryDateFieldTest : public testing::TestWithParam<FieldCase> {};

TEST_P(EntryDateFieldTest, FieldsReadAsTheWholeNumberConversionReadsThem) {
  const FieldCase& c = GetParam();
  const std::string line = boardkit::EntryLine("FILE.ZIP", 1234, c.date, "A file");
  DateTime date;
  EXPECT_EQ(EntryDate(line, date, dovian::YearRule::kNineteenHundreds), c.reads) << c.date;
  if (c.reads) {
    EXPECT_EQ(date, c.expected) << c.date;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, EntryDateFieldTest,
    testing::Values(FieldCase{"00-00-00", true, {1900, 0, 0, 0, 0, 0}},
                    FieldCase{"99/99/99", true, {1999, 99, 99, 0, 0, 0}},
                    // A leading space, a sign or a hexadecimal "$" take the
                    // general way and read as the conversion reads them.
                    FieldCase{" 7-08-91", true, {1991, 7, 8, 0, 0, 0}},
                    FieldCase{"+7-08-91", true, {1991, 7, 8, 0, 0, 0}},
                    FieldCase{"$C/05/91", true, {1991, 5, 12, 0, 0, 0}},
                    FieldCase{"12-$F-91", true, {1991, 12, 15, 0, 0, 0}},
                    // -1 kept to 16 bits; the year's 16-bit sum wraps.
                    FieldCase{"-1-05-91", true, {1991, 65535, 5, 0, 0, 0}},
                    FieldCase{"12-05--1", true, {1899, 12, 5, 0, 0, 0}},
                    FieldCase{"1a-05-91", false, {}}, FieldCase{"12-05-9 ", false, {}},
                    FieldCase{"12/ 5/- ", false, {}}, FieldCase{"\xB3\xB3-05-91", false, {}}),
    [](const auto& c) {
      return tembrel::test::ValueName(c.param.date) + (c.param.reads ? "" : "_IsNoDate");
    });

}  // namespace
}  // namespace tembrel
