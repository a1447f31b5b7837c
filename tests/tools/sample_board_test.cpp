// The sample board in examples/board: its committed files are what
// make-board makes of board.txt, and the door shows its caller what the
// README and the guide say it shows.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "door/door.h"
#include "lister/run_lister.h"
#include "tests/sim/run_door.h"
#include "tests/sim/sim_machine.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSampleBoard = fs::path(TEMBREL_SOURCE_DIR) / "examples" / "board";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A directory of its own for one test, removed afterwards.
class TempDirectory {
 public:
  TempDirectory() {
    std::string pattern = (fs::temp_directory_path() / "tembrel-sample.XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDirectory() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The exit status of make-board run on `description` into `directory`.
int RunMakeBoard(const fs::path& description, const fs::path& directory) {
  const std::string command = std::string("'") + TEMBREL_MAKE_BOARD + "' '" + description.string() +
                              "' '" + directory.string() + "' >/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::set<std::string> FileNames(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.is_regular_file()) names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(SampleBoardTest, CommittedFilesAreWhatMakeBoardMakesOfTheDescription) {
  TempDirectory made;
  ASSERT_FALSE(made.path().empty());
  ASSERT_EQ(RunMakeBoard(kSampleBoard / "board.txt", made.path()), 0);

  std::set<std::string> committed = FileNames(kSampleBoard);
  committed.erase("board.txt");
  committed.erase(".gitattributes");
  // Every file made is committed byte for byte, and nothing committed is
  // left over from an older description.
  EXPECT_EQ(FileNames(made.path()), committed);
  for (const std::string& name : FileNames(made.path())) {
    EXPECT_EQ(ReadFile(made.path() / name), ReadFile(kSampleBoard / name))
        << name << " differs: run make-board examples/board/board.txt examples/board";
  }
}

TEST(SampleBoardTest, MakeBoardReportsAFaultyDescriptionAndWritesNothing) {
  TempDirectory work;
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

SampleRun RunOnSampleBoard(const std::vector<std::string>& arguments, const std::string& date) {
  sim::SimMachine m;
  for (const std::string& name : FileNames(kSampleBoard)) {
    m.files.PutFile(name, ReadFile(kSampleBoard / name));
  }
  sim::SimPort& line = m.fossil.Port(0);
  line.SetCarrier(true);
  line.When("Enter Date to change [dd-mm-yy] or <CR> : ", date + "\r");
  line.When("More [Y/n] : ", "\r");
  line.When("More [Y/n] : ", "y");
  line.When("Press Enter", "\r");
  const sim::RunResult result =
      sim::RunDoor(m, [&](dovian::Door& door) { tembrel::RunLister(door, arguments); });
  return {result.exited ? result.status : -1, line.LineText(), m.files.Text("TEMBREL.LOG")};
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

}  // namespace
