#include "door/door32_sys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "door/drop_file.h"
#include "door/platform/files.h"
#include "tests/sim/sim_console.h"
#include "tests/sim/sim_files.h"
#include "tests/sim/sim_process.h"
#include "tools/boardkit/door32_sys.h"

namespace {

using boardkit::Door32Sys;
using boardkit::Door32SysText;
using dovian::Door32SysCaller;

// Parses `text`, expecting it to read.
Door32SysCaller Parse(const std::string& text) {
  Door32SysCaller caller;
  EXPECT_TRUE(dovian::ParseDoor32Sys(text, caller));
  return caller;
}

// Only a telnet comm type with a handle that reads as 0 or more is a line
// handed down; a board writes its numbers as the runtime reads numbers.
TEST(ParseDoor32SysTest, OnlyCommTypeTwoWithAHandleOfZeroOrMoreHandsTheLineDown) {
  const struct {
    const char* commType;
    const char* handle;
    std::optional<int> telnet;
  } cases[] = {
      {"2", "3", 3},       {"2", "0", 0},   {"2", "  5", 5}, {"+2", "$10", 16},
      {"2", "-1", {}},     {"0", "3", {}},  {"1", "3", {}},  {"3", "3", {}},
      {"2", "", {}},       {"2", "3x", {}}, {"", "3", {}},   {"2", "9999999999", {}},
      {"telnet", "3", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.commType) + " / " + c.handle);
    EXPECT_EQ(Parse(Door32SysText({.commType = c.commType, .handle = c.handle})).telnetHandle,
              c.telnet);
  }
}

TEST(ParseDoor32SysTest, TheNameIsTheRealNameOrTheAliasCutTo36) {
  EXPECT_EQ(Parse(Door32SysText({.realName = "Jane Roe", .alias = "JR"})).name, "Jane Roe");
  EXPECT_EQ(Parse(Door32SysText({.realName = "", .alias = "JR"})).name, "JR");
  // Trailing blanks are no part of a line: a line of blanks is empty.
  EXPECT_EQ(Parse(Door32SysText({.realName = "   ", .alias = "JR"})).name, "JR");
  EXPECT_EQ(Parse(Door32SysText({.realName = "", .alias = ""})).name, "");
  EXPECT_EQ(Parse(Door32SysText({.realName = std::string(40, 'x')})).name, std::string(36, 'x'));
}

TEST(ParseDoor32SysTest, TheRateReadsAsDoorSysLineTwo) {
  const struct {
    const char* text;
    std::uint16_t rate;
  } cases[] = {{"38400", 38400}, {"65535", 65535}, {"115200", 0}, {"-300", 0}, {"fast", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(Parse(Door32SysText({.lineRate = c.text})).lineRate, c.rate) << c.text;
  }
}

TEST(ParseDoor32SysTest, EndsOfEveryKindReadTheSame) {
  const Door32SysCaller crLf = Parse(Door32SysText({}));
  EXPECT_EQ(Parse(Door32SysText({.lineEnd = "\n"})), crLf);
  // Trailing blanks and a Ctrl-Z after the last line, as DOS editors leave.
  EXPECT_EQ(Parse(Door32SysText({.handle = "3  ", .lineEnd = " \t\r\n"}) + "\x1A"), crLf);
  std::string unended = Door32SysText({});
  unended.resize(unended.size() - 2);
  EXPECT_EQ(Parse(unended), crLf);
}

TEST(ParseDoor32SysTest, FewerThanElevenLinesDoNotRead) {
  for (const std::string& text :
       {Door32SysText({.lineCount = 10}), std::string(), Door32SysText({}).insert(0, "\x1A")}) {
    Door32SysCaller caller;
    caller.name = "untouched";
    EXPECT_FALSE(dovian::ParseDoor32Sys(text, caller));
    EXPECT_EQ(caller.name, "untouched");
  }
}

class ReadDoor32SysTest : public ::testing::Test {
 protected:
  sim::SimFileSystem files;
  sim::SimConsole console;
  sim::SimProcess process;
  dovian::runtime::TextRuntime runtime{files, console, process};
  dovian::ErrorStatus errors{runtime};
};

TEST_F(ReadDoor32SysTest, FailuresLeaveTheirCodeAndTheCallerUnchangedAndTheFileClosed) {
  const struct {
    const char* what;
    std::optional<std::string> text;
    std::optional<sim::FileOp> failing;  // fails with 5 (access denied)
    std::int16_t error;
  } cases[] = {
      {"a good file in lower case", Door32SysText({}), {}, 0},
      {"no file", {}, {}, dovian::platform::kFileNotFound},
      {"ten lines", Door32SysText({.lineCount = 10}), {}, dovian::ErrDoorSysForm},
      {"the open fails", Door32SysText({}), sim::FileOp::kOpenRead, 5},
      {"the read fails", Door32SysText({}), sim::FileOp::kRead, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimFileSystem disk;
    dovian::runtime::TextRuntime rt{disk, console, process};
    dovian::ErrorStatus status{rt};
    if (c.text) disk.PutFile("door32.sys", *c.text);
    if (c.failing) disk.FailNth(*c.failing, "door32.sys", 1, 5);
    Door32SysCaller read;
    read.name = "untouched";
    dovian::ReadDoor32Sys(rt, status, "DOOR32.SYS", read);
    EXPECT_EQ(status.Value(), c.error);
    EXPECT_EQ(read.name, c.error == 0 ? "John Doe" : "untouched");
    EXPECT_EQ(disk.OpenFiles(), 0);
  }
}

TEST_F(ReadDoor32SysTest, AFailedCloseStaysPendingAfterAGoodRead) {
  files.PutFile("DOOR32.SYS", Door32SysText({}));
  files.FailNth(sim::FileOp::kClose, "DOOR32.SYS", 1, 5);
  Door32SysCaller read;
  dovian::ReadDoor32Sys(runtime, errors, "DOOR32.SYS", read);
  EXPECT_EQ(errors.Value(), 0);
  EXPECT_EQ(read.name, "John Doe");
  EXPECT_EQ(errors.TakeIoError(), 5);
}

// The lines a door reads stand in the first few hundred bytes; what lies
// past 16 KiB is never looked at, not even an eleventh line.
TEST_F(ReadDoor32SysTest, OnlyTheFirst16KiBAreRead) {
  const Door32Sys padded{.emulation = "1" + std::string(dovian::kDropFileMaxRead, ' ')};
  files.PutFile("DOOR32.SYS", Door32SysText(padded));
  Door32SysCaller read;
  dovian::ReadDoor32Sys(runtime, errors, "DOOR32.SYS", read);
  EXPECT_EQ(errors.Value(), dovian::ErrDoorSysForm);
  // The same lines with the padding moved behind the last one read.
  files.PutFile("DOOR32.SYS", Door32SysText({}) + std::string(dovian::kDropFileMaxRead, ' '));
  dovian::ReadDoor32Sys(runtime, errors, "DOOR32.SYS", read);
  EXPECT_EQ(errors.Value(), 0);
}

}  // namespace
