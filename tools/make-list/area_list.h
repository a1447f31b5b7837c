// The sysop's list of file areas: one area a line, 'title | directory',
// with '#' comments and blank lines.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace make_list {

// One area as the sysop named it.
struct AreaLine {
  std::size_t line = 0;             // 1-based line of the areas file
  std::size_t number = 0;           // 1-based, among the well-formed area lines
  std::string title{};              // as written (UTF-8 or code page 437)
  std::filesystem::path directory;  // relative ones are taken from `base`
};

// A line of the areas file that names no area.
struct AreaLineError {
  std::size_t line = 0;
  std::string message{};
};

struct AreaList {
  std::vector<AreaLine> areas{};
  std::vector<AreaLineError> errors{};
};

// Reads the areas file's text. A line is split at its last "|" (a title may
// hold "|", a directory hardly ever does), and spaces and tabs around both
// halves are dropped; a relative directory is taken from `base`, the
// directory that holds the areas file, so that cron's working directory
// does not matter. Lines ending in CR LF read like lines ending in LF; a
// byte-order mark at the start is skipped.
AreaList ParseAreaList(std::string_view text, const std::filesystem::path& base);

}  // namespace make_list
