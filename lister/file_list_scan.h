// The scan of an Ulvara 2.12 file list: its area blocks, their titles, and
// the entries dated on or after the caller's threshold.
#pragma once

#include <string_view>

#include "door/date_time.h"
#include "door/door.h"
#include "door/packed_time.h"
#include "lister/file_list_layout.h"
#include "lister/lister_state.h"

namespace tembrel {

// The longest line of the list the scan looks at; the rest of a longer
// line is skipped.
inline constexpr std::size_t kListLineMax = 80;

// A line that may be a file entry: 30 characters or more, and not a
// continuation (leading space) or a separator (leading "-").
bool IsEntryLine(std::string_view line);

// The date of an entry line, columns 22-29: 'mm-dd-yy' or 'dd/mm/yy', at
// midnight, its year read under `years`. False when the line holds no date
// of either form (under the century window also when its year is no
// number from 0 to 99).
bool EntryDate(std::string_view line, dovian::DateTime& date, dovian::YearRule years);

// An entry line whose date is at or after `threshold`, compared as `years`
// compares packed dates.
bool IsNewEntry(std::string_view line, dovian::PackedTime threshold, dovian::YearRule years);

// Walks the list named in `state`, showing each block's title and its new
// entries. Returns at the end of the list; ends the program with status 255
// when the list is missing or holds no area block.
void ScanFileList(dovian::Door& door, ListerState& state);

// Shows `line` when it is a new entry, and counts it for the pager.
void CheckEntry(dovian::Door& door, ListerState& state, std::string_view line);

}  // namespace tembrel
