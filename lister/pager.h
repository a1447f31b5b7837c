// The screen pager and the closing summary: a "More" prompt after every 23
// lines of the listing (the first after 22), and the totals, the thanks and
// the wait for Enter at the end.
#pragma once

#include <string>

#include "door/door.h"
#include "lister/lister_state.h"

namespace tembrel {

// Counts one line the listing ended on the screen (and one entry when
// `isFile`); after a full page asks "More [Y/n] : ". Ends the program with
// status 2 on "N" and with the carrier exit code when the key read fails.
void CountLine(dovian::Door& door, ListerState& state, bool isFile);

// Erases the "Working..." line, shows and logs the number of entries
// shown, thanks the caller and, without /E, waits for Enter.
void EndList(dovian::Door& door, ListerState& state);

// `n` copies of `c`; empty when `n` is 0 or less.
std::string RepeatChar(char c, int n);

}  // namespace tembrel
