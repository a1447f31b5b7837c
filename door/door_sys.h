// DOOR.SYS, the drop file nearly every board of today writes for a door: a
// text of numbered lines (CR LF, or LF alone) in the node's directory,
// 31 lines in its short form and 52 in its long one. A door reads the lines
// it needs and leaves the rest alone.
//
//   line  what the door takes from it
//      1  the port: 'COMn:' is port n - 1, "COM0:" none (the local line)
//      2  the caller's line rate in bit/s
//     10  the caller's full name
//     17  the date of the last call, 'mm/dd/yy' or 'mm-dd-yy'
//     20  the graphics mode: "GR" is ANSI
//     43  (long form) the date of the last new-files scan, as line 17
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/date_time.h"
#include "door/drop_file.h"
#include "door/error_status.h"
#include "door/runtime/text_runtime.h"
#include "door/year_rule.h"

namespace dovian {

inline constexpr std::size_t kDoorSysPortLine = 1;
inline constexpr std::size_t kDoorSysRateLine = 2;
inline constexpr std::size_t kDoorSysNameLine = 10;
inline constexpr std::size_t kDoorSysLastCallLine = 17;
inline constexpr std::size_t kDoorSysGraphicsLine = 20;
inline constexpr std::size_t kDoorSysNewFilesScanLine = 43;
// The longest name a door keeps: the user record's name field.
inline constexpr std::size_t kDoorSysNameMax = 36;
// The most of the file that is read.
inline constexpr std::size_t kDoorSysMaxRead = kDropFileMaxRead;

// The port line 1 names, and so where the board says the caller is.
enum class DoorSysPort : std::uint8_t {
  kNotGiven,  // line 1 names no port: the door's own configuration stands
  kCom,       // 'COMn:', n from 1 on
  kCom0,      // "COM0:": no port at all, the sysop at the board's own keyboard
};

// What a door takes from DOOR.SYS.
struct DoorSysCaller {
  DoorSysPort portKind = DoorSysPort::kNotGiven;
  std::uint16_t port = 0;      // with kCom: n - 1 of 'COMn:' (0 = COM1)
  std::uint16_t lineRate = 0;  // 0 when line 2 is no number below 65536
  std::string name;            // at most kDoorSysNameMax characters
  bool ansi = false;           // line 20 is "GR"
  // Line 43's date when the file has it and it reads, otherwise line 17's;
  // always at 00:00:00, as the file holds no time of day.
  DateTime lastLogIn;
  bool fromNewFilesScan = false;  // lastLogIn is line 43's
  bool twoDigitYear = false;      // its year was written with two digits

  friend bool operator==(const DoorSysCaller&, const DoorSysCaller&) = default;
};

// Why a text is no DOOR.SYS the door can use.
enum class DoorSysFault : std::uint8_t {
  kNone,
  kTooShort,  // fewer lines than the graphics line needs
  kNoDate,    // neither line 17 nor line 43 holds a date that reads
};

// Reads a date as DOOR.SYS writes it: month, day and year, each of one or
// two digits for month and day and of two or four for the year, between
// the same separator twice ("/" or "-"); blanks may follow. A two-digit
// year follows `years`. Month 1 to 12, day 1 to 31 (no calendar test).
// False, with `date` unchanged, for anything else.
bool ReadDoorSysDate(std::string_view text, YearRule years, DateTime& date);

// Reads the whole text of a DOOR.SYS into `caller`. The text ends at its
// first Ctrl-Z, as a DOS text does; each line's trailing blanks are no part
// of its value. On a fault `caller` is unchanged.
DoorSysFault ParseDoorSys(std::string_view text, YearRule years, DoorSysCaller& caller);

// Reads the file `fileName` (at most its first kDoorSysMaxRead bytes) into
// `caller`. ErrorStatus (cleared first) is 0 on success; otherwise an I/O
// error number (2 when there is no such file), or ErrDoorSysForm when the
// text is too short or holds no date that reads; `caller` is then
// unchanged. A failed close stays pending for the caller's TakeIoError.
void ReadDoorSys(runtime::TextRuntime& runtime, ErrorStatus& errors, std::string_view fileName,
                 YearRule years, DoorSysCaller& caller);

}  // namespace dovian
