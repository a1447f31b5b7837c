// The built door given board files that are no regular file: a FIFO (a
// board that pipes its files through a filter) or a device. Opening a FIFO
// with no writer used to block the door for ever, and /dev/zero as the file
// list was read for ever; each is now refused at once as access denied, and
// the door goes the way it goes for a file that cannot be read.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/process/door_process.h"
#include "tests/process/process_board.h"

namespace tembrel::process_test {
namespace {

namespace fs = std::filesystem;

struct KindCase {
  const char* what;
  const char* file;    // the board file replaced
  const char* device;  // a link to this device; nullptr: a FIFO
  std::vector<std::string> flags;
  bool caller;  // the run goes as far as the date prompt
  int status;
  std::vector<std::string> log;
};

void PrintTo(const KindCase& c, std::ostream* out) {
  *out << c.what;
}

class BoardFileKindTest : public BoardDoorTest, public testing::WithParamInterface<KindCase> {};

TEST_P(BoardFileKindTest, IsRefusedAtOnceAsAFileThatCannotBeRead) {
  const KindCase& c = GetParam();
  ASSERT_TRUE(WriteBoard(board_.path(), ShortList()));
  const fs::path replaced = board_.path() / c.file;
  fs::remove(replaced);
  if (c.device != nullptr) {
    fs::create_symlink(c.device, replaced);
  } else {
    ASSERT_EQ(::mkfifo(replaced.c_str(), 0600), 0);
  }
  DoorOptions options;
  options.arguments.insert(options.arguments.end(), c.flags.begin(), c.flags.end());
  if (c.caller) {
    options.fossil = "0=fd:3";
    options.callerOnDescriptor3 = true;
  } else {
    options.fossil = "0=none";
  }
  door_ = std::make_unique<DoorRun>(board_.path(), options);
  ASSERT_TRUE(door_->started());
  if (c.caller) AnswerOn(door_->caller(), door_->caller(), kDatePrompt, "\r");
  EXPECT_TRUE(ExitedWith(door_->Wait(), c.status)) << door_->Transcript();
  EXPECT_EQ(Log(), c.log);
}

// The parameter file's error is not looked at: the run goes on with task 0
// and the user file in the board's directory, here to the missing driver.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BoardFileKindTest,
    testing::Values(
        KindCase{"ParameterFileFifo", "BBS.PRM", nullptr, {}, false, 6, {"! Fossil Problem"}},
        KindCase{"UserFileFifo",
                 "LastUs00.DAT",
                 nullptr,
                 {},
                 false,
                 2,
                 {"! Error Reading: LastUs00.DAT"}},
        KindCase{"UserFileDevice",
                 "LastUs00.DAT",
                 "/dev/zero",
                 {},
                 false,
                 2,
                 {"! Error Reading: LastUs00.DAT"}},
        KindCase{"LastUserBbsFifo",
                 "LastUser.BBS",
                 nullptr,
                 {"/M"},
                 false,
                 2,
                 {"! Error Reading: LastUser.BBS"}},
        KindCase{"FileListFifo",
                 "FILES.LST",
                 nullptr,
                 {},
                 true,
                 255,
                 {"+ TEMBREL John Doe: start.", "! TEMBREL FILES.LST not found."}},
        KindCase{"FileListDevice",
                 "FILES.LST",
                 "/dev/zero",
                 {},
                 true,
                 255,
                 {"+ TEMBREL John Doe: start.", "! TEMBREL FILES.LST not found."}}),
    [](const testing::TestParamInfo<KindCase>& kind) { return std::string(kind.param.what); });

}  // namespace
}  // namespace tembrel::process_test
