// What the calls of a recipe's test share: the board's directory, with the
// list, the log and the record, the door to run and the node directories;
// and the days of the real clock as boards and the list write them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tembrel::process_test {

using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// A board's shared part: a directory with the list (FILES.LST), the log
// (TEMBREL.LOG) and the record beside the list (FILES.REC), a bin/ with
// `tembrel` as the built door, and node directories node1, node2 ...
struct StandInBoard {
  explicit StandInBoard(const std::filesystem::path& where);
  std::filesystem::path directory;
  std::filesystem::path list;
  std::filesystem::path log;
  std::filesystem::path record;
  // Node `n`'s directory, made when missing.
  std::filesystem::path Node(int n) const;
  // The built door first on PATH, TEMBREL_LIST and TEMBREL_LOG for the
  // recipes' wrappers, and a UTF-8 locale, as a board of today has it.
  Environment environment() const;
};

// The day `days` before today (the real clock, local time) in strftime's
// `format`.
std::string DateDaysAgo(int days, const char* format);
// mm/dd/yy of the day `days` before today, as a board writes it.
std::string BoardDateDaysAgo(int days);
// mm-dd-yy of the same day, as the list's entries have it.
std::string ListDateDaysAgo(int days);
// yyyy-mm-dd of the same day, as the door's record has it.
std::string RecordDateDaysAgo(int days);

}  // namespace tembrel::process_test
