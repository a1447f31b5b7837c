/*
 * Parses a description file into a map from exact name to description, beside a second map from
 * the upper-cased name to the exact name that first produced it. Read cuts the bytes at the first
 * Ctrl-Z, settles one encoding for what is left and goes line by line: a line either names a file,
 * through SplitName and Add, or extends the description Add last pointed to. Find tries the exact
 * map first and falls back on the folded one.
 */
#include "tools/make-list/descriptions.h"

#include "door/platform/ascii.h"
#include "tools/make-list/list_text.h"

namespace make_list {
namespace {

using dovian::platform::IsBlank;
using dovian::platform::UpperAscii;

constexpr char kCtrlZ = '\x1A';
constexpr char kCtrlD = '\x04';
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Splits a line into its name (quoted or up to the first blank) and the
// rest, which it answers trimmed.
std::string_view SplitName(std::string_view line, std::string_view& name) {
  // The line must not be empty, or front() has nothing to read. An opening quote that is never
  // closed falls through, and the name then keeps the quote and ends at the first blank.
  if (line.front() == '"') {
    const std::size_t close = line.find('"', 1);
    if (close != std::string_view::npos) {
      name = line.substr(1, close - 1);
      return Trimmed(line.substr(close + 1));
    }
  }
  std::size_t end = 0;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  name = line.substr(0, end);
  return Trimmed(line.substr(end));
}

}  // namespace

Descriptions Descriptions::Read(std::string_view bytes, DescriptionFormat format) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  // Cut before the encoding is chosen, so that bytes after the Ctrl-Z have no say in it. With no
  // Ctrl-Z, find gives npos and the whole text stays.
  bytes = bytes.substr(0, bytes.find(kCtrlZ));
  const TextEncoding encoding = EncodingOf(bytes);

  Descriptions out;
  // Where the description that a continuation line goes on with is kept;
  // none before the first name and after a name that came twice.
  std::string* current = nullptr;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (Trimmed(line).empty()) continue;

    if (IsBlank(line.front()) || line.front() == '|') {
      if (format != DescriptionFormat::kFilesBbs || current == nullptr) continue;
      std::string_view more = Trimmed(line);
      if (!more.empty() && more.front() == '|') more = Trimmed(more.substr(1));
      if (more.empty()) continue;
      const std::string text = ToListText(more, encoding).text;
      if (!current->empty()) *current += ' ';
      *current += text;
      continue;
    }
    std::string_view name;
    std::string_view description = SplitName(line, name);
    if (format == DescriptionFormat::kDescriptIon) {
      description = Trimmed(description.substr(0, description.find(kCtrlD)));
    }
    // The pointer outlasts later additions, since an unordered_map does not move its elements when
    // it rehashes.
    current = out.Add(name, ToListText(description, encoding).text);
  }
  return out;
}

std::string* Descriptions::Add(std::string_view name, std::string description) {
  if (name.empty()) return nullptr;
  const auto [at, added] = exact_.try_emplace(std::string(name));
  if (!added) return nullptr;
  at->second = std::move(description);
  // After "Readme.txt", a "README.TXT" gets its own exact entry, but the folded key goes on
  // leading to "Readme.txt".
  folded_.try_emplace(UpperAscii(name), name);
  return &at->second;
}

std::string_view Descriptions::Find(std::string_view name) const {
  const std::string key(name);
  if (const auto at = exact_.find(key); at != exact_.end()) return at->second;
  const auto folded = folded_.find(UpperAscii(name));
  if (folded == folded_.end()) return {};
  // The key is there: Add fills exact_ before folded_ and nothing is erased.
  return exact_.at(folded->second);
}

}  // namespace make_list
