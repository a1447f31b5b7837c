// Whole runs of the program on the simulated machine: a small board (its
// user file, parameter file, file list and log) and a caller on port 0,
// then RunLister with the board's command line, and what came of it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "door/date_time.h"
#include "door/door.h"
#include "lister/run_lister.h"
#include "tests/sim/sim_machine.h"
#include "tests/support/file_text.h"
#include "tests/support/library_run.h"
#include "tools/boardkit/file_list.h"
#include "tools/boardkit/prm_builder.h"
#include "tools/boardkit/user_files.h"

namespace tembrel::test {

using namespace std::chrono_literals;

inline constexpr std::string_view kListName = "FILES.LST";
inline constexpr std::string_view kLogName = "OPUS.LOG";
inline constexpr std::string_view kSystemPath = "C:\\OPUS\\";
inline constexpr std::string_view kUserFile = "C:\\OPUS\\LastUs00.DAT";

// One entry line as the generator writes it.
inline std::string ListEntry(std::string_view name, std::string_view date,
                             std::string_view description = "A new file") {
  return boardkit::EntryLine(name, 12345, date, description);
}

// An area's title line as the generator writes it.
inline std::string AreaTitle(std::string_view title) {
  return boardkit::TitleLine(" Area", " " + std::string(title));
}

// An area block: the border, the title, the box's bottom and the lines.
inline std::string ListBlock(std::string_view title, const std::vector<std::string>& lines) {
  boardkit::FileList list;
  list.Area("Area", title);
  for (const std::string& line : lines) list.Line(line);
  return list.Text();
}

// The closing box of the list, with the generator's totals inside it.
inline std::string ListEnd() {
  return boardkit::FileList().End("Total files: 42").Text();
}

// `count` entries named FILE1.ZIP and on, all dated `date`.
inline std::vector<std::string> Entries(int count, std::string_view date) {
  std::vector<std::string> entries;
  for (int i = 1; i <= count; ++i) {
    entries.push_back(ListEntry("FILE" + std::to_string(i) + ".ZIP", date));
  }
  return entries;
}

// The seconds of a local date and time, as the board stores a last call.
inline dovian::EpochSeconds Seconds(dovian::DateTime dt) {
  dovian::Calendar calendar;
  return calendar.DateTimeToSeconds(dt);
}

// The last call of the standard caller: 1 April 1991, 09:03:07.
inline constexpr dovian::DateTime kLastCall{1991, 4, 1, 9, 3, 7};

// What the caller sees, piece by piece, without colours.
inline const std::string kBanner = "\r\nTembrel! 1.01 - An Ulvara util for Opus 1.1x\r\n";
inline const std::string kDatePrompt = "Enter Date to change [dd-mm-yy] or <CR> : ";
inline const std::string kWorking = "Working...\r";
inline const std::string kBlockEnd = std::string(13, ' ') + "\r";
inline const std::string kErase = "\r" + std::string(46, ' ') + "\r";

// The announcement with the 'dd Mon yy' of the last log-in.
inline std::string Announcement(std::string_view date) {
  return "Searching for new files since last Log-In (" + std::string(date) + ").\r\n\r\n";
}
inline std::string Confirmation(std::string_view date) {
  return "Searching for new files since " + std::string(date) + ".\r\n\r\n";
}
// A block's title with the blank lines around it.
inline std::string BlockTitle(std::string_view title) {
  return "\r\n" + AreaTitle(title) + "\r\n\r\n" + kWorking;
}
// An entry's line as shown: name, size, date, description.
inline std::string EntryLine(std::string_view entry) {
  std::string shown(entry.substr(0, 12));
  shown += "  ";
  shown += entry.substr(12, 9);
  shown += entry.substr(21, 8);
  shown += "  ";
  if (entry.size() > 31) shown += entry.substr(31, 46);
  return shown + "\r\n";
}
// An entry's line, then "Working..." again.
inline std::string Shown(std::string_view entry) {
  return EntryLine(entry) + kWorking;
}
// The closing summary; `wait` with the "Press Enter" wait.
inline std::string Summary(int files, bool wait = true) {
  std::string count = std::to_string(files);
  count.insert(0, count.size() < 7 ? 7 - count.size() : 0, ' ');
  return "\r" + std::string(46, ' ') + "\r\nEnd list.\r\n    Total files found : " + count +
         "\r\n\r\nThanks for using Tembrel! 1.01 Happy downloading!\r\n" +
         (wait ? "Press Enter" : "") + "\r\n";
}
// The pager's prompt after `files` shown entries.
inline std::string MorePrompt(int files) {
  std::string count = std::to_string(files);
  count.insert(0, count.size() < 7 ? 7 - count.size() : 0, ' ');
  return "Total files displayed : " + count + "  More [Y/n] : ";
}

// A log line's tag and text, its time stamp taken out: the tag, a space,
// 'DD Mon hh:mm:ss' and a space come first, so the text starts at 18
// ('+ TEMBREL John Doe: start.').
inline std::string WithoutStamp(const std::string& line) {
  return line.size() >= 18 ? line.substr(0, 2) + line.substr(18) : line;
}

// A board with a caller on port 0 (carrier up), ready for one run.
class WholeRun {
 public:
  WholeRun() {
    m.files.AddDirectory(kSystemPath);
    Line().SetCarrier(true);
  }

  sim::SimPort& Line() { return m.fossil.Port(0); }

  // The caller's Opus 1.10 record, by default John Doe without ANSI.
  void PutOpusUser(const boardkit::OpusUser& user, std::string_view name = kUserFile) {
    m.files.PutFile(name, boardkit::OpusUserRecord(user));
  }
  void PutCaller(std::uint16_t flags = 0) {
    PutOpusUser({.name = "John Doe", .userFlags = flags, .lastCall = Seconds(kLastCall)});
  }
  void PutList(std::string_view text) { m.files.PutFile(kListName, text); }
  // The standard caller and one block of `count` new entries; the caller
  // presses Enter at the date prompt. Answers the entries.
  std::vector<std::string> PutEntries(int count) {
    PutCaller();
    std::vector<std::string> entries = Entries(count, "04-02-91");
    PutList(ListBlock("Utilities", entries) + ListEnd());
    Line().When(kDatePrompt, "\r");
    return entries;
  }

  // Starts the program with `arguments` as its command line.
  sim::RunResult Start(const std::vector<std::string>& arguments) {
    return sim::RunLibrary(m, [&](dovian::Door& door) { RunLister(door, arguments); });
  }
  // The usual call: list, log and the user-file directory.
  sim::RunResult Start() {
    return Start({std::string(kListName), std::string(kLogName), std::string(kSystemPath)});
  }

  // The log's lines as they stand in the file, stamps and all; a last one
  // without its CR LF fails the test.
  std::vector<std::string> LogLines() { return CrLfLines(m.files.Text(kLogName)); }
  // The log's lines with their time stamps taken out (WithoutStamp).
  std::vector<std::string> Log() {
    std::vector<std::string> lines = LogLines();
    for (std::string& line : lines) line = WithoutStamp(line);
    return lines;
  }

  std::string LineText() { return Line().LineText(); }
  std::string Console() { return m.console.OutputText(); }

  sim::SimMachine m;
};

class WholeRunTest : public ::testing::Test, public WholeRun {};

}  // namespace tembrel::test
