// The built door where no FOSSIL driver answers on its port: configured so
// (FOSSIL=0=none), or because the FOSSIL value cannot be read. The door
// says so on the console and in the log and ends with 6.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/process/door_process.h"
#include "tests/process/process_board.h"
#include "tests/support/case_name.h"

namespace tembrel::process_test {
namespace {

// Runs the door with `fossil` to its end; fills the log's lines.
class NoDriverTest : public testing::TestWithParam<std::string> {
 protected:
  void Run(const std::string& fossil) {
    ASSERT_TRUE(WriteBoard(board_.path(), ShortList()));
    DoorOptions options;
    options.fossil = fossil;
    door_ = std::make_unique<DoorRun>(board_.path(), options);
    ASSERT_TRUE(door_->started());
    status_ = door_->Wait();
    // The door has ended; what it wrote may still be on its way to the
    // readers of its screen and its standard error.
    EXPECT_TRUE(door_->screen().WaitForEnd());
    EXPECT_TRUE(door_->errors().WaitForEnd());
    std::vector<std::string> lines;
    EXPECT_TRUE(ReadLog(board_.path(), lines));
    log_ = TagsAndTexts(lines);
  }

  TempDir board_;
  std::unique_ptr<DoorRun> door_;
  std::optional<int> status_;
  std::vector<std::string> log_;
};

TEST_F(NoDriverTest, APortWithoutADriverIsAFossilProblem) {
  Run("0=none");
  EXPECT_TRUE(ExitedWith(status_, 6)) << door_->Transcript();
  EXPECT_EQ(door_->screen().Received(), "Fossil Problem\r\n");
  EXPECT_EQ(door_->errors().Received(), "");
  EXPECT_EQ(log_, std::vector<std::string>{"! Fossil Problem"});
}

TEST_P(NoDriverTest, AMalformedFossilValueIsNamedAndThenAFossilProblem) {
  Run(GetParam());
  EXPECT_TRUE(ExitedWith(status_, 6)) << door_->Transcript();
  // The sysop learns which setting is wrong, not only that the port failed.
  EXPECT_TRUE(door_->errors().Received().starts_with("FOSSIL=" + GetParam() + ": "))
      << door_->Transcript();
  EXPECT_EQ(door_->screen().Received(), "Fossil Problem\r\n");
  EXPECT_EQ(log_, std::vector<std::string>{"! Fossil Problem"});
}

INSTANTIATE_TEST_SUITE_P(Values, NoDriverTest,
                         testing::Values("0=fd:", "0=fd:three", "0=telnet:", "zero=stdio", "0",
                                         "0=modem", "0=fd:3,", "0=stdio,0=none", "70000=stdio",
                                         "0=fd:3,1=telnet:3"),
                         [](const auto& c) { return tembrel::test::ValueName(c.param); });

}  // namespace
}  // namespace tembrel::process_test
