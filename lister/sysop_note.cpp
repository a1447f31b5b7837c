/*
 * Tags the given text and hands it to standard error.
 */
#include "lister/sysop_note.h"

#include <string>

namespace tembrel {

void SysopNote(dovian::Door& door, std::string_view text) {
  door.machine.standardError.WriteLine("tembrel: " + std::string(text));
}

}  // namespace tembrel
