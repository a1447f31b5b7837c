/*
 * Feeds a telnet client's bytes to the filter and compares the two streams that come out: the data
 * the door reads and the replies that go back to the client. The stream cases share one
 * parameterised test, in which a single filter makes its offers first and then takes the reads in
 * order, so its state has to carry over from one read to the next. Two separate tests cover the
 * opening offers and the encoding of outgoing bytes.
 */
#include "door/platform/posix/lines/telnet_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/case_name.h"

namespace dovian::platform::posix {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t IAC = telnet::kIac;
constexpr std::uint8_t WILL = telnet::kWill;
constexpr std::uint8_t WONT = telnet::kWont;
constexpr std::uint8_t DO = telnet::kDo;
constexpr std::uint8_t DONT = telnet::kDont;
constexpr std::uint8_t SB = telnet::kSb;
constexpr std::uint8_t SE = telnet::kSe;
constexpr std::uint8_t ECHO_ = telnet::kEcho;
constexpr std::uint8_t SGA = telnet::kSuppressGoAhead;
// These two options are ones the filter does not agree to. They serve as the unknown requests in
// the cases below.
constexpr std::uint8_t TTYPE = 24;
constexpr std::uint8_t NAWS = 31;

struct StreamCase {
  const char* what;
  // Splitting a sequence over several pieces checks that a half-read command, CR or subnegotiation
  // is remembered until the next read.
  std::vector<Bytes> pieces;  // the client's bytes, as separate reads
  Bytes data;                 // what the door reads
  Bytes replies;              // what the door answers
};

class TelnetStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(TelnetStream, FiltersTheClientsBytes) {
  const StreamCase& c = GetParam();
  TelnetFilter filter;
  Bytes offers;
  // The offers must come before the client's bytes: a DO for echo counts as a confirmation, which
  // gets no answer, only when echo has been offered. Their content is checked in a test of its
  // own.
  filter.Offer(offers);
  Bytes data;
  Bytes replies;
  // Data and replies are appended over the pieces, so the expected values are the totals for the
  // whole stream.
  for (const Bytes& piece : c.pieces) filter.Receive(piece, data, replies);
  EXPECT_EQ(data, c.data) << c.what;
  EXPECT_EQ(replies, c.replies) << c.what;
}

// Replies are due only when a request changes something or has to be refused. The first DONT for
// echo withdraws the offer and gets a WONT; the second changes nothing and gets silence, which
// keeps two ends from answering each other forever. Inside a subnegotiation a doubled IAC is data,
// so the skipping goes on through 24 until IAC SE.
INSTANTIATE_TEST_SUITE_P(
    Streams, TelnetStream,
    ::testing::Values(
        StreamCase{"plain text", {{'a', 'b'}}, {'a', 'b'}, {}},
        StreamCase{"CR LF is one CR", {{'y', 13, 10, 'n'}}, {'y', 13, 'n'}, {}},
        StreamCase{"CR NUL is one CR", {{'y', 13, 0, 'n'}}, {'y', 13, 'n'}, {}},
        StreamCase{"CR and LF split between reads", {{'y', 13}, {10, 'n'}}, {'y', 13, 'n'}, {}},
        StreamCase{"a lone LF stays", {{10, 'a'}}, {10, 'a'}, {}},
        StreamCase{"CR CR LF is two Enters", {{13, 13, 10}}, {13, 13}, {}},
        StreamCase{"IAC IAC is the byte FFh", {{'a', IAC, IAC, 'b'}}, {'a', 0xFF, 'b'}, {}},
        StreamCase{"IAC split between reads", {{'a', IAC}, {IAC, 'b'}}, {'a', 0xFF, 'b'}, {}},
        StreamCase{
            "commands are dropped", {{'a', IAC, telnet::kNop, IAC, 246, 'b'}}, {'a', 'b'}, {}},
        StreamCase{"confirmations of the offers are not answered",
                   {{IAC, DO, ECHO_, IAC, DO, SGA, 'x'}},
                   {'x'},
                   {}},
        StreamCase{"unknown requests are refused",
                   {{IAC, WILL, TTYPE, IAC, DO, NAWS}},
                   {},
                   {IAC, DONT, TTYPE, IAC, WONT, NAWS}},
        StreamCase{"the client may suppress go-aheads", {{IAC, WILL, SGA}}, {}, {IAC, DO, SGA}},
        StreamCase{"a refused echo is acknowledged once",
                   {{IAC, DONT, ECHO_, IAC, DONT, ECHO_}},
                   {},
                   {IAC, WONT, ECHO_}},
        StreamCase{
            "a WONT for something never agreed is not answered", {{IAC, WONT, TTYPE}}, {}, {}},
        StreamCase{"negotiation split between reads",
                   {{IAC}, {WILL}, {TTYPE, 'z'}},
                   {'z'},
                   {IAC, DONT, TTYPE}},
        StreamCase{"subnegotiations are skipped",
                   {{'a', IAC, SB, NAWS, 0, 80, IAC, IAC, 24, IAC, SE, 'b'}},
                   {'a', 'b'},
                   {}},
        StreamCase{"subnegotiation split between reads",
                   {{IAC, SB, NAWS, 0}, {80, IAC}, {SE, 'b'}},
                   {'b'},
                   {}},
        StreamCase{"an unfinished subnegotiation gives way to a command",
                   {{IAC, SB, TTYPE, 1, IAC, WILL, TTYPE, 'c'}},
                   {'c'},
                   {IAC, DONT, TTYPE}}),
    [](const auto& c) { return tembrel::test::CaseName(c.param.what); });

TEST(TelnetFilter, OffersEchoAndSuppressGoAhead) {
  TelnetFilter filter;
  Bytes offers;
  filter.Offer(offers);
  EXPECT_EQ(offers, (Bytes{IAC, WILL, ECHO_, IAC, WILL, SGA}));
}

// Encode is called without a filter object, so it depends on no negotiation state. A CR goes out
// as the single byte 13, with nothing added after it.
TEST(TelnetFilter, DoublesFFhOnSending) {
  Bytes wire;
  for (const std::uint8_t c : {std::uint8_t{'a'}, std::uint8_t{0xFF}, std::uint8_t{13}}) {
    TelnetFilter::Encode(c, wire);
  }
  EXPECT_EQ(wire, (Bytes{'a', 0xFF, 0xFF, 13}));
}

}  // namespace
}  // namespace dovian::platform::posix
