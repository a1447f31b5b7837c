// The file lists the benchmarks measure the door on, built in one place for
// the benchmarks and for the test that holds the door's calls on them to
// their recordings, so that a measure and its recording speak of the same
// bytes.
#pragma once

#include <string_view>

#include "tools/boardkit/file_list.h"

namespace tembrel::test {

// Entries in one piece of a measured area; a separator after every group.
inline constexpr int kPieceEntries = 200;
inline constexpr int kGroupEntries = 25;

// Adds one piece of kPieceEntries entries to `list`: descriptions of
// several lengths, both date forms, a separator after every kGroupEntries.
// `allNew`: every entry dated after the measured caller's last call
// (1 April 1991); otherwise all before it.
void AddMeasuredPiece(boardkit::FileList& list, bool allNew);

// `areas` areas of 20 new entries (June 1991), the n-th entry of the list
// FILEn.ZIP of 1000 + n x `sizeStep` bytes, each described as
// `description`.
boardkit::FileList TwentyAnArea(int areas, unsigned sizeStep, std::string_view description);

}  // namespace tembrel::test
