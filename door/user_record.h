// The caller's record, and the reader of the first record of an Opus 1.10
// user file ('LastUsNN.DAT' or '.TMP', records of 1083 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "door/date_time.h"
#include "door/error_status.h"
#include "door/platform/text_runtime.h"

namespace dovian {

inline constexpr std::size_t kOpusUserRecordSize = 1083;

// One member per field of the user file's record, in the record's order.
// All numbers 0 and all texts empty until a user file is read.
struct UserRecord {
  std::string name;             // at most 36 characters
  std::uint16_t userFlags = 0;  // bit 20h: the caller has ANSI
  EpochSeconds lastCall = 0;    // the caller's previous call
  std::uint16_t lineRate = 0;   // bit/s
  std::string dateText;         // at most 24 characters
};

inline constexpr std::uint16_t kUserFlagAnsi = 0x20;

// The text of a fixed-width, NUL-terminated field: the bytes before the
// first NUL; empty when the field holds no NUL at all.
std::string AsciizText(std::span<const std::uint8_t> field);

// Reads the first record of `fileName` into `record`. ErrorStatus (cleared
// first) is 0 on success; otherwise an I/O error number, and the record is
// unchanged. A failed close stays pending for the caller's TakeIoError.
void ReadOpusUser(platform::TextRuntime& runtime, ErrorStatus& errors, std::string_view fileName,
                  UserRecord& record);

}  // namespace dovian
