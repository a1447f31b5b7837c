/*
 * Converts the date pieces that DateField finds are not two digits.
 */
#include "lister/file_list_entry.h"

#include "door/whole_number.h"

namespace tembrel::entry_detail {

std::int32_t UnusualDateField(std::string_view piece) {
  std::int32_t value = 0;
  if (!dovian::ReadWholeNumber(piece, value)) return kBadField;
  // The mask makes -1 into 65535, so it cannot pass for kBadField.
  return value & 0xFFFF;
}

}  // namespace tembrel::entry_detail
