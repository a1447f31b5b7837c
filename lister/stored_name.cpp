#include "lister/stored_name.h"

#include "door/platform/standard_error.h"

namespace tembrel {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// The same form as a line for the sysop's standard error: what drives a
// terminal there drives it when the log is shown.
std::string StoredName(std::string_view name) {
  return dovian::platform::OneLine(TrimBlanks(name));
}

std::string MatchingName(std::string_view storedName) {
  std::string matching(TrimBlanks(storedName));
  for (char& c : matching) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return matching;
}

}  // namespace tembrel
