// The reader of the door's record of what each caller has seen: one byte of
// piece size, one byte of name length, that many bytes of the caller's name
// (stored as the door stores it), then the record. The caller is looked up and the record
// rewritten with the caller seen today, and the rewritten record read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/date_time.h"
#include "fuzz/fuzz_input.h"
#include "lister/record_text.h"
#include "lister/stored_name.h"

namespace {

constexpr dovian::DateTime kToday{2026, 12, 26, 9, 5, 12};
constexpr dovian::DateTime kDay{2026, 12, 26, 0, 0, 0};

// Calls `each` for every line of `text`, without its LF or CR LF.
template <typename Each>
void Lines(std::string_view text, Each each) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    each(line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::size_t piece = 1 + input.Byte();
  const std::size_t nameLength = input.Byte() % 48;
  std::string raw;
  for (std::size_t i = 0; i < nameLength; ++i) raw += static_cast<char>(input.Byte());
  const std::string_view record = input.RestText();
  const std::string name = tembrel::StoredName(raw);
  const std::string matching = tembrel::MatchingName(name);

  const tembrel::RecordLookUp found = tembrel::FindCaller(record, name, kToday);
  if (found.found) {
    fuzz::Require(found.day.year >= 1980 && found.day.year <= kToday.year,
                  "a recorded day lies between 1980 and today");
  }
  fuzz::Require(found.unreadable == 0 || found.firstUnreadable >= 1,
                "the first unreadable line has its number");
  if (matching.empty()) return 0;  // an empty name is never written

  const std::string rewritten = tembrel::RewriteRecord(record, name, kDay, kToday);
  fuzz::Require(rewritten.ends_with(tembrel::RecordLine(name, kDay)),
                "the caller's line comes last");
  std::size_t crLf = 0;
  for (std::size_t at = rewritten.find("\r\n"); at != std::string::npos;
       at = rewritten.find("\r\n", at + 2)) {
    ++crLf;
  }
  std::size_t lf = 0;
  for (const char c : rewritten) lf += c == '\n' ? 1 : 0;
  fuzz::Require(crLf == lf, "every line of the rewritten record ends in CR LF");

  std::string inPieces;
  tembrel::RecordWalk walk(name, kToday, &inPieces, kDay);
  for (std::size_t at = 0; at < record.size(); at += piece) walk.Feed(record.substr(at, piece));
  walk.Finish();
  fuzz::Require(inPieces == rewritten, "the record reads the same in pieces of any size");

  const tembrel::RecordLookUp again = tembrel::FindCaller(rewritten, name, kToday);
  fuzz::Require(again.found && again.day == kDay, "the caller is found on the day written");
  fuzz::Require(again.unreadable == found.unreadable, "every unreadable line is kept");
  // Every line the door cannot read stands in the new record as it was.
  std::size_t kept = 0;
  Lines(record, [&](std::string_view line) {
    dovian::DateTime day{};
    std::string_view written;
    if (tembrel::ReadRecordLine(line, kToday, day, written)) return;
    fuzz::Require(rewritten.find(std::string(line) + "\r\n") != std::string::npos,
                  "an unreadable line is kept as it stands");
    ++kept;
  });
  fuzz::Require(kept == found.unreadable, "the unreadable lines are counted once each");
  fuzz::Require(tembrel::RewriteRecord(rewritten, name, kDay, kToday) == rewritten,
                "a second rewrite changes nothing");
  return 0;
}
