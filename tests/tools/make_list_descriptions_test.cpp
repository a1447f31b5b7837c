// What make-list takes from an area's FILES.BBS or DESCRIPT.ION.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/case_name.h"
#include "tools/make-list/descriptions.h"
#include "tools/make-list/list_text.h"

namespace make_list {
namespace {

struct FilesBbsCase {
  const char* what;
  std::string bytes;
  // Names and the description each must have.
  std::vector<std::pair<std::string, std::string>> expected;
};

class FilesBbsTest : public testing::TestWithParam<FilesBbsCase> {};

// Find answers an empty string for a name that is not there, so an expected "" covers both a file
// without a description and one that was never read, such as B.ZIP after the Ctrl-Z.
TEST_P(FilesBbsTest, ReadsNamesDescriptionsAndTheirContinuations) {
  const Descriptions read = Descriptions::Read(GetParam().bytes, DescriptionFormat::kFilesBbs);
  for (const auto& [name, description] : GetParam().expected) {
    EXPECT_EQ(read.Find(name), description) << GetParam().what << ": " << name;
  }
}

// Three cases need a closer look. When A.ZIP comes twice, " other" belongs to the second one and
// is dropped with it, leaving "first more". "A.zip" matches neither spelling exactly and gets
// "lower", the first entry that fits without regard to case. In the control character case ESC and
// BEL each become "?", but the tab becomes a space. Some literals are split in two because a hex
// escape takes in every hex digit after it: "\x1A" directly followed by B would be read as one
// longer escape.
INSTANTIATE_TEST_SUITE_P(
    Forms, FilesBbsTest,
    testing::Values(
        FilesBbsCase{"one line each",
                     "TEMBREL.ZIP  New files door\r\nULVARA12.ZIP\tFile-list generator\r\n",
                     {{"TEMBREL.ZIP", "New files door"}, {"ULVARA12.ZIP", "File-list generator"}}},
        FilesBbsCase{"continued after spaces",
                     "A.ZIP First part\n                          second part\n",
                     {{"A.ZIP", "First part second part"}}},
        FilesBbsCase{"continued after a bar, with or without spaces",
                     "A.ZIP First\n| second\n   |third\n\tfourth\nB.ZIP Other\n",
                     {{"A.ZIP", "First second third fourth"}, {"B.ZIP", "Other"}}},
        FilesBbsCase{"a name alone, then its description on the next line",
                     "A.ZIP\n  The description\n",
                     {{"A.ZIP", "The description"}}},
        FilesBbsCase{"continuations before any name are dropped",
                     "  stray\n| stray\nA.ZIP a\n",
                     {{"A.ZIP", "a"}}},
        FilesBbsCase{"the first of a name given twice counts, with its continuations",
                     "A.ZIP first\n more\nA.ZIP second\n other\n",
                     {{"A.ZIP", "first more"}}},
        FilesBbsCase{"a quoted name may hold spaces",
                     "\"my file.txt\" Notes\nB.ZIP x\n",
                     {{"my file.txt", "Notes"}}},
        FilesBbsCase{"found without regard to ASCII case",
                     "tembrel.zip door\n",
                     {{"TEMBREL.ZIP", "door"}, {"Tembrel.Zip", "door"}}},
        FilesBbsCase{"the exact name wins over another case",
                     "a.zip lower\nA.ZIP upper\n",
                     {{"A.ZIP", "upper"}, {"a.zip", "lower"}, {"A.zip", "lower"}}},
        FilesBbsCase{"nothing after Ctrl-Z",
                     "A.ZIP a\r\n\x1A"
                     "B.ZIP b\r\n",
                     {{"A.ZIP", "a"}, {"B.ZIP", ""}}},
        FilesBbsCase{"UTF-8 is converted, what has no form is '?'",
                     "\xEF\xBB\xBF"
                     "A.ZIP Caf\xC3\xA9 \xE2\x82\xAC 5\n",
                     {{"A.ZIP", "Caf\x82 ? 5"}}},
        FilesBbsCase{"not UTF-8: code page 437 bytes kept as they are",
                     "A.ZIP Caf\x82 \xCD\xCD box\n",
                     {{"A.ZIP", "Caf\x82 \xCD\xCD box"}}},
        FilesBbsCase{"control characters never reach the list",
                     "A.ZIP a\x1B[2Jb\x07\tc\r\n",
                     {{"A.ZIP", "a?[2Jb? c"}}},
        FilesBbsCase{"a file with no description", "A.ZIP\n", {{"A.ZIP", ""}, {"C.ZIP", ""}}}),
    [](const auto& c) { return tembrel::test::CaseName(c.param.what); });

TEST(DescriptIonTest, ReadsOneLineAFileAndStopsAtFourDosData) {
  // In this format a line that begins with spaces neither continues the one before it nor makes an
  // entry: "Notes" stays as it is and the size stays 2. The byte 04 ends the description, and the
  // rest of that line is ignored. The literal is split before "data" so that its d is not taken
  // into the hex escape.
  const Descriptions read = Descriptions::Read(
      "tembrel.zip New files door\r\n\"long name.txt\" Notes\x04\xC2"
      "data\r\n"
      "  not a continuation here\r\n",
      DescriptionFormat::kDescriptIon);
  EXPECT_EQ(read.Find("TEMBREL.ZIP"), "New files door");
  EXPECT_EQ(read.Find("long name.txt"), "Notes");
  EXPECT_EQ(read.Size(), 2u);
}

// The choice is made for the text as a whole: bytes that form valid UTF-8 are read as UTF-8, and
// others as code page 437. A lone 82 cannot begin a UTF-8 character, so "caf\x82" is code page
// 437.
TEST(ListTextTest, ReadsUtf8AndCodePage437AsTheBytesSay) {
  EXPECT_EQ(EncodingOf("plain"), TextEncoding::kUtf8);
  EXPECT_EQ(EncodingOf("caf\xC3\xA9"), TextEncoding::kUtf8);
  EXPECT_EQ(EncodingOf("caf\x82"), TextEncoding::kCp437);
  EXPECT_EQ(EncodingOf("\xED\xA0\x80"), TextEncoding::kCp437) << "a surrogate is not UTF-8";

  const ListText exact = ToListText("J\xC3\xBCrgen", TextEncoding::kUtf8);
  EXPECT_EQ(exact.text, "J\x81rgen");
  EXPECT_TRUE(exact.exact);
  // The four bytes are one character without a code page form, so they give a single "?" and clear
  // the exact flag.
  const ListText lossy = ToListText("\xF0\x9F\x98\x80!", TextEncoding::kUtf8);
  EXPECT_EQ(lossy.text, "?!");
  EXPECT_FALSE(lossy.exact);
  // Control codes are replaced in code page 437 text as well, here 7F and 01, while FF is kept.
  EXPECT_EQ(ToListText("\x7F\x01\xFF", TextEncoding::kCp437).text, "??\xFF");
}

}  // namespace
}  // namespace make_list
