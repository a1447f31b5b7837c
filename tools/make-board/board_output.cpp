#include "tools/make-board/board_output.h"

#include <cstdio>

#include "door/year_rule.h"
#include "tools/boardkit/prm_builder.h"
#include "tools/boardkit/user_files.h"

namespace make_board {
namespace {

constexpr std::uint16_t kAnsiFlag = 0x20;

}  // namespace

std::string OpusUserFileName(std::uint8_t task, bool tmp) {
  char name[16];
  std::snprintf(name, sizeof name, "LastUs%02X.%s", task, tmp ? "TMP" : "DAT");
  return name;
}

std::string LastUserFileName(std::uint8_t task) {
  std::string name = "LastUser.BBS";
  if (task >= 1 && task <= 9) name[7] = static_cast<char>('0' + task);
  return name;
}

std::vector<BoardFile> BuildBoardFiles(const BoardDescription& description) {
  const CallerDescription& caller = description.caller;
  const BoardSetup& board = description.board;
  const std::uint16_t flags = caller.ansi ? kAnsiFlag : 0;
  // LastUser.BBS carries the last call as a date text, the Opus record in
  // seconds; the Opus record's own date text is read by no door, and gets
  // the same text so that the two files agree. The text's year has two
  // digits, as the boards wrote it (the same text as ever up to 1999): a
  // door run with /Y reads a year of this century back from it.
  dovian::Calendar calendar;
  calendar.SetYearRule(dovian::YearRule::kCenturyWindow);
  const std::string lastCallText = calendar.FormatDateTime(caller.lastCall);

  boardkit::PrmFile prm;
  prm.task = board.task;
  prm.port = board.port;
  if (!board.systemPath.empty()) prm.texts[boardkit::kPrmSystemPathEntry] = board.systemPath;

  boardkit::OpusUser opus;
  opus.name = caller.name;
  opus.userFlags = flags;
  opus.lastCall = calendar.DateTimeToSeconds(caller.lastCall);
  opus.lineRate = caller.lineRate;
  opus.dateText = lastCallText;

  boardkit::LastUser last;
  last.name = caller.name;
  last.userFlags = flags;
  last.lastCallText = lastCallText;
  last.lineRate = caller.lineRate;

  return {
      {board.listFile, description.list.Build()},
      {board.prmFile, boardkit::PrmFileBytes(prm)},
      {OpusUserFileName(board.task, board.tmpUserFile), boardkit::OpusUserRecord(opus)},
      {LastUserFileName(board.task), boardkit::LastUserRecord(last)},
  };
}

}  // namespace make_board
