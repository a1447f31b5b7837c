// The scan of an Ulvara 2.12 file list: its area blocks, their titles, and
// the entries dated on or after the caller's threshold.
#pragma once

#include <cstddef>
#include <string_view>

#include "door/door.h"
#include "lister/file_list_entry.h"
#include "lister/file_list_layout.h"
#include "lister/lister_state.h"

namespace tembrel {

// The longest line of the list the scan looks at; the rest of a longer
// line is skipped.
inline constexpr std::size_t kListLineMax = 80;

// Walks the list named in `state`, showing each block's title and its new
// entries. Returns at the end of the list; ends the program with status 255
// when the list is missing or holds no area block.
void ScanFileList(dovian::Door& door, ListerState& state);

// Shows an entry line found new, in the listing's colours, and counts it
// for the pager.
void ShowEntry(dovian::Door& door, ListerState& state, std::string_view line);

// Shows `line` when it is a new entry, and counts it for the pager. Inline,
// for the scan calls it for every line of the list, most of them entries
// that are not new.
[[gnu::always_inline]] inline void CheckEntry(dovian::Door& door, ListerState& state,
                                              std::string_view line) {
  if (IsNewEntry(line, state.lastLoginPacked, door.calendar.Years())) ShowEntry(door, state, line);
}

}  // namespace tembrel
