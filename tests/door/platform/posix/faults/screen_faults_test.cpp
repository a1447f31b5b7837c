// The console's writes when the machine's calls are interrupted, would
// wait, or move fewer bytes than asked: the sysop's screen (which is the
// local line's caller's) and standard error, on what a board makes of
// them: a pipe or a file. (A socket as the console is a line: the lines'
// tests send through it with a reader at the other end; read only at the
// end, a socket fills with a few hundred one-byte sends.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "door/platform/posix/console/console_screen.h"
#include "door/platform/posix/system/descriptor_io.h"
#include "tests/door/platform/posix/faults/fault_plan.h"
#include "tests/support/case_name.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_dir.h"

namespace dovian::platform::posix {
namespace {

using faults::Call;
using faults::FaultPlan;
using faults::Step;

enum class Kind { kPipe, kFile };

struct KindCase {
  const char* name;
  Kind kind;
  Call writes;  // the call that hands the bytes to the kernel
};

constexpr KindCase kKinds[] = {
    {"pipe", Kind::kPipe, Call::kWrite},
    {"file", Kind::kFile, Call::kWrite},
};

struct FaultCase {
  const char* name;
  std::vector<Step> writes;  // what the writes meet, round and round
  std::vector<Step> polls;   // and the waits for room
};

const FaultCase kFaults[] = {
    {"each interrupted once", {faults::kInterrupted, faults::kPass}, {}},
    {"each would block once", {faults::kWouldBlock, faults::kPass}, {}},
    {"would block and the wait interrupted",
     {faults::kWouldBlock, faults::kPass},
     {faults::kInterrupted, faults::kPass}},
    {"one byte at a time", {faults::Short(1)}, {}},
    {"interrupted would block and cut",
     {faults::kInterrupted, faults::kWouldBlock, faults::Short(7)},
     {}},
};

void PrintTo(const KindCase& c, std::ostream* out) {
  *out << c.name;
}
void PrintTo(const FaultCase& c, std::ostream* out) {
  *out << c.name;
}

// Less than a pipe holds, so that the test may read it all at the end.
std::vector<std::uint8_t> Payload() {
  std::vector<std::uint8_t> bytes(20000);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>('!' + (i * 7 + i / 90) % 90);
  }
  return bytes;
}

// The descriptor the console writes to, and the test's way to what it got.
class Output {
 public:
  explicit Output(Kind kind) : kind_(kind) {
    int fds[2] = {-1, -1};
    switch (kind) {
      case Kind::kPipe:
        if (::pipe(fds) != 0) return;
        break;
      case Kind::kFile:
        if (!dir_.ok()) return;
        fds[1] = ::open((dir_.path() / "screen").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        break;
    }
    reads_ = fds[0];
    fd_ = fds[1];
  }
  ~Output() {
    if (fd_ >= 0) ::close(fd_);
    if (reads_ >= 0) ::close(reads_);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  int fd() const { return fd_; }

  // Everything written so far.
  std::vector<std::uint8_t> Got() const {
    if (kind_ == Kind::kFile) {
      const std::string bytes = tembrel::test::ReadFileBytes(dir_.path() / "screen");
      return {bytes.begin(), bytes.end()};
    }
    ::fcntl(reads_, F_SETFL, O_NONBLOCK);
    std::vector<std::uint8_t> got;
    std::uint8_t buffer[4096];
    for (ssize_t n; (n = ::read(reads_, buffer, sizeof buffer)) > 0;) {
      got.insert(got.end(), buffer, buffer + n);
    }
    return got;
  }

 private:
  Kind kind_;
  tembrel::test::TempDir dir_;
  int fd_ = -1;
  int reads_ = -1;
};

class ConsoleThroughFaults : public ::testing::TestWithParam<std::tuple<KindCase, FaultCase>> {
 protected:
  const KindCase& kind() const { return std::get<0>(GetParam()); }
  const FaultCase& fault() const { return std::get<1>(GetParam()); }
  void Plan(FaultPlan& plan) const {
    plan.Always(kind().writes, fault().writes);
    plan.Always(Call::kPoll, fault().polls);
  }
};

TEST_P(ConsoleThroughFaults, TheSysopsScreenShowsEveryByteInOrder) {
  Output output(kind().kind);
  ASSERT_GE(output.fd(), 0);
  const std::vector<std::uint8_t> payload = Payload();
  {
    LocalScreen screen(output.fd(), false);
    FaultPlan plan;
    Plan(plan);
    // Shown in the pieces a line's echo comes in, then let go at the end
    // of the run.
    for (std::size_t at = 0; at < payload.size(); at += 100) {
      screen.Show(std::span<const std::uint8_t>(payload).subspan(at, 100));
    }
    screen.Flush(std::chrono::seconds(10));
    EXPECT_GT(plan.Met(kind().writes), 0) << "the screen's bytes went another way than planned";
  }
  EXPECT_EQ(output.Got(), payload);
}

TEST_P(ConsoleThroughFaults, StandardErrorGetsEveryByteInOrder) {
  Output output(kind().kind);
  ASSERT_GE(output.fd(), 0);
  const std::vector<std::uint8_t> payload = Payload();
  FaultPlan plan;
  Plan(plan);
  EXPECT_TRUE(WriteAll(output.fd(), payload));
  EXPECT_GT(plan.Met(kind().writes), 0) << "the bytes went another way than planned";
  EXPECT_EQ(output.Got(), payload);
}

INSTANTIATE_TEST_SUITE_P(Outputs, ConsoleThroughFaults,
                         ::testing::Combine(::testing::ValuesIn(kKinds),
                                            ::testing::ValuesIn(kFaults)),
                         tembrel::test::CombinedCaseName());

}  // namespace
}  // namespace dovian::platform::posix
