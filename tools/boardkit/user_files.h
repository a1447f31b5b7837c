// Builders of the boards' records of the caller on line: the Opus 1.10
// user record ('LastUsNN.DAT') and the Opus 1.03 / Maximus 1.02
// 'LastUser.BBS' record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "door/date_time.h"
#include "tools/boardkit/bytes.h"

namespace boardkit {

inline constexpr std::size_t kOpusUserSize = 1083;
inline constexpr std::size_t kLastUserSize = 180;

// The values of an Opus 1.10 user record that the door reads. Every other
// byte is 0 unless a patch sets it.
struct OpusUser {
  std::string name{};                 // 36-byte field at 0
  std::uint16_t userFlags = 0;        // at 146; 20h is the ANSI bit
  dovian::EpochSeconds lastCall = 0;  // at 152
  std::uint16_t lineRate = 0;         // at 1024
  std::string dateText{};             // 25-byte field at 1058
  std::vector<Patch> patches{};
};

// The 1083 bytes of one Opus 1.10 user record (more when a patch reaches
// beyond it).
Bytes OpusUserRecord(const OpusUser& user);

// The values of a LastUser.BBS record that the door reads.
struct LastUser {
  std::string name{};           // 36-byte field at 0
  std::uint16_t userFlags = 0;  // at 138
  std::string lastCallText{};   // 20-byte field at 142, as ' 5 Apr 91  9:03:07'
  std::uint16_t lineRate = 0;   // at 164
  std::vector<Patch> patches{};
};

// The 180 bytes of one LastUser.BBS record.
Bytes LastUserRecord(const LastUser& user);

}  // namespace boardkit
