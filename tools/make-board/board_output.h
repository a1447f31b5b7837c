// The board's files that a description makes, named as the door looks for
// them.
#pragma once

#include <string>
#include <vector>

#include "tools/boardkit/bytes.h"
#include "tools/make-board/board_description.h"

namespace make_board {

struct BoardFile {
  std::string name{};
  boardkit::Bytes bytes{};
};

// The Opus 1.10 user file of a task: 'LastUs' + the task in two upper-case
// hexadecimal digits + '.DAT' (or '.TMP').
std::string OpusUserFileName(std::uint8_t task, bool tmp);
// The Opus 1.03 / Maximus 1.02 user file of a task: 'LastUser.BBS', with
// the task digit as its eighth character for tasks 1 to 9.
std::string LastUserFileName(std::uint8_t task);

// The file list, the parameter file, the Opus 1.10 user file and
// LastUser.BBS, in that order, the same caller in both user files.
std::vector<BoardFile> BuildBoardFiles(const BoardDescription& description);

}  // namespace make_board
