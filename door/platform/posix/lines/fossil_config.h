// The FOSSIL driver's configuration, set outside the program as a resident
// driver's was on DOS: the FOSSIL environment variable maps port numbers to
// lines, as a comma-separated list of PORT=LINE, for example "0=fd:3" or
// "0=telnet:5,1=/dev/ttyS1". A LINE is one of
//   fd:N       a connected descriptor N (socket, pty or tty), raw bytes;
//   telnet:N   descriptor N speaking the telnet protocol;
//   stdio      the process's own standard input and output;
//   /path      a serial device;
//   none       no driver answers on the port.
// A port that is not listed is the local line (no carrier, the console).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace dovian::platform::posix {

enum class LineKind { kFd, kTelnet, kStdio, kSerial, kNone };

// The line that FOSSIL lists for one port.
struct ListedLine {
  LineKind kind = LineKind::kNone;
  int fd = -1;       // kFd, kTelnet
  std::string path;  // kSerial
  // kFd, kTelnet: the descriptor is the same open file as standard input
  // or output. Learnt once by the machine that takes the line; the parser
  // leaves it false.
  bool console = false;

  bool operator==(const ListedLine&) const = default;
};

struct FossilConfig {
  std::map<std::uint16_t, ListedLine> ports;
  // Some line is the process's own standard input or output (stdio, or
  // descriptor 0 or 1): the console then is the caller's line, so there is
  // no local echo and no local key.
  bool consoleIsLine = false;
  // FOSSIL is set, if only to an empty value: a port it does not list is a
  // mistake then, not the sysop's test on the local line.
  bool given = false;
};

// The line as FOSSIL writes it: "fd:3", "telnet:5", "stdio", "/dev/ttyS1", "none".
std::string LineText(const ListedLine& line);

// Parses the value of FOSSIL (an empty value lists no port). On success
// fills `config`; otherwise `problem` says in one sentence what is wrong.
bool ParseFossilConfig(std::string_view value, FossilConfig& config, std::string& problem);

}  // namespace dovian::platform::posix
