// The Opus 1.03 and Maximus 1.02 record of the caller on line:
// "LastUser.BBS" (or 'LastUseN.BBS' for task N), fixed records of 180 bytes
// of which only the first is read. Unlike the library's readers, this one
// reports its own failure and ends the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "door/date_time.h"
#include "door/door.h"
#include "door/user_record.h"
#include "lister/lister_state.h"

namespace tembrel {

// The layout of one record; numbers are little-endian.
//   offset  width  meaning
//        0     36  name, NUL-terminated
//       36    102  (not read)
//      138      2  user flags; bit 20h: ANSI
//      140      2  (not read)
//      142     20  last call as a date text, NUL-terminated
//      162      2  (not read)
//      164      2  line rate in bit/s, unsigned
//      166     14  (not read)
inline constexpr std::size_t kLastUserRecordSize = 180;
inline constexpr std::size_t kLastUserNameOffset = 0;
inline constexpr std::size_t kLastUserNameWidth = 36;
inline constexpr std::size_t kLastUserFlagsOffset = 138;
inline constexpr std::size_t kLastUserDateOffset = 142;
inline constexpr std::size_t kLastUserDateWidth = 20;
inline constexpr std::size_t kLastUserRateOffset = 164;
static_assert(kLastUserNameOffset + kLastUserNameWidth <= kLastUserFlagsOffset);
static_assert(kLastUserDateOffset + kLastUserDateWidth <= kLastUserRateOffset);
static_assert(kLastUserRateOffset + 2 <= kLastUserRecordSize);
static_assert(36 + 102 + 2 + 2 + 20 + 2 + 2 + 14 == kLastUserRecordSize);

// Fills the name, flags, last call and line rate of `record` from one
// record's bytes; every other member stays as it is. The date text's
// two-digit year is read under the calendar's rule.
void DecodeLastUser(std::span<const std::uint8_t, kLastUserRecordSize> bytes,
                    dovian::Calendar& calendar, dovian::UserRecord& record);

// Reads the first record of `fileName` into `record`. On failure writes
// "Error Reading: " and the name on standard output and in the log, and
// ends the program with status 2.
void ReadLastUserBbs(dovian::Door& door, const ListerState& state, std::string_view fileName,
                     dovian::UserRecord& record);

}  // namespace tembrel
