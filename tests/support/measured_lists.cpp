/*
 * Builds file lists whose names, sizes and dates are computed from a running index, so the same
 * arguments give the same list each time.
 */
#include "tests/support/measured_lists.h"

#include <iterator>
#include <string>

namespace tembrel::test {
namespace {

// Descriptions of several lengths: most fit the 46-character column, some
// go on, word by word, on continuation lines, as a real list's do.
constexpr std::string_view kDescriptions[] = {
    "Archive utility",
    "A shareware game with sound card support",
    "Text editor for programmers, with macros, syntax colours and a file manager built in",
    "Fonts",
    "Offline mail reader for QWK packets, with a built-in archiver shell and a phone book",
    "Virus scanner, signatures of this month",
};

}  // namespace

void AddMeasuredPiece(boardkit::FileList& list, bool allNew) {
  for (int i = 0; i < kPieceEntries; ++i) {
    // The day stays within 1 to 28, so it exists in every month. For i = 30 with `allNew` the date
    // is 3 July 1991, written month first because i is even.
    const int day = 1 + i % 28;
    const int month = allNew ? 5 + i % 7 : 1 + i % 12;
    const int year = allNew ? 1991 : 1989 + i % 2;
    const std::string date = i % 2 == 0 ? boardkit::MonthFirstDate(year, month, day)
                                        : boardkit::DayFirstDate(year, month, day);
    const std::size_t which = static_cast<std::size_t>(i) % std::size(kDescriptions);
    list.Entry("FILE" + std::to_string(1000 + i) + ".ZIP", 1000U + static_cast<unsigned>(i) * 977U,
               date, kDescriptions[which]);
    // The 200th entry ends a group too, so a piece closes with a separator and the next piece
    // starts a fresh group.
    if ((i + 1) % kGroupEntries == 0) list.Separator();
  }
}

boardkit::FileList TwentyAnArea(int areas, unsigned sizeStep, std::string_view description) {
  boardkit::FileList list;
  // Counts on across the areas: the second area starts at FILE21.ZIP, which with a `sizeStep` of
  // 10 has 1210 bytes.
  int n = 0;
  for (int a = 0; a < areas; ++a) {
    list.Area("AREA" + std::to_string(a + 1), "Uploads");
    for (int i = 0; i < 20; ++i) {
      ++n;
      list.Entry("FILE" + std::to_string(n) + ".ZIP", 1000U + static_cast<unsigned>(n) * sizeStep,
                 boardkit::MonthFirstDate(1991, 6, 1 + i), description);
    }
  }
  list.End("Total files: " + std::to_string(n));
  return list;
}

}  // namespace tembrel::test
