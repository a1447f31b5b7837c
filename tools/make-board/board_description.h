// The text description of a test board, from which make-board writes the
// board's files: the caller on line, the parameter file's few values, and
// the Ulvara file list, area by area. For example:
//
//   # A line whose first character is '#' or ';' is a comment.
//   [caller]
//   name      = John Doe
//   ansi      = yes
//   last-call = 1991-04-05 09:03:07
//   line-rate = 2400
//
//   [board]
//   task        = 0
//   port        = 0
//
//   [files]
//   line      = New files on The Sample Board
//   area      = Area 1 | New uploads
//   entry     = TEMBREL.ZIP | 41234 | 1991-04-06 mm-dd-yy | A door that shows
//       each caller the files that are new since their last call.
//   separator
//   end       = This list was made by Ulvara 2.12
//
// Lines are `key = value` (or a bare key, whose value is empty) under a
// `[section]`. A line that begins with a space or a tab goes on with the
// value of the key above it, joined by one space. Blank lines are passed
// over. A value keeps its inner spaces; to keep spaces at its ends, put it
// between double quotes. Key names and word values (yes, DAT, mm-dd-yy) are
// case-insensitive.
//
// [caller], each key at most once:
//   name       the caller's name, at most 35 characters; default empty
//   ansi       yes or no: the ANSI bit (20h) of the user flags; default no
//   last-call  'YYYY-MM-DD hh:mm:ss' or 'YYYY-MM-DD', local time, years
//              1970-2079; default 1970-01-01 00:00:00. LastUser.BBS holds
//              it as a date text with a two-digit year, which the door
//              reads as 19yy, and as 20yy for 00-79 only with its /Y
//              option; the Opus record holds seconds, which after
//              19 January 2038 only /Y reads as a date. A board of this
//              century is for a door run with /Y.
//   line-rate  bit/s, 0-65535; default 0
// [board], each key at most once:
//   task              0-255; names the user files; default 0
//   port              the FOSSIL port, 0-65535 (0 = COM1); default 0
//   system-path       the parameter file's user-file directory, at most 64
//                     characters, ending in a backslash ('.\' for the
//                     board's own); default empty (the door's directory)
//   prm-file          default BBS.PRM
//   list-file         default FILES.LST
//   user-file-ending  DAT, or TMP for the door's /T option; default DAT
// [files], statements written to the list in the order given:
//   line       any line, as given: the list's banner, or a deliberately odd
//              line (a date the door cannot read, say)
//   area       'label | title' (at most 15 and 59 characters): opens an area
//   entry      'name | size | date [form] | description': name at most 12
//              characters without spaces, size 0-999999999, date
//              'YYYY-MM-DD' (1900-2099) shown in the list as 'mm-dd-yy' (the
//              default form) or 'dd/mm/yy'; the list keeps two digits of the
//              year, which the door reads as 19yy, or with /Y 00-79 as
//              2000-2079. A description too long for its column goes on in
//              continuation lines, word by word.
//   separator  a line of dashes
//   end        the closing box, with one line of text (at most 73 characters)
//
// The description is UTF-8 (plain ASCII is UTF-8 too); its texts go into the
// board's files in code page 437, so "Jürgen" or "═" can be written as they
// look. A character that code page 437 lacks is a fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/date_time.h"
#include "tools/boardkit/file_list.h"

namespace make_board {

// The caller on line, as both of the board's user files describe them.
struct CallerDescription {
  std::string name{};  // code page 437
  bool ansi = false;
  dovian::DateTime lastCall{1970, 1, 1, 0, 0, 0};
  std::uint16_t lineRate = 0;
};

// The parameter file's values and the names the board's files get.
struct BoardSetup {
  std::uint8_t task = 0;
  std::uint16_t port = 0;
  std::string systemPath{};  // code page 437
  std::string prmFile = "BBS.PRM";
  std::string listFile = "FILES.LST";
  bool tmpUserFile = false;  // LastUsNN.TMP rather than LastUsNN.DAT
};

struct BoardDescription {
  CallerDescription caller{};
  BoardSetup board{};
  boardkit::FileList list{};
};

// What is wrong on a line of the description (counted from 1).
struct DescriptionError {
  std::size_t line = 0;
  std::string message{};
};

// The board a description gives, and every fault found in it; the board is
// only to be used when there is none.
struct ParsedDescription {
  BoardDescription board{};
  std::vector<DescriptionError> errors{};
};

// Reads a whole description.
ParsedDescription ParseBoardDescription(std::string_view text);

}  // namespace make_board
