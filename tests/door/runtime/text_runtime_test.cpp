#include "door/runtime/text_runtime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "door/runtime/code_location.h"
#include "tests/sim/sim_machine.h"
#include "tests/support/library_run.h"

namespace dovian::runtime {
using platform::kAccessDenied;
using platform::kDiskWriteError;
using platform::kFileNotFound;
using platform::kFileNotOpen;
using platform::kPathNotFound;
using platform::kReadPastEnd;

namespace {

// What a scripted device was asked to do, in order: "transfer abc",
// "flush ", "close". Output operations show the bytes they were handed.
struct DeviceScript {
  std::vector<std::string> calls;
  // Input: what each transfer delivers and the result it answers; once
  // the list is used up a transfer delivers nothing and answers 0.
  std::deque<std::pair<std::string, std::uint16_t>> reads;
  std::uint16_t transferResult = 0;
  std::uint16_t flushResult = 0;
  std::uint16_t closeResult = 0;
  // A flush that keeps the bytes, as a text file's flush does.
  bool flushKeepsBytes = false;
};

std::string Held(const TextDevice& d) {
  return std::string(d.buffer.begin(), d.buffer.begin() + d.bufferPos);
}

TextDevice ScriptedOutput(DeviceScript& s) {
  TextDevice d;
  d.mode = kModeOutput;
  d.transfer = [&s](TextDevice& dev) -> std::uint16_t {
    s.calls.push_back("transfer " + Held(dev));
    dev.bufferPos = 0;
    return s.transferResult;
  };
  d.flush = [&s](TextDevice& dev) -> std::uint16_t {
    s.calls.push_back("flush " + Held(dev));
    if (!s.flushKeepsBytes) dev.bufferPos = 0;
    return s.flushResult;
  };
  d.close = [&s](TextDevice&) -> std::uint16_t {
    s.calls.push_back("close");
    return s.closeResult;
  };
  return d;
}

TextDevice ScriptedInput(DeviceScript& s) {
  TextDevice d;
  d.mode = kModeInput;
  d.transfer = [&s](TextDevice& dev) -> std::uint16_t {
    s.calls.push_back("transfer");
    dev.bufferPos = 0;
    dev.bufferEnd = 0;
    if (s.reads.empty()) return 0;
    const auto [bytes, result] = s.reads.front();
    s.reads.pop_front();
    std::copy(bytes.begin(), bytes.end(), dev.buffer.begin());
    dev.bufferEnd = static_cast<std::uint16_t>(bytes.size());
    return result;
  };
  d.flush = [&s](TextDevice&) -> std::uint16_t {
    s.calls.push_back("flush");
    return 0;
  };
  d.close = [&s](TextDevice&) -> std::uint16_t {
    s.calls.push_back("close");
    return s.closeResult;
  };
  return d;
}

// A text of `length` letters that shows where each byte came from.
std::string Letters(std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

class TextRuntimeTest : public ::testing::Test {
 protected:
  // Reads characters until the end of the input (26), for what a
  // statement left unread.
  std::string Rest(TextDevice& device) {
    std::string rest;
    for (std::uint8_t c = runtime.ReadChar(device, IoCheck::kOff); c != kCtrlZ;
         c = runtime.ReadChar(device, IoCheck::kOff)) {
      rest += static_cast<char>(c);
    }
    return rest;
  }

  sim::SimMachine m;
  TextRuntime runtime{m.files, m.console, m.process};
  DeviceScript script;
};

// --- Writing -----------------------------------------------------------------

TEST_F(TextRuntimeTest, WritesFillTheBufferAndTransferEveryFullOne) {
  struct Case {
    bool line;
    std::size_t length;
    std::vector<std::string> calls;  // operation and number of bytes handed over
  };
  const Case cases[] = {
      {false, 0, {"flush 0"}},
      {false, 5, {"flush 5"}},
      {false, 127, {"flush 127"}},
      {false, 128, {"transfer 128", "flush 0"}},
      {false, 129, {"transfer 128", "flush 1"}},
      {false, 300, {"transfer 128", "transfer 128", "flush 44"}},
      {true, 0, {"flush 2"}},
      {true, 2, {"flush 4"}},
      {true, 126, {"transfer 128", "flush 0"}},
      // CR fills the buffer; LF starts the next one.
      {true, 127, {"transfer 128", "flush 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.line ? "WriteLine " : "Write ") << c.length);
    DeviceScript s;
    TextDevice device = ScriptedOutput(s);
    const std::string text = Letters(c.length);
    if (c.line) {
      runtime.WriteLine(device, text);
    } else {
      runtime.Write(device, text);
    }
    std::vector<std::string> sizes;
    std::string sent;
    for (const std::string& call : s.calls) {
      const auto space = call.find(' ');
      sizes.push_back(call.substr(0, space) + " " + std::to_string(call.size() - space - 1));
      sent += call.substr(space + 1);
    }
    EXPECT_EQ(sizes, c.calls);
    EXPECT_EQ(sent, c.line ? text + "\r\n" : text);
    EXPECT_EQ(runtime.PendingIoResult(), 0);
  }
}

TEST_F(TextRuntimeTest, EveryStatementEndsWithAFlush) {
  TextDevice device = ScriptedOutput(script);
  runtime.Write(device, "ab");
  runtime.WriteLine(device, "c");
  runtime.WriteLine(device);
  EXPECT_EQ(script.calls, (std::vector<std::string>{"flush ab", "flush c\r\n", "flush \r\n"}));
}

TEST_F(TextRuntimeTest, AFailingTransferStopsTheWriteWithoutAFlush) {
  script.transferResult = 101;
  TextDevice device = ScriptedOutput(script);
  runtime.WriteLine(device, Letters(130), IoCheck::kOff);
  // The two letters after the full buffer and the line end are dropped.
  EXPECT_EQ(script.calls, (std::vector<std::string>{"transfer " + Letters(128)}));
  EXPECT_EQ(device.bufferPos, 0);
  EXPECT_EQ(runtime.PendingIoResult(), 101);
}

TEST_F(TextRuntimeTest, AFailingFlushLeavesItsResultPendingAndLaterWritesDoNothing) {
  script.flushResult = 192;
  TextDevice device = ScriptedOutput(script);
  runtime.Write(device, "ab", IoCheck::kOff);
  runtime.Write(device, "cd", IoCheck::kOff);
  runtime.WriteLine(device, "ef", IoCheck::kOff);
  EXPECT_EQ(script.calls, (std::vector<std::string>{"flush ab"}));
  EXPECT_EQ(device.bufferPos, 0);
  EXPECT_EQ(runtime.TakeIoResult(), 192);
  // Taking the result lets the stream run again.
  script.flushResult = 0;
  runtime.Write(device, "gh");
  EXPECT_EQ(script.calls.back(), "flush gh");
}

TEST_F(TextRuntimeTest, WritingToAnInputDeviceFailsWithoutTouchingIt) {
  TextDevice device = ScriptedInput(script);
  runtime.Write(device, "ab", IoCheck::kOff);
  EXPECT_EQ(runtime.TakeIoResult(), kErrNotOpenForOutput);
  EXPECT_TRUE(script.calls.empty());
  EXPECT_EQ(runtime.ReadChar(device, IoCheck::kOff), kCtrlZ);
  EXPECT_EQ(runtime.TakeIoResult(), 0);

  TextDevice output = ScriptedOutput(script);
  runtime.ReadLine(output, 80, IoCheck::kOff);
  EXPECT_EQ(runtime.TakeIoResult(), kErrNotOpenForInput);
  TextDevice closed;
  runtime.Write(closed, "x", IoCheck::kOff);
  EXPECT_EQ(runtime.TakeIoResult(), kFileNotOpen);
}

// --- A pending result --------------------------------------------------------

TEST_F(TextRuntimeTest, APendingResultMakesEveryStatementDoNothingUntilItIsTaken) {
  TextDevice input = ScriptedInput(script);
  const std::string held = "ab\r\ncd\r\n";
  std::copy(held.begin(), held.end(), input.buffer.begin());
  input.bufferEnd = static_cast<std::uint16_t>(held.size());
  script.reads.push_back({"more\r\n", 0});
  DeviceScript outputScript;
  TextDevice output = ScriptedOutput(outputScript);

  runtime.SetIoResult(5);
  EXPECT_EQ(runtime.ReadChar(input, IoCheck::kOff), kCtrlZ);
  EXPECT_EQ(runtime.ReadLine(input, 80, IoCheck::kOff), "");
  runtime.SkipLine(input, IoCheck::kOff);
  runtime.Write(output, "xyz", IoCheck::kOff);
  runtime.WriteLine(output, "xyz", IoCheck::kOff);

  EXPECT_TRUE(script.calls.empty());
  EXPECT_TRUE(outputScript.calls.empty());
  EXPECT_EQ(input.bufferPos, 0);
  EXPECT_EQ(output.bufferPos, 0);
  EXPECT_EQ(runtime.PendingIoResult(), 5);

  EXPECT_EQ(runtime.TakeIoResult(), 5);
  EXPECT_EQ(runtime.PendingIoResult(), 0);
  EXPECT_EQ(runtime.TakeIoResult(), 0);
  EXPECT_EQ(runtime.ReadLine(input, 80), "ab");
  EXPECT_EQ(runtime.ReadLine(input, 80), "cd");
}

TEST_F(TextRuntimeTest, TheBytesOfAFailingTransferAreStillRead) {
  struct Case {
    const char* what;
    std::string delivered;
    std::uint16_t result;
    bool line;         // ReadLine, else ReadChar
    std::string read;  // the line, or the one character
  };
  const Case cases[] = {
      {"a line finished by a time-out", "abc\r\n", 193, true, "abc"},
      {"a line cut by a lost carrier", "ab", 192, true, "ab"},
      {"a key before a time-out", "\r\r\n", 193, false, "\r"},
      {"nothing before a lost carrier", "", 192, false, "\x1a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceScript s;
    s.reads.push_back({c.delivered, c.result});
    s.reads.push_back({"next\r\n", 0});
    TextDevice device = ScriptedInput(s);
    if (c.line) {
      EXPECT_EQ(runtime.ReadLine(device, 80, IoCheck::kOff), c.read);
    } else {
      EXPECT_EQ(runtime.ReadChar(device, IoCheck::kOff), static_cast<std::uint8_t>(c.read[0]));
    }
    // One transfer: no second one is asked for, and no flush follows.
    EXPECT_EQ(s.calls, (std::vector<std::string>{"transfer"}));
    EXPECT_EQ(runtime.TakeIoResult(), c.result);
  }
}

// --- Reading lines -------------------------------------------------------------

TEST_F(TextRuntimeTest, ReadLineStopsAtLineEndCtrlZOrMaximumAndSkipsTheRestOfTheLine) {
  struct Case {
    const char* what;
    std::vector<std::string> transfers;
    std::size_t maxLength;
    std::string line;
    int transfersOfTheRead;  // transfers the line read itself asked for
    std::string rest;        // what later reads find
  };
  const Case cases[] = {
      {"a line", {"hello\r\nnext"}, 255, "hello", 1, "next"},
      {"longer than the maximum", {"hello world\r\nnext"}, 5, "hello", 1, "next"},
      {"the maximum reached right at CR", {"abc\r\nx"}, 3, "abc", 1, "x"},
      {"maximum 0 skips the line", {"abc\r\nx"}, 0, "", 1, "x"},
      {"Ctrl-Z ends the text and stays",
       {"ab\x1a"
        "cd\r\n"},
       255,
       "ab",
       1,
       ""},
      {"CR alone ends the line", {"ab\rcd\r\n"}, 255, "ab", 1, "cd\r\n"},
      {"one LF after the CR is skipped", {"ab\r\n\nx"}, 255, "ab", 1, "\nx"},
      {"a second CR is not skipped", {"ab\r\r\nx"}, 255, "ab", 1, "\r\nx"},
      {"LF alone is an ordinary character", {"a\nb\r\n"}, 255, "a\nb", 1, ""},
      {"a line goes on in the next transfer", {"abc", "def\r\nx"}, 255, "abcdef", 2, "x"},
      {"skipping goes on in the next transfer", {"abcd", "ef\r\nx"}, 2, "ab", 2, "x"},
      {"no line end before the end", {"abc"}, 255, "abc", 2, ""},
      {"nothing at all", {}, 255, "", 1, ""},
      // On the console or the caller's line a look beyond the buffer would
      // wait for the next line: the LF is not looked for there.
      {"a CR at the end of a device's buffer", {"abc\r", "\nx"}, 255, "abc", 1, "\nx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceScript s;
    for (const std::string& t : c.transfers) s.reads.push_back({t, 0});
    TextDevice device = ScriptedInput(s);
    EXPECT_EQ(runtime.ReadLine(device, c.maxLength), c.line);
    std::vector<std::string> expected(static_cast<std::size_t>(c.transfersOfTheRead), "transfer");
    expected.push_back("flush");
    EXPECT_EQ(s.calls, expected);
    EXPECT_EQ(Rest(device), c.rest);
  }
}

// A terminal's end of input (Ctrl-D on an empty line) is one empty
// transfer; the sysop's next line must still be there for the next read.
TEST_F(TextRuntimeTest, ALineReadThatMeetsTheEndOfInputDoesNotSwallowTheNextLine) {
  script.reads.push_back({"", 0});
  script.reads.push_back({"next\r\n", 0});
  TextDevice device = ScriptedInput(script);
  EXPECT_EQ(runtime.ReadLine(device, 80), "");
  EXPECT_EQ(runtime.ReadLine(device, 80), "next");
}

// A key read of the caller's line hands over the key, CR and LF; the
// key may be Ctrl-Z. Were it left in the buffer, every later key read
// would answer it again without asking the line, and a "Press Enter"
// wait would spin for ever, blind to a hang-up.
TEST_F(TextRuntimeTest, ACtrlZTypedAtAKeyPromptIsReadOnceAndTheNextKeyIsWaitedFor) {
  script.reads.push_back({"\x1a\r\n", 0});
  script.reads.push_back({"y\r\n", 0});
  TextDevice device = ScriptedInput(script);
  EXPECT_EQ(runtime.ReadChar(device), kCtrlZ);
  runtime.SkipLine(device);
  EXPECT_EQ(runtime.ReadChar(device), 'y');
  runtime.SkipLine(device);
  EXPECT_EQ(script.calls,
            (std::vector<std::string>{"transfer", "flush", "flush", "transfer", "flush", "flush"}));
}

TEST_F(TextRuntimeTest, SkipLineSkipsThroughCrAndOneLf) {
  script.reads.push_back({"abc\r\ndef\r\n", 0});
  TextDevice device = ScriptedInput(script);
  EXPECT_EQ(runtime.ReadChar(device), 'a');
  runtime.SkipLine(device);
  EXPECT_EQ(runtime.ReadLine(device, 80), "def");
  EXPECT_TRUE(runtime.Eof(device));
}

// --- Text files ------------------------------------------------------------------

TEST_F(TextRuntimeTest, OpeningAMissingTextFileLeavesTheDosError) {
  struct Case {
    const char* name;
    std::uint16_t result;
  };
  const Case cases[] = {{"NOSUCH.TXT", kFileNotFound}, {"\\NODIR\\FILES.LST", kPathNotFound}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextDevice device;
    runtime.OpenTextRead(device, c.name, IoCheck::kOff);
    EXPECT_EQ(runtime.TakeIoResult(), c.result);
    EXPECT_EQ(device.mode, kModeClosed);
  }
}

TEST_F(TextRuntimeTest, EveryLineOfAFileReadsBackWholeWhereverBuffersEnd) {
  // Over many lines of one length the buffer ends fall at every kind of
  // place: inside a line, between CR and LF, between two lines.
  for (const std::size_t length : {1u, 5u, 6u, 7u, 40u, 127u, 254u}) {
    SCOPED_TRACE(testing::Message() << "lines of " << length);
    std::vector<std::string> lines;
    std::string contents;
    for (std::size_t n = 0; contents.size() < 2 * kFileBufferSize + 1000; ++n) {
      std::string line = std::to_string(n);
      line.resize(length, static_cast<char>('a' + n % 26));
      lines.push_back(line);
      contents += line + "\r\n";
    }
    m.files.PutFile("LIST.TXT", contents);
    TextDevice device;
    runtime.OpenTextRead(device, "LIST.TXT");
    std::vector<std::string> read;
    while (!runtime.Eof(device)) read.push_back(runtime.ReadLine(device, 255));
    EXPECT_EQ(read, lines);
    runtime.Close(device);
    EXPECT_EQ(m.files.OpenFiles(), 0);
  }
}

TEST_F(TextRuntimeTest, EofIsTheEndOfTheFileOrACtrlZ) {
  struct Case {
    const char* what;
    std::string contents;
    std::vector<std::string> lines;  // read until Eof
  };
  const Case cases[] = {
      {"empty file", "", {}},
      {"only Ctrl-Z", "\x1a", {}},
      {"last line without line end", "one\r\ntwo", {"one", "two"}},
      {"Ctrl-Z after the last line",
       "one\r\n\x1a"
       "garbage\r\n",
       {"one"}},
      {"empty lines count", "\r\n\r\n", {"", ""}},
      {"Ctrl-Z inside a later line", "one\r\ntwo\x1athree\r\nfour\r\n", {"one", "two"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m.files.PutFile("F.TXT", c.contents);
    TextDevice device;
    runtime.OpenTextRead(device, "F.TXT");
    std::vector<std::string> read;
    while (!runtime.Eof(device)) read.push_back(runtime.ReadLine(device, 255));
    EXPECT_EQ(read, c.lines);
    // A line read stops at the mark and leaves it: the end stays the end.
    EXPECT_EQ(runtime.ReadLine(device, 255), "");
    EXPECT_TRUE(runtime.Eof(device));
    runtime.Close(device);
  }
}

TEST_F(TextRuntimeTest, AFailingFileReadIsPendingAfterTheLineItCut) {
  // The second line goes on beyond the first read's piece.
  m.files.PutFile("F.TXT", "one\r\n" + std::string(kFileBufferSize, 'x') + "\r\n");
  TextDevice device;
  runtime.OpenTextRead(device, "F.TXT");
  m.files.FailNth(sim::FileOp::kRead, "F.TXT", 2, kAccessDenied);
  EXPECT_EQ(runtime.ReadLine(device, 255), "one");
  EXPECT_EQ(runtime.ReadLine(device, 255, IoCheck::kOff), std::string(255, 'x'));
  EXPECT_EQ(runtime.TakeIoResult(), kAccessDenied);
}

TEST_F(TextRuntimeTest, AppendCutsTheFirstCtrlZOfTheLast128BytesOnly) {
  const std::string a10(10, 'a');
  struct Case {
    const char* what;
    std::string before;
    std::string after;  // once "X" is written and the file closed
  };
  const Case cases[] = {
      {"no mark", "abc", "abcX"},
      {"empty file", "", "X"},
      {"a mark at the end", "abc\x1a", "abcX"},
      {"several marks: the first is the cut", "abc\x1a\x1a", "abcX"},
      {"text after the mark goes with it",
       "ab\x1a"
       "cd",
       "abX"},
      {"a mark as the 128th byte from the end", a10 + "\x1a" + std::string(127, 'b'), a10 + "X"},
      {"a mark one byte further back stays", a10 + "\x1a" + std::string(128, 'b'),
       a10 + "\x1a" + std::string(128, 'b') + "X"},
      {"a mark further back is not the first one", "\x1a" + std::string(200, 'b') + "\x1a" + "c",
       "\x1a" + std::string(200, 'b') + "X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m.files.PutFile("LOG.TXT", c.before);
    TextDevice device;
    runtime.OpenTextAppend(device, "LOG.TXT");
    runtime.Write(device, "X");
    runtime.Close(device);
    EXPECT_EQ(m.files.Text("LOG.TXT"), c.after);
    EXPECT_EQ(m.files.OpenFiles(), 0);
  }
}

// A text longer than the device's buffer reaches the file in several
// writes; only the first may begin with a line end, or the text would be
// cut into lines wherever its buffer happened to fill.
TEST_F(TextRuntimeTest, AnAppendedTextOnALineOfItsOwnGetsOneLineEndBeforeItAndNoneInside) {
  m.files.PutFile("LOG.TXT", "abc");
  TextDevice device;
  runtime.OpenTextAppend(device, "LOG.TXT", AppendStart::kOwnLine);
  runtime.Close(device);
  EXPECT_EQ(m.files.Text("LOG.TXT"), "abc") << "nothing written, nothing added";

  runtime.OpenTextAppend(device, "LOG.TXT", AppendStart::kOwnLine);
  runtime.Write(device, Letters(300));
  runtime.Write(device, "!");
  runtime.Close(device);
  EXPECT_EQ(m.files.Text("LOG.TXT"), "abc\r\n" + Letters(300) + "!");
  EXPECT_GE(m.files.CountCalls(sim::FileOp::kWrite, "LOG.TXT"), 3);
}

TEST_F(TextRuntimeTest, AppendToAMissingFileFailsWith2AndCreatesNothing) {
  TextDevice device;
  runtime.OpenTextAppend(device, "LOG.TXT", IoCheck::kOff);
  EXPECT_EQ(runtime.TakeIoResult(), kFileNotFound);
  EXPECT_EQ(device.mode, kModeClosed);
  EXPECT_FALSE(m.files.Exists("LOG.TXT"));
}

TEST_F(TextRuntimeTest, AppendThatFailsAfterOpeningClosesTheFile) {
  m.files.PutFile("LOG.TXT", "abc\x1a");
  m.files.FailNth(sim::FileOp::kTruncate, "LOG.TXT", 1, kAccessDenied);
  TextDevice device;
  runtime.OpenTextAppend(device, "LOG.TXT", IoCheck::kOff);
  EXPECT_EQ(runtime.TakeIoResult(), kAccessDenied);
  EXPECT_EQ(device.mode, kModeClosed);
  EXPECT_EQ(m.files.OpenFiles(), 0);
}

TEST_F(TextRuntimeTest, CreateTextEmptiesTheFileAndCloseWritesWhatIsLeft) {
  m.files.PutFile("NEW.TXT", "old contents");
  TextDevice device;
  runtime.CreateText(device, "NEW.TXT");
  EXPECT_EQ(m.files.Text("NEW.TXT"), "");
  runtime.WriteLine(device, "one");
  runtime.Write(device, Letters(300));
  runtime.Close(device);
  EXPECT_EQ(m.files.Text("NEW.TXT"), "one\r\n" + Letters(300));
  EXPECT_EQ(device.mode, kModeClosed);
  EXPECT_EQ(m.files.OpenFiles(), 0);

  m.files.SetReadOnly("NEW.TXT");
  runtime.CreateText(device, "NEW.TXT", IoCheck::kOff);
  EXPECT_EQ(runtime.TakeIoResult(), kAccessDenied);
}

// --- Closing -------------------------------------------------------------------------

TEST_F(TextRuntimeTest, ClosingAnOutputDeviceTransfersWhatItHoldsThenCloses) {
  script.flushKeepsBytes = true;
  TextDevice device = ScriptedOutput(script);
  runtime.Write(device, "abc");
  runtime.Close(device);
  EXPECT_EQ(script.calls, (std::vector<std::string>{"flush abc", "transfer abc", "close"}));
  EXPECT_EQ(device.mode, kModeClosed);
}

TEST_F(TextRuntimeTest, ClosingAnInputDeviceOnlyClosesIt) {
  script.reads.push_back({"abc\r\n", 0});
  TextDevice device = ScriptedInput(script);
  runtime.Close(device);
  EXPECT_EQ(script.calls, (std::vector<std::string>{"close"}));
  EXPECT_EQ(device.mode, kModeClosed);
  runtime.Close(device, IoCheck::kOff);
  EXPECT_EQ(runtime.TakeIoResult(), kFileNotOpen);
}

TEST_F(TextRuntimeTest, AFailingTransferAtCloseIsPendingAndTheDeviceStillCloses) {
  script.flushKeepsBytes = true;
  script.transferResult = 101;
  TextDevice device = ScriptedOutput(script);
  runtime.Write(device, "abc");
  runtime.Close(device, IoCheck::kOff);
  EXPECT_EQ(script.calls.back(), "close");
  EXPECT_EQ(device.mode, kModeClosed);
  EXPECT_EQ(runtime.TakeIoResult(), 101);
}

TEST_F(TextRuntimeTest, WhenTheLastWriteAndTheCloseBothFailTheWriteIsReported) {
  script.flushKeepsBytes = true;
  script.transferResult = 101;
  script.closeResult = 5;
  TextDevice device = ScriptedOutput(script);
  runtime.Write(device, "abc");
  runtime.Close(device, IoCheck::kOff);
  EXPECT_EQ(runtime.TakeIoResult(), 101);
}

// --- Binary files -----------------------------------------------------------------------

// The front of a file: what was asked, or what a shorter file holds, with
// the error the reader gives a short file (none, or 100 for a fixed record).
TEST_F(TextRuntimeTest, AReadOfTheFrontTakesWhatAShorterFileHoldsAndGivesTheReadersShortError) {
  struct Case {
    std::size_t fileSize;
    std::size_t asked;
    std::uint16_t shortError;
    std::uint16_t result;
  };
  const Case cases[] = {{10, 10, kReadPastEnd, 0},
                        {10, 4, kReadPastEnd, 0},
                        {3, 10, kReadPastEnd, kReadPastEnd},
                        {0, 1, kReadPastEnd, kReadPastEnd},
                        {3, 10, 0, 0},
                        {0, 16, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fileSize << " bytes, " << c.asked << " asked");
    m.files.PutFile("USER.DAT", Letters(c.fileSize));
    BinaryFile file;
    runtime.OpenBinary(file, "USER.DAT");
    EXPECT_EQ(runtime.BinarySize(file), c.fileSize);
    std::vector<std::uint8_t> bytes(c.asked);
    const std::size_t got = std::min(c.fileSize, c.asked);
    EXPECT_EQ(runtime.ReadFront(file, bytes, c.shortError), got);
    EXPECT_EQ(runtime.TakeIoResult(), c.result);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(got)),
              Letters(got));
    runtime.CloseBinary(file);
    EXPECT_EQ(runtime.TakeIoResult(), 0);
  }
}

TEST_F(TextRuntimeTest, BinaryCallsOnAFileThatDidNotOpenFailWithoutHarm) {
  BinaryFile file;
  runtime.OpenBinary(file, "NOSUCH.DAT");
  EXPECT_EQ(runtime.TakeIoResult(), kFileNotFound);
  std::vector<std::uint8_t> bytes(4);
  EXPECT_EQ(runtime.ReadFront(file, bytes, kReadPastEnd), 0u);
  EXPECT_EQ(runtime.TakeIoResult(), kFileNotOpen);
  EXPECT_EQ(runtime.BinarySize(file), 0u);
  EXPECT_EQ(runtime.TakeIoResult(), kFileNotOpen);
  runtime.CloseBinary(file);
  EXPECT_EQ(runtime.TakeIoResult(), kFileNotOpen);
}

// --- The end of the program ------------------------------------------------------------

TEST_F(TextRuntimeTest, ACheckedStatementWithAPendingResultEndsTheProgramWithIt) {
  TextDevice input = ScriptedInput(script);
  CodeLocation where;
  const sim::RunResult run = sim::CatchExit([&] {
    where = CodeLocation::Here();
    runtime.WriteLine(input, "x", IoCheck::kOn, where);
  });
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.status, kErrNotOpenForOutput);
  EXPECT_EQ(m.console.OutputText(),
            "Runtime error 105 at text_runtime_test.cpp:" + std::to_string(where.line) + ".\r\n");
}

TEST_F(TextRuntimeTest, AResultLeftPendingEndsTheNextCheckedStatement) {
  TextDevice device = ScriptedOutput(script);
  runtime.Write(device, "a", IoCheck::kOff);
  runtime.SetIoResult(kFileNotFound);
  runtime.Write(device, "b", IoCheck::kOff);  // unchecked: the program goes on
  const sim::RunResult run = sim::CatchExit([&] { runtime.Write(device, "c"); });
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.status, kFileNotFound);
  EXPECT_EQ(script.calls, (std::vector<std::string>{"flush a"}));
  EXPECT_TRUE(m.console.OutputText().starts_with("Runtime error 2 at "));
}

TEST_F(TextRuntimeTest, TheEndOfTheProgramClosesStandardOutputSoItsBytesAreSent) {
  script.flushKeepsBytes = true;
  runtime.Output() = ScriptedOutput(script);
  DeviceScript inputScript;
  runtime.Input() = ScriptedInput(inputScript);
  runtime.Write(runtime.Output(), "bye");
  runtime.SetIoResult(kDiskWriteError);  // a pending result does not keep them back
  const sim::RunResult run = sim::CatchExit([&] { runtime.Halt(6); });
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.status, 6);
  EXPECT_EQ(script.calls, (std::vector<std::string>{"flush bye", "transfer bye", "close"}));
  EXPECT_EQ(inputScript.calls, (std::vector<std::string>{"close"}));
  EXPECT_EQ(runtime.Output().mode, kModeClosed);
  EXPECT_EQ(runtime.Input().mode, kModeClosed);
}

// A caller who stopped reading: the write's drain waited its 300 seconds
// and failed with 195. The report of that error closes standard output;
// asking the stuck line to send and drain once more made the caller wait
// another 300 seconds for nothing. A write that fails on a line that still
// works (the carrier went: 192) is not tried again either, and a close
// after a good write still sends what the device holds.
TEST_F(TextRuntimeTest, TheReportOfAFailedWriteDoesNotAskTheStuckOutputAgain) {
  struct Case {
    std::uint16_t failure;  // of the last flush; 0: it went well
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {195, {"flush late", "close"}},
      {192, {"flush late", "close"}},
      {0, {"flush late", "transfer ", "close"}},
  };
  for (const Case& c : cases) {
    TextRuntime fresh{m.files, m.console, m.process};
    DeviceScript output;
    output.flushResult = c.failure;
    fresh.Output() = ScriptedOutput(output);
    DeviceScript input;
    fresh.Input() = ScriptedInput(input);
    const std::uint16_t reported = c.failure == 0 ? std::uint16_t{kDiskWriteError} : c.failure;
    const sim::RunResult run = sim::CatchExit([&] {
      fresh.Write(fresh.Output(), "late", IoCheck::kOff);
      fresh.RunError(reported, CodeLocation::Here());
    });
    EXPECT_TRUE(run.exited) << c.failure;
    EXPECT_EQ(output.calls, c.calls) << c.failure;
  }
}

}  // namespace
}  // namespace dovian::runtime
