// Builder of DOOR.SYS as today's boards write it for a door: 31 lines in the
// short form, 52 in the long one, each ended by CR LF (or by the line end a
// test chooses). Every line has a plausible value; the ones a door reads
// are named.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace boardkit {

inline constexpr std::size_t kDoorSysShortLines = 31;
inline constexpr std::size_t kDoorSysLongLines = 52;

// The lines a door reads, as texts, so a test can write anything there.
struct DoorSys {
  std::string port = "COM1:";                 // line 1
  std::string lineRate = "38400";             // line 2
  std::string name = "John Doe";              // line 10
  std::string lastCallDate = "04/01/91";      // line 17
  std::string graphics = "NG";                // line 20; "GR" for ANSI
  bool longForm = false;                      // 52 lines instead of 31
  std::string newFilesScanDate = "04/01/91";  // line 43, long form only
  std::string lineEnd = "\r\n";
  // When not 0: only the first `lineCount` lines (a damaged or short file).
  std::size_t lineCount = 0;
};

// The file's lines, without their line ends.
std::vector<std::string> DoorSysLines(const DoorSys& doorSys);
// The file's text: every line followed by the line end.
std::string DoorSysText(const DoorSys& doorSys);

}  // namespace boardkit
