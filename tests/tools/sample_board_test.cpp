// The sample board in examples/board: its committed files are what
// make-board makes of board.txt, and the door shows its caller what the
// README and the guide say it shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "door/door.h"
#include "lister/run_lister.h"
#include "tests/sim/sim_machine.h"
#include "tests/support/file_text.h"
#include "tests/support/launcher.h"
#include "tests/support/library_run.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSampleBoard = fs::path(TEMBREL_SOURCE_DIR) / "examples" / "board";
// The sample board of this century, for a door run with /Y.
const fs::path kBoard2026 = fs::path(TEMBREL_SOURCE_DIR) / "examples" / "board-2026";

const std::string kDatePrompt = "Enter Date to change [dd-mm-yy] or <CR> : ";

using tembrel::test::ReadFileBytes;

// The exit status of make-board run on `description` into `directory`.
std::optional<int> RunMakeBoard(const fs::path& description, const fs::path& directory) {
  return tembrel::test::RunToEnd({TEMBREL_MAKE_BOARD, {description.string(), directory.string()}},
                                 "/dev/null");
}

std::set<std::string> FileNames(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.is_regular_file()) names.insert(entry.path().filename().string());
  }
  return names;
}

// Every file made is committed byte for byte, and nothing committed is left
// over from an older description.
void ExpectCommittedAsMade(const fs::path& board) {
  tembrel::test::TempDir made;
  ASSERT_FALSE(made.path().empty());
  ASSERT_EQ(RunMakeBoard(board / "board.txt", made.path()), 0);
  std::set<std::string> committed = FileNames(board);
  committed.erase("board.txt");
  committed.erase(".gitattributes");
  EXPECT_EQ(FileNames(made.path()), committed);
  for (const std::string& name : FileNames(made.path())) {
    EXPECT_EQ(ReadFileBytes(made.path() / name), ReadFileBytes(board / name))
        << name << " differs: run make-board " << board / "board.txt"
        << " " << board;
  }
}

TEST(SampleBoardTest, CommittedFilesAreWhatMakeBoardMakesOfTheDescription) {
  tembrel::test::TempDir made;
  ASSERT_FALSE(made.path().empty());
  ASSERT_EQ(RunMakeBoard(kSampleBoard / "board.txt", made.path()), 0);

  std::set<std::string> committed = FileNames(kSampleBoard);
  committed.erase("board.txt");
  committed.erase(".gitattributes");
  // Every file made is committed byte for byte, and nothing committed is
  // left over from an older description.
  EXPECT_EQ(FileNames(made.path()), committed);
  for (const std::string& name : FileNames(made.path())) {
    EXPECT_EQ(ReadFileBytes(made.path() / name), ReadFileBytes(kSampleBoard / name))
        << name << " differs: run make-board examples/board/board.txt examples/board";
  }
}

TEST(SampleBoardTest, MakeBoardReportsAFaultyDescriptionAndWritesNothing) {
  tembrel::test::TempDir work;
  ASSERT_FALSE(work.path().empty());
  const fs::path description = work.path() / "board.txt";
  std::ofstream(description) << "[caller]\nname = Ann\nansi = maybe\n";
  const fs::path board = work.path() / "board";
  EXPECT_EQ(RunMakeBoard(description, board), 1);
  EXPECT_FALSE(fs::exists(board));
}

// The door run on the sample board's files, on the simulated machine, with
// a caller who presses Enter at the date prompt (or types `date`), at both
// of the listing's More prompts and at the end.
struct SampleRun {
  int status = -1;
  std::string line;
  std::string log;
};

// The caller's answers: each text the door writes, then the keys typed.
using Answers = std::vector<std::pair<std::string, std::string>>;

SampleRun RunOnBoard(const fs::path& board, const std::vector<std::string>& arguments,
                     const Answers& answers, const dovian::platform::LocalTime* clock) {
  sim::SimMachine m;
  if (clock != nullptr) m.clock.SetStart(*clock);
  for (const std::string& name : FileNames(board)) {
    m.files.PutFile(name, ReadFileBytes(board / name));
  }
  sim::SimPort& line = m.fossil.Port(0);
  line.SetCarrier(true);
  for (const auto& [text, keys] : answers) line.When(text, keys);
  const sim::RunResult result =
      sim::RunLibrary(m, [&](dovian::Door& door) { tembrel::RunLister(door, arguments); });
  return {result.exited ? result.status : -1, line.LineText(), m.files.Text("TEMBREL.LOG")};
}

SampleRun RunOnSampleBoard(const std::vector<std::string>& arguments, const std::string& date) {
  return RunOnBoard(kSampleBoard, arguments,
                    {{kDatePrompt, date + "\r"},
                     {"More [Y/n] : ", "\r"},
                     {"More [Y/n] : ", "y"},
                     {"Press Enter", "\r"}},
                    nullptr);
}

struct ModeCase {
  const char* name;
  std::vector<std::string> arguments;
};

class SampleBoardModeTest : public testing::TestWithParam<ModeCase> {};

TEST_P(SampleBoardModeTest, ShowsTheCallerTheFilesAfterTheirLastCallInColour) {
  const SampleRun run = RunOnSampleBoard(GetParam().arguments, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.log.find("TEMBREL John Doe: start."), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("TEMBREL John Doe: 36 files found."), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("TEMBREL John Doe: Normal ending."), std::string::npos) << run.log;
  EXPECT_NE(run.line.find("last Log-In"), std::string::npos);
  EXPECT_NE(run.line.find(" 5 Apr 91"), std::string::npos);
  EXPECT_NE(run.line.find("\x1B["), std::string::npos) << "the caller has ANSI";
  EXPECT_NE(run.line.find("More [Y/n] : "), std::string::npos) << "more than one page";
  // The day after the last call is new; the day of it (a morning call) and
  // the day before are not.
  EXPECT_NE(run.line.find("MAX102.ZIP"), std::string::npos);
  EXPECT_EQ(run.line.find("NODEDIFF.A96"), std::string::npos);
  EXPECT_EQ(run.line.find("BNU170.ZIP"), std::string::npos);
  // Both date forms of the list are read.
  EXPECT_NE(run.line.find("16/04/91"), std::string::npos);
  EXPECT_NE(run.line.find("04-19-91"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(EveryBoard, SampleBoardModeTest,
                         testing::Values(ModeCase{"Opus110", {"FILES.LST", "TEMBREL.LOG"}},
                                         ModeCase{"Opus103", {"FILES.LST", "TEMBREL.LOG", "/O"}},
                                         ModeCase{"Maximus102",
                                                  {"FILES.LST", "TEMBREL.LOG", "/M"}}),
                         [](const testing::TestParamInfo<ModeCase>& c) { return c.param.name; });

TEST(SampleBoardTest, TheDayOfTheLastCallIsNewWhenTheCallerTypesIt) {
  const SampleRun run = RunOnSampleBoard({"FILES.LST", "TEMBREL.LOG"}, "5-4-91");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.line.find("NODEDIFF.A96"), std::string::npos);
  EXPECT_EQ(run.line.find("BNU170.ZIP"), std::string::npos);
  EXPECT_NE(run.log.find("TEMBREL John Doe: 43 files found."), std::string::npos) << run.log;
}

TEST(SampleBoard2026Test, CommittedFilesAreWhatMakeBoardMakesOfTheDescription) {
  ExpectCommittedAsMade(kBoard2026);
}

// On its own clock, 22 December 2026, the board of this century shows its
// caller the files since 1 December 2026 in every mode when the door runs
// with /Y; without it the door reads the years as 19yy, as it always has.
TEST(SampleBoard2026Test, WithSlashYShowsTheFilesSinceTheLastCallInEveryMode) {
  const dovian::platform::LocalTime clock{2026, 12, 22, 5, 37, 4};
  const Answers kEnterTwice = {{kDatePrompt, "\r"}, {"Press Enter", "\r"}};
  for (const std::string mode : {"", "/O", "/M"}) {
    std::vector<std::string> arguments = {"FILES.LST", "TEMBREL.LOG"};
    if (!mode.empty()) arguments.push_back(mode);
    arguments.push_back("/Y");
    const SampleRun run = RunOnBoard(kBoard2026, arguments, kEnterTwice, &clock);
    EXPECT_EQ(run.status, 0) << mode;
    EXPECT_NE(run.line.find("( 1 Dec 26)."), std::string::npos) << mode;
    EXPECT_NE(run.log.find("TEMBREL Jane Roe: 8 files found."), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("- 22 Dec  5:37:"), std::string::npos) << run.log;
    EXPECT_NE(run.line.find("TELNETD.TXT"), std::string::npos) << mode;
    EXPECT_NE(run.line.find("03/12/26"), std::string::npos) << mode;
    EXPECT_EQ(run.line.find("NODELIST.Z34"), std::string::npos) << mode;
    EXPECT_EQ(run.line.find("BBSLIST.ZIP"), std::string::npos) << mode;
  }
  const SampleRun typed = RunOnBoard(kBoard2026, {"FILES.LST", "TEMBREL.LOG", "/Y"},
                                     {{kDatePrompt, "1-12-26\r"}, {"Press Enter", "\r"}}, &clock);
  EXPECT_NE(typed.log.find("TEMBREL Jane Roe: 9 files found."), std::string::npos) << typed.log;

  // The boards' rule: none of this century's files, but the one of 2001,
  // read as 1901, wraps above the last call.
  const SampleRun old = RunOnBoard(kBoard2026, {"FILES.LST", "TEMBREL.LOG"}, kEnterTwice, &clock);
  EXPECT_EQ(old.status, 0);
  EXPECT_NE(old.line.find("( 1 Dec 12)."), std::string::npos);
  EXPECT_NE(old.log.find("TEMBREL Jane Roe: 1 files found."), std::string::npos) << old.log;
  EXPECT_NE(old.line.find("BBSLIST.ZIP"), std::string::npos);
  EXPECT_EQ(
      RunOnBoard(kBoard2026, {"FILES.LST", "TEMBREL.LOG", "/M"}, {{"Press Enter", "\r"}}, &clock)
          .status,
      3);
}

}  // namespace
