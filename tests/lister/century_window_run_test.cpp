// Whole runs on boards whose clock stands in this century, with and without
// the century window (/Y): what the caller sees, what the log says, and the
// status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/lister/whole_run.h"
#include "tests/support/file_text.h"

namespace tembrel::test {
namespace {

using testing::MatchesRegex;

// The board's command line, with the options given.
std::vector<std::string> Arguments(const std::vector<std::string>& options = {}) {
  std::vector<std::string> arguments = {std::string(kListName), std::string(kLogName),
                                        std::string(kSystemPath)};
  arguments.insert(arguments.end(), options.begin(), options.end());
  return arguments;
}

// The log's lines as they stand in the file, stamps and all.
std::vector<std::string> LogLines(WholeRun& run) {
  return CrLfLines(run.m.files.Text(kLogName));
}

// A line's stamp: what lies between the tag and the text, which begins with
// "TEMBREL ".
std::string Stamp(const std::string& line) {
  const std::size_t text = line.find(" TEMBREL ");
  return text == std::string::npos ? std::string() : line.substr(2, text - 2);
}

// The log's lines without their stamps, whatever their width: the tag, a
// space and the text.
std::vector<std::string> LogTexts(WholeRun& run) {
  std::vector<std::string> texts;
  for (const std::string& line : LogLines(run)) {
    texts.push_back(line.substr(0, 2) + line.substr(std::min(line.size(), 3 + Stamp(line).size())));
  }
  return texts;
}

// 22 December 2026, early in the morning; the caller last called on
// 1 December. The list holds this century's files, day-first and
// month-first, and two of the last century's.
class Board2026 : public WholeRun {
 public:
  Board2026() {
    m.clock.SetStart({2026, 12, 22, 5, 37, 4});
    PutOpusUser({.name = "John Doe", .lastCall = Seconds({2026, 12, 1, 9, 3, 7})});
    PutList(ListBlock("This century", entries) + ListEnd());
  }

  // The entries of the files named, as the caller sees them, in that order.
  std::string Listed(const std::vector<std::string>& names) const {
    std::string shown;
    for (const std::string& name : names) {
      const auto entry = std::ranges::find_if(
          entries, [&name](const std::string& line) { return line.starts_with(name + ' '); });
      if (entry == entries.end()) {
        ADD_FAILURE() << name << " is not in the list";
        continue;
      }
      shown += Shown(*entry);
    }
    return shown;
  }

  const std::vector<std::string> entries = {
      ListEntry("NOV15.ZIP", "11-15-26"), ListEntry("DEC20.ZIP", "12-20-26"),
      ListEntry("DAYFIRST.ZIP", "21/12/26"), ListEntry("OLD15.ZIP", "01-01-15"),
      ListEntry("OLD99.ZIP", "06-30-99")};
};

// "n files found." as the log says it.
std::string Found(std::size_t files) {
  return "  TEMBREL John Doe: " + std::to_string(files) + " files found.";
}

TEST(CenturyWindowRunTest, OnABoardOf2026TheWindowFindsTheFilesSinceTheLastCall) {
  const struct {
    std::vector<std::string> options;
    bool waitsAtTheEnd;  // "Press Enter" before the door ends (no /E)
    const char* shownDate;
    std::vector<std::string> listed;
    const char* stampPattern;
  } cases[] = {
      // The boards' rule, byte for byte as ever: 2026 shows as year 126 cut
      // to ' 1 Dec 12', this century's files read as the last one's, and the
      // stamps carry the third space.
      {{}, true, " 1 Dec 12", {"OLD15.ZIP"}, "22 Dec   5:37:0[4-9]"},
      {{"/Y"}, true, " 1 Dec 26", {"DEC20.ZIP", "DAYFIRST.ZIP"}, "22 Dec  5:37:0[4-9]"},
      {{"/e", "/y"}, false, " 1 Dec 26", {"DEC20.ZIP", "DAYFIRST.ZIP"}, "22 Dec  5:37:0[4-9]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    Board2026 run;
    run.Line().When(kDatePrompt, "\r");
    if (c.waitsAtTheEnd) run.Line().When("Press Enter", "\r");

    const sim::RunResult r = run.Start(Arguments(c.options));

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(run.LineText(), kBanner + Announcement(c.shownDate) + kDatePrompt + "\r\n" +
                                  Confirmation(c.shownDate) + BlockTitle("This century") +
                                  run.Listed(c.listed) + kBlockEnd +
                                  Summary(static_cast<int>(c.listed.size()), c.waitsAtTheEnd));
    const std::vector<std::string> log = LogLines(run);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(LogTexts(run),
              (std::vector<std::string>{"+ TEMBREL John Doe: start.", Found(c.listed.size()),
                                        "- TEMBREL John Doe: Normal ending."}));
    for (const std::string& line : log) EXPECT_THAT(Stamp(line), MatchesRegex(c.stampPattern));
  }
}

// The date prompt takes this century's two-digit years under the window; the
// boards' rule refuses them as ever, and the caller's Enter keeps the last
// call.
TEST(CenturyWindowRunTest, TheDatePromptTakesYearsOfThisCenturyOnlyUnderTheWindow) {
  const std::vector<std::string> refused = {"32-1-26", "1-13-26", "05-04-1991"};
  const struct {
    bool window;
    const char* reply;
    bool taken;                // or refused too, and the caller presses Enter
    const char* searchedFrom;  // the reply's date, or the last call's after Enter
    std::vector<std::string> listed;
  } cases[] = {
      {true, "1-11-26", true, " 1 Nov 26", {"NOV15.ZIP", "DEC20.ZIP", "DAYFIRST.ZIP"}},
      {true, "1-1-9", true, " 1 Jan 09", {"NOV15.ZIP", "DEC20.ZIP", "DAYFIRST.ZIP", "OLD15.ZIP"}},
      {false, "1-11-26", false, " 1 Dec 12", {"OLD15.ZIP"}},
      {false, "1-1-9", false, " 1 Dec 12", {"OLD15.ZIP"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    Board2026 run;
    std::string expected = kBanner + Announcement(c.window ? " 1 Dec 26" : " 1 Dec 12");
    for (const std::string& reply : refused) {
      run.Line().When(kDatePrompt, reply + "\r");
      expected += kDatePrompt + reply + "\r\n";
    }
    run.Line().When(kDatePrompt, std::string(c.reply) + "\r");
    expected += kDatePrompt + c.reply + "\r\n";
    if (!c.taken) {
      run.Line().When(kDatePrompt, "\r");
      expected += kDatePrompt + "\r\n";
    }
    expected += Confirmation(c.searchedFrom) + BlockTitle("This century") + run.Listed(c.listed);
    run.Line().When("Press Enter", "\r");
    expected += kBlockEnd + Summary(static_cast<int>(c.listed.size()));

    const sim::RunResult r = run.Start(
        Arguments(c.window ? std::vector<std::string>{"/Y"} : std::vector<std::string>{}));

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(run.LineText(), expected);
  }
}

// 1 June 2050: the caller last called on 15 March 2049, past 19 January
// 2038, and the list runs from 1990 to 2050. The window reads the Opus
// record's last call and the LastUser.BBS date text as that day; the boards'
// rule cannot hold the date and reports the record as wrong.
class Board2050 : public WholeRun {
 public:
  explicit Board2050(bool lastUserBbs) {
    m.clock.SetStart({2050, 6, 1, 10, 0, 0});
    if (lastUserBbs) {
      m.files.PutFile(
          "LastUser.BBS",
          boardkit::LastUserRecord({.name = "John Doe", .lastCallText = "15 Mar 49 12:00:00"}));
    } else {
      PutOpusUser({.name = "John Doe", .lastCall = Seconds({2049, 3, 15, 12, 0, 0})});
    }
    PutList(ListBlock("Mid-century", {y2043, y2044, mar16, may50, y1990}) + ListEnd());
  }

  const std::string y2043 = ListEntry("Y2043.ZIP", "06-30-43");
  const std::string y2044 = ListEntry("Y2044.ZIP", "01-01-44");
  const std::string mar16 = ListEntry("MAR16.ZIP", "03-16-49");
  const std::string may50 = ListEntry("MAY50.ZIP", "05-31-50");
  const std::string y1990 = ListEntry("Y1990.ZIP", "01-01-90");
};

TEST(CenturyWindowRunTest, OnABoardOf2050ALastCallAfter2038KeepsItsMeaningUnderTheWindow) {
  const struct {
    bool lastUserBbs;
    bool window;
    const char* shownDate;  // as the announcement shows it
  } cases[] = {
      {false, true, "15 Mar 49"},
      {true, true, "15 Mar 49"},
      // Signed, the record's seconds are no date at all.
      {false, false, " 0 ??? 69"},
      // 1949 counts only its own months from 1970.
      {true, false, "15 Mar 70"},
  };
  for (const auto& c : cases) {
    Board2050 run(c.lastUserBbs);
    std::vector<std::string> options;
    if (c.lastUserBbs) options.push_back("/M");
    if (c.window) options.push_back("/Y");
    if (c.window) run.Line().When(kDatePrompt, "\r");
    run.Line().When("Press Enter", "\r");

    const sim::RunResult r = run.Start(Arguments(options));

    const std::string start = kBanner + Announcement(c.shownDate);
    const std::vector<std::string> log = LogLines(run);
    if (c.window) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(run.LineText(), start + kDatePrompt + "\r\n" + Confirmation(c.shownDate) +
                                    BlockTitle("Mid-century") + Shown(run.mar16) +
                                    Shown(run.may50) + kBlockEnd + Summary(2));
      for (const std::string& line : log) {
        EXPECT_THAT(Stamp(line), MatchesRegex("01 Jun 10:00:0[0-9]"));
      }
    } else {
      EXPECT_EQ(r.status, 3);
      EXPECT_EQ(run.LineText(),
                start + "Something was wrong in the LASTUSER.BBS...\r\n" + Summary(0));
      EXPECT_EQ(LogTexts(run).back(), "! TEMBREL John Doe: Incorrect year in LASTUSE1.BBS.");
      for (const std::string& line : log) {
        EXPECT_THAT(Stamp(line), MatchesRegex("01 Jun  10:00:0[0-9]"));
      }
    }
  }
}

// The window reads every date the door compares as 1980 or later, and the
// first-visit and wrong-year rules keep a last call before 1980 (or one the
// board cannot have recorded yet) away from the scan: no file is shown for
// it, however old the list's entries.
TEST(CenturyWindowRunTest, NoLastCallBefore1980ReachesTheScan) {
  const struct {
    const char* what;
    std::vector<std::string> options;
    boardkit::Bytes lastUser;
    dovian::EpochSeconds lastCall;
    int status;
    const char* logged;
  } cases[] = {
      {"no last call", {"/Y"}, {}, 0, 1, "+ TEMBREL John Doe: First time user."},
      {"a call of 1979",
       {"/Y"},
       {},
       Seconds({1979, 12, 31, 23, 59, 59}),
       3,
       "! TEMBREL John Doe: Incorrect year in LASTUSE1.BBS."},
      {"a date text of 79 is 2079, after this year",
       {"/M", "/Y"},
       boardkit::LastUserRecord({.name = "John Doe", .lastCallText = "31 Dec 79 23:59:59"}),
       0,
       3,
       "! TEMBREL John Doe: Incorrect year in LASTUSE1.BBS."},
      {"a date text without a year",
       {"/M", "/Y"},
       boardkit::LastUserRecord({.name = "John Doe", .lastCallText = "01 Dec ?? 09:03:07"}),
       0,
       3,
       "! TEMBREL John Doe: Incorrect year in LASTUSE1.BBS."},
      {"a date text whose day does not read",
       {"/M", "/Y"},
       boardkit::LastUserRecord({.name = "John Doe", .lastCallText = "1 Dec 26 09:03:07"}),
       0,
       3,
       "! TEMBREL John Doe: Incorrect year in LASTUSE1.BBS."},
  };
  for (const auto& c : cases) {
    WholeRun run;
    run.m.clock.SetStart({2026, 12, 22, 5, 37, 4});
    if (c.lastUser.empty()) {
      run.PutOpusUser({.name = "John Doe", .lastCall = c.lastCall});
    } else {
      run.m.files.PutFile("LastUser.BBS", c.lastUser);
    }
    run.PutList(ListBlock("Every year",
                          {ListEntry("Y1980.ZIP", "01-01-80"), ListEntry("Y2000.ZIP", "01-01-00"),
                           ListEntry("Y2026.ZIP", "12-20-26")}) +
                ListEnd());
    run.Line().When("Press Enter", "\r");

    const sim::RunResult r = run.Start(Arguments(c.options));

    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(run.LineText().find(kDatePrompt), std::string::npos) << c.what;
    EXPECT_EQ(run.LineText().find("Y1980.ZIP"), std::string::npos) << c.what;
    EXPECT_NE(run.LineText().find("Total files found :       0"), std::string::npos) << c.what;
    EXPECT_EQ(LogTexts(run).back(), c.logged) << c.what;
  }
}

// A log line holds 80 characters: with the stamp of 15 characters the
// window keeps 62 of the text, where the boards' rule in this century keeps
// only 61.
TEST(CenturyWindowRunTest, TheWindowKeepsTheLogLinesSixtyTwoCharactersOfText) {
  const std::string listName = "C:\\AREAS\\NEWFILES\\THIS-CENTURY\\LIST-OF-THE-BOARD.LST";
  const std::string text = "TEMBREL " + listName + " not found.";
  for (const bool window : {false, true}) {
    WholeRun run;
    run.m.clock.SetStart({2026, 12, 22, 5, 37, 4});
    run.PutCaller();
    run.Line().When(kDatePrompt, "\r");
    std::vector<std::string> arguments = {listName, std::string(kLogName),
                                          std::string(kSystemPath)};
    if (window) arguments.push_back("/Y");

    EXPECT_EQ(run.Start(arguments).status, 255);

    const std::vector<std::string> log = LogLines(run);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].size(), 80u);
    EXPECT_THAT(Stamp(log[1]), MatchesRegex(window ? "22 Dec  5:37:.." : "22 Dec   5:37:.."));
    EXPECT_EQ(LogTexts(run)[1], "! " + text.substr(0, window ? 62 : 61));
  }
}

}  // namespace
}  // namespace tembrel::test
