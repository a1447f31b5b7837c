#include "door/platform/standard_error.h"

#include <gtest/gtest.h>

#include <string>

namespace dovian::platform {
namespace {

struct ShownCase {
  const char* what;
  std::string line;
  std::string shown;
};

// A line on standard error stays one line whatever text it quotes: a line
// end or an escape sequence from a board's file would otherwise start a
// line the door did not write, or change the sysop's terminal.
TEST(StandardErrorTest, ALineQuotingControlBytesStaysOneLine) {
  const ShownCase cases[] = {{"plain", "tembrel: OPUS.LOG: line '+' not written",
                              "tembrel: OPUS.LOG: line '+' not written"},
                             {"line ends", "one\r\ntwo\n", "one??two?"},
                             {"escape and delete", "\x1B[2J\x7F", "?[2J?"},
                             {"NUL and tab", std::string("a\0b\tc", 5), "a?b?c"},
                             {"code page 437 kept", "M\x81ller \xC4\xC4", "M\x81ller \xC4\xC4"}};
  for (const ShownCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OneLine(c.line), c.shown);
  }
}

}  // namespace
}  // namespace dovian::platform
