// The process's standard error: the sysop's, whatever standard output is
// (after the line is opened that may be the caller's). It carries what the
// door can say nowhere else: a failure the board's log cannot take (the log
// itself failing) and the caller should not see.
#pragma once

#include <string>
#include <string_view>

namespace dovian::platform {

class StandardError {
 public:
  virtual ~StandardError() = default;
  // Writes `line` as one line of its own, as OneLine() gives it, with a line
  // end. Nothing is answered: a standard error that is closed or gone loses
  // the line, and there is nowhere left to say so.
  virtual void WriteLine(std::string_view line) = 0;
};

// `line` as standard error shows it: each control byte (below 32, and 127)
// becomes '?', so that a text quoted from a board's file can neither break
// the line nor send the sysop's terminal a sequence. Other bytes (a board
// name in code page 437) stay as they are.
inline std::string OneLine(std::string_view line) {
  std::string shown(line);
  for (char& c : shown) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) c = '?';
  }
  return shown;
}

}  // namespace dovian::platform
