/*
 * Lays the record's texts out in the file's fixed line order, then joins them with the chosen line
 * end.
 */
#include "tools/boardkit/door32_sys.h"

namespace boardkit {

std::vector<std::string> Door32SysLines(const Door32Sys& door32) {
  std::vector<std::string> lines = {
      door32.commType,    door32.handle,    door32.lineRate, door32.board,
      door32.userNumber,  door32.realName,  door32.alias,    door32.security,
      door32.minutesLeft, door32.emulation, door32.node,
  };
  // The count can only shorten: 3 keeps three lines, while 0 or 20 keeps all 11.
  if (door32.lineCount != 0 && door32.lineCount < lines.size()) lines.resize(door32.lineCount);
  return lines;
}

std::string Door32SysText(const Door32Sys& door32) {
  std::string text;
  for (const std::string& line : Door32SysLines(door32)) text += line + door32.lineEnd;
  return text;
}

}  // namespace boardkit
