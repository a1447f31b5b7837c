/*
 * Exercises the builders of file lists, user records and PRM files, and the functions that store
 * their bytes. The builder tests compare fixed offsets and literal bytes, so a shifted field or a
 * swapped byte order shows up directly. The storage tests then hand built bytes to two forms of
 * WriteBoardFile: one writes into a simulated file system and answers an error number, the other
 * takes a real path and answers a bool. The tests share no state; the one that writes real files
 * makes its own temporary directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/sim/sim_files.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_dir.h"
#include "tools/boardkit/board_files.h"
#include "tools/boardkit/file_list.h"
#include "tools/boardkit/prm_builder.h"
#include "tools/boardkit/user_files.h"

namespace boardkit {
namespace {

// The lines of a built list, each checked for its CR LF.
using tembrel::test::CrLfLines;

TEST(FileListTest, DrawsTheGeneratorsBoxLinesByteForByte) {
  const std::string header(HeaderLine());
  // 79 is the sum of the parts checked below: a corner, 16 dashes, a junction, 60 dashes and a
  // corner.
  ASSERT_EQ(header.size(), 79u);
  EXPECT_EQ(header.front(), '\xD6');
  EXPECT_EQ(header.substr(1, 16), std::string(16, '\xC4'));
  EXPECT_EQ(header[17], '\xD2');
  EXPECT_EQ(header.substr(18, 60), std::string(60, '\xC4'));
  EXPECT_EQ(header.back(), '\xB7');

  EXPECT_EQ(FinalLine(), "  \xC9" + std::string(74, '\xCD') + "\xBB");
  EXPECT_EQ(TitleLine(" 1", " Uploads").size(), 79u);
}

TEST(FileListTest, EntryLinesKeepTheirFixedColumns) {
  const std::string line = EntryLine("TEMBREL.ZIP", 123456, "04-05-91", "New files door");
  // Columns 1-12 name, 13-21 size, 22-29 date, 30-31 unused, 32- description.
  EXPECT_EQ(line.substr(0, 12), "TEMBREL.ZIP ");
  EXPECT_EQ(line.substr(12, 9), "  123456 ");
  EXPECT_EQ(line.substr(21, 8), "04-05-91");
  EXPECT_EQ(line.substr(29, 2), "  ");
  EXPECT_EQ(line.substr(31), "New files door");

  EXPECT_EQ(MonthFirstDate(1991, 4, 5), "04-05-91");
  EXPECT_EQ(DayFirstDate(2001, 12, 31), "31/12/01");
  // A date shorter than eight characters is padded, so "1.2" takes five blanks and the two unused
  // columns follow. With an empty description the line still reaches column 31.
  EXPECT_EQ(EntryLine("A", 1, "1.2", "").substr(21, 10), "1.2       ");
}

TEST(FileListTest, LongDescriptionsGoOnInLinesBeginningWithSpaces) {
  const std::string description =
      "A door that shows the caller every file that is new since the last call, with "
      "colours, a pager and a summary at the end.";
  FileList list;
  list.Area("1", "Uploads").Entry("NEWFILES.ZIP", 4096, "04-05-91", description).End("End");
  const std::vector<std::string> lines = CrLfLines(list.Text());
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], HeaderLine());
  EXPECT_EQ(lines[1].size(), 79u);
  EXPECT_EQ(lines[3].substr(0, 12), "NEWFILES.ZIP");

  // Undoes the wrapping: each break stands for one space of the description, so joining the parts
  // from column 32 on with single spaces must give the text back. The loop has no bound of its own
  // and relies on the final line being in the list.
  std::string joined = lines[3].substr(31);
  std::size_t i = 4;
  for (; lines[i] != FinalLine(); ++i) {
    EXPECT_EQ(lines[i].substr(0, 31), std::string(31, ' '));
    EXPECT_LE(lines[i].size(), 77u);
    joined += " " + lines[i].substr(31);
  }
  EXPECT_LE(lines[3].size(), 77u);
  EXPECT_EQ(joined, description);
  // The final line is at index i and two more lines follow it, which makes i + 3 in all.
  EXPECT_EQ(lines.size(), i + 3);
}

TEST(UserFilesTest, RecordsHaveTheBoardsSizesAndFields) {
  const Bytes opus =
      OpusUserRecord({.name = "John Doe", .userFlags = 0x0021, .lastCall = -2, .lineRate = 0x9600});
  ASSERT_EQ(opus.size(), 1083u);
  // The explicit length of 9 keeps the closing NUL in the comparison; a plain literal would stop
  // before it.
  EXPECT_EQ(std::string(opus.begin(), opus.begin() + 9), std::string("John Doe\0", 9));
  EXPECT_EQ(opus[146], 0x21);
  EXPECT_EQ(opus[147], 0x00);
  // Numbers are stored low byte first, so -2 in four bytes is FE FF FF FF, and the rate 0x9600
  // below is 00 then 96.
  EXPECT_EQ(std::vector<std::uint8_t>(opus.begin() + 152, opus.begin() + 156),
            (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(opus[1024], 0x00);
  EXPECT_EQ(opus[1025], 0x96);

  const Bytes last = LastUserRecord(
      {.name = "Jane", .userFlags = 0x20, .lastCallText = " 5 Apr 91  9:03:07", .lineRate = 2400});
  ASSERT_EQ(last.size(), 180u);
  EXPECT_EQ(last[138], 0x20);
  // The date text has 18 characters and its NUL makes 19, which fill offsets 142 to 160.
  EXPECT_EQ(std::string(last.begin() + 142, last.begin() + 161),
            std::string(" 5 Apr 91  9:03:07\0", 19));
  EXPECT_EQ(last[164], 2400 & 0xFF);
  EXPECT_EQ(last[165], 2400 >> 8);
}

TEST(PrmBuilderTest, TextsSitWhereTheirTableEntriesPoint) {
  const Bytes prm = PrmFileBytes({.task = 2, .port = 1, .texts = {{5, "C:\\OPUS\\"}}});
  ASSERT_GE(prm.size(), 624u);
  EXPECT_EQ(prm[0], 17);
  EXPECT_EQ(prm[1], 2);
  EXPECT_EQ(prm[130], 1);
  for (std::size_t entry = 0; entry < kPrmTableEntries; ++entry) {
    // Each table entry is a two-byte offset, low byte first, counted from 624. Entry 5, for
    // example, is read from bytes 494 and 495.
    const std::size_t at = 624 + prm[484 + 2 * entry] + 256u * prm[485 + 2 * entry];
    // Must stay ahead of the string below, which is read through a raw pointer up to its NUL.
    ASSERT_LT(at, prm.size()) << entry;
    const std::string text(reinterpret_cast<const char*>(prm.data() + at));
    EXPECT_EQ(text, entry == 5 ? "C:\\OPUS\\" : "") << entry;
  }
  EXPECT_EQ(PrmFileBytes({.size = 9000}).size(), 9000u);
  EXPECT_EQ(PrmFileBytes({.size = 10}).size(), 10u);
}

TEST(BoardFilesTest, WritesBuiltBytesIntoAMachinesFileSystem) {
  sim::SimFileSystem files;
  const Bytes bytes = FileList().Area("1", "Uploads").End("End").Build();
  EXPECT_EQ(WriteBoardFile(files, "C:\\FILES.LST", bytes), 0);
  EXPECT_EQ(files.Contents("C:\\FILES.LST"), bytes);
  EXPECT_EQ(WriteBoardFile(files, "C:\\NOWHERE\\FILES.LST", bytes),
            dovian::platform::kPathNotFound);
}

TEST(BoardFilesTest, WritesBuiltBytesIntoARealDirectory) {
  const tembrel::test::TempDir made;
  ASSERT_TRUE(made.ok());
  const std::filesystem::path& dir = made.path();
  const Bytes bytes = OpusUserRecord({.name = "John Doe"});
  EXPECT_TRUE(WriteBoardFile(dir / "LASTUS00.DAT", bytes));
  std::ifstream in(dir / "LASTUS00.DAT", std::ios::binary);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  const Bytes back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(back, bytes);
  EXPECT_FALSE(WriteBoardFile(dir / "missing" / "LASTUS00.DAT", bytes));
}

}  // namespace
}  // namespace boardkit
