/*
 * Checks how the text of a FOSSIL value becomes a map from port numbers to lines, and how a
 * malformed text is turned down. Two tables of cases drive two parameterised tests: one compares
 * the whole parsed result, the other looks for a piece of the problem text and for the untouched
 * earlier configuration. Each case starts from a fresh configuration, so the order of the cases
 * doesn't matter.
 */
#include "door/platform/posix/lines/fossil_config.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_name.h"

namespace dovian::platform::posix {
namespace {

struct GoodCase {
  const char* value;
  // Compared as a whole map, so a port too many fails the case just as a missing one does. In each
  // line, -1 stands where the text gives no descriptor number, and the path is filled only for a
  // serial device.
  std::map<std::uint16_t, ListedLine> ports;
  // True when a listed line uses descriptor 0 or 1, whatever its kind or port; descriptor 2 alone
  // leaves it false.
  bool consoleIsLine;
};

class FossilConfigGood : public ::testing::TestWithParam<GoodCase> {};

TEST_P(FossilConfigGood, Parses) {
  const GoodCase& c = GetParam();
  FossilConfig config;
  std::string problem;
  ASSERT_TRUE(ParseFossilConfig(c.value, config, problem)) << problem;
  EXPECT_EQ(config.ports, c.ports);
  EXPECT_EQ(config.consoleIsLine, c.consoleIsLine);
}

// An empty value is good and lists no port. 65535 is the highest port that fits the 16-bit key.
INSTANTIATE_TEST_SUITE_P(
    Values, FossilConfigGood,
    ::testing::Values(
        GoodCase{"", {}, false}, GoodCase{"0=fd:3", {{0, {LineKind::kFd, 3, {}}}}, false},
        GoodCase{"0=telnet:5,1=/dev/ttyS1",
                 {{0, {LineKind::kTelnet, 5, {}}}, {1, {LineKind::kSerial, -1, "/dev/ttyS1"}}},
                 false},
        GoodCase{"3=none,65535=fd:9",
                 {{3, {LineKind::kNone, -1, {}}}, {65535, {LineKind::kFd, 9, {}}}},
                 false},
        // Standard input or output as the line makes the console the line.
        GoodCase{"0=stdio", {{0, {LineKind::kStdio, -1, {}}}}, true},
        GoodCase{"0=fd:0", {{0, {LineKind::kFd, 0, {}}}}, true},
        GoodCase{"2=telnet:1", {{2, {LineKind::kTelnet, 1, {}}}}, true},
        GoodCase{"0=fd:2", {{0, {LineKind::kFd, 2, {}}}}, false}),
    [](const auto& c) { return tembrel::test::ValueName(c.param.value); });

struct BadCase {
  const char* value;
  // Matched as a substring, so the wording around it may change without breaking the case.
  const char* says;  // a piece of the problem's text
};

class FossilConfigBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(FossilConfigBad, NamesTheProblemAndKeepsTheOldConfig) {
  const BadCase& c = GetParam();
  FossilConfig config;
  // No bad value lists port 7, so an entry added to this map before the parse failed, such as port
  // 0 from "0=fd:3,0=none", would raise the size to 2.
  config.ports[7] = ListedLine{LineKind::kFd, 4, {}};
  std::string problem;
  EXPECT_FALSE(ParseFossilConfig(c.value, config, problem));
  EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
  EXPECT_EQ(config.ports.size(), 1U);
}

// Port text is taken strictly: 65536 and -1 are refused rather than wrapped into 16 bits, and a
// leading blank is not skipped. Descriptors must differ across kinds of line too: fd:3 clashes
// with telnet:3, and stdio already takes descriptor 1.
INSTANTIATE_TEST_SUITE_P(Values, FossilConfigBad,
                         ::testing::Values(BadCase{"fd:3", "'fd:3' is not PORT=LINE"},
                                           BadCase{"0=fd:3,", "ends with a comma"},
                                           BadCase{"0=fd:3,,1=none", "empty"},
                                           BadCase{"x=fd:3", "'x' is no port number"},
                                           BadCase{"=fd:3", "'' is no port number"},
                                           BadCase{"65536=fd:3", "'65536' is no port number"},
                                           BadCase{"-1=fd:3", "'-1' is no port number"},
                                           BadCase{" 0=fd:3", "' 0' is no port number"},
                                           BadCase{"0=fd:", "needs a descriptor number"},
                                           BadCase{"0=fd:x", "needs a descriptor number"},
                                           BadCase{"0=telnet:-3", "needs a descriptor number"},
                                           BadCase{"0=fd:99999999999", "needs a descriptor number"},
                                           BadCase{"0=com1", "'com1' is no line"},
                                           BadCase{"0=dev/ttyS0", "'dev/ttyS0' is no line"},
                                           BadCase{"0=", "'' is no line"},
                                           BadCase{"0=fd:3,0=none", "port 0 is listed twice"},
                                           BadCase{"0=fd:3,1=telnet:3", "share descriptor 3"},
                                           BadCase{"0=stdio,1=fd:1", "share descriptor 1"}),
                         [](const auto& c) { return tembrel::test::ValueName(c.param.value); });

}  // namespace
}  // namespace dovian::platform::posix
