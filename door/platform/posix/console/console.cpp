#include "door/platform/posix/console/console.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "door/platform/ascii.h"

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
  PosixConsole(LocalScreen& screen, ConsoleInput& input, PosixKeyboard& keyboard)
      : screen_(screen), input_(input), keyboard_(keyboard) {}

  void Write(std::span<const std::uint8_t> bytes) override { screen_.Show(bytes); }
  void ShowUtf8() override { screen_.ShowUtf8(); }

  std::size_t Read(std::span<std::uint8_t> buffer) override {
    if (buffer.empty() || input_.isLine()) return 0;
    if (input_.terminal()) return EditLine(buffer);
    while (input_.bytes().empty() && !input_.ended()) WaitForKeys();
    const auto waiting = input_.bytes();
    const std::size_t count = std::min(waiting.size(), buffer.size());
    std::memcpy(buffer.data(), waiting.data(), count);
    input_.Consume(count);
    return count;
  }

 private:
  // A wait for the sysop's keys is a wait of the door too: the screen gets
  // what it holds first, and is looked after while the keys do not come.
  void WaitForKeys() {
    screen_.Push();
    input_.Wait(screen_.Holding() ? kKeyPollMillis : -1);
  }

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
        screen_.Push();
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
        // terminal's own bytes are echoed as typed: they are its encoding,
        // so they pass without the code page 437 translation.
        buffer[n++] = c;
        screen_.ShowRaw(std::span<const std::uint8_t>(&c, 1));
      }
    }
  }

  void Echo(std::string_view text) { screen_.Show(Bytes(text)); }

  LocalScreen& screen_;
  ConsoleInput& input_;
  PosixKeyboard& keyboard_;
};

bool NamesUtf8(std::string_view locale) {
  const std::string lower = LowerAscii(locale);
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

}  // namespace

bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
  for (const char* value : {lcAll, lcCtype, lang}) {
    if (value != nullptr && *value != '\0') return NamesUtf8(value);
  }
  return false;
}

std::unique_ptr<Console> MakePosixConsole(LocalScreen& screen, ConsoleInput& input,
                                          PosixKeyboard& keyboard) {
  return std::make_unique<PosixConsole>(screen, input, keyboard);
}

}  // namespace dovian::platform::posix
