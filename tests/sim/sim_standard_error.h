// The simulated standard error: every line the program writes there is
// kept, as the sysop would see it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/platform/standard_error.h"

namespace sim {

class SimStandardError final : public dovian::platform::StandardError {
 public:
  // Keeps the line as OneLine() shows it, without its line end.
  void WriteLine(std::string_view line) override {
    lines_.push_back(dovian::platform::OneLine(line));
  }

  // Every line written so far, in order.
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace sim
