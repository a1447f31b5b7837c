#include "tools/boardkit/door_sys.h"

#include <array>
#include <string_view>

namespace boardkit {
namespace {

// A caller of a small board, line by line: the values a board writes for
// the lines no door of ours reads.
constexpr std::array<std::string_view, kDoorSysLongLines> kPlainLines = {
    "COM1:",         // 1  port
    "38400",         // 2  the caller's rate
    "8",             // 3  data bits
    "1",             // 4  node
    "38400",         // 5  the port's locked rate
    "Y",             // 6  screen
    "N",             // 7  printer
    "Y",             // 8  page bell
    "Y",             // 9  caller alarm
    "John Doe",      // 10 name
    "Springfield",   // 11 calling from
    "555-0100",      // 12 home phone
    "555-0101",      // 13 data phone
    "",              // 14 password: boards leave it out for doors
    "20",            // 15 security level
    "12",            // 16 times on
    "04/01/91",      // 17 last date called
    "3600",          // 18 seconds left
    "60",            // 19 minutes left
    "GR",            // 20 graphics
    "24",            // 21 page length
    "N",             // 22 expert mode
    "ABC",           // 23 conferences
    "A",             // 24 conference exited from
    "01/01/99",      // 25 expiry date
    "1",             // 26 user record number
    "Z",             // 27 protocol
    "3",             // 28 uploads
    "7",             // 29 downloads
    "0",             // 30 kilobytes down today
    "9999",          // 31 daily limit in kilobytes
    "01/01/70",      // 32 birth date
    "C:\\BBS\\",     // 33 main directory
    "C:\\BBS\\GEN",  // 34 general directory
    "Sysop",         // 35 the sysop's name
    "JD",            // 36 alias
    "00:00",         // 37 event time
    "Y",             // 38 error-correcting connection
    "N",             // 39 ANSI in NG mode
    "Y",             // 40 record locking
    "7",             // 41 default colour
    "0",             // 42 time credits
    "04/01/91",      // 43 last new-files scan
    "09:03",         // 44 time of this call
    "08:00",         // 45 time of the last call
    "999",           // 46 files a day
    "0",             // 47 files today
    "100",           // 48 kilobytes up
    "200",           // 49 kilobytes down
    "",              // 50 comment
    "0",             // 51 doors opened
    "0",             // 52 messages left
};

}  // namespace

std::vector<std::string> DoorSysLines(const DoorSys& doorSys) {
  const std::size_t form = doorSys.longForm ? kDoorSysLongLines : kDoorSysShortLines;
  std::vector<std::string> lines(kPlainLines.begin(), kPlainLines.begin() + form);
  lines[0] = doorSys.port;
  lines[1] = doorSys.lineRate;
  lines[9] = doorSys.name;
  lines[16] = doorSys.lastCallDate;
  lines[19] = doorSys.graphics;
  if (doorSys.longForm) lines[42] = doorSys.newFilesScanDate;
  if (doorSys.lineCount != 0 && doorSys.lineCount < lines.size()) lines.resize(doorSys.lineCount);
  return lines;
}

std::string DoorSysText(const DoorSys& doorSys) {
  std::string text;
  for (const std::string& line : DoorSysLines(doorSys)) text += line + doorSys.lineEnd;
  return text;
}

}  // namespace boardkit
