#include "door/platform/posix/console.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "door/platform/posix/cp437.h"
#include "door/platform/posix/descriptor_io.h"

namespace dovian::platform::posix {
namespace {

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;

// How long the line editor waits between looks at the keyboard; an Esc gap
// is decided within it.
constexpr int kKeyPollMillis = 10;

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class PosixConsole final : public Console {
 public:
  PosixConsole(int outFd, bool showUtf8, ConsoleInput& input, PosixKeyboard& keyboard)
      : outFd_(outFd),
        outSocket_(IsSocket(outFd)),
        showUtf8_(showUtf8),
        input_(input),
        keyboard_(keyboard) {}

  void Write(std::span<const std::uint8_t> bytes) override {
    if (!showUtf8_) {
      WriteAll(outFd_, bytes, outSocket_);
      return;
    }
    // The whole piece is translated first and written once.
    std::string shown;
    shown.reserve(bytes.size() * 3);
    for (const std::uint8_t b : bytes) AppendCp437AsUtf8(b, shown);
    WriteAll(outFd_, Bytes(shown), outSocket_);
  }

  std::size_t Read(std::span<std::uint8_t> buffer) override {
    if (buffer.empty() || input_.isLine()) return 0;
    if (input_.terminal()) return EditLine(buffer);
    while (input_.bytes().empty() && !input_.ended()) input_.Wait(-1);
    const auto waiting = input_.bytes();
    const std::size_t count = std::min(waiting.size(), buffer.size());
    std::memcpy(buffer.data(), waiting.data(), count);
    input_.Consume(count);
    return count;
  }

 private:
  // One line typed at the terminal, as DOS's buffered console input gives
  // it: typed characters are echoed, Backspace takes the last one back, Enter
  // ends the line with CR LF. A full line takes no more characters, only
  // Backspace and Enter. At the end of the input the characters so far are
  // handed over without a line end.
  std::size_t EditLine(std::span<std::uint8_t> buffer) {
    const std::size_t room = buffer.size() >= 2 ? buffer.size() - 2 : 0;
    std::size_t n = 0;
    for (;;) {
      while (!keyboard_.KeyWaiting()) {
        if (keyboard_.NoMoreKeys()) return n;
        input_.Wait(kKeyPollMillis);
      }
      const std::uint8_t c = keyboard_.TakeKey().character;
      if (c == kBackspace) {
        if (n > 0) {
          --n;
          Echo("\b \b");  // back one column, blank it, back again
        }
      } else if (c == kCr) {
        buffer[n++] = kCr;
        if (n < buffer.size()) buffer[n++] = kLf;
        Echo("\r\n");
        return n;
      } else if (c >= 32 && n < room) {
        // Control keys and extended keys (character 0) are not text. The
        // terminal's own bytes are echoed as typed: they are its encoding.
        buffer[n++] = c;
        WriteAll(outFd_, std::span<const std::uint8_t>(&c, 1), outSocket_);
      }
    }
  }

  void Echo(std::string_view text) { WriteAll(outFd_, Bytes(text), outSocket_); }

  int outFd_;
  // Standard output stays what it was at start (a terminal, a pipe, or a
  // socket under inetd), so its kind is asked once.
  bool outSocket_;
  bool showUtf8_;
  ConsoleInput& input_;
  PosixKeyboard& keyboard_;
};

bool NamesUtf8(std::string_view locale) {
  std::string lower(locale);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

}  // namespace

bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
  for (const char* value : {lcAll, lcCtype, lang}) {
    if (value != nullptr && *value != '\0') return NamesUtf8(value);
  }
  return false;
}

std::unique_ptr<Console> MakePosixConsole(int outFd, bool showUtf8, ConsoleInput& input,
                                          PosixKeyboard& keyboard) {
  return std::make_unique<PosixConsole>(outFd, showUtf8, input, keyboard);
}

}  // namespace dovian::platform::posix
