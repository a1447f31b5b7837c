// How the program talks: I/O-checked writes on standard output (the caller's
// line once it is open), colours, and lines in the board's activity log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include "door/runtime/code_location.h"

#include "door/door.h"
#include "lister/lister_state.h"

namespace tembrel {

// Writes `text` on standard output. A pending I/O result ends the program
// with a runtime error at the calling statement.
void Write(dovian::Door& door, std::string_view text,
           dovian::runtime::CodeLocation where = dovian::runtime::CodeLocation::Here());
// Writes `text` and a line end on standard output, I/O-checked like Write.
void WriteLine(dovian::Door& door, std::string_view text = {},
               dovian::runtime::CodeLocation where = dovian::runtime::CodeLocation::Here());

// The foreground colour of the following writes (PC colour, 80h blink).
void Colour(dovian::Door& door, std::uint8_t colour);
// The background colour of the following writes.
void Background(dovian::Door& door, std::uint8_t colour);

// Appends one tagged line to the program's activity log. The outcome stays
// in ErrorStatus, as the library leaves it; a line that was not written is
// also said on standard error ("tembrel: LOG: line 'T' not written: DOS
// error N").
void LogLine(dovian::Door& door, const ListerState& state, std::string_view tag,
             std::string_view text);

// "TEMBREL " and the caller's name as stored (stored_name.h), the start of
// the program's log texts.
std::string CallerTag(const ListerState& state);

// `number` in decimal, right-aligned in `width` places; a longer number
// takes as many places as it has digits.
std::string RightAligned(std::int32_t number, std::size_t width);

}  // namespace tembrel
