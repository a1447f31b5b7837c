// The caller's lines when the machine's calls are interrupted, would wait,
// or move fewer bytes than asked: each kind of line the board can hand the
// door, the test at the caller's end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "door/platform/posix/lines/line_fd.h"
#include "door/platform/posix/lines/line_serial.h"
#include "door/platform/posix/lines/telnet_filter.h"
#include "door/platform/posix/system/input_watch.h"
#include "tests/door/platform/posix/faults/fault_plan.h"
#include "tests/support/case_name.h"

namespace dovian::platform::posix {
namespace {

using faults::Call;
using faults::FaultPlan;
using faults::Step;

enum class Kind {
  kSocket,    // fd:N on a socket
  kTelnet,    // telnet:N
  kPipes,     // stdio on two pipes
  kTerminal,  // fd:N on a pty handed down
  kSerial,    // a serial device (a pty's other side)
};

struct KindCase {
  const char* name;
  Kind kind;
  Call sends;     // the call that hands the door's bytes to the kernel
  Call receives;  // the call that takes the caller's
};

constexpr KindCase kKinds[] = {
    {"socket", Kind::kSocket, Call::kSend, Call::kRecv},
    {"telnet", Kind::kTelnet, Call::kSend, Call::kRecv},
    {"stdio pipes", Kind::kPipes, Call::kWrite, Call::kRead},
    {"terminal", Kind::kTerminal, Call::kWrite, Call::kRead},
    {"serial device", Kind::kSerial, Call::kWrite, Call::kRead},
};

struct FaultCase {
  const char* name;
  std::vector<Step> steps;  // what the calls meet, round and round
};

const FaultCase kFaults[] = {
    {"each interrupted once", {faults::kInterrupted, faults::kPass}},
    {"each would block once", {faults::kWouldBlock, faults::kPass}},
    {"one byte at a time", {faults::Short(1)}},
    {"interrupted would block and cut",
     {faults::kInterrupted, faults::kWouldBlock, faults::Short(7)}},
};

// A failing case shows its words, not its bytes.
void PrintTo(const KindCase& c, std::ostream* out) {
  *out << c.name;
}
void PrintTo(const FaultCase& c, std::ostream* out) {
  *out << c.name;
}

// A line of one kind with the caller's ends of it, the caller's ends
// never waiting.
class LineEnds {
 public:
  explicit LineEnds(Kind kind) {
    int door[2] = {-1, -1};
    switch (kind) {
      case Kind::kSocket:
      case Kind::kTelnet: {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return;
        door[0] = door[1] = fds[0];
        reads_ = writes_ = fds[1];
        Keep({fds[0], fds[1]});
        break;
      }
      case Kind::kPipes: {
        int in[2];
        int out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        door[0] = in[0];
        door[1] = out[1];
        writes_ = in[1];
        reads_ = out[0];
        Keep({in[0], in[1], out[0], out[1]});
        break;
      }
      case Kind::kTerminal:
      case Kind::kSerial: {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        reads_ = writes_ = master;
        Keep({master});
        if (kind == Kind::kSerial) {
          line_ = MakeSerialLine(::ptsname(master));
          break;
        }
        const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        if (slave < 0) return;
        door[0] = door[1] = slave;
        Keep({slave});
        break;
      }
    }
    for (const int fd : {reads_, writes_}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (!line_) line_ = MakeDescriptorLine(door[0], door[1], kind == Kind::kTelnet);
  }
  ~LineEnds() {
    line_.reset();
    for (const int fd : open_) ::close(fd);
  }
  LineEnds(const LineEnds&) = delete;
  LineEnds& operator=(const LineEnds&) = delete;

  Line& line() { return *line_; }
  bool made() const { return line_ != nullptr; }

  // The door waits once, without time: what the line holds goes to the
  // kernel, what the poll says is told to the line.
  void Step() {
    const std::array<InputWatch*, 1> sources = {line_.get()};
    SleepWatching(sources, 0);
  }

  // Takes what has reached the caller, waiting up to `millis` for the
  // first of it.
  void CallerReads(int millis = 0) {
    pollfd entry{reads_, POLLIN, 0};
    if (::poll(&entry, 1, millis) <= 0) return;
    std::uint8_t buffer[4096];
    for (ssize_t n; (n = ::read(reads_, buffer, sizeof buffer)) > 0;) {
      received_.insert(received_.end(), buffer, buffer + n);
    }
  }
  const std::vector<std::uint8_t>& received() const { return received_; }

  // Sends as much of `bytes` from `from` on as the caller's end takes now;
  // answers where it stopped.
  std::size_t CallerSends(const std::vector<std::uint8_t>& bytes, std::size_t from) {
    while (from < bytes.size()) {
      const ssize_t n = ::write(writes_, bytes.data() + from, bytes.size() - from);
      if (n <= 0) break;
      from += static_cast<std::size_t>(n);
    }
    return from;
  }

 private:
  void Keep(std::initializer_list<int> fds) { open_.insert(open_.end(), fds); }

  std::unique_ptr<Line> line_;
  std::vector<int> open_;
  int reads_ = -1;
  int writes_ = -1;
  std::vector<std::uint8_t> received_;
};

// Enough to fill the line's queue several times over, in an order that a
// lost, doubled or reordered piece would change. Printable, so that no
// line's protocol touches it.
std::vector<std::uint8_t> Payload() {
  std::vector<std::uint8_t> bytes(20000);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>('!' + (i * 7 + i / 90) % 90);
  }
  return bytes;
}

// Bounds every loop below: far more waits than any case needs, so that a
// line that stops moving fails instead of hanging the suite.
constexpr int kStepLimit = 200000;

class LineThroughFaults : public ::testing::TestWithParam<std::tuple<KindCase, FaultCase>> {
 protected:
  const KindCase& kind() const { return std::get<0>(GetParam()); }
  const std::vector<Step>& steps() const { return std::get<1>(GetParam()).steps; }
};

TEST_P(LineThroughFaults, EveryByteTheDoorSendsReachesTheCallerInOrder) {
  LineEnds ends(kind().kind);
  ASSERT_TRUE(ends.made());
  // From the opening on, so that a telnet line's offers, sent there, meet
  // the faults too.
  FaultPlan plan;
  plan.Always(kind().sends, steps());
  std::string problem;
  ASSERT_TRUE(ends.line().Open(problem)) << problem;
  std::vector<std::uint8_t> expected;
  if (kind().kind == Kind::kTelnet) TelnetFilter().Offer(expected);
  const std::vector<std::uint8_t> payload = Payload();
  expected.insert(expected.end(), payload.begin(), payload.end());

  std::size_t next = 0;
  for (int step = 0; step < kStepLimit; ++step) {
    while (next < payload.size() && ends.line().Status().outputRoom) {
      ASSERT_TRUE(ends.line().Transmit(payload[next++]));
    }
    if (next == payload.size() && ends.line().Status().outputEmpty) break;
    ends.Step();
    ends.CallerReads();
  }
  EXPECT_EQ(next, payload.size());
  EXPECT_TRUE(ends.line().Status().outputEmpty);
  while (ends.received().size() < expected.size()) {
    const std::size_t before = ends.received().size();
    ends.CallerReads(1000);
    if (ends.received().size() == before) break;
  }
  EXPECT_EQ(ends.received(), expected);
  EXPECT_TRUE(ends.line().Status().carrier) << "a fault of the machine is no hang-up";
  EXPECT_GT(plan.Met(kind().sends), 0) << "the door's bytes went another way than planned";
}

TEST_P(LineThroughFaults, EveryByteTheCallerSendsReachesTheDoorInOrder) {
  LineEnds ends(kind().kind);
  ASSERT_TRUE(ends.made());
  std::string problem;
  ASSERT_TRUE(ends.line().Open(problem)) << problem;
  // A telnet line's offers are the caller's to read, not to answer here.
  ends.Step();
  ends.CallerReads();
  const std::vector<std::uint8_t> payload = Payload();

  FaultPlan plan;
  plan.Always(kind().receives, steps());
  std::vector<std::uint8_t> got;
  std::size_t sent = 0;
  for (int step = 0; step < kStepLimit && got.size() < payload.size(); ++step) {
    sent = ends.CallerSends(payload, sent);
    ends.Step();
    while (const std::optional<std::uint8_t> c = ends.line().Receive()) got.push_back(*c);
  }
  EXPECT_EQ(got, payload);
  EXPECT_TRUE(ends.line().Status().carrier) << "a fault of the machine is no hang-up";
  EXPECT_GT(plan.Met(kind().receives), 0) << "the caller's bytes came another way than planned";
}

INSTANTIATE_TEST_SUITE_P(Lines, LineThroughFaults,
                         ::testing::Combine(::testing::ValuesIn(kKinds),
                                            ::testing::ValuesIn(kFaults)),
                         tembrel::test::CombinedCaseName());

// What a telnet caller's keys, negotiations among them, come to: the data
// the door takes and the answers the caller gets.
struct TelnetExchange {
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> answers;
};

TelnetExchange ExchangeWithTelnetCaller(const std::vector<std::uint8_t>& keys) {
  TelnetExchange exchange;
  LineEnds ends(Kind::kTelnet);
  std::string problem;
  if (!ends.made() || !ends.line().Open(problem)) {
    ADD_FAILURE() << "no telnet line: " << problem;
    return exchange;
  }
  std::size_t sent = 0;
  for (int step = 0; step < kStepLimit && (sent < keys.size() || step < 100); ++step) {
    sent = ends.CallerSends(keys, sent);
    ends.Step();
    while (const std::optional<std::uint8_t> c = ends.line().Receive()) {
      exchange.data.push_back(*c);
    }
    ends.CallerReads();
  }
  for (int step = 0; step < kStepLimit && !ends.line().Status().outputEmpty; ++step) ends.Step();
  ends.CallerReads(100);
  exchange.answers = ends.received();
  return exchange;
}

// A telnet client's negotiations come in the same reads as its keys, and
// may be split anywhere between them: each is answered once, and the keys
// around them reach the door whole, however the reads are cut and the
// answers held back.
TEST(TelnetLineThroughFaults, NegotiationsAreAnsweredAndKeysArriveWholeWhateverTheCallsDo) {
  using namespace telnet;
  std::vector<std::uint8_t> keys;
  for (int i = 0; i < 20; ++i) {
    for (const char c : std::string("key ") + std::to_string(i)) {
      keys.push_back(static_cast<std::uint8_t>(c));
    }
    const auto option = static_cast<std::uint8_t>(24 + i % 8);
    const std::vector<std::vector<std::uint8_t>> commands = {
        {kIac, kDo, option},                       // a request
        {kIac, kDont, kEcho},                      // a refusal
        {kIac, kIac},                              // a doubled FFh
        {kIac, kSb, 31, 0, 80, 0, 24, kIac, kSe},  // the window's size
        {'\r', 0},                                 // CR NUL
    };
    for (const auto& command : commands) keys.insert(keys.end(), command.begin(), command.end());
  }
  const TelnetExchange plain = ExchangeWithTelnetCaller(keys);
  ASSERT_FALSE(plain.data.empty());
  ASSERT_FALSE(plain.answers.empty());

  FaultPlan plan;
  plan.Always(Call::kRecv, {faults::Short(1), faults::kInterrupted, faults::Short(3)});
  plan.Always(Call::kSend, {faults::kWouldBlock, faults::Short(2), faults::kInterrupted});
  const TelnetExchange faulty = ExchangeWithTelnetCaller(keys);
  EXPECT_GT(plan.Met(Call::kRecv), 0);
  EXPECT_GT(plan.Met(Call::kSend), 0);
  EXPECT_EQ(faulty.data, plain.data);
  EXPECT_EQ(faulty.answers, plain.answers);
}

// Setting a terminal raw may be interrupted (a drain of its output waits);
// the line is raw all the same, or the caller's keys would be edited,
// echoed and turned into signals.
TEST(TerminalLineThroughFaults, ATerminalHandedDownIsSetRawEvenWhenSettingItIsInterrupted) {
  LineEnds ends(Kind::kTerminal);
  ASSERT_TRUE(ends.made());
  FaultPlan plan;
  plan.Next(Call::kTcsetattr, {faults::kInterrupted, faults::kInterrupted});
  std::string problem;
  ASSERT_TRUE(ends.line().Open(problem)) << problem;
  EXPECT_EQ(plan.Met(Call::kTcsetattr), 2);
  const std::vector<std::uint8_t> keys = {'a', 3, '\r', 'b'};
  ends.CallerSends(keys, 0);
  std::vector<std::uint8_t> got;
  for (int step = 0; step < kStepLimit && got.size() < keys.size(); ++step) {
    ends.Step();
    while (const std::optional<std::uint8_t> c = ends.line().Receive()) got.push_back(*c);
  }
  EXPECT_EQ(got, keys) << "Ctrl-C and CR pass as they are, with nothing echoed";
  ends.CallerReads(50);
  EXPECT_TRUE(ends.received().empty());
}

}  // namespace
}  // namespace dovian::platform::posix
