/*
 * Checks how the door's arguments become a ListerState, and how the state's values lead to a year
 * rule and to file names. ReadArguments does the parsing: it fills the state, joins the options
 * into its flags and returns which usage form it met. ChosenYearRule then works from those flags,
 * while PrmFileName and UserFileName are tested on values set by hand, so a parsing mistake cannot
 * hide a naming one. Each case starts from a fresh ListerState, because the expected values
 * include the defaults that stay when an argument is absent.
 */
#include "lister/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/case_name.h"

namespace tembrel {
namespace {

// One command line and the whole result expected from it. The rows below fill this struct by
// position, so the order of the fields is part of the table: a new field in the middle shifts the
// values after it, and swapping two of the three closing bools still compiles.
struct ArgumentCase {
  const char* what;
  // Holds at least the list and the log name, since the test reads elements 0 and 1 without
  // checking the size.
  std::vector<std::string> arguments;
  UsageForm form;
  // The third argument, or BBS when there is none or when it is read as options. A parameter-file
  // name is stored in upper case but without an added extension, so "my" is expected as MY and not
  // as MY.PRM.
  std::string prmOrPath;
  // Stays empty in the parameter-file form; in the system-path form it equals prmOrPath.
  std::string systemPath;
  // Runs from 0 to 15. A number above that, or text that is no number, gives 0, so 0 does not tell
  // a port that was asked for from one that was turned down.
  std::uint16_t port;
  // Runs from 0 to 9 when it comes from the arguments. The whole text must be a number: "3x" gives
  // 0, not 3.
  std::uint8_t task;
  // k110 when no option picks a reader. Otherwise rank decides and not position: /D beats /M, and
  // /M beats /O, so "/M/D" followed by "/O" still gives kDoor.
  ReaderMode mode;
  // Set by /T. The next two fields are set by /X and /E, each in either case.
  bool useTmp;
  bool rateFromCaller;
  bool skipEnterWait;
};

class ReadArgumentsTest : public testing::TestWithParam<ArgumentCase> {};

// Compares every field for every row, so an option that also changes a setting it does not own
// fails here.
TEST_P(ReadArgumentsTest, ChoosesFormFilesAndOptions) {
  const ArgumentCase& c = GetParam();
  ListerState state;
  EXPECT_EQ(ReadArguments(c.arguments, state), c.form);
  // The two names are compared with the arguments themselves: ReadArguments does not change their
  // case, and the rows keep them below the length at which they are cut.
  EXPECT_EQ(state.listFileName, c.arguments[0]);
  EXPECT_EQ(state.logFileName, c.arguments[1]);
  EXPECT_EQ(state.prmOrPath, c.prmOrPath);
  EXPECT_EQ(state.systemPath, c.systemPath);
  EXPECT_EQ(state.port, c.port);
  EXPECT_EQ(state.task, c.task);
  EXPECT_EQ(state.readerMode, c.mode);
  EXPECT_EQ(state.useTmp, c.useTmp);
  EXPECT_EQ(state.rateFromCaller, c.rateFromCaller);
  EXPECT_EQ(state.skipEnterWait, c.skipEnterWait);
}

constexpr UsageForm kPrm = UsageForm::kParameterFile;
constexpr UsageForm kPath = UsageForm::kSystemPath;
// The readers' short names serve this table and the one for UserFileNameTest, where they decide
// how the user file is named.
constexpr ReaderMode k103 = ReaderMode::kOpus103;
constexpr ReaderMode k110 = ReaderMode::kOpus110;
constexpr ReaderMode kMax = ReaderMode::kMaximus102;
constexpr ReaderMode kDoor = ReaderMode::kDoorSys;

// The third argument settles the form. In these rows one that begins with a slash is options, one
// that ends in a backslash is a system path, and another is a parameter file. Thus "C:\OPUS\",
// "1", "3", "/T" gives the path form with port 1, task 3 and useTmp set, while "my", "/t", "/x"
// gives the parameter file MY with two options.
INSTANTIATE_TEST_SUITE_P(
    BothForms, ReadArgumentsTest,
    testing::Values(
        ArgumentCase{"list and log only",
                     {"Files.Lst", "Opus.Log"},
                     kPrm,
                     "BBS",
                     "",
                     0,
                     0,
                     k110,
                     false,
                     false,
                     false},
        ArgumentCase{"parameter file named, upper-cased",
                     {"list", "log", "c:\\opus\\night.prm"},
                     kPrm,
                     "C:\\OPUS\\NIGHT.PRM",
                     "",
                     0,
                     0,
                     k110,
                     false,
                     false,
                     false},
        ArgumentCase{"system path, port, task and /T",
                     {"list", "log", "C:\\OPUS\\", "1", "3", "/T"},
                     kPath,
                     "C:\\OPUS\\",
                     "C:\\OPUS\\",
                     1,
                     3,
                     k110,
                     true,
                     false,
                     false},
        ArgumentCase{"port 16 and task 12 out of range",
                     {"list", "log", "C:\\OPUS\\", "16", "12"},
                     kPath,
                     "C:\\OPUS\\",
                     "C:\\OPUS\\",
                     0,
                     0,
                     k110,
                     false,
                     false,
                     false},
        ArgumentCase{"highest port and task",
                     {"list", "log", "C:\\OPUS\\", "15", "9"},
                     kPath,
                     "C:\\OPUS\\",
                     "C:\\OPUS\\",
                     15,
                     9,
                     k110,
                     false,
                     false,
                     false},
        ArgumentCase{"port and task that are no numbers",
                     {"list", "log", "C:\\OPUS\\", "one", "3x"},
                     kPath,
                     "C:\\OPUS\\",
                     "C:\\OPUS\\",
                     0,
                     0,
                     k110,
                     false,
                     false,
                     false},
        ArgumentCase{"/M keeps the default parameter file",
                     {"list", "log", "/M"},
                     kPrm,
                     "BBS",
                     "",
                     0,
                     0,
                     kMax,
                     false,
                     false,
                     false},
        ArgumentCase{"/O", {"list", "log", "/O"}, kPrm, "BBS", "", 0, 0, k103, false, false, false},
        ArgumentCase{"Maximus with a path: task from the arguments",
                     {"list", "log", "C:\\MAX\\", "0", "2", "/M"},
                     kPath,
                     "C:\\MAX\\",
                     "C:\\MAX\\",
                     0,
                     2,
                     kMax,
                     false,
                     false,
                     false},
        ArgumentCase{"/M wins over /O",
                     {"list", "log", "/O", "/M"},
                     kPrm,
                     "BBS",
                     "",
                     0,
                     0,
                     kMax,
                     false,
                     false,
                     false},
        ArgumentCase{"/M wins over /O in either order",
                     {"list", "log", "/M", "/O"},
                     kPrm,
                     "BBS",
                     "",
                     0,
                     0,
                     kMax,
                     false,
                     false,
                     false},
        ArgumentCase{
            "/D", {"list", "log", "/d"}, kPrm, "BBS", "", 0, 0, kDoor, false, false, false},
        ArgumentCase{"/D wins over /O and /M",
                     {"list", "log", "/M/D", "/O"},
                     kPrm,
                     "BBS",
                     "",
                     0,
                     0,
                     kDoor,
                     false,
                     false,
                     false},
        // The warning of the sysop's guide: a machine path as the third
        // argument is read as options, and /data/... holds /D.
        ArgumentCase{"a path beginning with a slash is options",
                     {"list", "log", "/data/bbs/door.prm"},
                     kPrm,
                     "BBS",
                     "",
                     0,
                     0,
                     kDoor,
                     false,
                     false,
                     false},
        ArgumentCase{"lower-case option",
                     {"list", "log", "/e"},
                     kPrm,
                     "BBS",
                     "",
                     0,
                     0,
                     k110,
                     false,
                     false,
                     true},
        ArgumentCase{"options glued together",
                     {"list", "log", "/E/X"},
                     kPrm,
                     "BBS",
                     "",
                     0,
                     0,
                     k110,
                     false,
                     true,
                     true},
        ArgumentCase{"options after a parameter file",
                     {"list", "log", "my", "/t", "/x"},
                     kPrm,
                     "MY",
                     "",
                     0,
                     0,
                     k110,
                     true,
                     true,
                     false},
        ArgumentCase{"unknown options are ignored",
                     {"list", "log", "/Q", "/Z"},
                     kPrm,
                     "BBS",
                     "",
                     0,
                     0,
                     k110,
                     false,
                     false,
                     false}),
    [](const testing::TestParamInfo<ArgumentCase>& p) {
      // Names each test after its row's text instead of its index. GoogleTest needs these names to
      // be unique within the suite, so a new row needs a text of its own.
      return tembrel::test::CaseName(p.param.what);
    });

// The list name loses its last 20 characters without an error. The log name, 13 characters long,
// passes whole and keeps its small letters, unlike a parameter-file name.
TEST(ReadArgumentsTest, CutsNamesAtEightyCharactersAndKeepsTheirCase) {
  const std::string longName(100, 'f');
  const std::vector<std::string> arguments = {longName, "Logs\\Opus.Log"};
  ListerState state;
  ReadArguments(arguments, state);
  EXPECT_EQ(state.listFileName, std::string(80, 'f'));
  EXPECT_EQ(state.logFileName, "Logs\\Opus.Log");
}

// The argument is 71 characters long, so the cut takes six letters and the closing backslash. The
// form is still kSystemPath, which shows that it is chosen from the full argument and not from the
// shortened one. A stored path can therefore lack its final backslash.
TEST(ReadArgumentsTest, CutsTheSystemPathAtSixtyFourCharacters) {
  const std::string path = std::string(70, 'D') + "\\";
  const std::vector<std::string> arguments = {"list", "log", path};
  ListerState state;
  EXPECT_EQ(ReadArguments(arguments, state), UsageForm::kSystemPath);
  EXPECT_EQ(state.systemPath, std::string(64, 'D'));
}

// With a single argument there is no second element to read, so ReadArguments has to check the
// count itself; callers need not pad the list.
TEST(ReadArgumentsTest, AMissingLogArgumentIsAnEmptyName) {
  const std::vector<std::string> arguments = {"list"};
  ListerState state;
  EXPECT_EQ(ReadArguments(arguments, state), UsageForm::kParameterFile);
  EXPECT_EQ(state.logFileName, "");
}

// The century window is chosen like every other option: anywhere in the
// joined flags, in any case, glued to others or apart; a parameter-file
// argument is no flag, and without /Y the boards' rule stays.
TEST(ReadArgumentsTest, SlashYChoosesTheCenturyWindow) {
  using dovian::YearRule;
  const struct {
    std::vector<std::string> arguments;
    YearRule rule;
  } cases[] = {
      {{"list", "log"}, YearRule::kNineteenHundreds},
      {{"list", "log", "/E", "/X"}, YearRule::kNineteenHundreds},
      {{"list", "log", "/Y"}, YearRule::kCenturyWindow},
      {{"list", "log", "/y"}, YearRule::kCenturyWindow},
      {{"list", "log", "/E/y/X"}, YearRule::kCenturyWindow},
      {{"list", "log", "bbs.prm", "/M", "/Y"}, YearRule::kCenturyWindow},
      {{"list", "log", "c:\\opus\\", "1", "3", "/T/Y"}, YearRule::kCenturyWindow},
      {{"list", "log", "year.prm"}, YearRule::kNineteenHundreds},
  };
  for (const auto& c : cases) {
    // Made anew for each row, so that flags from the row before cannot decide this one.
    ListerState state;
    ReadArguments(c.arguments, state);
    // The rule is no field of its own but is worked out from the joined flags, so ReadArguments
    // must run first. The arguments are printed because all rows share this one line, and a
    // failure would not otherwise tell which row it was.
    EXPECT_EQ(ChosenYearRule(state.flags), c.rule) << testing::PrintToString(c.arguments);
  }
}

// The letter counts only behind a slash: "/E/R" sets the record and "record.prm" does not,
// although it begins with the same letter. The option is also found after a path, port and task.
TEST(ReadArgumentsTest, SlashRKeepsTheRecordAndNothingElseDoes) {
  const struct {
    std::vector<std::string> arguments;
    bool record;
  } cases[] = {
      {{"list", "log"}, false},
      {{"list", "log", "/E", "/X", "/Y"}, false},
      {{"list", "log", "/r"}, true},
      {{"list", "log", "/E/R"}, true},
      {{"list", "log", "c:\\opus\\", "1", "3", "/T", "/R"}, true},
      {{"list", "log", "record.prm"}, false},
  };
  for (const auto& c : cases) {
    ListerState state;
    ReadArguments(c.arguments, state);
    EXPECT_EQ(state.useRecord, c.record) << testing::PrintToString(c.arguments);
  }
}

// /U is read like every other option. A third argument that begins with
// "/" is flags, so a path under /usr holds /U; the DOS spelling of the same
// path, or a relative one, is a parameter file and holds no option.
TEST(ReadArgumentsTest, SlashUSaysTheCallersTerminalIsUtf8) {
  // The row "../usr/BBS" contains the characters /u and still expects false, so a search through
  // all the arguments would fail it; only those taken as options may be searched.
  const struct {
    std::vector<std::string> arguments;
    bool utf8;
  } cases[] = {
      {{"list", "log"}, false},
      {{"list", "log", "/E", "/Y"}, false},
      {{"list", "log", "/U"}, true},
      {{"list", "log", "/u"}, true},
      {{"list", "log", "/D/u/Y"}, true},
      {{"list", "log", "bbs.prm", "/M", "/U"}, true},
      {{"list", "log", "c:\\opus\\", "1", "3", "/T/U"}, true},
      {{"list", "log", "/usr/local/bbs/BBS.PRM"}, true},
      {{"list", "log", "C:\\usr\\local\\bbs\\BBS"}, false},
      {{"list", "log", "../usr/BBS"}, false},
  };
  for (const auto& c : cases) {
    ListerState state;
    ReadArguments(c.arguments, state);
    EXPECT_EQ(state.utf8Caller, c.utf8) << testing::PrintToString(c.arguments);
  }
}

TEST(PrmFileNameTest, AddsTheExtensionOnlyToANameWithoutADot) {
  // BBS is also the name ReadArguments stores by default, so the default file is BBS.PRM.
  EXPECT_EQ(PrmFileName("BBS"), "BBS.PRM");
  EXPECT_EQ(PrmFileName("C:\\OPUS\\LINE2"), "C:\\OPUS\\LINE2.PRM");
  EXPECT_EQ(PrmFileName("NIGHT.CFG"), "NIGHT.CFG");
  // The dots of the parent directory count as well: the test is for a dot anywhere in the text,
  // not just in the last part, and this name stays without an extension.
  EXPECT_EQ(PrmFileName("..\\OPUS\\BBS"), "..\\OPUS\\BBS");
}

// The settings that decide the user file's name, and that name. As the state is set directly, the
// task may exceed the 9 that the command line allows.
struct UserFileCase {
  ReaderMode mode;
  std::uint8_t task;
  bool useTmp;
  const char* name;
};

class UserFileNameTest : public testing::TestWithParam<UserFileCase> {};

// Only these three fields are set, as the name depends on nothing else the rows vary.
TEST_P(UserFileNameTest, FollowsModeTaskAndExtension) {
  ListerState state;
  state.readerMode = GetParam().mode;
  state.task = GetParam().task;
  state.useTmp = GetParam().useTmp;
  EXPECT_EQ(UserFileName(state), GetParam().name);
}

// k110 writes the task as two upper-case hexadecimal digits, so 12 gives 0C and 255 gives FF, and
// it alone heeds useTmp. For k103 and kMax, task 0 leaves LastUser.BBS and another task's digit
// replaces the final r, as in LastUse2.BBS. kDoor ignores both task and useTmp. The expected name
// also names the test, so two rows cannot expect the same file.
INSTANTIATE_TEST_SUITE_P(AllModes, UserFileNameTest,
                         testing::Values(UserFileCase{k110, 0, false, "LastUs00.DAT"},
                                         UserFileCase{k110, 12, false, "LastUs0C.DAT"},
                                         UserFileCase{k110, 3, true, "LastUs03.TMP"},
                                         UserFileCase{k110, 255, false, "LastUsFF.DAT"},
                                         UserFileCase{k103, 0, false, "LastUser.BBS"},
                                         UserFileCase{k103, 1, false, "LastUse1.BBS"},
                                         UserFileCase{kMax, 2, true, "LastUse2.BBS"},
                                         UserFileCase{kMax, 9, false, "LastUse9.BBS"},
                                         UserFileCase{kDoor, 3, true, "DOOR.SYS"}),
                         [](const auto& c) { return tembrel::test::ValueName(c.param.name); });

}  // namespace
}  // namespace tembrel
