// The built door on a board whose clock says 1 June 2050 (libfaketime sets
// the time of day), over a socketpair: the caller last called in 2049, past
// the 19 January 2038 that a signed count of seconds cannot pass.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/process/door_process.h"
#include "tests/process/process_board.h"

namespace tembrel::process_test {
namespace {

class CenturyWindowProcessTest : public BoardDoorTest {
 protected:
  // A skip in a helper only leaves the helper, and the test would go on
  // without a door; here it ends the test before its body starts.
  void SetUp() override {
    if (kFakeTimeLibrary.empty()) {
      GTEST_SKIP() << "libfaketime is not installed (tools/install-deps.sh installs it)";
    }
  }

  void Start(const std::vector<std::string>& options) {
    DoorOptions door;
    door.arguments.insert(door.arguments.end(), options.begin(), options.end());
    door.fossil = "0=fd:3";
    door.callerOnDescriptor3 = true;
    door.clockAt = "2050-06-01 10:00:00";
    boardkit::FileList list;
    list.Area("UPLOADS", "Mid-century uploads")
        .Entry("Y2044.ZIP", 2044, boardkit::MonthFirstDate(2044, 1, 1), "Before the last call")
        .Entry("MAR16.ZIP", 316, boardkit::MonthFirstDate(2049, 3, 16), "After the last call")
        .Entry("MAY50.ARJ", 531, boardkit::DayFirstDate(2050, 5, 31), "Day first, last week")
        .End("Total files: 3");
    StartDoor(list, {.ansi = false, .lastCall = {2049, 3, 15, 12, 0, 0}}, door);
  }

  void Answer(const std::string& text, const std::string& keys) {
    AnswerOn(door_->caller(), door_->caller(), text, keys);
  }

  // The log's time stamps, each between the tag and the text.
  std::vector<std::string> Stamps() {
    std::vector<std::string> lines;
    EXPECT_TRUE(ReadLog(board_.path(), lines));
    std::vector<std::string> stamps;
    for (const std::string& line : lines)
      stamps.push_back(line.substr(2, line.find(" TEMBREL") - 2));
    return stamps;
  }
};

TEST_F(CenturyWindowProcessTest, WithSlashYTheCallOf2049CountsAndTheStampsKeepFifteenCharacters) {
  Start({"/Y"});
  Answer(kDatePrompt, "\r");
  Answer(kPressEnter, "\r");

  EXPECT_TRUE(ExitedWith(door_->Wait(), 0)) << door_->Transcript();
  ASSERT_TRUE(door_->caller().WaitForEnd());
  const std::string line = door_->caller().Received();
  EXPECT_TRUE(InOrder(
      line, {"Searching for new files since last Log-In (15 Mar 49).",
             "Searching for new files since 15 Mar 49.", "MAR16.ZIP", "MAY50.ARJ", FilesFound(2)}))
      << Printable(line);
  EXPECT_EQ(line.find("Y2044.ZIP"), std::string::npos);
  EXPECT_EQ(Log(), (std::vector<std::string>{"+ TEMBREL John Doe: start.",
                                             "  TEMBREL John Doe: 2 files found.",
                                             "- TEMBREL John Doe: Normal ending."}));
  for (const std::string& stamp : Stamps()) {
    EXPECT_TRUE(std::regex_match(stamp, std::regex("01 Jun 10:0\\d:\\d\\d"))) << stamp;
  }
}

TEST_F(CenturyWindowProcessTest, WithoutSlashYTheSameBoardIsReportedAsWrongAsEver) {
  Start({});
  Answer(kPressEnter, "\r");

  EXPECT_TRUE(ExitedWith(door_->Wait(), 3)) << door_->Transcript();
  ASSERT_TRUE(door_->caller().WaitForEnd());
  const std::string line = door_->caller().Received();
  EXPECT_TRUE(InOrder(line, {"Searching for new files since last Log-In ( 0 ??? 69).",
                             "Something was wrong in the LASTUSER.BBS...", FilesFound(0)}))
      << Printable(line);
  EXPECT_EQ(Log().back(), "! TEMBREL John Doe: Incorrect year in LASTUSE1.BBS.");
  for (const std::string& stamp : Stamps()) {
    EXPECT_TRUE(std::regex_match(stamp, std::regex("01 Jun  10:0\\d:\\d\\d"))) << stamp;
  }
}

}  // namespace
}  // namespace tembrel::process_test
