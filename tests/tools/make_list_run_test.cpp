// make-list over real directories, and its list read back by the door's
// own scan.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "lister/file_list_scan.h"
#include "lister/lister_state.h"
#include "tests/process/door_process.h"
#include "tests/sim/sim_machine.h"
#include "tests/support/file_text.h"
#include "tests/support/library_run.h"
#include "tools/make-list/entry_columns.h"
#include "tools/make-list/make_list.h"

namespace make_list {
namespace {

namespace fs = std::filesystem;

using tembrel::test::ReadFileBytes;

// The stream is a temporary, so it is flushed and closed before the function returns and the next
// step can read the file. Binary mode keeps \r\n as given, and a file already there is replaced.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Splits on \r\n alone and drops whatever follows the last one: "a\r\nb" gives just "a". A list
// line that lost its line end therefore goes missing from the result and shows up in the tests'
// counts.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The seconds of local noon on a day, so that the day is the same in any
// time zone the test runs in.
std::time_t LocalNoon(int year, int month, int day) {
  std::tm local{};
  // mktime counts years from 1900 and months from 0, so 1991, 4, 12 is stored as 91, 3, 12.
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = 12;
  // A negative value has mktime work out whether summer time applies on that day. A fixed 0 would
  // shift noon by an hour in summer.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// A file of `size` bytes last changed at `when`.
void PutFile(const fs::path& path, std::size_t size, std::time_t when) {
  WriteFile(path, std::string(size, 'x'));
  // The first entry is the access time, the second the modification time. They are set after the
  // write, which would otherwise stamp the file with the current time.
  const timespec times[2] = {{when, 0}, {when, 0}};
  // A failed ASSERT returns from this helper only; the calling test is marked failed but carries
  // on.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A board's areas in a temporary directory, and make-list run over them.
class MakeListRun : public testing::Test {
 protected:
  fs::path Dir(const std::string& name) {
    const fs::path dir = board_.path() / name;
    fs::create_directories(dir);
    return dir;
  }
  void Areas(const std::string& text) { WriteFile(board_.path() / "AREAS", text); }
  int Run() {
    // Emptied first, so that after several runs in one test the messages are those of the last
    // run.
    errors_.str("");
    return RunMakeList(board_.path() / "AREAS", ListPath(), errors_);
  }
  fs::path ListPath() const { return board_.path() / "FILES.LST"; }
  std::string List() const { return ReadFileBytes(ListPath()); }
  std::vector<std::string> EntryLines() const {
    std::vector<std::string> entries;
    // What the door takes for an entry: a line it tests, with a date.
    dovian::DateTime date;
    // The list is read and filtered afresh on each call, so headings, totals and other lines
    // without a date drop out and the result follows the latest run.
    for (const std::string& line : Lines(List())) {
      if (tembrel::IsEntryLine(line) &&
          tembrel::EntryDate(line, date, dovian::YearRule::kNineteenHundreds))
        entries.push_back(line);
    }
    return entries;
  }

  tembrel::process_test::TempDir board_;
  std::ostringstream errors_;
};

// The door's scan of `list` for a caller to whom everything is new: what it
// showed on the local console and how many entries it counted.
struct ScanResult {
  std::string shown;
  int files = 0;
  bool ended = false;
};

// `text` without its colour sequences (ESC [ ... m).
std::string WithoutColours(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1B' && i + 1 < text.size() && text[i + 1] == '[') {
      // For "\x1B[1mA" the search from 0 finds the 'm' at 3; i becomes 3 and the loop's own step
      // moves on to 'A'. Without an 'm' the escape character is copied like any other.
      const std::size_t end = text.find('m', i);
      if (end != std::string::npos) {
        i = end;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

ScanResult ScanWithTheDoor(const std::string& list) {
  sim::SimMachine m;
  m.files.PutFile("FILES.LST", list);
  // Scales with the list so that the pager does not run out of keys: 2000 bytes give 2000 / 20 + 4
  // = 104 of them.
  m.keyboard.Type(std::string(list.size() / 20 + 4, 'Y'));  // a key for every "More"
  tembrel::ListerState state;
  state.listFileName = "FILES.LST";
  state.logFileName = "OPUS.LOG";
  // The lowest 32-bit value, so no packed date in the list can fall before it.
  state.lastLoginPacked = INT32_MIN;
  const sim::RunResult result =
      sim::RunLibrary(m, [&](dovian::Door& door) { tembrel::ScanFileList(door, state); });
  return {WithoutColours(m.console.OutputText()), state.filesShown, result.exited};
}

// Checks the list twice: first column by column as written, then through the door's scan, which
// must count the same five entries and show the same fields.
TEST_F(MakeListRun, EveryEntryIsReadBackByTheDoorInTheColumnsWritten) {
  const fs::path uploads = Dir("uploads");
  const fs::path games = Dir("games");
  PutFile(uploads / "TEMBREL.ZIP", 48213, LocalNoon(1991, 4, 12));
  PutFile(uploads / "tembrel-1.01-source.tar.gz", 120, LocalNoon(2026, 12, 20));
  PutFile(uploads / "-rf", 1, LocalNoon(2001, 2, 3));
  // A date before 1980 is expected to come out as 01-01-80.
  PutFile(uploads / "OLD.TXT", 0, LocalNoon(1975, 6, 1));
  WriteFile(uploads / "FILES.BBS",
            "TEMBREL.ZIP  Tembrel 1.01: shows each caller the files that are new since the\r\n"
            "             last call, with a More pager and a date prompt\r\n"
            "OLD.TXT      Older than DOS\r\n");
  PutFile(games / "LORD.ZIP", 188420, LocalNoon(2026, 12, 21));
  WriteFile(games / "DESCRIPT.ION", "lord.zip A fantasy door for boards\r\n");
  Areas("Uploads | uploads\nGames | games\n");

  ASSERT_EQ(Run(), kAllListed) << errors_.str();
  EXPECT_EQ(errors_.str(), "");
  const std::vector<std::string> entries = EntryLines();
  ASSERT_EQ(entries.size(), 5u) << List();

  struct Expected {
    const char* name;
    const char* size;
    const char* date;
    const char* description;
  };
  // Areas keep the order of the areas file and files run newest first within each, so LORD.ZIP
  // comes last despite its later date. The long description stops after "that", at column 31 + 46
  // = 77; " are" would take it to 81.
  const Expected expected[] = {
      {"tembrel-1.0~", "     120 ", "12-20-26", "\"tembrel-1.01-source.tar.gz\""},
      {"_rf         ", "       1 ", "02-03-01", "\"-rf\""},
      {"TEMBREL.ZIP ", "   48213 ", "04-12-91", "Tembrel 1.01: shows each caller the files that"},
      {"OLD.TXT     ", "       0 ", "01-01-80", "Older than DOS"},
      {"LORD.ZIP    ", "  188420 ", "12-21-26", "A fantasy door for boards"},
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Name in columns 0 to 11, size in 12 to 20, date in 21 to 28, two columns between,
    // description from 31. A line shorter than 31 would make substr throw.
    EXPECT_EQ(entries[i].substr(0, 12), expected[i].name) << i;
    EXPECT_EQ(entries[i].substr(12, 9), expected[i].size) << i;
    EXPECT_EQ(entries[i].substr(21, 8), expected[i].date) << i;
    EXPECT_EQ(entries[i].substr(31), expected[i].description) << i;
  }

  const ScanResult scan = ScanWithTheDoor(List());
  EXPECT_FALSE(scan.ended) << "the scan reaches the end of the list";
  EXPECT_EQ(scan.files, 5);
  for (const std::string& line : entries) {
    dovian::DateTime date;
    ASSERT_TRUE(tembrel::EntryDate(line, date, dovian::YearRule::kNineteenHundreds)) << line;
    char written[16];
    // Taking the year modulo 100 compares the two digits in the list whatever century the year
    // rule gives them.
    std::snprintf(written, sizeof written, "%02u-%02u-%02u", unsigned{date.month},
                  unsigned{date.day}, date.year % 100u);
    EXPECT_EQ(line.substr(21, 8), written) << "the date the door read";
    // The door sets two more spaces between name and size, so the line is rebuilt from its fields
    // instead of being searched for as it stands in the list.
    const std::string shownLine =
        line.substr(0, 12) + "  " + line.substr(12, 9) + line.substr(21, 8) + "  ";
    EXPECT_NE(scan.shown.find(shownLine + line.substr(31) + "\r\n"), std::string::npos) << line;
  }
  // The space after \xBA also ends the hex escape; a hex digit directly behind it would be taken
  // into the character.
  EXPECT_NE(scan.shown.find("Area 1         \xBA Uploads"), std::string::npos);
  EXPECT_NE(scan.shown.find("Area 2         \xBA Games"), std::string::npos);
}

TEST_F(MakeListRun, ListsRegularFilesOnlyNewestFirstTiesByName) {
  const fs::path area = Dir("area");
  const std::time_t day = LocalNoon(2026, 12, 1);
  PutFile(area / "B.ZIP", 1, day);
  PutFile(area / "A.ZIP", 1, day);
  // One minute later on the same day: the order must come from the full time, as the printed date
  // is equal.
  PutFile(area / "NEWEST.ZIP", 1, day + 60);
  PutFile(area / "OLDEST.ZIP", 1, day - 86400);
  PutFile(area / ".hidden", 1, day);
  WriteFile(area / "files.bbs", "A.ZIP a\n");
  WriteFile(area / "Descript.Ion", "B.ZIP b\n");
  fs::create_directories(area / "SUBDIR");
  PutFile(area / "SUBDIR" / "DEEP.ZIP", 1, day);
  // The link takes its target's time, which ties it with A.ZIP and B.ZIP, so its name places it
  // after them.
  fs::create_symlink("A.ZIP", area / "LINK.ZIP");
  fs::create_symlink("GONE.ZIP", area / "DANGLING.ZIP");
  ASSERT_EQ(::mkfifo((area / "FIFO").c_str(), 0600), 0);
  Areas("Area | area\n");

  ASSERT_EQ(Run(), kAllListed) << errors_.str();
  std::vector<std::string> names;
  for (const std::string& line : EntryLines()) names.push_back(line.substr(0, 12));
  const std::vector<std::string> expected = {"NEWEST.ZIP  ", "A.ZIP       ", "B.ZIP       ",
                                             "LINK.ZIP    ", "OLDEST.ZIP  "};
  EXPECT_EQ(names, expected);
  // FILES.BBS wins over DESCRIPT.ION, and a link shares nothing but its
  // target's facts.
  EXPECT_EQ(EntryLines()[1].substr(31), "a");
  // B.ZIP is described only in Descript.Ion, so an empty text shows that the two description files
  // are not merged.
  EXPECT_EQ(EntryLines()[2].substr(31), "");
}

TEST_F(MakeListRun, AnUnreadableAreaIsReportedAndLeftOutAndTheRestIsListed) {
  PutFile(Dir("good") / "GOOD.ZIP", 5, LocalNoon(2026, 1, 2));
  // The missing directory uses up number 1 while the malformed second line uses none, which makes
  // Good area 2. The total counts listed areas, hence 1.
  Areas("Missing | missing\nno bar\nGood | good\n");
  ASSERT_EQ(Run(), kSomethingLeftOut);
  EXPECT_NE(errors_.str().find("missing: No such file or directory; area left out"),
            std::string::npos)
      << errors_.str();
  EXPECT_NE(errors_.str().find("AREAS:2: expected 'title | directory'"), std::string::npos)
      << errors_.str();
  ASSERT_EQ(EntryLines().size(), 1u);
  // The area keeps its number from the areas file.
  EXPECT_NE(List().find("\xBA Area 2         \xBA Good"), std::string::npos);
  EXPECT_NE(List().find("Total: 1 file in 1 area"), std::string::npos);
}

// Three ways to have nothing to list: a directory that does not exist, an areas file holding just
// a comment, and no areas file at all.
TEST_F(MakeListRun, KeepsTheOldListWhenNoAreaCanBeListed) {
  WriteFile(ListPath(), "the old list");
  Areas("Missing | missing\n");
  EXPECT_EQ(Run(), kListNotWritten);
  EXPECT_EQ(List(), "the old list");
  Areas("# nothing but a comment\n");
  EXPECT_EQ(Run(), kListNotWritten);
  EXPECT_EQ(List(), "the old list");
  fs::remove(board_.path() / "AREAS");
  EXPECT_EQ(Run(), kListNotWritten);
  EXPECT_NE(errors_.str().find("cannot read"), std::string::npos) << errors_.str();
  EXPECT_EQ(List(), "the old list");
}

TEST_F(MakeListRun, ReplacesTheListWholeKeepingItsPermissionsAndLeavingNothingBeside) {
  PutFile(Dir("area") / "A.ZIP", 5, LocalNoon(2026, 1, 2));
  Areas("Area | area\n");
  WriteFile(ListPath(), "the old list");
  ASSERT_EQ(::chmod(ListPath().c_str(), 0640), 0);
  struct stat before {};
  ASSERT_EQ(::stat(ListPath().c_str(), &before), 0);

  ASSERT_EQ(Run(), kAllListed) << errors_.str();
  struct stat after {};
  ASSERT_EQ(::stat(ListPath().c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "a new file renamed over the old one";
  // The mask drops the file type bits, leaving the permissions to compare.
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(EntryLines().size(), 1u);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(board_.path())) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified. Sorting by bytes puts capitals first, so "area" comes after
  // "FILES.LST".
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"AREAS", "FILES.LST", "area"}));
}

TEST_F(MakeListRun, AListInsideAnAreaIsNotListedInIt) {
  const fs::path area = Dir("area");
  PutFile(area / "A.ZIP", 5, LocalNoon(2026, 1, 2));
  Areas("Area | area\n");
  const fs::path list = area / "FILES.LST";
  ASSERT_EQ(RunMakeList(board_.path() / "AREAS", list, errors_), kAllListed);
  // On the first run the list does not exist beforehand; the second finds the earlier one lying in
  // the area and must pass over it.
  ASSERT_EQ(RunMakeList(board_.path() / "AREAS", list, errors_), kAllListed);
  const std::string text = ReadFileBytes(list);
  EXPECT_EQ(text.find("FILES.LST"), std::string::npos) << text;
  EXPECT_NE(text.find("A.ZIP"), std::string::npos);
}

TEST_F(MakeListRun, AnUnreadableDescriptionFileIsReportedAndTheFilesListedWithout) {
  // A directory where FILES.BBS should be: opened, but never read, even by
  // root.
  const fs::path area = Dir("area");
  PutFile(area / "A.ZIP", 5, LocalNoon(2026, 1, 2));
  fs::create_directory(area / "FILES.BBS");
  // A description that must not appear: FILES.BBS still takes precedence when it cannot be read,
  // and A.ZIP is listed with an empty text.
  WriteFile(area / "DESCRIPT.ION", "A.ZIP not this one\n");
  Areas("Area | area\n");
  EXPECT_EQ(Run(), kSomethingLeftOut);
  EXPECT_NE(errors_.str().find("cannot read FILES.BBS"), std::string::npos) << errors_.str();
  ASSERT_EQ(EntryLines().size(), 1u);
  EXPECT_EQ(EntryLines()[0].substr(31), "");
}

}  // namespace
}  // namespace make_list
