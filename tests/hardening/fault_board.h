// One full run of the door on the simulated machine, made to be faulted:
// the whole-run board (tests/lister/whole_run.h) in the first command-line form (the parameter file
// names the user-file directory), a list of three blocks with enough new entries to page three
// times, an activity log that already holds an earlier caller's lines, and a caller who answers
// every prompt. The checks every faulted run must pass live here too: the log holds only whole
// lines, the board's files are as they were, and the run ended within a bound of virtual time.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/lister/whole_run.h"
#include "tests/sim/sim_machine.h"
#include "tests/support/file_text.h"
#include "tests/support/library_run.h"
#include "tools/boardkit/file_list.h"
#include "tools/boardkit/prm_builder.h"
#include "tools/boardkit/user_files.h"

namespace tembrel::hardening {

using namespace std::chrono_literals;

using test::kDatePrompt;
using test::kListName;
using test::kLogName;
inline constexpr std::string_view kPrmName = "BBS.PRM";
inline constexpr std::string_view kUserName = test::kUserFile;
// The Maximus 1.02 mode's record of the caller, in the board's directory.
inline constexpr std::string_view kLastUserName = "LastUser.BBS";
inline constexpr std::string_view kMorePrompt = "More [Y/n] : ";
inline constexpr std::string_view kEnterPrompt = "Press Enter";
// The clean run's "More" prompts: 3 blocks of 3 title lines and 20 new
// entries each make 69 counted lines, with prompts after 22, 45 and 68.
inline constexpr int kPages = 3;
inline constexpr int kNewPerBlock = 20;
// The library's time-out as the program sets it.
inline constexpr auto kTimeout = 120s;
// No faulted run may take longer than one time-out and a little.
inline constexpr auto kRunBound = kTimeout + 10s;

// The earlier caller's lines, which no run may disturb.
inline const std::string kEarlierLog =
    "+ 31 Mar 23:58:01 TEMBREL Ann Smith: start.\r\n"
    "- 31 Mar 23:59:30 TEMBREL Ann Smith: Normal ending.\r\n";

inline std::string BoardList() {
  boardkit::FileList list;
  const char* const areas[] = {"Utilities", "Games", "Pictures"};
  int n = 0;
  for (const char* area : areas) {
    list.Area("Area", area);
    list.Entry("OLD" + std::to_string(++n) + ".ZIP", 1000, "03-30-91", "Before the last call");
    for (int i = 0; i < kNewPerBlock; ++i) {
      ++n;
      list.Entry("NEW" + std::to_string(n) + ".ZIP", 20000u + static_cast<std::uint32_t>(n),
                 i % 2 == 0 ? "04-02-91" : "03/04/91",
                 "A new file with a description long enough to go on over a second line");
    }
    list.Separator();
  }
  list.End("Total files: 63");
  return list.Text();
}

class FaultBoard : public test::WholeRun {
 public:
  FaultBoard() {
    Put(kPrmName, boardkit::PrmFileBytes({.texts = {{boardkit::kPrmSystemPathEntry,
                                                     std::string(test::kSystemPath)}}}));
    Put(kUserName,
        boardkit::OpusUserRecord({.name = "John Doe", .lastCall = test::Seconds(test::kLastCall)}));
    Put(kListName, boardkit::ToBytes(BoardList()));
    Put(kLogName, boardkit::ToBytes(kEarlierLog));
  }

  // A Maximus 1.02 board: the caller's record is 'LastUser.BBS' in the
  // current directory, and the door is started with /M.
  void UseMaximus() {
    Put(kLastUserName,
        boardkit::LastUserRecord({.name = "John Doe", .lastCallText = " 1 Apr 91  9:03:07"}));
    maximus_ = true;
  }

  // A board whose log does not exist yet: the door's first line creates it.
  void StartWithoutLog() {
    m.files.RemoveFile(kLogName);
    earlierLog_.clear();
  }

  // A board that left `left` in the log. The run's lines are looked for
  // after `keptAs`: `left` with whatever line end the door gave it.
  void StartWithLog(std::string_view left, std::string_view keptAs) {
    m.files.PutFile(kLogName, left);
    earlierLog_ = keptAs;
  }

  // The caller gives a date at the prompt, goes on at every page and
  // presses Enter at the end, each as soon as the door asks.
  void AnswerEveryPrompt() {
    Line().When(kDatePrompt, "01-04-91\r");
    for (int i = 0; i < kPages; ++i) Line().When(kMorePrompt, "y");
    Line().When(kEnterPrompt, "\r");
  }

  sim::RunResult Run() {
    std::vector<std::string> arguments{std::string(kListName), std::string(kLogName)};
    if (maximus_) arguments.emplace_back("/M");
    return Start(arguments);
  }

  // The lines the run added to the log, each with its time stamp taken
  // out ('+ TEMBREL John Doe: start.'). Fails the test for a torn line:
  // one without its CR LF, without its stamp, or longer than 80.
  std::vector<std::string> NewLogLines() {
    const std::string log = m.files.Text(kLogName);
    EXPECT_TRUE(log.starts_with(earlierLog_)) << "the earlier lines were disturbed";
    std::vector<std::string> lines;
    if (!log.starts_with(earlierLog_)) return lines;
    static const std::regex kStamped(R"([-+! ] \d\d [A-Z][a-z][a-z] [ \d]\d:\d\d:\d\d .*)");
    for (const std::string& line : test::CrLfLines(log.substr(earlierLog_.size()))) {
      EXPECT_LE(line.size(), 80u) << line;
      EXPECT_TRUE(std::regex_match(line, kStamped)) << "torn line: " << line;
      EXPECT_EQ(line.find_first_of("\r\n\x1A"), std::string::npos) << line;
      lines.push_back(test::WithoutStamp(line));
    }
    return lines;
  }

  // The files the door only reads are byte for byte as the board left
  // them, no file but the log appeared, and none was left open.
  void ExpectBoardUntouched() {
    for (const auto& [name, bytes] : original_) {
      EXPECT_EQ(m.files.Contents(name), bytes) << name << " changed";
    }
    for (const std::string& name : m.files.FileNames()) {
      EXPECT_TRUE(original_.contains(name) || name == m.files.Canonical(kLogName))
          << name << " appeared";
    }
    EXPECT_EQ(m.files.OpenFiles(), 0) << "a file was left open";
  }

  void ExpectWithinBound() {
    EXPECT_LE(m.clock.Elapsed(), std::chrono::duration_cast<sim::Nanos>(kRunBound));
  }

 private:
  void Put(std::string_view name, const boardkit::Bytes& bytes) {
    m.files.PutFile(name, bytes);
    if (name != kLogName) original_[m.files.Canonical(name)] = bytes;
  }

  std::map<std::string, boardkit::Bytes> original_;
  std::string earlierLog_ = kEarlierLog;
  bool maximus_ = false;
};

// The log lines of the ends a faulted run may come to, stamps taken out.
inline const std::string kStartLine = "+ TEMBREL John Doe: start.";
inline const std::string kFoundLine = "  TEMBREL John Doe: 60 files found.";
inline const std::string kNormalEndLine = "- TEMBREL John Doe: Normal ending.";
inline const std::vector<std::string> kFullLog{kStartLine, kFoundLine, kNormalEndLine};

// Whether `log` is the first lines of a full run's, as a faulted run may
// stop after any of them.
inline testing::AssertionResult IsFullLogStart(const std::vector<std::string>& log) {
  if (log.size() <= kFullLog.size() && std::equal(log.begin(), log.end(), kFullLog.begin())) {
    return testing::AssertionSuccess();
  }
  testing::AssertionResult failure = testing::AssertionFailure();
  failure << "the log is not the start of a full run's:";
  for (const std::string& line : log) failure << "\n  " << line;
  return failure;
}

// The first `count` lines of a full run's log.
inline std::vector<std::string> FirstLines(std::size_t count) {
  return {kFullLog.begin(), kFullLog.begin() + static_cast<std::ptrdiff_t>(count)};
}

}  // namespace tembrel::hardening
