// Whole runs with /R: the door's own record of what each caller has seen,
// FILES.REC beside the list, and its lock file FILES.LCK.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lister/caller_record.h"
#include "tests/lister/whole_run.h"
#include "tests/support/case_name.h"

namespace tembrel::test {
namespace {

using sim::FileOp;
using sim::Nanos;

constexpr std::string_view kRecord = "FILES.REC";
constexpr std::string_view kBeside = "FILES.RE~";
constexpr std::string_view kLock = "FILES.LCK";

const std::vector<std::string> kRecordRun = {std::string(kListName), std::string(kLogName),
                                             std::string(kSystemPath), "/R"};

// The standard caller (last call 1 April 1991) and a list with a file of
// each day from 31 March to 5 April 1991; the board's clock says 5 April.
std::vector<std::string> PutRecordBoard(WholeRun& run) {
  run.PutCaller();
  std::vector<std::string> entries;
  for (const char* date :
       {"03-31-91", "04-01-91", "04-02-91", "04-03-91", "04-04-91", "04-05-91"}) {
    entries.push_back(ListEntry("F" + std::string(date).substr(3, 2) + ".ZIP", date));
  }
  run.PutList(ListBlock("Uploads", entries) + ListEnd());
  return entries;
}

class CallerRecordRun : public WholeRunTest {
 protected:
  std::vector<std::string> PutBoard() { return PutRecordBoard(*this); }
  void AnswerEnter() {
    Line().When(kDatePrompt, "\r");
    Line().When("Press Enter", "\r");
  }
  // What the caller sees of a call whose last log-in is `date` and which
  // lists `shown`.
  static std::string Call(std::string_view date, const std::vector<std::string>& shown) {
    std::string text = kBanner + Announcement(date) + kDatePrompt + "\r\n" + Confirmation(date) +
                       BlockTitle("Uploads");
    for (const std::string& entry : shown) text += Shown(entry);
    return text + kBlockEnd + Summary(static_cast<int>(shown.size()));
  }
  static std::vector<std::string> From(const std::vector<std::string>& entries, std::size_t first) {
    return {entries.begin() + static_cast<std::ptrdiff_t>(first), entries.end()};
  }
};

TEST(RecordFileNameTest, IsTheListsNameWithTheExtensionAndNeverTheListItself) {
  EXPECT_EQ(RecordFileName("FILES.LST", "REC"), "FILES.REC");
  EXPECT_EQ(RecordFileName("c:\\bbs\\files.lst", "LCK"), "c:\\bbs\\files.LCK");
  EXPECT_EQ(RecordFileName("/srv/bbs.d/FILES", "REC"), "/srv/bbs.d/FILES.REC");
  EXPECT_EQ(RecordFileName("NEW.FILES.TXT", "REC"), "NEW.FILES.REC");
  EXPECT_EQ(RecordFileName("FILES.rec", "REC"), "FILES.rec.REC");
  EXPECT_EQ(RecordFileName("FILES.LCK", "RE~"), "FILES.LCK.RE~");
}

TEST_F(CallerRecordRun, TheFirstCallUsesTheBoardsDateAndRecordsTheDayOfTheScan) {
  const std::vector<std::string> entries = PutBoard();
  AnswerEnter();

  const sim::RunResult r = Start(kRecordRun);

  EXPECT_EQ(r.status, 0);
  // The board's last call was at 09:03:07: the files of that day are older.
  EXPECT_EQ(LineText(), Call(" 1 Apr 91", From(entries, 2)));
  EXPECT_EQ(m.files.Text(kRecord), "1991-04-05 John Doe\r\n");
  EXPECT_TRUE(m.files.Exists(kLock));
  EXPECT_FALSE(m.files.Exists(kBeside));
  EXPECT_FALSE(m.files.LockHeld(kLock));
  // A missing record is an empty one: no log line for it.
  EXPECT_EQ(Log(), (std::vector<std::string>{"+ TEMBREL John Doe: start.",
                                             "  TEMBREL John Doe: 4 files found.",
                                             "- TEMBREL John Doe: Normal ending."}));
}

TEST_F(CallerRecordRun, ASecondCallListsOnlyWhatIsNewSinceTheFirstCallsDay) {
  const std::vector<std::string> entries = PutBoard();
  m.files.PutFile(kRecord, "1991-04-04 Ann\r\n1991-04-03 JOHN DOE \r\n1991-04-01 Bob\r\n");
  AnswerEnter();

  const sim::RunResult r = Start(kRecordRun);

  EXPECT_EQ(r.status, 0);
  // The files of the recorded day itself are shown again: the list's dates
  // have no time of day.
  EXPECT_EQ(LineText(), Call(" 3 Apr 91", From(entries, 3)));
  EXPECT_EQ(m.files.Text(kRecord), "1991-04-04 Ann\r\n1991-04-01 Bob\r\n1991-04-05 John Doe\r\n");
}

TEST_F(CallerRecordRun, ADateGivenAtThePromptStillRecordsTheDayOfTheScan) {
  const std::vector<std::string> entries = PutBoard();
  m.files.PutFile(kRecord, "1991-04-03 John Doe\r\n");
  Line().When(kDatePrompt, "31-3-91\r");
  Line().When("Press Enter", "\r");

  EXPECT_EQ(Start(kRecordRun).status, 0);
  EXPECT_NE(LineText().find(Announcement(" 3 Apr 91")), std::string::npos);
  EXPECT_EQ(m.files.Text(kRecord), "1991-04-05 John Doe\r\n");
}

// How a call can end before the end of the list.
struct EarlyEnd {
  const char* what;
  int status;
  void (*script)(sim::SimPort& line);
};

class CallerRecordEarlyEnd : public CallerRecordRun,
                             public testing::WithParamInterface<EarlyEnd> {};

TEST_P(CallerRecordEarlyEnd, ACallerWhoDoesNotReachTheEndOfTheListIsNotAdvanced) {
  PutCaller();
  PutList(ListBlock("Uploads", Entries(40, "04-02-91")) + ListEnd());
  m.files.PutFile(kRecord, "1991-03-01 Ann\r\n1991-03-02 John Doe\r\n");
  GetParam().script(Line());

  const sim::RunResult r = Start(kRecordRun);

  EXPECT_EQ(r.status, GetParam().status);
  EXPECT_EQ(m.files.Text(kRecord), "1991-03-01 Ann\r\n1991-03-02 John Doe\r\n");
  EXPECT_EQ(m.files.CountCalls(FileOp::kLock), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, CallerRecordEarlyEnd,
    testing::Values(EarlyEnd{"N at More", 2,
                             [](sim::SimPort& line) {
                               line.When(kDatePrompt, "\r");
                               line.When("More [Y/n] : ", "n");
                               line.When("Press Enter", "\r");
                             }},
                    EarlyEnd{"hang-up in the list", 192,
                             [](sim::SimPort& line) {
                               line.When(kDatePrompt, "\r");
                               line.HangUpWhen("More [Y/n] : ");
                             }},
                    EarlyEnd{"time-out at the date prompt", 193, [](sim::SimPort&) {}},
                    EarlyEnd{"time-out at More", 8,
                             [](sim::SimPort& line) { line.When(kDatePrompt, "\r"); }}),
    [](const auto& c) { return CaseName(c.param.what); });

TEST_F(CallerRecordRun, AHangUpAtPressEnterAfterTheWholeListDoesNotUndoTheRecord) {
  PutBoard();
  Line().When(kDatePrompt, "\r");
  Line().HangUpWhen("Press Enter");

  const sim::RunResult r = Start(kRecordRun);

  EXPECT_NE(r.status, 0);
  EXPECT_EQ(m.files.Text(kRecord), "1991-04-05 John Doe\r\n");
}

TEST_F(CallerRecordRun, AFirstVisitIsRecordedBeforeItsSummary) {
  PutOpusUser({.name = "New Caller", .lastCall = 0});
  PutList(ListBlock("Uploads", Entries(1, "04-02-91")) + ListEnd());
  Line().When("Press Enter", "\r");

  EXPECT_EQ(Start(kRecordRun).status, 1);
  EXPECT_EQ(m.files.Text(kRecord), "1991-04-05 New Caller\r\n");
}

TEST_F(CallerRecordRun, ACallerWithoutANameIsNeitherLookedUpNorRecorded) {
  PutBoard();
  PutOpusUser({.name = " \t", .lastCall = Seconds(kLastCall)});
  m.files.PutFile(kRecord, "1991-04-04 ?\r\n");
  AnswerEnter();

  EXPECT_EQ(Start(kRecordRun).status, 0);
  EXPECT_NE(LineText().find(Announcement(" 1 Apr 91")), std::string::npos);
  EXPECT_EQ(m.files.Text(kRecord), "1991-04-04 ?\r\n");
  EXPECT_EQ(m.files.CountCalls(FileOp::kOpenRead, kRecord), 0);
}

TEST_F(CallerRecordRun, ASysopsUnreadableLinesSurviveAnUpdateAndAreToldOnce) {
  PutBoard();
  const std::string sysop = "; reset Bob on 1 April\r\n1991-04-31 Carol\r\n";
  m.files.PutFile(kRecord, sysop + "1991-04-03 John Doe\r\n");
  AnswerEnter();

  EXPECT_EQ(Start(kRecordRun).status, 0);

  EXPECT_EQ(m.files.Text(kRecord), sysop + "1991-04-05 John Doe\r\n");
  EXPECT_EQ(m.standardError.Lines(),
            std::vector<std::string>{"tembrel: FILES.REC: 2 lines cannot be read (the first is "
                                     "line 1); they are kept as they stand."});
}

// A fault of the record's files, and the log line it leaves.
struct RecordFault {
  const char* what;
  FileOp op;
  std::string_view name;
  std::uint16_t error;
  const char* logLine;
  bool throughout = false;  // every call of `op` fails, not only the first
};

class CallerRecordFault : public testing::TestWithParam<RecordFault> {};

TEST_P(CallerRecordFault, ARecordThatCannotBeReadOrWrittenLeavesTheRunAsWithoutItPlusALogLine) {
  WholeRun without;
  PutRecordBoard(without);
  WholeRun with;
  PutRecordBoard(with);
  with.m.files.PutFile(kRecord, "1991-03-01 Ann\r\n");
  for (WholeRun* run : {&without, &with}) {
    run->Line().When(kDatePrompt, "\r");
    run->Line().When("Press Enter", "\r");
  }
  const RecordFault& fault = GetParam();
  if (fault.throughout) {
    with.m.files.FailFrom(fault.op, fault.name, 1, fault.error);
  } else {
    with.m.files.FailNth(fault.op, fault.name, 1, fault.error);
  }

  const sim::RunResult plain = without.Start();
  const sim::RunResult recorded = with.Start(kRecordRun);

  EXPECT_EQ(recorded.status, plain.status);
  EXPECT_EQ(with.LineText(), without.LineText());
  std::vector<std::string> log = without.Log();
  // After the start: a failed read comes at the look-up, a failed write
  // before the total.
  log.insert(log.begin() + 1, fault.logLine);
  EXPECT_EQ(with.Log(), log);
  EXPECT_EQ(with.m.files.Text(kRecord), "1991-03-01 Ann\r\n");
  EXPECT_FALSE(with.m.files.LockHeld(kLock));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CallerRecordFault,
    testing::Values(RecordFault{"record unreadable", FileOp::kOpenRead, kRecord, 5,
                                "! TEMBREL John Doe: Error 5 reading FILES.REC."},
                    RecordFault{"lock file cannot be made", FileOp::kLock, kLock, 5,
                                "! TEMBREL John Doe: Error 5 writing FILES.REC."},
                    RecordFault{"new record cannot be made", FileOp::kCreate, kBeside, 5,
                                "! TEMBREL John Doe: Error 5 writing FILES.REC."},
                    RecordFault{"disk full", FileOp::kWrite, kBeside, 101,
                                "! TEMBREL John Doe: Error 101 writing FILES.REC."},
                    RecordFault{"flush fails", FileOp::kFlush, kBeside, 101,
                                "! TEMBREL John Doe: Error 101 writing FILES.REC."},
                    RecordFault{"rename fails", FileOp::kRename, kRecord, 5,
                                "! TEMBREL John Doe: Error 5 writing FILES.REC."}),
    [](const auto& c) { return CaseName(c.param.what); });

TEST_F(CallerRecordRun, AnotherNodesLockIsWaitedForAndTheUpdateThenMade) {
  PutBoard();
  m.files.PutFile(kRecord, "1991-03-01 Ann\r\n");
  m.files.HoldLockFile(kLock, std::chrono::seconds(4));
  AnswerEnter();

  EXPECT_EQ(Start(kRecordRun).status, 0);
  EXPECT_EQ(m.files.Text(kRecord), "1991-03-01 Ann\r\n1991-04-05 John Doe\r\n");
}

TEST_F(CallerRecordRun, ALockHeldPastTenSecondsLeavesTheUpdateOutAndSaysSoInTheLog) {
  PutBoard();
  m.files.PutFile(kRecord, "1991-03-01 Ann\r\n");
  m.files.HoldLockFile(kLock, Nanos::max());
  Line().When(kDatePrompt, "\r");
  Line().When("Press Enter", "\r");

  const Nanos before = m.clock.Elapsed();
  EXPECT_EQ(Start(kRecordRun).status, 0);
  EXPECT_GE(m.clock.Elapsed() - before, Nanos{std::chrono::seconds(10)});
  EXPECT_EQ(m.files.Text(kRecord), "1991-03-01 Ann\r\n");
  EXPECT_EQ(Log()[1], "! TEMBREL John Doe: Error 33 (locked) writing FILES.REC.");
}

TEST_F(CallerRecordRun, AKillBetweenWriteAndRenameLeavesTheOldRecordAndTheNextUpdateWorks) {
  PutBoard();
  m.files.PutFile(kRecord, "1991-03-01 Ann\r\n");
  m.files.KillBeforeRename(kRecord);
  AnswerEnter();

  EXPECT_EQ(Start(kRecordRun).status, 137);
  EXPECT_EQ(m.files.Text(kRecord), "1991-03-01 Ann\r\n");
  EXPECT_EQ(m.files.Text(kBeside), "1991-03-01 Ann\r\n1991-04-05 John Doe\r\n");

  WholeRun next;
  PutRecordBoard(next);
  next.m.files.PutFile(kRecord, m.files.Text(kRecord));
  next.m.files.PutFile(kBeside, "half a rec");
  next.Line().When(kDatePrompt, "\r");
  next.Line().When("Press Enter", "\r");
  EXPECT_EQ(next.Start(kRecordRun).status, 0);
  EXPECT_EQ(next.m.files.Text(kRecord), "1991-03-01 Ann\r\n1991-04-05 John Doe\r\n");
}

TEST_F(CallerRecordRun, ABoardOfThisCenturyWithoutYIsToldThatTheRecordNeedsIt) {
  PutBoard();
  m.clock.SetStart({2026, 12, 22, 9, 5, 12});
  AnswerEnter();

  Start(kRecordRun);
  EXPECT_EQ(
      m.standardError.Lines(),
      std::vector<std::string>{"tembrel: the record (/R) needs /Y on a board of this century."});
  EXPECT_EQ(m.files.Text(kRecord), "2026-12-22 John Doe\r\n");
}

}  // namespace
}  // namespace tembrel::test
