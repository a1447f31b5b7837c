// Whole calls of the built door, compared byte for byte with recordings of
// the same calls: what the caller received over a socketpair line
// (FOSSIL=0=fd:3), what the sysop's screen showed, the exit status and the
// log's lines. The boards are the two sample boards and the benchmarks'
// boards; each call ends normally with every "More" answered the moment it
// comes, or with a hang-up at the date prompt or at the first "More" (the
// first page). How the door paces its waits and sends is its own affair;
// none of it may change a byte of these.
//
// The recordings are in tests/process/recordings, one file per call and
// side. A deliberate change of what a caller sees is recorded anew with
//   TEMBREL_RECORD_CALLS=1 build/debug/tests/tembrel_process_tests
//       --gtest_filter='RecordedCalls/*'
// and the new files are reviewed like code.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/process/door_process.h"
#include "tests/process/door_waits.h"
#include "tests/process/process_board.h"
#include "tests/support/measured_lists.h"
#include "tools/boardkit/file_list.h"

namespace tembrel::process_test {
namespace {

const std::filesystem::path kRecordings = kSourceDir / "tests" / "process" / "recordings";

enum class Board {
  kSample,      // examples/board
  kSample2026,  // examples/board-2026
  // The benchmarks' boards, each made with the board-file builder for the
  // benchmarks' caller (John Doe, ANSI, last call 1 April 1991 09:03:07):
  kListing200,   // one area of 200 new entries, separators, long descriptions
  kWholeRun40,   // two areas of 20 new entries
  kDoorsAtOnce,  // three areas of 20 new entries
};

// The listing benchmark's list: one area of one measured piece of new
// entries.
boardkit::FileList Listing200() {
  boardkit::FileList list;
  list.Area("AREA1", "Uploads of every kind");
  tembrel::test::AddMeasuredPiece(list, true);
  list.End("Total files: " + std::to_string(tembrel::test::kPieceEntries));
  return list;
}

using tembrel::test::TwentyAnArea;

testing::AssertionResult LayOut(Board board, const std::filesystem::path& directory) {
  auto copy = [&](std::string_view example) -> testing::AssertionResult {
    std::error_code error;
    std::filesystem::copy(kSourceDir / "examples" / example, directory,
                          std::filesystem::copy_options::recursive, error);
    if (error) return testing::AssertionFailure() << "cannot copy " << example << ": " << error;
    return testing::AssertionSuccess();
  };
  switch (board) {
    case Board::kSample:
      return copy("board");
    case Board::kSample2026:
      return copy("board-2026");
    case Board::kListing200:
      return WriteBoard(directory, Listing200());
    case Board::kWholeRun40:
      return WriteBoard(directory, TwentyAnArea(2, 37, "A new file of the whole-run bench"));
    case Board::kDoorsAtOnce:
      return WriteBoard(directory, TwentyAnArea(3, 1, "A new file of the load bench"));
  }
  return testing::AssertionFailure() << "no such board";
}

enum class Ending {
  kWholeCall,         // Enter at the date prompt, Y at every More, Enter at the end
  kHangUpAtDate,      // the caller hangs up at the date prompt
  kHangUpAtFirstMore  // Enter at the date prompt, the first page, a hang-up at More
};

struct RecordedCall {
  const char* name;  // also the recordings' file name
  Board board;
  std::vector<std::string> flags;
  Ending ending;
  int status;
  std::vector<std::string> log;
  // The local line (FOSSIL unset): the sysop at the board's own keyboard
  // is the caller, keys on standard input, the call on standard output.
  bool localLine = false;
};

void PrintTo(const RecordedCall& c, std::ostream* out) {
  *out << c.name;
}

// `bytes` with the source line of each "Runtime error N at file.cpp:L."
// left out: where in its code the door stops is the file's, and moves
// with every edit of it.
std::string WithoutSourceLines(const std::string& bytes) {
  static const std::regex kPlace(R"((Runtime error \d+ at [A-Za-z0-9_./]+):\d+\.)");
  return std::regex_replace(bytes, kPlace, "$1:_.");
}

// Where `expected` and `actual` part, with a little of each around it, so
// that a failure shows the difference and not tens of kilobytes.
testing::AssertionResult SameBytes(std::string_view expected, std::string_view actual) {
  if (expected == actual) return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  const std::size_t from = at > 120 ? at - 120 : 0;
  return testing::AssertionFailure()
         << expected.size() << " bytes recorded, " << actual.size() << " received; they part at "
         << at << ".\n--- recorded from there:\n"
         << Printable(expected.substr(from, at - from + 200)) << "\n--- received from there:\n"
         << Printable(actual.substr(from, at - from + 200));
}

class RecordedCallTest : public BoardDoorTest, public testing::WithParamInterface<RecordedCall> {
 protected:
  // Compares `bytes` with the recording `name`, or records them anew.
  void Compare(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = kRecordings / name;
    if (std::getenv("TEMBREL_RECORD_CALLS") != nullptr) {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      ASSERT_TRUE(out.good()) << "cannot record " << path;
      return;
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << "no recording " << path;
    EXPECT_TRUE(SameBytes(WithoutSourceLines(ReadFileBytes(path)), WithoutSourceLines(bytes)))
        << name;
  }
};

TEST_P(RecordedCallTest, TheCallerAndTheSysopSeeExactlyTheRecordedCall) {
  const RecordedCall& c = GetParam();
  ASSERT_TRUE(LayOut(c.board, board_.path()));
  DoorOptions options;
  options.arguments.insert(options.arguments.end(), c.flags.begin(), c.flags.end());
  if (!c.localLine) {
    options.fossil = "0=fd:3";
    options.callerOnDescriptor3 = true;
  }
  door_ = std::make_unique<DoorRun>(board_.path(), options);
  ASSERT_TRUE(door_->started());
  Channel& from = c.localLine ? door_->screen() : door_->caller();
  Channel& keys = c.localLine ? door_->keyboard() : door_->caller();

  ASSERT_TRUE(from.WaitFor(kDatePrompt)) << door_->Transcript();
  if (c.ending == Ending::kHangUpAtDate) {
    keys.HangUp();
  } else {
    ASSERT_TRUE(keys.Send("\r"));
    if (c.ending == Ending::kHangUpAtFirstMore) {
      ASSERT_TRUE(from.WaitFor(kMorePrompt)) << door_->Transcript();
      ASSERT_TRUE(WaitsForAKey(door_->process())) << door_->Transcript();
      keys.HangUp();
    } else {
      for (;;) {
        const auto which = from.WaitForAny({kMorePrompt, kPressEnter});
        ASSERT_TRUE(which.has_value()) << door_->Transcript();
        ASSERT_TRUE(keys.Send(*which == 0 ? "Y" : "\r"));
        if (*which == 1) break;
      }
    }
  }

  EXPECT_TRUE(ExitedWith(door_->Wait(), c.status)) << door_->Transcript();
  ASSERT_TRUE(door_->screen().WaitForEnd()) << "the door's screen stays open";
  if (!c.localLine) {
    if (c.ending == Ending::kWholeCall) {
      ASSERT_TRUE(door_->caller().WaitForEnd()) << "the door's end of the line stays open";
    }
    Compare(std::string(c.name) + ".line", door_->caller().Received());
  }
  Compare(std::string(c.name) + ".screen", door_->screen().Received());
  EXPECT_EQ(door_->errors().Received(), "");
  EXPECT_EQ(Log(), c.log);
}

const std::string kJohn = "+ TEMBREL John Doe: start.";
const std::string kJane = "+ TEMBREL Jane Roe: start.";
const std::string kNormal = "- TEMBREL John Doe: Normal ending.";

INSTANTIATE_TEST_SUITE_P(
    RecordedCalls, RecordedCallTest,
    testing::Values(
        RecordedCall{"SampleBoardWholeCall",
                     Board::kSample,
                     {},
                     Ending::kWholeCall,
                     0,
                     {kJohn, "  TEMBREL John Doe: 36 files found.", kNormal}},
        RecordedCall{
            "SampleBoardFirstPage", Board::kSample, {}, Ending::kHangUpAtFirstMore, 8, {kJohn}},
        RecordedCall{
            "SampleBoardHangUpAtDate", Board::kSample, {}, Ending::kHangUpAtDate, 192, {kJohn}},
        RecordedCall{"SampleBoardLocalLine",
                     Board::kSample,
                     {},
                     Ending::kWholeCall,
                     0,
                     {kJohn, "  TEMBREL John Doe: 36 files found.", kNormal},
                     true},
        RecordedCall{
            "Sample2026WholeCall",
            Board::kSample2026,
            {"/Y"},
            Ending::kWholeCall,
            0,
            {kJane, "  TEMBREL Jane Roe: 8 files found.", "- TEMBREL Jane Roe: Normal ending."}},
        RecordedCall{"Sample2026HangUpAtDate",
                     Board::kSample2026,
                     {"/Y"},
                     Ending::kHangUpAtDate,
                     192,
                     {kJane}},
        RecordedCall{"Listing200WholeCall",
                     Board::kListing200,
                     {},
                     Ending::kWholeCall,
                     0,
                     {kJohn, "  TEMBREL John Doe: 200 files found.", kNormal}},
        RecordedCall{
            "Listing200FirstPage", Board::kListing200, {}, Ending::kHangUpAtFirstMore, 8, {kJohn}},
        RecordedCall{
            "Listing200HangUpAtDate", Board::kListing200, {}, Ending::kHangUpAtDate, 192, {kJohn}},
        RecordedCall{"WholeRun40WholeCall",
                     Board::kWholeRun40,
                     {},
                     Ending::kWholeCall,
                     0,
                     {kJohn, "  TEMBREL John Doe: 40 files found.", kNormal}},
        RecordedCall{
            "WholeRun40FirstPage", Board::kWholeRun40, {}, Ending::kHangUpAtFirstMore, 8, {kJohn}},
        RecordedCall{"DoorsAtOnceWholeCall",
                     Board::kDoorsAtOnce,
                     {},
                     Ending::kWholeCall,
                     0,
                     {kJohn, "  TEMBREL John Doe: 60 files found.", kNormal}},
        RecordedCall{"DoorsAtOnceFirstPage",
                     Board::kDoorsAtOnce,
                     {},
                     Ending::kHangUpAtFirstMore,
                     8,
                     {kJohn}}),
    [](const testing::TestParamInfo<RecordedCall>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tembrel::process_test
