// The library's one error word and the operations that collect it. Library
// operations never throw: a failure leaves its code here, and the caller
// looks when it cares.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/runtime/text_runtime.h"

namespace dovian {

// The library's own error codes. Any other positive value is an I/O result
// folded in from the runtime (2 = file not found, and so on).
enum ErrorCode : std::int16_t {
  ErrNoFossil = 190,       // no FOSSIL driver answers on the port
  ErrNoCarrier = 191,      // the driver answers, but no carrier at opening
  ErrCarrierLost = 192,    // the carrier differs from its state at opening
  ErrInputTimeout = 193,   // nothing arrived within the time-out
  ErrOutputTimeout = 195,  // the output buffer did not empty in time
  ErrPrmTooLarge = 200,    // the parameter file is larger than 8192 bytes
  ErrPrmVersion = 201,     // the parameter file's first byte is not 17
  ErrDoorSysForm = 202,    // DOOR.SYS is too short, or holds no date that reads
};

// The name of a library code ("ErrNoFossil"), or an empty text for others.
std::string_view ErrorName(std::int16_t code);

class ErrorStatus {
 public:
  explicit ErrorStatus(runtime::TextRuntime& runtime) : runtime_(runtime) {}

  // The current value; 0 means no error.
  std::int16_t Value() const { return value_; }
  // Stores `code` outright, replacing whatever was there.
  void Set(std::int16_t code) { value_ = code; }

  // Answers the current value and clears it; the pending I/O result stays.
  std::int16_t TakeError();
  // Folds the pending I/O result in, then answers the value and clears it.
  std::int16_t TakeIoError();
  // Folds the pending I/O result in: it takes the place of the value only
  // while the value is 0, so the first error wins. The result is cleared.
  void NoteIoError();
  // Stores `code` only while the value is 0.
  void SetErrorIfClear(std::int16_t code);

 private:
  runtime::TextRuntime& runtime_;
  std::int16_t value_ = 0;
};

}  // namespace dovian
