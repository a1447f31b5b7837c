// make-list: writes the door's file list from the board's own file areas.
//
//   make-list AREAS LIST
//
// AREAS names the areas, one 'title | directory' a line; LIST is the list
// to write, replaced whole. The statuses are in make_list.h and in the
// manual page.
#include <signal.h>

#include <iostream>
#include <string_view>

#include "tools/make-list/make_list.h"

namespace {

constexpr const char* kUsage =
    "usage: make-list AREAS LIST\n"
    "  Writes the door's file list LIST from the file areas named in AREAS,\n"
    "  one 'title | directory' a line.\n";

int Run(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << kUsage;
    return make_list::kAllListed;
  }
  if (argc != 3) {
    std::cerr << kUsage;
    return make_list::kWrongCommandLine;
  }
  return make_list::RunMakeList(argv[1], argv[2], std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) reached while writing must fail the write
  // as a full disk does, the partial file removed, not kill make-list and
  // leave it behind.
  ::signal(SIGXFSZ, SIG_IGN);
  return Run(argc, argv);
}
