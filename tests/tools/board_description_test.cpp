// make-board's reading of a board description and the files it makes of it,
// read back the way the door reads them.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "door/date_time.h"
#include "door/error_status.h"
#include "door/prm_file.h"
#include "door/runtime/text_runtime.h"
#include "door/user_record.h"
#include "lister/lastuser_bbs.h"
#include "tests/sim/sim_console.h"
#include "tests/sim/sim_files.h"
#include "tests/sim/sim_process.h"
#include "tests/support/case_name.h"
#include "tools/boardkit/file_list.h"
#include "tools/listkit/cp437_text.h"
#include "tools/make-board/board_description.h"
#include "tools/make-board/board_output.h"

namespace make_board {
namespace {

using listkit::Utf8ToCp437;

// Gives the faults as "line: message" lines, streamed after an assertion so that a failure shows
// what the parser objected to.
std::string Errors(const ParsedDescription& parsed) {
  std::string text;
  for (const DescriptionError& e : parsed.errors) {
    text += std::to_string(e.line) + ": " + e.message + "\n";
  }
  return text;
}

// Looks a made file up by its exact name. A missing one fails the test without ending it, and the
// caller goes on with a default BoardFile, so it has to check the size of the bytes before
// decoding them.
const BoardFile& FileNamed(const std::vector<BoardFile>& files, const std::string& name) {
  for (const BoardFile& file : files) {
    if (file.name == name) return file;
  }
  ADD_FAILURE() << "no file " << name;
  // Static, because a reference to it is returned and has to outlive the call.
  static const BoardFile kNone;
  return kNone;
}

// Parses one description with all of its sections filled in and checks each value. The text also
// mixes in what the parser has to put up with: a comment, a blank line, CR LF ends, names of
// sections and keys in either case, and an entry carried on by an indented line.
TEST(BoardDescriptionTest, ReadsTheCallerTheBoardAndTheListInOrder) {
  const ParsedDescription parsed = ParseBoardDescription(
      "# a test board\r\n"
      "[Caller]\r\n"
      "Name = Ann Smith\r\n"
      "ansi = YES\r\n"
      "last-call = 1990-12-31 23:59:58\r\n"
      "line-rate = 9600\r\n"
      "\r\n"
      "[board]\r\n"
      "task = 12\r\n"
      "port = 3\r\n"
      "system-path = C:\\OPUS\\\r\n"
      "prm-file = LINE2.PRM\r\n"
      "list-file = ALLFILES.LST\r\n"
      "user-file-ending = .tmp\r\n"
      "[files]\r\n"
      "line = \"  banner  \"\r\n"
      "area = 7 | Uploads\r\n"
      "entry = A.ZIP | 12 | 1991-04-06 | First part\r\n"
      "  and the rest | with a bar\r\n"
      "separator\r\n"
      "entry = B.ZIP | 0 | 1985-11-02 DD/MM/YY\r\n"
      "end = Done\r\n");
  ASSERT_TRUE(parsed.errors.empty()) << Errors(parsed);
  const BoardDescription& board = parsed.board;
  EXPECT_EQ(board.caller.name, "Ann Smith");
  EXPECT_TRUE(board.caller.ansi);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(board.caller.lastCall, (dovian::DateTime{1990, 12, 31, 23, 59, 58}));
  EXPECT_EQ(board.caller.lineRate, 9600);
  EXPECT_EQ(board.board.task, 12);
  EXPECT_EQ(board.board.port, 3);
  // The closing backslash is part of the value and does not join the next line to it. It has to
  // survive, because the door puts file names straight after this path.
  EXPECT_EQ(board.board.systemPath, "C:\\OPUS\\");
  EXPECT_EQ(board.board.prmFile, "LINE2.PRM");
  EXPECT_EQ(board.board.listFile, "ALLFILES.LST");
  // The ending was written ".tmp", so neither the leading dot nor the lower case may matter.
  EXPECT_TRUE(board.board.tmpUserFile);

  // The same list made by direct calls. The quotes keep the banner's outer blanks, and a date
  // without a form comes out month first: 1991-04-06 as 04-06-91, while 1985-11-02 with DD/MM/YY
  // becomes 02/11/85. The continuation joins its entry after a single space, and the bar in it
  // stays text because the description is the last field.
  boardkit::FileList expected;
  expected.Line("  banner  ")
      .Area("7", "Uploads")
      .Entry("A.ZIP", 12, "04-06-91", "First part and the rest | with a bar")
      .Separator()
      .Entry("B.ZIP", 0, "02/11/85", "")
      .End("Done");
  EXPECT_EQ(board.list.Text(), expected.Text());
}

// Gives a name alone, with bare LF line ends, so everything checked below comes from the parser's
// defaults. Changing a default changes the files of any board that leaves the key out.
TEST(BoardDescriptionTest, LeftOutKeysTakeTheDefaults) {
  const ParsedDescription parsed = ParseBoardDescription("[caller]\nname = Bo\n");
  ASSERT_TRUE(parsed.errors.empty()) << Errors(parsed);
  EXPECT_FALSE(parsed.board.caller.ansi);
  EXPECT_EQ(parsed.board.caller.lastCall, (dovian::DateTime{1970, 1, 1, 0, 0, 0}));
  EXPECT_EQ(parsed.board.board.prmFile, "BBS.PRM");
  EXPECT_EQ(parsed.board.board.listFile, "FILES.LST");
  EXPECT_EQ(parsed.board.board.systemPath, "");
  EXPECT_FALSE(parsed.board.board.tmpUserFile);
  EXPECT_EQ(parsed.board.list.Text(), "");
}

struct FaultCase {
  const char* what;
  const char* description;
  std::size_t line;
  const char* message;  // a part of the message
};

class BoardDescriptionFaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(BoardDescriptionFaultTest, NamesTheLineAndWhatIsWrong) {
  const FaultCase& c = GetParam();
  const ParsedDescription parsed = ParseBoardDescription(c.description);
  // An assertion rather than an expectation, since errors[0] below needs an element to be there.
  ASSERT_EQ(parsed.errors.size(), 1u) << Errors(parsed);
  EXPECT_EQ(parsed.errors[0].line, c.line) << c.what;
  // Looks for a part of the message, so the wording around it can change without touching the
  // table.
  EXPECT_NE(parsed.errors[0].message.find(c.message), std::string::npos)
      << c.what << ": " << parsed.errors[0].message;
}

// Several cases sit just outside a limit, to pin it: a rate of 65536 against 65535, a task of 256
// against 255, and ABCDEFGHI.ZIP with 13 characters against 12. 1991-02-29 is well formed but 1991
// is no leap year. The last two cases differ in kind: the first is valid UTF-8 for a character the
// code page has no byte for, the second holds a lone FC byte that is not UTF-8 at all.
INSTANTIATE_TEST_SUITE_P(
    Faults, BoardDescriptionFaultTest,
    testing::Values(
        FaultCase{"key before a section", "name = Ann\n", 1, "before any section"},
        FaultCase{"unknown section", "[users]\nname = Ann\n", 1, "unknown section"},
        FaultCase{"unclosed section", "[caller\nname = Ann\n", 1, "end with ']'"},
        FaultCase{"misspelt key", "[caller]\n\nnmae = Ann\n", 3, "unknown key 'nmae'"},
        FaultCase{"key given twice", "[caller]\nname = A\nname = B\n", 3, "twice"},
        FaultCase{"continuation after a section", "[caller]\n  Ann\n", 2, "no value above"},
        // A 36-character name fills its field and leaves the door no NUL,
        // so the door would read an empty name.
        FaultCase{"name too long", "[caller]\nname = 123456789012345678901234567890123456\n", 2,
                  "at most 35"},
        FaultCase{"ansi not a yes or no", "[caller]\nansi = 1\n", 2, "yes or no"},
        FaultCase{"last call before 1970", "[caller]\nlast-call = 1969-12-31 23:59:59\n", 2,
                  "1970 to 2037"},
        FaultCase{"last call on no day", "[caller]\nlast-call = 1991-02-29\n", 2, "last-call"},
        FaultCase{"last call at no time", "[caller]\nlast-call = 1991-04-05 24:00:00\n", 2,
                  "last-call"},
        FaultCase{"rate too high", "[caller]\nline-rate = 65536\n", 2, "0 to 65535"},
        FaultCase{"task too high", "[board]\ntask = 256\n", 2, "0 to 255"},
        FaultCase{"negative port", "[board]\nport = -1\n", 2, "0 to 65535"},
        FaultCase{"file name with a directory", "[board]\nprm-file = ../BBS.PRM\n", 2,
                  "plain file name"},
        FaultCase{"unknown user-file ending", "[board]\nuser-file-ending = BAK\n", 2, "DAT or TMP"},
        FaultCase{"system path the door would cut",
                  "[board]\nsystem-path = "
                  "C:\\12345678901234567890123456789012345678901234567890123456789012\\\n",
                  2, "at most 64"},
        FaultCase{"unknown list statement", "[files]\nfile = A.ZIP\n", 2, "unknown statement"},
        FaultCase{"area without a title", "[files]\narea = Uploads\n", 2, "label | title"},
        FaultCase{"entry name with a space", "[files]\nentry = A B.ZIP | 1 | 1991-04-06\n", 2,
                  "no spaces"},
        // The door takes a line beginning with '-' for a separator.
        FaultCase{"entry name the door would pass over",
                  "[files]\nentry = -A.ZIP | 1 | 1991-04-06\n", 2, "not beginning with '-'"},
        FaultCase{"entry name too long", "[files]\nentry = ABCDEFGHI.ZIP | 1 | 1991-04-06\n", 2,
                  "1 to 12"},
        FaultCase{"size wider than its column",
                  "[files]\nentry = A.ZIP | 1000000000 | 1991-04-06\n", 2, "size"},
        FaultCase{"entry without a date", "[files]\nentry = A.ZIP | 1\n", 2, "name | size"},
        FaultCase{"entry date in the list's own form", "[files]\nentry = A.ZIP | 1 | 04-06-91\n", 2,
                  "YYYY-MM-DD"},
        FaultCase{"unknown date form", "[files]\nentry = A.ZIP | 1 | 1991-04-06 yy.mm.dd\n", 2,
                  "mm-dd-yy or dd/mm/yy"},
        FaultCase{"separator with a value", "[files]\nseparator = ---\n", 2, "no value"},
        FaultCase{"character code page 437 lacks", "[caller]\nname = 5 \xE2\x82\xAC\n", 2,
                  "code page 437"},
        FaultCase{"not UTF-8", "[caller]\nname = J\xFCrgen\n", 2, "UTF-8"}),
    [](const testing::TestParamInfo<FaultCase>& c) {
      // gtest wants each name in a suite to be different, so a new case needs a `what` of its own.
      return tembrel::test::CaseName(c.param.what);
    });

TEST(BoardDescriptionTest, ReportsEveryFaultInLineOrder) {
  const ParsedDescription parsed =
      ParseBoardDescription("[caller]\nansi = perhaps\n[board]\ntask = x\n[files]\nbogus\n");
  ASSERT_EQ(parsed.errors.size(), 3u) << Errors(parsed);
  EXPECT_EQ(parsed.errors[0].line, 2u);
  EXPECT_EQ(parsed.errors[1].line, 4u);
  EXPECT_EQ(parsed.errors[2].line, 6u);
}

// A \x escape takes in every hex digit after it. "\x81rgen" works because 'r' is not one; a
// following letter from a to f would need the literal split in two.
TEST(Cp437TextTest, WritesWhatTheSysopTypedAsTheBoardsBytes) {
  EXPECT_EQ(Utf8ToCp437("J\xC3\xBCrgen"), "J\x81rgen");            // ü
  EXPECT_EQ(Utf8ToCp437("\xE2\x95\x90\xE2\x96\x91"), "\xCD\xB0");  // ═░
  EXPECT_EQ(Utf8ToCp437("plain ASCII ~"), "plain ASCII ~");
  // C0 AF carries the bits of 0x2F, the slash, in two bytes where one is enough. UTF-8 forbids
  // that, so the conversion has to refuse it instead of giving a slash.
  EXPECT_EQ(Utf8ToCp437("\xC0\xAF"), std::nullopt) << "an overlong '/'";
  EXPECT_EQ(Utf8ToCp437("\xC3"), std::nullopt) << "a cut sequence";
  // This sequence is well formed, unlike the two above, and is refused only because the character
  // cannot be written in the code page.
  EXPECT_EQ(Utf8ToCp437("\xF0\x9F\x98\x80"), std::nullopt) << "no place in the code page";
}

struct NamingCase {
  std::uint8_t task;
  bool tmp;
  const char* opusFile;
  const char* lastUserFile;
};

class BoardFileNameTest : public testing::TestWithParam<NamingCase> {};

// The door builds these names from the parameter file's task; a board made
// with another name would leave the door saying "Error Reading:".
TEST_P(BoardFileNameTest, NamesTheUserFilesAsTheDoorLooksForThem) {
  // The Opus name carries the task as two upper-case hex digits, 12 giving 0C, and `tmp` chooses
  // between .TMP and .DAT. The other name has room for one digit in place of its last letter:
  // tasks 3 and 9 put theirs there, while 0, 12 and 255 keep plain LastUser.BBS.
  const NamingCase& c = GetParam();
  EXPECT_EQ(OpusUserFileName(c.task, c.tmp), c.opusFile);
  EXPECT_EQ(LastUserFileName(c.task), c.lastUserFile);
}

// The tests are named after `opusFile`, so two rows must not share one.
INSTANTIATE_TEST_SUITE_P(Tasks, BoardFileNameTest,
                         testing::Values(NamingCase{0, false, "LastUs00.DAT", "LastUser.BBS"},
                                         NamingCase{3, true, "LastUs03.TMP", "LastUse3.BBS"},
                                         NamingCase{9, false, "LastUs09.DAT", "LastUse9.BBS"},
                                         NamingCase{12, false, "LastUs0C.DAT", "LastUser.BBS"},
                                         NamingCase{255, false, "LastUsFF.DAT", "LastUser.BBS"}),
                         [](const auto& c) { return tembrel::test::ValueName(c.param.opusFile); });

// Takes one caller through the whole way: description, built files, simulated disk, and back
// through the readers. The Opus record is checked against the description, and the LastUser record
// against the Opus one, so the two cannot disagree about the caller unnoticed.
TEST(BoardOutputTest, TheDoorsReadersFindTheDescribedCallerInEveryFile) {
  ParsedDescription parsed = ParseBoardDescription(
      "[caller]\nname = J\xC3\xBCrgen\nansi = yes\nlast-call = 1991-04-05 09:03:07\n"
      "line-rate = 2400\n[board]\ntask = 2\nport = 1\nsystem-path = .\\\n");
  ASSERT_TRUE(parsed.errors.empty()) << Errors(parsed);
  const std::vector<BoardFile> files = BuildBoardFiles(parsed.board);
  ASSERT_EQ(files.size(), 4u);
  // The list is made and comes first even though this description has no [files] section.
  EXPECT_EQ(files[0].name, "FILES.LST");

  sim::SimFileSystem disk;
  sim::SimConsole console;
  sim::SimProcess process;
  // The runtime is built over the three simulated parts, and the error status over the runtime,
  // which fixes the order of these declarations.
  dovian::runtime::TextRuntime runtime{disk, console, process};
  dovian::ErrorStatus errors{runtime};
  for (const BoardFile& file : files) disk.PutFile(file.name, file.bytes);

  dovian::PrmImage prm;
  dovian::ReadPrmFile(runtime, errors, "BBS.PRM", prm);
  // A failed read shows up in `errors`, so this is checked before the fields of the record are.
  EXPECT_EQ(errors.TakeIoError(), 0);
  EXPECT_EQ(prm.Task(), 2);
  EXPECT_EQ(prm.Port(), 1);
  EXPECT_EQ(prm.SystemPath(), ".\\");

  // The door appends the user file's name to the system path directly.
  dovian::UserRecord opus;
  dovian::ReadOpusUser(runtime, errors, prm.SystemPath() + "LastUs02.DAT", opus);
  EXPECT_EQ(errors.TakeIoError(), 0);
  dovian::Calendar calendar;
  EXPECT_EQ(opus.name, "J\x81rgen");
  // Compares the whole flag word, so a stray second flag fails as well as a missing ANSI one.
  EXPECT_EQ(opus.userFlags, dovian::kUserFlagAnsi);
  EXPECT_EQ(opus.lastCall, calendar.DateTimeToSeconds(dovian::DateTime{1991, 4, 5, 9, 3, 7}));
  EXPECT_EQ(opus.lineRate, 2400);

  dovian::UserRecord last;
  const boardkit::Bytes& lastBytes = FileNamed(files, "LastUse2.BBS").bytes;
  // The span below has its length fixed by its type and never looks at the real size, so a shorter
  // file has to stop the test here before it is read past its end.
  ASSERT_EQ(lastBytes.size(), tembrel::kLastUserRecordSize);
  tembrel::DecodeLastUser(std::span<const std::uint8_t, tembrel::kLastUserRecordSize>(
                              lastBytes.data(), tembrel::kLastUserRecordSize),
                          calendar, last);
  // The two files store the last call differently, one as seconds and the other as text, so they
  // can only be compared once decoded. The same calendar serves both, which keeps one year rule on
  // each side.
  EXPECT_EQ(last.name, opus.name);
  EXPECT_EQ(last.userFlags, opus.userFlags);
  EXPECT_EQ(last.lastCall, opus.lastCall);
  EXPECT_EQ(last.lineRate, opus.lineRate);
}

// A caller of this century: LastUser.BBS gets the two-digit year the boards
// write, the Opus record the 32-bit seconds, and a door run with /Y reads
// the same last call from both, past 2038 too.
TEST(BoardOutputTest, ACallerOfThisCenturyIsReadBackThroughTheWindow) {
  // `text` is the date as LastUser.BBS holds it: day and hour are padded with a blank to two
  // places, so each text is 18 characters long and fits the 20 bytes read below with room for a
  // NUL.
  const struct {
    const char* lastCall;
    dovian::DateTime dt;
    const char* text;
  } cases[] = {
      {"2026-12-01 09:03:07", {2026, 12, 1, 9, 3, 7}, " 1 Dec 26  9:03:07"},
      {"2049-03-15 12:00:00", {2049, 3, 15, 12, 0, 0}, "15 Mar 49 12:00:00"},
      {"2079-12-31 23:59:59", {2079, 12, 31, 23, 59, 59}, "31 Dec 79 23:59:59"},
      {"1991-04-05 09:03:07", {1991, 4, 5, 9, 3, 7}, " 5 Apr 91  9:03:07"},
  };
  for (const auto& c : cases) {
    // No task is given, so the record is looked up under the plain name LastUser.BBS.
    ParsedDescription parsed = ParseBoardDescription(
        std::string("[caller]\nname = Ann\nlast-call = ") + c.lastCall + "\n");
    ASSERT_TRUE(parsed.errors.empty()) << Errors(parsed);
    const std::vector<BoardFile> files = BuildBoardFiles(parsed.board);
    const boardkit::Bytes& lastBytes = FileNamed(files, "LastUser.BBS").bytes;
    ASSERT_EQ(lastBytes.size(), tembrel::kLastUserRecordSize);
    const std::span<const std::uint8_t, tembrel::kLastUserRecordSize> record(
        lastBytes.data(), tembrel::kLastUserRecordSize);
    EXPECT_EQ(dovian::AsciizText(record.subspan(tembrel::kLastUserDateOffset, 20)), c.text);

    dovian::Calendar calendar;
    // Has to be set before decoding: the record holds only two digits of the year, and this rule
    // chooses the century. 26, 49 and 79 have to land in the 2000s, 91 in 1991.
    calendar.SetYearRule(dovian::YearRule::kCenturyWindow);
    dovian::UserRecord last;
    tembrel::DecodeLastUser(record, calendar, last);
    // Checks the decoded value as a date and then as seconds, so that the calendar's two
    // conversions are held to each other as well.
    EXPECT_EQ(calendar.SecondsToDateTime(last.lastCall), c.dt) << c.lastCall;
    EXPECT_EQ(last.lastCall, calendar.DateTimeToSeconds(c.dt)) << c.lastCall;
  }
  EXPECT_FALSE(ParseBoardDescription("[caller]\nlast-call = 2080-01-01\n").errors.empty());
}

}  // namespace
}  // namespace make_board
