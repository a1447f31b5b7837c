// The caller's record, and the reader of the first record of an Opus 1.10
// user file ('LastUsNN.DAT' or '.TMP', records of 1083 bytes).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "door/date_time.h"
#include "door/error_status.h"
#include "door/runtime/text_runtime.h"

namespace dovian {

inline constexpr std::size_t kOpusUserRecordSize = 1083;

// One member per field of the user file's record, in the record's order.
// All numbers 0 and all texts empty until a user file is read.
//
// The program reads only name, userFlags, lastCall, lineRate and dateText.
// The other members carry the file's values unchanged; their meaning is
// the board's business, so each is named for its kind and its byte offset
// in the record (textAt36 is the text field at byte 36, wordAt136 the
// 16-bit number at byte 136, longAt148 a 32-bit one, blockAt186 a run of
// raw bytes). Bytes 240-255 are not read and have no member.
struct UserRecord {
  std::string name;       // at most 36 characters
  std::string textAt36;   // at most 36 characters
  std::string textAt72;   // at most 16 characters
  std::string textAt88;   // at most 16 characters
  std::string textAt104;  // at most 32 characters
  std::uint16_t wordAt136 = 0;
  std::uint8_t byteAt138 = 0;
  std::uint8_t byteAt139 = 0;
  std::uint8_t byteAt140 = 0;
  std::uint8_t byteAt141 = 0;
  std::uint16_t wordAt142 = 0;
  std::uint16_t wordAt144 = 0;
  std::uint16_t userFlags = 0;  // bit 20h: the caller has ANSI
  std::uint32_t longAt148 = 0;
  EpochSeconds lastCall = 0;  // the caller's previous call
  std::uint16_t wordAt156 = 0;
  std::uint16_t wordAt158 = 0;
  std::uint32_t longAt160 = 0;
  std::uint32_t longAt164 = 0;
  std::uint16_t wordAt168 = 0;
  std::uint16_t wordAt170 = 0;
  std::uint8_t byteAt172 = 0;
  std::uint8_t byteAt173 = 0;
  std::uint16_t wordAt174 = 0;
  std::uint16_t wordAt176 = 0;
  std::string textAt178;  // at most 8 characters
  std::array<std::uint8_t, 5> blockAt186{};
  std::uint8_t byteAt191 = 0;
  std::uint32_t longAt192 = 0;
  std::uint32_t longAt196 = 0;
  std::uint32_t longAt200 = 0;
  std::string textAt204;  // at most 32 characters
  std::uint32_t longAt236 = 0;
  std::array<std::uint8_t, 512> blockAt256{};
  std::uint32_t longAt768 = 0;
  std::array<std::uint8_t, 28> blockAt772{};
  std::array<std::uint8_t, 224> blockAt800{};
  std::uint16_t lineRate = 0;  // bit/s
  std::uint16_t wordAt1026 = 0;
  std::uint16_t wordAt1028 = 0;
  std::uint16_t wordAt1030 = 0;
  std::uint16_t wordAt1032 = 0;
  std::uint16_t wordAt1034 = 0;
  std::uint32_t longAt1036 = 0;
  std::uint16_t wordAt1040 = 0;
  std::uint16_t wordAt1042 = 0;
  std::uint16_t wordAt1044 = 0;
  std::uint16_t wordAt1046 = 0;
  std::uint16_t wordAt1048 = 0;
  std::uint16_t wordAt1050 = 0;
  std::uint16_t wordAt1052 = 0;
  std::uint16_t wordAt1054 = 0;
  std::uint16_t wordAt1056 = 0;
  std::string dateText;  // at most 24 characters

  friend bool operator==(const UserRecord&, const UserRecord&) = default;
};

inline constexpr std::uint16_t kUserFlagAnsi = 0x20;

// The text of a fixed-width, NUL-terminated field: the bytes before the
// first NUL; empty when the field holds no NUL at all.
std::string AsciizText(std::span<const std::uint8_t> field);

// Reads the first record of `fileName` into `record`. ErrorStatus (cleared
// first) is 0 on success; otherwise an I/O error number, and the record is
// unchanged. A failed close stays pending for the caller's TakeIoError.
void ReadOpusUser(runtime::TextRuntime& runtime, ErrorStatus& errors, std::string_view fileName,
                  UserRecord& record);

}  // namespace dovian
