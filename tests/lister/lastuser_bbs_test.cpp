/*
 * Checks the decoding of a fixed-size last-user record and the program's use of it in whole runs.
 * The direct tests build a record, decode it over a user that already has content and compare the
 * fields. The run tests place such a record under the file name the mode and task number call for,
 * then look for the caller's name in the log to prove that the right file was read. A date that
 * cannot be read is followed through both stages, from the decoded value to the exit status.
 */
#include "lister/lastuser_bbs.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "tests/lister/whole_run.h"
#include "tools/boardkit/user_files.h"

namespace tembrel {
namespace {

using test::WholeRunTest;

// Decodes `record`'s first 180 bytes into a record that already holds a
// date text, as no reader should touch it.
dovian::UserRecord Decode(const boardkit::Bytes& record) {
  dovian::Calendar calendar;
  dovian::UserRecord user;
  user.dateText = "kept";
  // A fixed-size span made from a pointer does not check the length, so the record must hold at
  // least kLastUserRecordSize bytes.
  DecodeLastUser(
      std::span<const std::uint8_t, kLastUserRecordSize>(record.data(), kLastUserRecordSize),
      calendar, user);
  return user;
}

TEST(DecodeLastUserTest, ReadsTheFourFieldsAndNothingElse) {
  const dovian::UserRecord user =
      Decode(boardkit::LastUserRecord({.name = "John Doe",
                                       .userFlags = 0x0020,
                                       .lastCallText = " 5 Apr 91  9:03:07",
                                       .lineRate = 38400}));
  EXPECT_EQ(user.name, "John Doe");
  EXPECT_EQ(user.userFlags, 0x0020);
  EXPECT_EQ(user.lastCall, test::Seconds({1991, 4, 5, 9, 3, 7}));
  EXPECT_EQ(user.lineRate, 38400);
  EXPECT_EQ(user.dateText, "kept");
}

TEST(DecodeLastUserTest, TheFlagsAreALittleEndianWord) {
  // 20h in the high byte is bit 2000h, not the ANSI bit.
  const dovian::UserRecord user =
      Decode(boardkit::LastUserRecord({.name = "X", .patches = {{138, {0x00, 0x20}}}}));
  // The bytes at offset 138 are 00h and 20h, low byte first, which gives 2000h. Read in the other
  // order they would give 0020h and switch ANSI on for this caller.
  EXPECT_EQ(user.userFlags, 0x2000);
  EXPECT_EQ(user.userFlags & dovian::kUserFlagAnsi, 0);
}

TEST(DecodeLastUserTest, FieldsWithoutTheirNulByteAreEmpty) {
  // Both texts fill their fields to the last byte and leave no room for the NUL. They are treated
  // as empty instead of being cut or read on into the next field.
  const dovian::UserRecord user = Decode(boardkit::LastUserRecord(
      {.name = std::string(36, 'N'), .lastCallText = std::string(20, '5')}));
  EXPECT_EQ(user.name, "");
  // The parser's preset for a text without a day: 1980, month 0, day 0.
  EXPECT_EQ(user.lastCall, test::Seconds({1979, 12, 31, 0, 0, 0}));
}

// With its NUL byte this name takes exactly the 36 bytes of the field, the longest that still
// fits.
TEST(DecodeLastUserTest, ANameOfThirtyFiveCharactersIsKeptWhole) {
  const std::string name(35, 'n');
  EXPECT_EQ(Decode(boardkit::LastUserRecord({.name = name})).name, name);
}

class LastUserRunTest : public WholeRunTest {
 protected:
  // The single entry is dated one day after the last call the tests use, so Enter at the date
  // prompt leaves it new. The replies are scripted here, before the caller starts the run.
  void PutLastUser(std::string_view file, boardkit::Bytes record) {
    m.files.PutFile(file, record);
    PutList(test::ListBlock("Utilities", {test::ListEntry("NEW.ARC", "04-02-91")}) +
            test::ListEnd());
    Line().When(test::kDatePrompt, "\r");
    Line().When("Press Enter", "\r");
  }
};

TEST_F(LastUserRunTest, MaximusModeRunsWithoutAParameterFile) {
  boardkit::Bytes record = boardkit::LastUserRecord(
      {.name = "Max Caller", .userFlags = 0x20, .lastCallText = " 1 Apr 91  9:03:07"});
  // Only the first record counts.
  record.insert(record.end(), 180, 'x');
  // The name LastUser.BBS goes with /M and no task number. The ANSI bit 20h in the record is what
  // makes escape characters appear in the output.
  PutLastUser("LastUser.BBS", record);

  EXPECT_EQ(Start({"FILES.LST", "OPUS.LOG", "/M"}).status, 0);
  EXPECT_NE(LineText().find("( 1 Apr 91)."), std::string::npos);
  EXPECT_NE(LineText().find('\x1B'), std::string::npos);
  EXPECT_EQ(Log().front(), "+ TEMBREL Max Caller: start.");
}

// The file under the system path carries a different name, so reading it by mistake would show in
// the log's first line.
TEST_F(LastUserRunTest, ATaskNumberPicksLastUseNInTheCurrentDirectory) {
  // The system path plays no part in this mode.
  m.files.PutFile("C:\\MAX\\LastUse2.BBS", boardkit::LastUserRecord({.name = "Wrong"}));
  m.files.SetCurrentDirectory("C:\\DOORS");
  PutLastUser("C:\\DOORS\\LastUse2.BBS",
              boardkit::LastUserRecord({.name = "Line Two", .lastCallText = " 1 Apr 91  9:03:07"}));

  EXPECT_EQ(Start({"FILES.LST", "OPUS.LOG", "C:\\MAX\\", "0", "2", "/M"}).status, 0);
  EXPECT_EQ(Log().front(), "+ TEMBREL Line Two: start.");
}

// The task number 3 comes from the parameter file and selects LastUse3.BBS, while version 16 leads
// to this record format even without /M.
TEST_F(LastUserRunTest, AnOpusOneOhThreeCallerIsReadFromLastUserBbs) {
  m.files.PutFile("BBS.PRM", boardkit::PrmFileBytes({.version = 16, .task = 3}));
  PutLastUser("LastUse3.BBS",
              boardkit::LastUserRecord({.name = "Old Opus", .lastCallText = "01 Apr 91 09:03:07"}));
  EXPECT_EQ(Start({"FILES.LST", "OPUS.LOG", "/o"}).status, 0);
  EXPECT_EQ(Log().front(), "+ TEMBREL Old Opus: start.");
}

TEST_F(LastUserRunTest, ALastUserBbsWithAnUnreadableDateIsReportedAsDamaged) {
  // The text lacks the blank before the day, so its parts sit one column too early and no date is
  // read. The year check then refuses the result, and the run ends with status 3 before the date
  // prompt.
  m.files.PutFile("LastUser.BBS", boardkit::LastUserRecord(
                                      {.name = "John Doe", .lastCallText = "5 Apr 91 10:00:00"}));
  Line().When("Press Enter", "\r");
  EXPECT_EQ(Start({"FILES.LST", "OPUS.LOG", "/M"}).status, 3);
  EXPECT_NE(LineText().find("Something was wrong in the LASTUSER.BBS...\r\n"), std::string::npos);
  EXPECT_EQ(Log().back(), "! TEMBREL John Doe: Incorrect year in LASTUSE1.BBS.");
}

}  // namespace
}  // namespace tembrel
