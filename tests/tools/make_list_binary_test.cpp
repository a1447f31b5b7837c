// The built make-list as cron runs it: its statuses, and silence when all
// went well.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/file_text.h"
#include "tests/support/launcher.h"
#include "tests/support/temp_dir.h"

namespace make_list {
namespace {

namespace fs = std::filesystem;

using tembrel::test::ReadFileBytes;

// Each test gets a fresh board directory, which is also the working directory of the runs, so
// relative names such as "AREAS" are found there. The captured output lies in the same directory
// as out.txt and err.txt.
class MakeListBinary : public testing::Test {
 protected:
  // Runs the built make-list with `arguments` in the board's directory;
  // answers its exit status (nothing when it did not end of itself).
  std::optional<int> Run(std::vector<std::string> arguments) {
    return tembrel::test::RunToEnd({TEMBREL_MAKE_LIST, std::move(arguments), board_.path()},
                                   board_.path() / "out.txt", board_.path() / "err.txt");
  }
  std::string Out() const { return ReadFileBytes(board_.path() / "out.txt"); }
  std::string Err() const { return ReadFileBytes(board_.path() / "err.txt"); }

  tembrel::test::TempDir board_;
};

TEST_F(MakeListBinary, SaysNothingWhenEveryAreaIsListed) {
  fs::create_directory(board_.path() / "area");
  // The unnamed stream is destroyed at the end of the statement, so the file is flushed and closed
  // before make-list starts.
  std::ofstream(board_.path() / "area" / "A.ZIP") << "x";
  std::ofstream(board_.path() / "AREAS") << "Area | area\n";
  EXPECT_EQ(Run({"AREAS", "FILES.LST"}), 0);
  EXPECT_EQ(Out(), "");
  EXPECT_EQ(Err(), "");
  EXPECT_NE(ReadFileBytes(board_.path() / "FILES.LST").find("A.ZIP"), std::string::npos);
}

TEST_F(MakeListBinary, ReportsOnStandardErrorAndTellsByItsStatus) {
  std::ofstream(board_.path() / "AREAS") << "Gone | gone\n";
  EXPECT_EQ(Run({"AREAS", "FILES.LST"}), 3) << "no area: no list";
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(Err().rfind("make-list: ", 0), 0u) << Err();
  // This has to come before the second run, which does write a list although one of its two areas
  // is missing.
  EXPECT_FALSE(fs::exists(board_.path() / "FILES.LST"));

  fs::create_directory(board_.path() / "area");
  std::ofstream(board_.path() / "AREAS") << "Gone | gone\nArea | area\n";
  EXPECT_EQ(Run({"AREAS", "FILES.LST"}), 1) << "one area left out";
  EXPECT_TRUE(fs::exists(board_.path() / "FILES.LST"));

  // A missing argument gives status 2 with the usage on standard error; asking for help gives 0
  // with the same usage on standard output.
  EXPECT_EQ(Run({"AREAS"}), 2);
  EXPECT_NE(Err().find("usage: make-list AREAS LIST"), std::string::npos);
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(Out().find("usage: make-list AREAS LIST"), std::string::npos);
}

}  // namespace
}  // namespace make_list
