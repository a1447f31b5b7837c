/*
 * Takes the text of the areas file apart in one pass: each line is cut off the front, trimmed,
 * then skipped, recorded as an error or added as an area. A malformed line does not end the pass,
 * so one call gathers the errors along with the good areas.
 */
#include "tools/make-list/area_list.h"

namespace make_list {
namespace {

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

AreaList ParseAreaList(std::string_view text, const std::filesystem::path& base) {
  // An editor of today may begin the file with a byte-order mark.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  AreaList list;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    // Without a final newline the rest is the last line; npos + 1 would wrap to 0, remove nothing
    // and loop forever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (line.empty() || line.front() == '#') continue;

    const std::size_t bar = line.rfind('|');
    if (bar == std::string_view::npos) {
      list.errors.push_back({lineNumber, "expected 'title | directory'"});
      continue;
    }
    const std::string_view directory = Trimmed(line.substr(bar + 1));
    if (directory.empty()) {
      list.errors.push_back({lineNumber, "no directory after '|'"});
      continue;
    }
    AreaLine area;
    area.line = lineNumber;
    area.number = list.areas.size() + 1;
    area.title = std::string(Trimmed(line.substr(0, bar)));
    area.directory = base / std::filesystem::path(std::string(directory));
    list.areas.push_back(std::move(area));
  }
  return list;
}

}  // namespace make_list
