// The median the measures report: of an odd count the middle value, of an
// even count the upper of the two middle ones, so that it is always a
// value that was measured.
#pragma once

#include <algorithm>
#include <vector>

namespace bench {

// The median of `values` (0 when there are none).
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace bench
