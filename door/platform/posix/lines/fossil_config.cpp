/*
 * Turns the FOSSIL text into a map from ports to lines and turns one line back into text.
 * ParseFossilConfig cuts the list at its commas, ParseLine reads what follows each equals sign,
 * and ParseDecimal checks the numbers in both. The first bad entry ends the parse with its problem
 * text. No descriptor or device is opened or looked at here.
 */
#include "door/platform/posix/lines/fossil_config.h"

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace dovian::platform::posix {
namespace {

// A plain decimal number (no sign, no spaces) no larger than `max`.
bool ParseDecimal(std::string_view text, unsigned long max, unsigned long& value) {
  // Ten digits are enough for INT_MAX, the largest limit passed in, and 9999999999 still fits a
  // 64-bit unsigned long, so the sum cannot wrap there before it is compared with `max`. Leading
  // zeros count as digits.
  if (text.empty() || text.size() > 10) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  return value <= max;
}

bool ParseLine(std::string_view text, ListedLine& line, std::string& problem) {
  for (const auto& [prefix, kind] :
       {std::pair<std::string_view, LineKind>{"fd:", LineKind::kFd},
        std::pair<std::string_view, LineKind>{"telnet:", LineKind::kTelnet}}) {
    if (!text.starts_with(prefix)) continue;
    unsigned long fd = 0;
    if (!ParseDecimal(text.substr(prefix.size()), INT_MAX, fd)) {
      problem = "'" + std::string(text) + "' needs a descriptor number after '" +
                std::string(prefix) + "'";
      return false;
    }
    line = ListedLine{kind, static_cast<int>(fd), {}};
    return true;
  }
  if (text == "stdio") {
    line = ListedLine{LineKind::kStdio, -1, {}};
    return true;
  }
  if (text == "none") {
    line = ListedLine{LineKind::kNone, -1, {}};
    return true;
  }
  // The path is taken as it stands; whether it names a serial device is not checked here.
  if (text.starts_with("/")) {
    line = ListedLine{LineKind::kSerial, -1, std::string(text)};
    return true;
  }
  problem = "'" + std::string(text) +
            "' is no line (use fd:N, telnet:N, stdio, none or a device path starting with /)";
  return false;
}

}  // namespace

std::string LineText(const ListedLine& line) {
  switch (line.kind) {
    case LineKind::kFd:
      return "fd:" + std::to_string(line.fd);
    case LineKind::kTelnet:
      return "telnet:" + std::to_string(line.fd);
    case LineKind::kStdio:
      return "stdio";
    case LineKind::kSerial:
      return line.path;
    case LineKind::kNone:
      break;
  }
  return "none";
}

bool ParseFossilConfig(std::string_view value, FossilConfig& config, std::string& problem) {
  // Everything is gathered in a local copy, so a list that fails halfway leaves the caller's
  // `config` untouched.
  FossilConfig parsed;
  parsed.given = true;
  // Hanging one port up closes its descriptor; another port on the same
  // descriptor would then talk to whatever file got that number next.
  std::map<int, unsigned long> portOfDescriptor;
  std::string_view rest = value;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    // After "0=fd:3," nothing is left, and the loop would end as if the list were complete; the
    // comma is caught here instead.
    if (comma != std::string_view::npos && rest.empty()) {
      problem = "the list ends with a comma";
      return false;
    }
    const auto equals = item.find('=');
    if (equals == std::string_view::npos) {
      problem = item.empty() ? "an entry of the list is empty"
                             : "'" + std::string(item) + "' is not PORT=LINE";
      return false;
    }
    const std::string_view portText = item.substr(0, equals);
    unsigned long port = 0;
    if (!ParseDecimal(portText, 0xFFFF, port)) {
      problem = "'" + std::string(portText) + "' is no port number (0 to 65535)";
      return false;
    }
    ListedLine line;
    if (!ParseLine(item.substr(equals + 1), line, problem)) return false;
    // Ports are compared as numbers, so "1=none,01=stdio" lists port 1 twice. A repeated port is
    // refused rather than replacing the first.
    if (!parsed.ports.emplace(static_cast<std::uint16_t>(port), line).second) {
      problem = "port " + std::to_string(port) + " is listed twice";
      return false;
    }
    std::vector<int> descriptors;
    if (line.kind == LineKind::kFd || line.kind == LineKind::kTelnet) descriptors = {line.fd};
    // The stdio line uses two descriptors, so "0=stdio,1=fd:1" fails: port 0 already holds
    // descriptor 1.
    if (line.kind == LineKind::kStdio) descriptors = {0, 1};
    for (const int fd : descriptors) {
      if (const auto [where, added] = portOfDescriptor.emplace(fd, port); !added) {
        problem = "ports " + std::to_string(where->second) + " and " + std::to_string(port) +
                  " share descriptor " + std::to_string(fd);
        return false;
      }
    }
    // Only the numbers 0 and 1 count here; a duplicate of standard input under another number does
    // not set the flag.
    const bool ownStdio = line.kind == LineKind::kStdio ||
                          ((line.kind == LineKind::kFd || line.kind == LineKind::kTelnet) &&
                           (line.fd == 0 || line.fd == 1));
    parsed.consoleIsLine = parsed.consoleIsLine || ownStdio;
  }
  config = std::move(parsed);
  return true;
}

}  // namespace dovian::platform::posix
