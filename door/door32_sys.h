// door32.sys, the drop file with which a board of today hands a door the
// caller's line itself: 11 numbered lines (CR LF, or LF alone) in the
// node's directory. It holds no date.
//
//   line  what the door takes from it
//      1  the comm type: 0 local, 1 serial, 2 telnet
//      2  the comm or socket handle: the descriptor of the caller's line
//      3  the caller's line rate in bit/s
//      6  the caller's real name
//      7  the caller's alias, the name when line 6 is empty
//     10  the emulation: 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 MaxGfx, or the
//         word ANSI or ASCII
// Lines 4 (the board), 5 (the user number), 8 (the security level),
// 9 (the time left) and 11 (the node) are the board's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/error_status.h"
#include "door/runtime/text_runtime.h"

namespace dovian {

inline constexpr std::size_t kDoor32CommTypeLine = 1;
inline constexpr std::size_t kDoor32HandleLine = 2;
inline constexpr std::size_t kDoor32RateLine = 3;
inline constexpr std::size_t kDoor32RealNameLine = 6;
inline constexpr std::size_t kDoor32AliasLine = 7;
inline constexpr std::size_t kDoor32EmulationLine = 10;
inline constexpr std::size_t kDoor32Lines = 11;
// The longest name a door keeps: the user record's name field.
inline constexpr std::size_t kDoor32NameMax = 36;
// The comm type of a telnet line, whose handle is the caller's socket.
inline constexpr std::int32_t kDoor32Telnet = 2;

// What a door takes from door32.sys.
struct Door32SysCaller {
  // The descriptor of the caller's telnet line: comm type 2 with a handle
  // of 0 or more. None for any other comm type or handle (local, serial,
  // or a board with no descriptor to share): the door's own configuration
  // names the line then.
  std::optional<int> telnetHandle;
  std::uint16_t lineRate = 0;  // 0 when line 3 is no number below 65536
  std::string name;            // at most kDoor32NameMax characters
  bool ansi = false;           // emulation 1 to 4, or the word ANSI

  friend bool operator==(const Door32SysCaller&, const Door32SysCaller&) = default;
};

// Reads the whole text of a door32.sys into `caller`: false, with `caller`
// unchanged, when it has fewer than 11 lines. Ends and blanks as DOOR.SYS.
bool ParseDoor32Sys(std::string_view text, Door32SysCaller& caller);

// Reads the file `fileName` (at most its first 16 KiB) into `caller`.
// ErrorStatus (cleared first) is 0 on success; otherwise an I/O error
// number (2 when there is no such file), or ErrDoorSysForm when the text
// has fewer than 11 lines; `caller` is then unchanged. A failed close stays
// pending for the caller's TakeIoError.
void ReadDoor32Sys(runtime::TextRuntime& runtime, ErrorStatus& errors, std::string_view fileName,
                   Door32SysCaller& caller);

}  // namespace dovian
