// make-board: writes a test board's files from its text description.
//
//   make-board DESCRIPTION DIRECTORY
//
// DESCRIPTION is the board's text (its format is in board_description.h and
// in the sysop's guide); DIRECTORY is made when it does not exist, and the
// board's files in it are replaced. Exit status 0 when every file was
// written, 1 when the description has faults (each on standard error as
// FILE:LINE: message) or a file cannot be written, 2 for a wrong command line.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>

#include "door/platform/ascii.h"
#include "tools/boardkit/board_files.h"
#include "tools/make-board/board_description.h"
#include "tools/make-board/board_output.h"

namespace {

constexpr const char* kUsage =
    "usage: make-board DESCRIPTION DIRECTORY\n"
    "  Writes the board's file list, parameter file, LastUsNN.DAT and LastUser.BBS\n"
    "  from the text description into DIRECTORY.\n";

int Run(const std::filesystem::path& descriptionPath, const std::filesystem::path& directory) {
  std::ifstream in(descriptionPath, std::ios::binary);
  if (!in) {
    std::cerr << "make-board: cannot read " << descriptionPath.string() << "\n";
    return 1;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const make_board::ParsedDescription parsed = make_board::ParseBoardDescription(text);
  for (const make_board::DescriptionError& error : parsed.errors) {
    std::cerr << descriptionPath.string() << ":" << error.line << ": " << error.message << "\n";
  }
  if (!parsed.errors.empty()) return 1;

  const std::vector<make_board::BoardFile> files = make_board::BuildBoardFiles(parsed.board);
  // The door finds its files without regard to case, so two names that
  // differ only in case would be one file to it.
  std::set<std::string> names;
  for (const make_board::BoardFile& file : files) {
    if (!names.insert(dovian::platform::LowerAscii(file.name)).second) {
      std::cerr << "make-board: two of the board's files would be named " << file.name << "\n";
      return 1;
    }
  }
  if (parsed.board.caller.lastCall.year >= 2000) {
    std::cerr << "make-board: note: LastUser.BBS keeps two digits of the year, so the door's "
                 "/O and /M modes read this last call wrongly unless the door runs with /Y, "
                 "which reads 00-79 as 2000-2079\n";
  }
  if (parsed.board.caller.lastCall.year >= 2038) {
    std::cerr << "make-board: note: the Opus 1.10 record's seconds pass 19 January 2038 here; "
                 "only a door run with /Y reads them as this last call\n";
  }

  std::error_code ignored;
  std::filesystem::create_directories(directory, ignored);
  for (const make_board::BoardFile& file : files) {
    const std::filesystem::path path = directory / file.name;
    if (!boardkit::WriteBoardFile(path, file.bytes)) {
      std::cerr << "make-board: cannot write " << path.string() << "\n";
      return 1;
    }
    std::cout << path.string() << " (" << file.bytes.size() << " bytes)\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (argc != 3) {
    std::cerr << kUsage;
    return 2;
  }
  return Run(argv[1], argv[2]);
}
