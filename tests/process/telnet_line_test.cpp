// The built door on the caller's raw telnet socket (FOSSIL=0=telnet:3): the
// test is a telnet client at the other end of a socketpair.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/process/door_process.h"
#include "tests/process/process_board.h"

namespace tembrel::process_test {
namespace {

constexpr char kIac = '\xFF';
constexpr char kSb = '\xFA';
constexpr char kSe = '\xF0';
constexpr char kNop = '\xF1';
constexpr char kWill = '\xFB';
constexpr char kWont = '\xFC';
constexpr char kDo = '\xFD';
constexpr char kDont = '\xFE';
constexpr char kEcho = '\x01';
constexpr char kSuppressGoAhead = '\x03';
constexpr char kWindowSize = '\x1F';

std::string Command(char verb, char option) {
  return {kIac, verb, option};
}

// What a telnet client shows of `wire`: the data, with commands and
// negotiations taken out and IAC IAC as one FFh byte.
std::string TelnetData(std::string_view wire) {
  std::string data;
  for (std::size_t i = 0; i < wire.size(); ++i) {
    if (wire[i] != kIac || i + 1 >= wire.size()) {
      data += wire[i];
      continue;
    }
    const char verb = wire[++i];
    if (verb == kIac) {
      data += kIac;
    } else if (verb == kWill || verb == kWont || verb == kDo || verb == kDont) {
      ++i;
    } else if (verb == kSb) {
      while (i + 1 < wire.size() && !(wire[i] == kIac && wire[i + 1] == kSe)) ++i;
      ++i;
    }
  }
  return data;
}

class TelnetLineTest : public BoardDoorTest {
 protected:
  void Start(const boardkit::FileList& list, const BoardCaller& caller = {}) {
    DoorOptions options;
    options.fossil = "0=telnet:3";
    options.callerOnDescriptor3 = true;
    StartDoor(list, caller, options);
  }

  void Answer(const std::string& text, const std::string& keys) {
    AnswerOn(Line(), Line(), text, keys);
  }

  Channel& Line() { return door_->caller(); }
};

TEST_F(TelnetLineTest, TheDoorOffersEchoAndSuppressGoAheadBeforeAnythingElse) {
  boardkit::FileList list;
  list.Area("UPLOADS", "New uploads")
      .Entry("NBSP.TXT", 10, boardkit::MonthFirstDate(1991, 6, 1),
             "A\xFF"
             "B: code page 437 FFh")
      .End("Total files: 1");
  Start(list);
  Answer(kDatePrompt, "\r\n");
  Answer(kPressEnter, "\r\n");
  EXPECT_TRUE(ExitedWith(door_->Wait(), 0)) << door_->Transcript();

  const std::string wire = Line().Received();
  const std::string echoFirst = Command(kWill, kEcho) + Command(kWill, kSuppressGoAhead);
  const std::string goAheadFirst = Command(kWill, kSuppressGoAhead) + Command(kWill, kEcho);
  const std::string offers = wire.substr(0, echoFirst.size());
  EXPECT_TRUE(offers == echoFirst || offers == goAheadFirst) << Printable(wire);
  EXPECT_EQ(wire.find(Sgr("0;40;1;32") + "\r\nTembrel! 1.01"), echoFirst.size()) << Printable(wire);
  // A data byte FFh goes out doubled, so the client does not take it for
  // a command.
  EXPECT_TRUE(InOrder(wire, {std::string("A") + kIac + kIac + "B: code page 437 FFh"}))
      << Printable(wire);
  EXPECT_TRUE(InOrder(TelnetData(wire), {"NBSP.TXT",
                                         "A\xFF"
                                         "B",
                                         "End list."}));
}

// The caller types a date with telnet's own bytes among the keys; what the
// door reads (and echoes) is the typed text alone.
struct ReplyCase {
  const char* name;
  std::string typed;  // what the client sends, up to and with the Enter
  std::string echo;   // what the door sends back for it
  std::string shown;  // the date the confirmation shows
};

// Names the case in test listings.
void PrintTo(const ReplyCase& c, std::ostream* out) {
  *out << c.name;
}

class TelnetInputTest : public TelnetLineTest, public testing::WithParamInterface<ReplyCase> {};

TEST_P(TelnetInputTest, OnlyTheCallersKeysReachTheDoor) {
  const ReplyCase& c = GetParam();
  Start(ShortList());
  Answer(kDatePrompt, c.typed);
  ASSERT_TRUE(Line().WaitFor("Searching for new files since ")) << door_->Transcript();
  Answer(kPressEnter, "\r\n");
  EXPECT_TRUE(ExitedWith(door_->Wait(), 0)) << door_->Transcript();

  const std::string data = TelnetData(Line().Received());
  EXPECT_TRUE(InOrder(data, {kDatePrompt + c.echo + "\r\n" + Sgr("0;40;1;33") +
                             "Searching for new files since " + Sgr("0;40;1;37") + c.shown + "."}))
      << Printable(data);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, TelnetInputTest,
    testing::Values(ReplyCase{"NegotiationsAmongTheKeys",
                              "5-" + Command(kDo, kEcho) + "4-" + Command(kWill, kWindowSize) +
                                  kIac + kSb + kWindowSize + std::string("\0P\0\x18", 4) + kIac +
                                  kSe + "9" + kIac + kNop + "1" + Command(kDont, kSuppressGoAhead) +
                                  "\r\n",
                              "5-4-91", " 5 Apr 91"},
                    // IAC IAC is one FFh, which the door's 7-bit input makes DEL: it
                    // takes back exactly one character.
                    ReplyCase{"EscapedFFIsOneByte",
                              "5-4-911" + std::string{kIac, kIac} + std::string("\r\0", 2),
                              "5-4-911\b \b", " 5 Apr 91"}),
    [](const testing::TestParamInfo<ReplyCase>& p) { return p.param.name; });

TEST_F(TelnetLineTest, AnOptionTheClientOffersIsRefused) {
  Start(ShortList());
  Answer(kDatePrompt, Command(kWill, kWindowSize));
  ASSERT_TRUE(Line().WaitFor(Command(kDont, kWindowSize))) << Printable(Line().Received());
  ASSERT_TRUE(Line().Send("\r\n"));
  Answer(kPressEnter, "\r\n");
  EXPECT_TRUE(ExitedWith(door_->Wait(), 0)) << door_->Transcript();
}

// The second byte of the client's Enter must not become a key of its own:
// it would answer the pager's prompt before the caller does.
class TelnetEnterTest : public TelnetLineTest, public testing::WithParamInterface<std::string> {};

TEST_P(TelnetEnterTest, TheClientsEnterIsOneKey) {
  Start(LongList(60), BoardCaller{.ansi = false});
  Answer(kDatePrompt, GetParam());
  Answer(MorePromptAfter(kEntriesOnFirstPage), "N");
  Answer(kPressEnter, GetParam());
  EXPECT_TRUE(ExitedWith(door_->Wait(), 2)) << door_->Transcript();
  const std::string data = TelnetData(Line().Received());
  EXPECT_EQ(Occurrences(data, kMorePrompt), 1) << Printable(data);
  EXPECT_TRUE(InOrder(data, {FilesFound(kEntriesOnFirstPage)}));
}

INSTANTIATE_TEST_SUITE_P(Enters, TelnetEnterTest,
                         testing::Values(std::string("\r\0", 2), std::string("\r\n")),
                         [](const testing::TestParamInfo<std::string>& p) {
                           return p.param[1] == '\n' ? "CrLf" : "CrNul";
                         });

}  // namespace
}  // namespace tembrel::process_test
