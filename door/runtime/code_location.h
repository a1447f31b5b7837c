// The place in the program of an I/O-checked statement, for the runtime's
// error report. Taken as a default argument, it names the caller's line.
#pragma once

#include <cstdint>

namespace dovian::runtime {

struct CodeLocation {
  const char* file = "";
  std::uint32_t line = 0;

  // The source file and line of the call that takes this as a default
  // argument. (The compiler builtins work with every toolchain we build on,
  // where std::source_location does not yet.)
  static constexpr CodeLocation Here(const char* file = __builtin_FILE(),
                                     std::uint32_t line = __builtin_LINE()) {
    return CodeLocation{file, line};
  }
};

}  // namespace dovian::runtime
