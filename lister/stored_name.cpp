#include "lister/stored_name.h"

namespace tembrel {
namespace {

constexpr char kDelete = 0x7F;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string StoredName(std::string_view name) {
  std::string stored(TrimBlanks(name));
  for (char& c : stored) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || c == kDelete) c = '?';
  }
  return stored;
}

std::string MatchingName(std::string_view storedName) {
  std::string matching(TrimBlanks(storedName));
  for (char& c : matching) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return matching;
}

}  // namespace tembrel
