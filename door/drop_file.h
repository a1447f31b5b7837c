// What the drop files of today's boards (DOOR.SYS, door32.sys) have in
// common: a text of numbered lines, CR LF or LF alone, ended at a Ctrl-Z
// as a DOS text is, of which a door reads the front only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/error_status.h"
#include "door/runtime/text_runtime.h"

namespace dovian {

// The most of a drop file that is read. Every form takes a few hundred
// bytes; whatever lies beyond this holds none of the lines a door reads.
inline constexpr std::size_t kDropFileMaxRead = 16384;

// The lines of `text` up to its first Ctrl-Z, each without its line end (LF,
// with a CR before it when there is one) and without trailing blanks. A
// last line without a line end still counts; the end of the text after a
// line end starts no line.
std::vector<std::string_view> DropFileLines(std::string_view text);

// A line rate through the runtime's whole-number reading. A rate that is no
// number, negative, or too large for the door's 16-bit rate is 0: the
// port's rate is then left alone.
std::uint16_t DropFileRate(std::string_view text);

// Whether `text` begins with `prefix` (upper-case ASCII), in any case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// Reads the front of the file `fileName` (at most kDropFileMaxRead bytes)
// into `text`. ErrorStatus (cleared first) is 0 on success, otherwise the
// I/O error (2 when there is no such file). The close runs on every path
// after the open; its own failure stays pending for the caller.
void ReadDropFile(runtime::TextRuntime& runtime, ErrorStatus& errors, std::string_view fileName,
                  std::string& text);

}  // namespace dovian
