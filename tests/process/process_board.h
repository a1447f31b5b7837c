// A small Opus 1.10 board in a directory, for running the built door on:
// 'BBS.PRM' with the user files in the board's own directory, the caller's
// 'LastUs00.DAT', an Ulvara file list 'FILES.LST', and the activity log
// 'TEMBREL.LOG' the door appends to. The door is started there with the
// command line 'FILES.LST TEMBREL.LOG'.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "door/date_time.h"
#include "door/user_record.h"
#include "tests/process/door_process.h"
#include "tests/support/file_text.h"
#include "tools/boardkit/board_files.h"
#include "tools/boardkit/file_list.h"
#include "tools/boardkit/prm_builder.h"
#include "tools/boardkit/user_files.h"

namespace tembrel::process_test {

inline constexpr std::string_view kLogName = "TEMBREL.LOG";
inline constexpr char kEsc = '\x1B';

// The caller on line.
struct BoardCaller {
  std::string name = "John Doe";
  bool ansi = true;
  // 1 April 1991, 09:03:07: files from 1 April 1991 on are new.
  dovian::DateTime lastCall{1991, 4, 1, 9, 3, 7};
};

// The announcement's 'dd Mon yy' of the standard caller's last call.
inline constexpr std::string_view kLastCallShown = " 1 Apr 91";

// Writes the board's files into `directory`.
inline testing::AssertionResult WriteBoard(const std::filesystem::path& directory,
                                           const boardkit::FileList& list,
                                           const BoardCaller& caller = {}) {
  dovian::Calendar calendar;
  boardkit::OpusUser user;
  user.name = caller.name;
  user.userFlags = caller.ansi ? dovian::kUserFlagAnsi : 0;
  user.lastCall = calendar.DateTimeToSeconds(caller.lastCall);
  // An empty user-file directory: 'LastUs00.DAT' is looked for in the
  // door's working directory, the board's own.
  const bool written =
      boardkit::WriteBoardFile(directory / "BBS.PRM", boardkit::PrmFileBytes({})) &&
      boardkit::WriteBoardFile(directory / "LastUs00.DAT", boardkit::OpusUserRecord(user)) &&
      boardkit::WriteBoardFile(directory / "FILES.LST", list.Build());
  if (written) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "cannot write the board in " << directory;
}

// One area with two new entries, one in each date form, around an old one
// (before the caller's last call) and a continuation line.
inline boardkit::FileList ShortList() {
  boardkit::FileList list;
  list.Area("UPLOADS", "New uploads")
      .Entry("NEWFILE1.ZIP", 123456, boardkit::MonthFirstDate(1991, 4, 15),
             "The first new file, with a description long enough to go on")
      .Entry("OLDFILE.ZIP", 2048, boardkit::MonthFirstDate(1991, 3, 1), "An old file")
      .Separator()
      .Entry("NEWFILE2.ARJ", 999, boardkit::DayFirstDate(1991, 5, 20), "The second new file")
      .End("Total files: 3");
  return list;
}

// One area with `count` new entries, FILE1.ZIP and on.
inline boardkit::FileList LongList(int count) {
  boardkit::FileList list;
  list.Area("UPLOADS", "New uploads");
  for (int i = 1; i <= count; ++i) {
    list.Entry("FILE" + std::to_string(i) + ".ZIP", 1000U + static_cast<unsigned>(i),
               boardkit::MonthFirstDate(1991, 6, 1), "Entry number " + std::to_string(i));
  }
  list.End("Total files: " + std::to_string(count));
  return list;
}

// Entries of LongList(n) shown before the first "More" prompt: 22 counted
// lines, 3 of them the area's title and the blank lines around it.
inline constexpr int kEntriesOnFirstPage = 19;
// Entries shown between two prompts.
inline constexpr int kEntriesOnLaterPages = 23;

using tembrel::test::ReadFileBytes;

// The activity log's lines without their line ends; fails when a line is
// not whole: not ended by CR LF, or not tag, time stamp and text.
inline testing::AssertionResult ReadLog(const std::filesystem::path& directory,
                                        std::vector<std::string>& lines) {
  const std::string text = ReadFileBytes(directory / kLogName);
  // Tag, space, 'DD Mon hh:mm:ss' (the hour in a wider field from 2000
  // on), space, the door's text.
  static const std::regex kWholeLine(R"([-+! ] \d\d [A-Z][a-z]{2} +\d{1,2}:\d\d:\d\d .+)");
  lines.clear();
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      return testing::AssertionFailure() << "log line without CR LF: " << text.substr(start);
    }
    const std::string line = text.substr(start, end - start);
    if (!std::regex_match(line, kWholeLine) || line.find_first_of("\r\n") != std::string::npos) {
      return testing::AssertionFailure() << "log line not whole: '" << line << "'";
    }
    lines.push_back(line);
    start = end + 2;
  }
  return testing::AssertionSuccess();
}

// The log lines' tags and texts, without the time stamps, so that a test
// compares them with what it expects: "+ TEMBREL John Doe: start.".
inline std::vector<std::string> TagsAndTexts(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  static const std::regex kStamp(R"(^(.) \d\d [A-Z][a-z]{2} +\d{1,2}:\d\d:\d\d )");
  for (const std::string& line : lines) out.push_back(std::regex_replace(line, kStamp, "$1 "));
  return out;
}

// The colour sequence with these SGR parameters: ESC [ parameters m.
inline std::string Sgr(std::string_view parameters) {
  return std::string(1, kEsc) + "[" + std::string(parameters) + "m";
}

// Texts of the door that the tests wait for.
inline const std::string kDatePrompt = "Enter Date to change [dd-mm-yy] or <CR> : ";
inline const std::string kMorePrompt = "More [Y/n] : ";
inline const std::string kPressEnter = "Press Enter";
// What blanks the "More" prompt after the caller goes on.
inline const std::string kPromptErased = "\r" + std::string(46, ' ') + "\r";

// The prompt after `shown` entries.
inline std::string MorePromptAfter(int shown) {
  std::string count = std::to_string(shown);
  count.insert(0, 7 - count.size(), ' ');
  return "Total files displayed : " + count + "  " + kMorePrompt;
}

// The summary's count line for `found` entries.
inline std::string FilesFound(int found) {
  std::string count = std::to_string(found);
  count.insert(0, 7 - count.size(), ' ');
  return "    Total files found : " + count;
}

// Each of `pieces` appears in `text`, one after the other.
inline testing::AssertionResult InOrder(std::string_view text,
                                        const std::vector<std::string>& pieces) {
  std::size_t at = 0;
  for (const std::string& piece : pieces) {
    const std::size_t found = text.find(piece, at);
    if (found == std::string_view::npos) {
      return testing::AssertionFailure()
             << "missing, or out of order: '" << Printable(piece) << "'";
    }
    at = found + piece.size();
  }
  return testing::AssertionSuccess();
}

// How often `piece` appears in `text`.
inline int Occurrences(std::string_view text, std::string_view piece) {
  int count = 0;
  for (std::size_t at = text.find(piece); at != std::string_view::npos;
       at = text.find(piece, at + piece.size())) {
    ++count;
  }
  return count;
}

// A door started on its own board in a temporary directory, with what the
// line, telnet and local tests share: start it, answer its prompts, read
// its log.
class BoardDoorTest : public testing::Test {
 protected:
  // Writes the board with `list` and `caller`, then starts the door on it.
  void StartDoor(const boardkit::FileList& list, const BoardCaller& caller,
                 const DoorOptions& options) {
    ASSERT_TRUE(WriteBoard(board_.path(), list, caller));
    door_ = std::make_unique<DoorRun>(board_.path(), options);
    ASSERT_TRUE(door_->started());
  }

  // Waits for `text` on `from`, then types `keys` on `to`.
  void AnswerOn(Channel& from, Channel& to, const std::string& text, const std::string& keys) {
    ASSERT_TRUE(from.WaitFor(text)) << "waiting for '" << Printable(text) << "'\n"
                                    << door_->Transcript();
    ASSERT_TRUE(to.Send(keys));
  }

  // The board's log as tags and texts.
  std::vector<std::string> Log() {
    std::vector<std::string> lines;
    EXPECT_TRUE(ReadLog(board_.path(), lines));
    return TagsAndTexts(lines);
  }

  TempDir board_;
  std::unique_ptr<DoorRun> door_;
};

}  // namespace tembrel::process_test
