// make-list: writes the door's file list from the board's own file areas.
//
//   make-list AREAS LIST
//
// AREAS names the areas, one 'title | directory' a line; LIST is the list
// to write, replaced whole. The statuses are in make_list.h and in the
// manual page.
#include <signal.h>

#include <exception>
#include <iostream>
#include <new>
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

// The one line of a failure nothing else reported. Written from texts that
// need no memory, as the failure may be that there is none left.
int Failed(const char* what, int argc, char** argv) {
  std::cerr << "make-list: " << what;
  if (argc == 3) std::cerr << "; " << argv[2] << " left as it was";
  std::cerr << "\n";
  return make_list::kListNotWritten;
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) reached while writing must fail the write
  // as a full disk does, the partial file removed, not kill make-list and
  // leave it behind.
  ::signal(SIGXFSZ, SIG_IGN);
  // The list is renamed into place only at the very end, so whatever
  // throws leaves the old list; cron gets one line and the status of a
  // list not written, not an abort.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    return Failed("out of memory", argc, argv);
  } catch (const std::exception& failure) {
    return Failed(failure.what(), argc, argv);
  } catch (...) {
    return Failed("an unexpected failure", argc, argv);
  }
}
