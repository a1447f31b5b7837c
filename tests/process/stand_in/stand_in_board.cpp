/*
 * Sets up a board's directory on disk and gives the dates its files need, all of them through
 * DateDaysAgo. The constructor makes bin/ with the link to the door, which environment() then puts
 * first on PATH.
 */
#include "tests/process/stand_in/stand_in_board.h"

#include <ctime>

#include "tests/process/door_process.h"

namespace tembrel::process_test {

std::string DateDaysAgo(int daysAgo, const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm day{};
  ::localtime_r(&now, &day);
  // The day may fall to zero or below; mktime carries it into the month before, so March 1 less 1
  // becomes the last day of February.
  day.tm_mday -= daysAgo;
  day.tm_hour = 12;  // away from a change of summer time
  day.tm_isdst = -1;
  std::mktime(&day);
  // Holds 15 characters and the end mark; the longest format used here gives 10.
  char text[16];
  std::strftime(text, sizeof text, format, &day);
  return text;
}

StandInBoard::StandInBoard(const std::filesystem::path& where)
    : directory(where),
      list(where / "FILES.LST"),
      log(where / "TEMBREL.LOG"),
      record(where / "FILES.REC") {
  std::filesystem::create_directories(where / "bin");
  // A link left by an earlier board in the same directory is no failure and stays as it is.
  std::error_code ignored;
  std::filesystem::create_symlink(kDoorBinary, where / "bin" / "tembrel", ignored);
}

std::filesystem::path StandInBoard::Node(int n) const {
  std::filesystem::path node = directory / ("node" + std::to_string(n));
  std::filesystem::create_directories(node);
  return node;
}

Environment StandInBoard::environment() const {
  return {{"PATH", (directory / "bin").string() + ":/usr/bin:/bin"},
          {"TEMBREL_LIST", list.string()},
          {"TEMBREL_LOG", log.string()},
          {"LANG", "C.UTF-8"},
          {"LC_ALL", std::nullopt}};
}

std::string BoardDateDaysAgo(int days) {
  return DateDaysAgo(days, "%m/%d/%y");
}

std::string ListDateDaysAgo(int days) {
  return DateDaysAgo(days, "%m-%d-%y");
}

std::string RecordDateDaysAgo(int days) {
  return DateDaysAgo(days, "%Y-%m-%d");
}

}  // namespace tembrel::process_test
