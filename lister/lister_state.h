// The program's state for one run: what the command line chose, the board's
// configuration and the caller, the new-files threshold and the pager's
// counters. One instance lives for the whole run; every part of the program
// reads and writes it explicitly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/packed_time.h"
#include "door/prm_file.h"
#include "lister/caller.h"

namespace tembrel {

// Which board wrote the caller's record, and so which reader reads it.
enum class ReaderMode : std::uint8_t {
  kOpus103 = 1,     // LastUser.BBS, option /O
  kOpus110 = 2,     // LastUsNN.DAT or .TMP, the default
  kMaximus102 = 3,  // LastUser.BBS, option /M
  kDoorSys = 4,     // DOOR.SYS, option /D: the drop file of today's boards
};

// The longest texts the command line fills.
inline constexpr std::size_t kFileNameMax = 80;
inline constexpr std::size_t kSystemPathMax = 64;
inline constexpr std::size_t kFlagsMax = 255;
inline constexpr std::size_t kLastLoginTextMax = 24;

struct ListerState {
  bool skipEnterWait = false;   // /E: no "Press Enter" wait at the end
  bool rateFromCaller = false;  // /X: the caller's line rate is set on the port
  bool useTmp = false;          // /T: the Opus 1.10 user file ends in ".TMP"
  bool useRecord = false;       // /R: the door's own record of what each caller has seen
  bool recordNoted = false;     // the record's unreadable lines were told on standard error
  bool recordFailed = false;    // the record could not be read: it is not written either
  bool utf8Caller = false;      // /U: the caller's terminal is UTF-8
  ReaderMode readerMode = ReaderMode::kOpus110;
  std::string listFileName;                // argument 1, case kept
  std::string logFileName;                 // argument 2, case kept; every log line goes here
  std::string prmOrPath = "BBS";           // argument 3 when it is not an option
  dovian::PrmImage board;                  // the parameter file, first command-line form only
  std::uint8_t task = 0;                   // multi-line task number
  std::uint16_t port = 0;                  // FOSSIL port (0 = COM1)
  std::string systemPath;                  // directory of the Opus 1.10 user file
  std::string flags;                       // upper-cased option arguments, joined
  Caller caller;                           // the caller on line
  dovian::PackedTime lastLoginPacked = 0;  // entries dated at or after it are new
  std::int16_t linesShown = 1;             // the pager's line counter
  // Entries shown. Wider than the 16 bits a line counter needs: a large list
  // can show more than 32767 new entries, and the total must not turn
  // negative.
  std::int32_t filesShown = 0;

  // The caller's last log-in as shown ('dd Mon yy hh:mm:ss'), at most
  // kLastLoginTextMax characters.
  std::string lastLoginText;

  std::string& LastLoginText() { return lastLoginText; }
  const std::string& LastLoginText() const { return lastLoginText; }
};

// The part of `text` that fits in `max` characters: a text stored into a
// shorter one is cut at its maximum.
inline std::string CutText(std::string_view text, std::size_t max) {
  return std::string(text.substr(0, max));
}

}  // namespace tembrel
