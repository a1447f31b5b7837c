#include "door/drop_file.h"

#include <span>

#include "door/platform/ascii.h"
#include "door/whole_number.h"

namespace dovian {
namespace {

constexpr char kCtrlZ = '\x1A';

}  // namespace

std::vector<std::string_view> DropFileLines(std::string_view text) {
  text = text.substr(0, text.find(kCtrlZ));
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A board that wrote LF alone, or CR LF: both end the line here.
    const std::size_t kept = line.find_last_not_of(" \t\r");
    line = kept == std::string_view::npos ? std::string_view() : line.substr(0, kept + 1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::uint16_t DropFileRate(std::string_view text) {
  std::int32_t rate = 0;
  if (!ReadWholeNumber(text, rate) || rate < 0 || rate > 65535) return 0;
  return static_cast<std::uint16_t>(rate);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         platform::EqualIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

void ReadDropFile(runtime::TextRuntime& runtime, ErrorStatus& errors, std::string_view fileName,
                  std::string& text) {
  errors.Set(0);
  runtime::BinaryFile file;
  runtime.OpenBinary(file, std::string(fileName));
  errors.NoteIoError();
  if (errors.Value() != 0) return;

  // Any length up to the limit is a drop file; whether it holds its lines
  // is the parser's question.
  std::string front(kDropFileMaxRead, '\0');
  front.resize(runtime.ReadFront(
      file, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(front.data()), front.size()),
      platform::kNoError));
  errors.NoteIoError();
  runtime.CloseBinary(file);
  if (errors.Value() == 0) text = std::move(front);
}

}  // namespace dovian
