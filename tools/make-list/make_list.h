// make-list's run: the areas file in, the door's file list out.
#pragma once

#include <filesystem>
#include <ostream>

namespace make_list {

// Exit statuses.
inline constexpr int kAllListed = 0;         // every area read, the list replaced
inline constexpr int kSomethingLeftOut = 1;  // reported on `errors`; the list holds the rest
inline constexpr int kWrongCommandLine = 2;
inline constexpr int kListNotWritten = 3;  // the old list, if any, is left as it was

// Reads the areas file `areas`, every area's directory and descriptions,
// and replaces the list at `list`. What goes wrong is written on `errors`,
// one line each, beginning "make-list: ". An area whose directory cannot
// be read, and a line of the areas file that names no area, are left out
// and the run goes on. The list is not written when no list may be written
// at `list` (see ListTargetRefusal), when the areas file cannot be read as
// a text file (see ReadTextFile), when it names no area that could be read
// (the door rejects a list without an area, so the old one serves callers
// better), or when writing fails.
int RunMakeList(const std::filesystem::path& areas, const std::filesystem::path& list,
                std::ostream& errors);

}  // namespace make_list
