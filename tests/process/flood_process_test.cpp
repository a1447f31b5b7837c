// A caller who floods the line, on the built door (FOSSIL=0=fd:3): the
// door's memory stays bounded however much the caller pushes, because the
// line takes input into a buffer of fixed size and leaves the rest to the
// kernel's socket buffer, which in turn holds the caller back.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "tests/process/door_process.h"
#include "tests/process/process_board.h"

namespace tembrel::process_test {
namespace {

// A generous bound on the door's peak resident size; a door built with
// AddressSanitizer carries its shadow memory and quarantine on top.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kPeakBoundKiB = 64 * 1024;
#else
constexpr long kPeakBoundKiB = 16 * 1024;
#endif
// What the flood may add to the peak: the line's buffers are fixed, so
// nearly nothing.
constexpr long kGrowthBoundKiB = 1024;
// What the caller tries to push.
constexpr std::size_t kFloodBytes = 8 << 20;

// The door's peak resident size so far (VmHWM), in KiB; 0 when unknown.
long PeakKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
    status.ignore(1 << 16, '\n');
  }
  return 0;
}

class FloodProcess : public testing::Test {
 protected:
  void Start() {
    BoardCaller caller;
    caller.ansi = false;
    ASSERT_TRUE(WriteBoard(board_.path(), LongList(60), caller));
    DoorOptions options;
    options.fossil = "0=fd:3";
    options.callerOnDescriptor3 = true;
    door_ = std::make_unique<DoorRun>(board_.path(), options);
    ASSERT_TRUE(door_->started());
  }

  // Pushes garbage without a line end for `seconds` or until kFloodBytes
  // are taken; answers how much the line took.
  std::size_t Flood(Duration howLong) {
    const std::string chunk(64 * 1024, 'x');
    std::size_t taken = 0;
    const auto end = Clock::now() + howLong;
    while (taken < kFloodBytes && Clock::now() < end) {
      if (!door_->caller().Send(chunk, 100ms)) break;
      taken += chunk.size();
    }
    return taken;
  }

  // The caller hangs up; the door ends with `status` (8 when it waited at
  // "More", 192 when a line read or a write failed), at once however much
  // of the flood is still queued, with only whole lines in its log.
  void HangUpAndExpect(int status) {
    door_->caller().HangUp();
    EXPECT_TRUE(ExitedWith(door_->Wait(5s), status)) << door_->Transcript();
    std::vector<std::string> log;
    EXPECT_TRUE(ReadLog(board_.path(), log));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(TagsAndTexts(log).front(), "+ TEMBREL John Doe: start.");
  }

  TempDir board_;
  std::unique_ptr<DoorRun> door_;
};

// Megabytes offered while the listing goes out: the door does not read
// during output, so the flood waits in the kernel, and at the "More"
// prompt the door reads it a key at a time and refuses every key.
TEST_F(FloodProcess, AFloodDuringTheListingLeavesTheDoorsMemoryBounded) {
  Start();
  ASSERT_TRUE(door_->caller().WaitFor(kDatePrompt));
  ASSERT_TRUE(door_->caller().Send("\r"));
  ASSERT_TRUE(door_->caller().WaitFor("Working..."));
  const long before = PeakKiB(door_->process().pid());
  std::size_t taken = Flood(3s);
  ASSERT_TRUE(door_->caller().WaitFor(kMorePrompt)) << door_->Transcript();
  taken += Flood(1s);
  RecordProperty("bytes_taken", static_cast<int>(taken));
  const long peak = PeakKiB(door_->process().pid());
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, kPeakBoundKiB);
  EXPECT_LE(peak - before, kGrowthBoundKiB);
  RecordProperty("peak_kib", static_cast<int>(peak));
  HangUpAndExpect(8);  // the key read at "More" fails: the carrier exit code
}

// Megabytes offered at the date prompt, all one line without an end: the
// line editor keeps a line of fixed length and passes over the rest.
TEST_F(FloodProcess, AFloodAtTheDatePromptLeavesTheDoorsMemoryBounded) {
  Start();
  ASSERT_TRUE(door_->caller().WaitFor(kDatePrompt));
  const long before = PeakKiB(door_->process().pid());
  RecordProperty("bytes_taken", static_cast<int>(Flood(3s)));
  const long peak = PeakKiB(door_->process().pid());
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, kPeakBoundKiB);
  EXPECT_LE(peak - before, kGrowthBoundKiB);
  RecordProperty("peak_kib", static_cast<int>(peak));
  HangUpAndExpect(192);  // the date's line read fails with the carrier lost
}

}  // namespace
}  // namespace tembrel::process_test
