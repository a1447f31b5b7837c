// make-list's reader of an area's FILES.BBS or DESCRIPT.ION over arbitrary
// bytes. Input: one byte of format (bit 0: DESCRIPT.ION), then the file.
// Every first word of a line is looked up as a file name, and the entry
// make-list would write for it is checked the way the door reads it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "lister/file_list_scan.h"
#include "tools/make-list/descriptions.h"
#include "tools/make-list/list_builder.h"

namespace {

bool HasControl(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

// The entry of `name` with `description`, line by line as the door sees it.
void CheckEntry(std::string_view name, std::string_view description) {
  make_list::AreaFile file;
  file.name = std::string(name);
  file.size = 1234;
  file.changedDate = {2026, 12, 22};
  const std::string lines = make_list::EntryLines(file, description);
  fuzz::Require(lines.ends_with("\r\n"), "the entry ends with CR LF");
  std::size_t start = 0;
  bool first = true;
  while (start < lines.size()) {
    const std::size_t end = lines.find("\r\n", start);
    const std::string_view line = std::string_view(lines).substr(start, end - start);
    start = end + 2;
    fuzz::Require(!HasControl(line), "no control character reaches the list");
    fuzz::Require(line.size() <= 77, "a line keeps to the description's column");
    dovian::DateTime date;
    const bool entry = tembrel::IsEntryLine(line) &&
                       tembrel::EntryDate(line, date, dovian::YearRule::kNineteenHundreds);
    fuzz::Require(entry == first, "the first line is an entry, no other line is");
    fuzz::Require(line != tembrel::HeaderLine() && line != tembrel::FinalLine(),
                  "no line is taken for a border");
    first = false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const auto format = (input.Byte() & 1) != 0 ? make_list::DescriptionFormat::kDescriptIon
                                              : make_list::DescriptionFormat::kFilesBbs;
  std::string_view text = input.RestText();
  const make_list::Descriptions read = make_list::Descriptions::Read(text, format);

  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::string_view name = line.substr(0, line.find_first_of(" \t\r"));
    if (name.empty()) continue;
    const std::string_view description = read.Find(name);
    fuzz::Require(!HasControl(description), "a description is list text");
    CheckEntry(name, description);
  }
  return 0;
}
