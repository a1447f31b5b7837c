#include "tools/boardkit/user_files.h"

namespace boardkit {
namespace {

// The fields of the Opus 1.10 user record that the builder fills, as the
// board writes them (little-endian):
//
//   offset  width  content
//        0     36  name, NUL-terminated
//      146      2  user flags
//      152      4  last call, seconds since 1970
//     1024      2  line rate, bit/s
//     1058     25  date text, NUL-terminated
constexpr std::size_t kOpusName = 0;
constexpr std::size_t kOpusNameWidth = 36;
constexpr std::size_t kOpusFlags = 146;
constexpr std::size_t kOpusLastCall = 152;
constexpr std::size_t kOpusLineRate = 1024;
constexpr std::size_t kOpusDateText = 1058;
constexpr std::size_t kOpusDateTextWidth = 25;
static_assert(kOpusDateText + kOpusDateTextWidth == kOpusUserSize);

// The fields of the LastUser.BBS record:
//
//   offset  width  content
//        0     36  name, NUL-terminated
//      138      2  user flags
//      142     20  last call as a date text, NUL-terminated
//      164      2  line rate, bit/s
//      166     14  (not read by the door)
constexpr std::size_t kLastName = 0;
constexpr std::size_t kLastNameWidth = 36;
constexpr std::size_t kLastFlags = 138;
constexpr std::size_t kLastDateText = 142;
constexpr std::size_t kLastDateTextWidth = 20;
constexpr std::size_t kLastLineRate = 164;
static_assert(kLastLineRate + 2 + 14 == kLastUserSize);

}  // namespace

Bytes OpusUserRecord(const OpusUser& user) {
  Bytes bytes(kOpusUserSize, 0);
  PutText(bytes, kOpusName, kOpusNameWidth, user.name);
  PutWord(bytes, kOpusFlags, user.userFlags);
  PutLong(bytes, kOpusLastCall, static_cast<std::uint32_t>(user.lastCall));
  PutWord(bytes, kOpusLineRate, user.lineRate);
  PutText(bytes, kOpusDateText, kOpusDateTextWidth, user.dateText);
  ApplyPatches(bytes, user.patches);
  return bytes;
}

Bytes LastUserRecord(const LastUser& user) {
  Bytes bytes(kLastUserSize, 0);
  PutText(bytes, kLastName, kLastNameWidth, user.name);
  PutWord(bytes, kLastFlags, user.userFlags);
  PutText(bytes, kLastDateText, kLastDateTextWidth, user.lastCallText);
  PutWord(bytes, kLastLineRate, user.lineRate);
  ApplyPatches(bytes, user.patches);
  return bytes;
}

}  // namespace boardkit
