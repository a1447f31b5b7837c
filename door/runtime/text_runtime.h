// The runtime's file and text-stream layer: the standard input and output
// slots, the pending I/O result, text statements on devices, text and binary
// files, and the end of the program.
//
// The pending I/O result follows one rule everywhere: a failing operation
// sets it; while it is set, text reads and writes do nothing; reading it
// through TakeIoResult() sets it back to 0. A statement made with I/O
// checking on ends the program when a result is pending at its end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "door/platform/console.h"
#include "door/platform/files.h"
#include "door/platform/process.h"
#include "door/runtime/code_location.h"
#include "door/runtime/text_device.h"

namespace dovian::runtime {

// Whether a statement runs with I/O checking on.
enum class IoCheck { kOff, kOn };

// Files read through the text layer get a larger buffer than the 128 bytes
// of a console or remote device, as a program would give them with its own
// text buffer: the file list can be gigabytes, and a bigger buffer only
// changes how often the device is asked for more. With 256 KiB a list of
// gigabytes takes a few thousand reads; larger pieces were measured no
// faster, and the door's memory stays small.
inline constexpr std::uint32_t kFileBufferSize = 256 * 1024;

// Where a text appended to a file begins.
enum class AppendStart {
  kAtEnd,  // right after the file's last byte
  // On a line of its own: when the file's last byte is not LF, the text is
  // preceded by CR LF (by LF alone after a CR), so that a piece another
  // write left without its line end stays a line of its own and the text
  // is not glued to it. A file that ends in LF alone gets nothing.
  kOwnLine,
};

// Runtime error numbers of the stream layer itself.
inline constexpr std::uint16_t kErrNotOpenForInput = 104;
inline constexpr std::uint16_t kErrNotOpenForOutput = 105;

// A file opened for reading or writing records and blocks of bytes.
struct BinaryFile {
  std::unique_ptr<platform::File> file;
};

class TextRuntime {
 public:
  TextRuntime(platform::FileSystem& files, platform::Console& console, platform::Process& process);

  // The standard input and output slots; they start as the console devices.
  TextDevice& Input() { return input_; }
  TextDevice& Output() { return output_; }

  // Fresh console devices, open on the process's standard input and output.
  TextDevice ConsoleInputDevice();
  TextDevice ConsoleOutputDevice();

  // The pending I/O result: reading it clears it.
  std::uint16_t TakeIoResult();
  std::uint16_t PendingIoResult() const { return pending_; }
  // Records a failed operation's result (0 is ignored).
  void SetIoResult(std::uint16_t result);

  // --- Text statements. Each call is one whole statement: it ends with the
  // device's flush unless a result is pending, and with `check` on a pending
  // result then ends the program with a runtime error at `where`.

  // Write(device, text).
  void Write(TextDevice& device, std::string_view text, IoCheck check = IoCheck::kOn,
             CodeLocation where = CodeLocation::Here());
  // WriteLn(device, text): the text, then CR LF.
  void WriteLine(TextDevice& device, std::string_view text = {}, IoCheck check = IoCheck::kOn,
                 CodeLocation where = CodeLocation::Here());
  // ReadLn(device, s): at most `maxLength` characters, stopping before CR or
  // Ctrl-Z, then the rest of the line is skipped through CR and a following LF.
  std::string ReadLine(TextDevice& device, std::size_t maxLength, IoCheck check = IoCheck::kOn,
                       CodeLocation where = CodeLocation::Here());
  // The same statement for a reader of many lines, which looks at each
  // line only until its next operation on `device`: a line that lies whole
  // in the buffer is answered where it lies, any other is gathered in
  // `spill`. Nothing is copied or allocated for the usual line of a file.
  // The usual line of a file takes the inline path: a file of millions of
  // lines pays for no call and no statement end on each of them.
  std::string_view ReadLineInPlace(TextDevice& device, std::size_t maxLength, std::string& spill,
                                   IoCheck check = IoCheck::kOn,
                                   CodeLocation where = CodeLocation::Here()) {
    std::string_view line;
    if (TakePlainLine(device, maxLength, line)) return line;
    return ReadLineGeneral(device, maxLength, spill, check, where);
  }
  // Read(device, c): one character; Ctrl-Z (26) at the end of the input or
  // while a result is pending.
  std::uint8_t ReadChar(TextDevice& device, IoCheck check = IoCheck::kOn,
                        CodeLocation where = CodeLocation::Here());
  // ReadLn(device): skips the rest of the line through CR and a following LF.
  void SkipLine(TextDevice& device, IoCheck check = IoCheck::kOn,
                CodeLocation where = CodeLocation::Here());
  // Eof(device): the input is exhausted or its next character is Ctrl-Z.
  bool Eof(TextDevice& device, IoCheck check = IoCheck::kOn,
           CodeLocation where = CodeLocation::Here()) {
    // The next character is in the buffer: no statement can have failed.
    if (pending_ == 0 && device.mode == kModeInput && device.bufferPos < device.bufferEnd) {
      return device.buffer[device.bufferPos] == kCtrlZ;
    }
    return EofGeneral(device, check, where);
  }

  // --- Text files. Each sets the pending result on failure.

  // Reset: opens `name` for reading lines.
  void OpenTextRead(TextDevice& device, const std::string& name, IoCheck check = IoCheck::kOn,
                    CodeLocation where = CodeLocation::Here());
  // Append: opens an existing file for writing at its end, each line going
  // to the end as the file is when it is written. When its last 128 bytes
  // hold a Ctrl-Z, the file is first cut at the first of them, provided the
  // writers' lock came (files.h).
  void OpenTextAppend(TextDevice& device, const std::string& name, IoCheck check = IoCheck::kOn,
                      CodeLocation where = CodeLocation::Here());
  // The same, with the text beginning as `start` says. The file's last byte
  // is looked at just before the first write (under the writers' lock when
  // it came), so a writer that comes in between can still glue onto it.
  void OpenTextAppend(TextDevice& device, const std::string& name, AppendStart start,
                      IoCheck check = IoCheck::kOn, CodeLocation where = CodeLocation::Here());
  // Rewrite: creates the file empty, open for writing.
  void CreateText(TextDevice& device, const std::string& name, IoCheck check = IoCheck::kOn,
                  CodeLocation where = CodeLocation::Here());
  // The same, only when the file does not exist yet; the pending result is
  // kFileExists when it does.
  void CreateNewText(TextDevice& device, const std::string& name, IoCheck check = IoCheck::kOn,
                     CodeLocation where = CodeLocation::Here());
  // Close: an output device first sends what it holds (its transfer), then
  // its close runs and the mode becomes closed.
  void Close(TextDevice& device, IoCheck check = IoCheck::kOn,
             CodeLocation where = CodeLocation::Here());

  // --- Binary files: each runs whatever is pending and sets the pending
  // result on failure.

  void OpenBinary(BinaryFile& file, const std::string& name);
  // Reads the front of the file into `bytes`: all of them, or as many as a
  // shorter file holds; answers the number read. A file shorter than
  // `bytes` leaves `shortError` pending (0 where a short file is no fault,
  // 100 where a fixed record must be whole).
  std::size_t ReadFront(BinaryFile& file, std::span<std::uint8_t> bytes, std::uint16_t shortError);
  // The file's size in bytes; 0 when the query fails.
  std::uint64_t BinarySize(BinaryFile& file);
  void CloseBinary(BinaryFile& file);

  // --- The end of the program.

  // An I/O-checked point: a pending result ends the program with it.
  void CheckIo(CodeLocation where = CodeLocation::Here());
  // Closes standard input and output, then ends the program with `status`.
  [[noreturn]] void Halt(int status);
  // Closes standard input and output, writes "Runtime error N at LOC." on
  // the local console and ends the program with N as status.
  [[noreturn]] void RunError(std::uint16_t code, CodeLocation where);

 private:
  // A line read's usual case, for a file device: with nothing pending, a
  // line whose CR LF lies in the buffer with no Ctrl-Z before it is taken
  // where it lies, cut at `maxLength`. The statement's end has nothing to
  // do then (a file's input flush does nothing, and nothing is pending).
  // False when the general read must run.
  bool TakePlainLine(TextDevice& device, std::size_t maxLength, std::string_view& line) {
    if (pending_ != 0 || device.mode != kModeInput || device.bufferPos >= device.plainEnd) {
      return false;
    }
    const std::uint8_t* at = device.buffer.data() + device.bufferPos;
    const std::uint8_t* end = device.buffer.data() + device.bufferEnd;
    const std::uint8_t* plainEnd =
        device.buffer.data() + std::min(device.plainEnd, device.bufferEnd);
    const auto* cr = static_cast<const std::uint8_t*>(
        std::memchr(at, kCr, static_cast<std::size_t>(plainEnd - at)));
    if (cr == nullptr || cr + 1 >= end || cr[1] != kLf) return false;
    const auto length = static_cast<std::size_t>(cr - at);
    line = std::string_view(reinterpret_cast<const char*>(at), std::min(length, maxLength));
    device.bufferPos = static_cast<std::uint32_t>(device.bufferPos + length + 2);
    return true;
  }
  std::string_view ReadLineGeneral(TextDevice& device, std::size_t maxLength, std::string& spill,
                                   IoCheck check, CodeLocation where);
  bool EofGeneral(TextDevice& device, IoCheck check, CodeLocation where);
  // The next character of the input without taking it; Ctrl-Z when there is
  // none. `refill` false looks only at what the buffer holds.
  bool PeekChar(TextDevice& device, std::uint8_t& c, bool refill = true);
  void PutChar(TextDevice& device, std::uint8_t c);
  void PutText(TextDevice& device, std::string_view text);
  bool StartRead(TextDevice& device);
  bool StartWrite(TextDevice& device);
  // A line read's general case: a line that goes on beyond what the buffer
  // holds, or ends without CR LF. Appends to `line`.
  void ReadAcrossBuffer(TextDevice& device, std::size_t maxLength, std::string& line);
  void SkipToLineEnd(TextDevice& device);
  void EndStatement(TextDevice& device, IoCheck check, CodeLocation where);
  void CloseQuietly(TextDevice& device);
  // Runs a transfer or flush of `device`, noting how the standard output's
  // last one ended.
  std::uint16_t Run(const DeviceProc& operation, TextDevice& device);
  using CreateCall = std::uint16_t (platform::FileSystem::*)(const std::string&,
                                                             std::unique_ptr<platform::File>&);
  void CreateWith(CreateCall create, TextDevice& device, const std::string& name, IoCheck check,
                  CodeLocation where);
  TextDevice FileDevice(std::unique_ptr<platform::File> file, const std::string& name,
                        std::uint16_t mode, AppendStart start = AppendStart::kAtEnd);
  // Cuts `file` at the first Ctrl-Z among its last 128 bytes, if any.
  static std::uint16_t CutEndOfFileMark(platform::File& file);

  platform::FileSystem& files_;
  platform::Console& console_;
  platform::Process& process_;
  std::uint16_t pending_ = 0;
  std::uint16_t nextHandle_ = 5;  // DOS hands out 5 and up after the standard handles
  bool halting_ = false;
  bool outputFailed_ = false;  // the standard output's last transfer or flush failed
  TextDevice input_;
  TextDevice output_;
};

}  // namespace dovian::runtime
