// The text layer takes lines and writes in runs of bytes rather than one
// byte at a time. These tests hold the runs to what a byte at a time gives:
// a line stops at the first CR or Ctrl-Z wherever it falls, a line read in
// place is the line a copying read gives, and a write hands its device
// exactly the pieces the byte-at-a-time layer handed it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/runtime/text_runtime.h"
#include "tests/sim/sim_machine.h"

namespace dovian::runtime {
using platform::kDiskWriteError;

namespace {

std::string Letters(std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

class TextRuntimeRunsTest : public ::testing::Test {
 protected:
  // The file `contents` opened for reading lines.
  TextDevice OpenFile(const std::string& contents) {
    m.files.PutFile("F.TXT", contents);
    TextDevice device;
    runtime.OpenTextRead(device, "F.TXT");
    return device;
  }

  sim::SimMachine m;
  TextRuntime runtime{m.files, m.console, m.process};
};

// The search for the line's end looks at several bytes at once; a CR or
// Ctrl-Z at any place of those groups, or just past the line's maximum,
// must stop it exactly there.
TEST_F(TextRuntimeRunsTest, ALineStopsAtTheFirstCrOrCtrlZWhereverItFalls) {
  constexpr std::size_t kMax = 80;
  for (const char stop : {'\r', '\x1a'}) {
    for (std::size_t at = 0; at <= kMax + 20; ++at) {
      SCOPED_TRACE(testing::Message() << (stop == '\r' ? "CR" : "Ctrl-Z") << " at " << at);
      // Another stop byte further on, so that only the first may count.
      TextDevice device = OpenFile(Letters(at) + stop + "\n" + "x\r" + "next\r\n");
      std::string spill;
      EXPECT_EQ(runtime.ReadLineInPlace(device, kMax, spill), Letters(std::min(at, kMax)));
      if (stop == '\r') {
        EXPECT_EQ(runtime.ReadLine(device, kMax), "x");
        EXPECT_EQ(runtime.ReadLine(device, kMax), "next");
      }
      // Ctrl-Z ends the text wherever it stands, also in the part of a long
      // line that is skipped.
      EXPECT_TRUE(runtime.Eof(device));
      runtime.Close(device);
    }
  }
}

// Lines of every length from 0 to past the maximum, so that the buffer
// ends fall inside lines, between CR and LF and between lines: the lines
// read in place are the lines of the file, cut at the maximum.
TEST_F(TextRuntimeRunsTest, LinesReadInPlaceAreTheFilesLinesWhereverBuffersEnd) {
  constexpr std::size_t kMax = 80;
  std::vector<std::string> lines;
  std::string contents;
  for (std::size_t n = 0; contents.size() < 2 * kFileBufferSize + 1000; ++n) {
    const std::string line = Letters(n % (kMax + 40));
    lines.push_back(line.substr(0, kMax));
    contents += line + "\r\n";
  }
  contents += "no line end";
  lines.push_back("no line end");

  TextDevice device = OpenFile(contents);
  std::vector<std::string> read;
  std::string spill;
  while (!runtime.Eof(device)) read.emplace_back(runtime.ReadLineInPlace(device, kMax, spill));
  EXPECT_EQ(read, lines);
  EXPECT_EQ(runtime.PendingIoResult(), 0);
}

// The buffer's pieces are looked at for Ctrl-Z once each; a Ctrl-Z in a
// later piece ends the text exactly there, and the lines before it, in
// that piece and in the earlier ones, are read whole.
TEST_F(TextRuntimeRunsTest, ACtrlZInALaterPieceEndsTheTextThereAndNotBefore) {
  constexpr std::size_t kMax = 80;
  std::vector<std::string> lines;
  std::string contents;
  for (std::size_t n = 0; contents.size() < kFileBufferSize + 1000; ++n) {
    lines.push_back(Letters(n % kMax));
    contents += lines.back() + "\r\n";
  }
  contents +=
      "last\x1a"
      "after the mark\r\nnot read\r\n";
  lines.emplace_back("last");

  TextDevice device = OpenFile(contents);
  std::vector<std::string> read;
  std::string spill;
  while (!runtime.Eof(device)) read.emplace_back(runtime.ReadLineInPlace(device, kMax, spill));
  EXPECT_EQ(read, lines);
  EXPECT_EQ(runtime.PendingIoResult(), 0);
}

// A write that begins with bytes already in the buffer: the device gets a
// full buffer each time the layer's position reaches its size, as when the
// bytes went in one at a time.
TEST_F(TextRuntimeRunsTest, WritesAfterEarlierBytesTransferEachFullBuffer) {
  std::vector<std::size_t> transfers;
  std::string sent;
  TextDevice device;
  device.mode = kModeOutput;
  device.transfer = [&](TextDevice& d) -> std::uint16_t {
    transfers.push_back(d.bufferPos);
    sent.append(d.buffer.begin(), d.buffer.begin() + d.bufferPos);
    d.bufferPos = 0;
    return 0;
  };
  // Like a text file: the bytes stay in the buffer until it is full.
  device.flush = [](TextDevice&) -> std::uint16_t { return 0; };

  std::string written;
  for (const std::size_t length : {50U, 200U, 0U, 77U, 128U, 1U, 300U}) {
    const std::string text = Letters(length);
    runtime.Write(device, text);
    written += text;
  }
  EXPECT_EQ(transfers, std::vector<std::size_t>(written.size() / 128, 128));
  EXPECT_EQ(sent + std::string(device.buffer.begin(), device.buffer.begin() + device.bufferPos),
            written);
}

// A device whose transfer does not empty its buffer: the layer must not
// write past the buffer's end, and the write fails instead.
TEST_F(TextRuntimeRunsTest, AWriteToADeviceWhoseTransferLeavesItFullFailsWithoutOverrun) {
  int transfers = 0;
  TextDevice device;
  device.mode = kModeOutput;
  device.transfer = [&](TextDevice&) -> std::uint16_t {
    ++transfers;
    return 0;
  };
  device.flush = [](TextDevice&) -> std::uint16_t { return 0; };
  runtime.Write(device, Letters(300), IoCheck::kOff);
  EXPECT_EQ(transfers, 1);
  EXPECT_EQ(device.bufferPos, kDeviceBufferSize);
  EXPECT_EQ(runtime.TakeIoResult(), kDiskWriteError);
}

}  // namespace
}  // namespace dovian::runtime
