// The parser of the FOSSIL variable over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "door/platform/posix/lines/fossil_config.h"
#include "fuzz/fuzz_input.h"

using dovian::platform::posix::FossilConfig;
using dovian::platform::posix::LineKind;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  FossilConfig config;
  std::string problem;
  if (!dovian::platform::posix::ParseFossilConfig(value, config, problem)) {
    fuzz::Require(!problem.empty(), "a rejected value says what is wrong");
    fuzz::Require(config.ports.empty(), "a rejected value lists no port");
    return 0;
  }
  // Worked out from the ports alone, as a second opinion on the parser's own consoleIsLine.
  bool ownStdio = false;
  std::set<int> descriptors;
  for (const auto& [port, line] : config.ports) {
    if (line.kind == LineKind::kFd || line.kind == LineKind::kTelnet) {
      fuzz::Require(line.fd >= 0, "a descriptor line has a descriptor");
      // insert answers false for a number already present, so two ports on descriptor 5 fail at
      // the second one.
      fuzz::Require(descriptors.insert(line.fd).second, "no two ports share a descriptor");
      ownStdio = ownStdio || line.fd == 0 || line.fd == 1;
    }
    if (line.kind == LineKind::kStdio) {
      // Stdio claims both 0 and 1, so a second stdio line, or a descriptor line on either number,
      // collides whichever port comes first.
      fuzz::Require(descriptors.insert(0).second && descriptors.insert(1).second,
                    "stdio shares no descriptor");
      ownStdio = true;
    }
    if (line.kind == LineKind::kSerial) {
      fuzz::Require(line.path.starts_with("/"), "a serial line is a path");
    }
  }
  // Checked both ways: a flag set without such a line fails as well as one missing; with no ports
  // it must be false.
  fuzz::Require(config.consoleIsLine == ownStdio,
                "the console is the line exactly when a line uses descriptor 0 or 1");
  FossilConfig again;
  std::string none;
  // Fresh objects, so nothing from the first parse can carry over.
  fuzz::Require(
      dovian::platform::posix::ParseFossilConfig(value, again, none) && again.ports == config.ports,
      "a value parses the same every time");
  return 0;
}
