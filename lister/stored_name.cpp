#include "lister/stored_name.h"

#include "door/platform/ascii.h"
#include "door/platform/standard_error.h"

namespace tembrel {

using dovian::platform::TrimBlanks;

// The same form as a line for the sysop's standard error: what drives a
// terminal there drives it when the log is shown.
std::string StoredName(std::string_view name) {
  return dovian::platform::OneLine(TrimBlanks(name));
}

std::string MatchingName(std::string_view storedName) {
  return dovian::platform::LowerAscii(TrimBlanks(storedName));
}

}  // namespace tembrel
