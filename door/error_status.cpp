/*
 * Holds the first failure in one error word until it is taken or overwritten, merging in the
 * runtime's separately pending I/O result only on request.
 */
#include "door/error_status.h"

#include <utility>

namespace dovian {

std::string_view ErrorName(std::int16_t code) {
  switch (code) {
    case ErrNoFossil:
      return "ErrNoFossil";
    case ErrNoCarrier:
      return "ErrNoCarrier";
    case ErrCarrierLost:
      return "ErrCarrierLost";
    case ErrInputTimeout:
      return "ErrInputTimeout";
    case ErrOutputTimeout:
      return "ErrOutputTimeout";
    case ErrPrmTooLarge:
      return "ErrPrmTooLarge";
    case ErrPrmVersion:
      return "ErrPrmVersion";
    case ErrDoorSysForm:
      return "ErrDoorSysForm";
    default:
      // I/O numbers such as 2 end here, so callers must handle an empty name.
      return {};
  }
}

std::int16_t ErrorStatus::TakeError() {
  return std::exchange(value_, std::int16_t{0});
}

std::int16_t ErrorStatus::TakeIoError() {
  NoteIoError();
  return TakeError();
}

void ErrorStatus::NoteIoError() {
  // Taken before the value is tested, so a later I/O error is discarded: with 191 held and 2
  // pending, 191 stays and the 2 is gone.
  const std::uint16_t result = runtime_.TakeIoResult();
  // The runtime's results are DOS and runtime error numbers, all below 32768.
  if (result > 0 && value_ == 0) value_ = static_cast<std::int16_t>(result);
}

void ErrorStatus::SetErrorIfClear(std::int16_t code) {
  if (value_ == 0) value_ = code;
}

}  // namespace dovian
