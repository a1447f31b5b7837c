// Builder of door32.sys as today's boards write it for a door: 11 lines,
// each ended by CR LF (or by the line end a test chooses). Every line is a
// text, so a test can write anything there.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace boardkit {

inline constexpr std::size_t kDoor32SysLines = 11;

struct Door32Sys {
  std::string commType = "2";                  // 1  0 local, 1 serial, 2 telnet
  std::string handle = "3";                    // 2  the comm or socket handle
  std::string lineRate = "38400";              // 3  the caller's rate
  std::string board = "Tembrel Test BBS 1.0";  // 4
  std::string userNumber = "1";                // 5  the user record, from 1
  std::string realName = "John Doe";           // 6
  std::string alias = "JD";                    // 7
  std::string security = "20";                 // 8
  std::string minutesLeft = "60";              // 9
  std::string emulation = "1";                 // 10 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 MaxGfx
  std::string node = "1";                      // 11
  std::string lineEnd = "\r\n";
  // When not 0: only the first `lineCount` lines (a damaged or short file).
  std::size_t lineCount = 0;
};

// The file's lines, without their line ends.
std::vector<std::string> Door32SysLines(const Door32Sys& door32);
// The file's text: every line followed by the line end.
std::string Door32SysText(const Door32Sys& door32);

}  // namespace boardkit
