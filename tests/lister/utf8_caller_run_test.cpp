// Whole runs with /U, for a caller whose terminal is UTF-8: the same board
// run with and without it, side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "door/user_record.h"
#include "tests/lister/whole_run.h"
#include "tools/boardkit/door_sys.h"
#include "tools/listkit/cp437_text.h"

namespace tembrel::test {
namespace {

using sim::FossilFunction;

const std::vector<std::string> kRun = {"FILES.LST", "OPUS.LOG", "C:\\OPUS\\"};
const std::vector<std::string> kUtf8Run = {"FILES.LST", "OPUS.LOG", "C:\\OPUS\\", "/U"};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// An ANSI caller and one area whose title and descriptions hold accented
// letters, box lines and the code page's last byte (FFh, a no-break space);
// Enter at the date prompt and at the end.
void PutBoard(WholeRun& run) {
  run.PutCaller(dovian::kUserFlagAnsi);
  run.PutList(ListBlock("Caf\x82 M\x81ller",
                        {ListEntry("BOXES.ZIP", "04-02-91", "\xC9\xCD\xBB drawn \xBA boxes"),
                         ListEntry("NBSP.TXT", "04-02-91",
                                   "A\xFF"
                                   "B"),
                         ListEntry("OLD.ZIP", "03-31-91", "Not new")}) +
              ListEnd());
  run.Line().When(kDatePrompt, "\r");
  run.Line().When("Press Enter", "\r");
}

TEST(Utf8CallerRunTest, ACallerWithAUtf8TerminalGetsTheSameListingInItsOwnCharacters) {
  WholeRun plain;
  WholeRun utf8;
  PutBoard(plain);
  PutBoard(utf8);

  ASSERT_EQ(plain.Start(kRun).status, 0);
  ASSERT_EQ(utf8.Start(kUtf8Run).status, 0);

  const std::string sent = utf8.LineText();
  // Byte for byte the door's output, each byte 80h-FFh as its character:
  // read back into code page 437 it is the run without /U, colour
  // sequences, line ends and texts included.
  EXPECT_EQ(listkit::Utf8ToCp437(sent), plain.LineText()) << sent;
  EXPECT_TRUE(Contains(sent, "\u2551 Area           \u2551 Caf\u00e9 M\u00fcller")) << sent;
  EXPECT_TRUE(Contains(sent, "\u2554\u2550\u2557 drawn \u2551 boxes")) << sent;
  EXPECT_TRUE(Contains(sent, "\x1B[0;44;1;33m\u2551")) << sent;
  EXPECT_TRUE(Contains(sent, "A\u00A0B")) << sent;
  EXPECT_EQ(std::count(sent.begin(), sent.end(), '\xFF'), 0);

  // Above the driver nothing changed: the same calls (one transmit for
  // each of the door's bytes), the sysop's echo in code page 437, the same
  // log.
  EXPECT_EQ(utf8.m.fossil.CountCalls(FossilFunction::kTransmitNoWait),
            plain.m.fossil.CountCalls(FossilFunction::kTransmitNoWait));
  EXPECT_EQ(utf8.Line().LocalScreenText(), plain.Line().LocalScreenText());
  EXPECT_TRUE(Contains(utf8.Line().LocalScreenText(), "\xBA Caf\x82 M\x81ller"));
  EXPECT_EQ(utf8.Log(), plain.Log());
  EXPECT_EQ(utf8.Console(), "");
  EXPECT_FALSE(plain.Line().SendsUtf8());
}

// With DOOR.SYS's "COM0:" the console is the caller's screen, and /U makes
// it write UTF-8; no driver is asked for anything.
TEST(Utf8CallerRunTest, OnTheBoardsOwnKeyboardTheConsoleWritesUtf8) {
  WholeRun plain;
  WholeRun utf8;
  for (WholeRun* run : {&plain, &utf8}) {
    PutBoard(*run);
    run->m.files.PutFile("DOOR.SYS", boardkit::DoorSysText({.port = "COM0:"}));
    run->m.keyboard.Type("\r\r");
  }

  ASSERT_EQ(plain.Start({"FILES.LST", "OPUS.LOG", "/D"}).status, 0);
  ASSERT_EQ(utf8.Start({"FILES.LST", "OPUS.LOG", "/D/U"}).status, 0);

  EXPECT_TRUE(utf8.m.fossil.Calls().empty());
  EXPECT_TRUE(Contains(plain.Console(), "\xC9\xCD\xBB drawn"));
  EXPECT_EQ(listkit::Utf8ToCp437(utf8.Console()), plain.Console());
  EXPECT_TRUE(Contains(utf8.Console(), "\u2554\u2550\u2557 drawn \u2551 boxes"));
  EXPECT_EQ(utf8.Log(), plain.Log());
}

}  // namespace
}  // namespace tembrel::test
