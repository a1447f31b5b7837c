#include "door/packed_time.h"

namespace dovian {

// Each half is summed in unsigned arithmetic and kept to its low 16 bits, so a
// year before 1980 or a field beyond its width wraps within its own half
// instead of carrying into the other one; the boards' file dates were packed
// the same way, and the lister's comparisons depend on it.
PackedTime PackTime(DateTime dt) {
  const auto high = static_cast<std::uint16_t>((std::uint32_t{dt.year} - 1980u) * 512u +
                                               std::uint32_t{dt.month} * 32u + dt.day);
  const auto low = static_cast<std::uint16_t>(std::uint32_t{dt.hour} * 2048u +
                                              std::uint32_t{dt.min} * 32u + dt.sec / 2u);
  return static_cast<PackedTime>((std::uint32_t{high} << 16) | low);
}

}  // namespace dovian
