// The bytes between a caller's telnet socket and a door's pty, as a board
// that relays them treats them: the telnet protocol read on the way in,
// the package's conversions on the way out.
#pragma once

#include <string>
#include <string_view>

namespace tembrel::process_test {

// What the board does with the bytes between the caller's socket and the
// door's pty.
struct PtyRelay {
  unsigned short rows = 24;
  unsigned short columns = 80;
  // Caller to door: what becomes of the telnet protocol.
  enum class TelnetInput {
    // Negotiations and subnegotiations taken out, IAC IAC one FFh, CR NUL
    // and CR LF one CR: a telnet server's own reading.
    kCommandsTakenOut,
    // IAC and the two bytes after it dropped, and nothing else.
    kIacAndNextTwoDropped,
  };
  TelnetInput telnetInput = TelnetInput::kCommandsTakenOut;
  bool dropCtrlC = false;  // 03h never reaches the door
  // Door to caller. FFh always goes out doubled: the board is the telnet
  // server.
  bool lfToCrLf = false;     // every LF goes out as CR LF
  bool cp437ToUtf8 = false;  // the board converts for a UTF-8 caller
  // The door's standard error on the pty too; otherwise into the board's
  // log (BoardLog).
  bool standardErrorOnPty = false;
  std::string term = "ansi";  // TERM in the door's environment
};

// The caller's bytes as the door gets them through the board's pty: the
// telnet protocol read by the board, state kept from one piece to the next.
class TelnetInputFilter {
 public:
  explicit TelnetInputFilter(const PtyRelay& relay) : relay_(relay) {}

  // The door's bytes of the caller's next piece.
  std::string Take(std::string_view bytes);

 private:
  enum class State { kData, kCr, kCommand, kOption, kSub, kSubIac };

  void Data(unsigned char b, std::string& out) const;
  void Step(unsigned char b, std::string& out);

  const PtyRelay& relay_;
  State state_ = State::kData;
  int skip_ = 0;
};

// The door's bytes from the pty as the board sends them to the caller.
std::string ToCaller(const PtyRelay& relay, std::string_view bytes);

}  // namespace tembrel::process_test
