/*
 * Drives the caller's line through the library's text devices on a simulated machine with its own
 * driver, clock, console and keyboard. A test usually opens the remote devices, lets the simulated
 * caller send bytes or lose the carrier, and reads or writes through the runtime. It then checks
 * both ends: what the program got, including the pending result, and what reached the line.
 * Settings are copied into the devices at the opening, so tests that need a special echo or
 * time-out set it before they open.
 */
#include "door/remote_devices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "door/door.h"
#include "tests/sim/sim_machine.h"
#include "tests/support/library_run.h"

namespace {

using namespace std::chrono_literals;
using dovian::ErrCarrierLost;
using dovian::ErrInputTimeout;
using dovian::ErrNoCarrier;
using dovian::ErrNoFossil;
using dovian::runtime::IoCheck;
using dovian::runtime::kModeInput;
using dovian::runtime::kModeOutput;
using dovian::runtime::kNoHandle;
using dovian::runtime::TextDevice;
using F = dovian::platform::FossilFunction;

// The library started on a simulated machine, with the caller's line on
// port 0 opened the way the program opens it.
struct Rig {
  // Startup leaves the library in local mode; the line comes into use with Open.
  Rig() { door.LibraryStartup(); }

  // OpenRemote on `number`; answers the code the program takes right after.
  std::int16_t Open(bool carrier = true, std::uint16_t number = 0) {
    // The carrier must be set before the opening, which looks at it and reports ErrNoCarrier when
    // it is missing.
    m.fossil.Port(number).SetCarrier(carrier);
    door.remote.OpenRemote(number, 0);
    // Taking the code also clears it. Left pending, it would make the next read or write fail
    // without touching the line.
    return door.errors.TakeError();
  }
  TextDevice& In() { return door.runtime.Input(); }
  TextDevice& Out() { return door.runtime.Output(); }
  // With checking off, a failure stays pending after the statement, where Result can fetch it.
  std::string ReadLine() { return door.runtime.ReadLine(In(), 255, IoCheck::kOff); }
  void Write(std::string_view text) { door.runtime.Write(Out(), text, IoCheck::kOff); }
  // The pending I/O result of the last statement, taken.
  std::uint16_t Result() { return door.runtime.TakeIoResult(); }

  // The machine comes first because the door is built on it and the line refers to a port inside
  // it.
  sim::SimMachine m;
  dovian::Door door{m.Machine()};
  sim::SimPort& line = m.fossil.Port(0);
};

class RemoteDevicesTest : public ::testing::Test, protected Rig {};

// --- Opening -------------------------------------------------------------------

TEST(OpenRemoteTest, FallsBackToTheConsoleOnlyWhenNoDriverAnswers) {
  struct Case {
    const char* what;
    bool driver;
    bool carrier;
    std::int16_t code;
    bool localMode;
  };
  // Only a missing driver sends the devices back to the console. A missing carrier is reported
  // too, but the devices stay on the driver.
  const Case cases[] = {
      {"no driver", false, false, ErrNoFossil, true},
      {"no carrier", true, false, ErrNoCarrier, false},
      {"caller on line", true, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.line.SetDriverPresent(c.driver);
    rig.door.settings.line.localEcho = 1;
    EXPECT_EQ(rig.Open(c.carrier), c.code);
    EXPECT_EQ(rig.door.devices.localMode, c.localMode);
    rig.door.runtime.WriteLine(rig.Out(), "hi", IoCheck::kOff);
    EXPECT_EQ(rig.Result(), 0);
    if (c.localMode) {
      EXPECT_EQ(rig.In().handle, 0);
      EXPECT_EQ(rig.Out().handle, 1);
      EXPECT_EQ(rig.m.console.OutputText(), "hi\r\n");
    } else {
      // A remote device has no file handle, since its bytes go through the driver. The console
      // devices above have handles 0 and 1.
      EXPECT_EQ(rig.In().handle, kNoHandle);
      EXPECT_EQ(rig.In().mode, kModeInput);
      EXPECT_EQ(rig.Out().mode, kModeOutput);
      EXPECT_EQ(rig.m.console.OutputText(), "");
      // Without a carrier the text reaches the local screen through the driver.
      EXPECT_EQ(rig.line.LineText(), c.carrier ? "hi\r\n" : "");
      EXPECT_EQ(rig.line.LocalScreenText(), "hi\r\n");
    }
  }
}

TEST_F(RemoteDevicesTest, EachDeviceKeepsTheSettingsOfItsOpening) {
  // Port 2 is the program's own choice, while the opening below names port 5. The devices must
  // take 5 and the program's settings must still say 2 afterwards.
  door.settings = {.line = {.port = 2,
                            .localEcho = 1,
                            .localKeyboard = 0,
                            .carrierExitCode = 8,
                            .eightBit = 0,
                            .echo = 0,
                            .ignoreCarrier = 1},
                   .timeoutSecs = 120,
                   .characterFormat = 3};
  m.fossil.Port(5).SetCarrier(true);
  door.remote.OpenRemote(5, 2400);
  EXPECT_EQ(door.errors.TakeError(), 0);

  for (TextDevice* device : {&In(), &Out()}) {
    const dovian::runtime::DeviceSettings& s = device->settings;
    EXPECT_EQ(s.line.port, 5);
    EXPECT_EQ(s.rate, 2400);
    EXPECT_EQ(s.line.localEcho, 1);
    EXPECT_EQ(s.line.localKeyboard, 0);
    EXPECT_EQ(s.line.eightBit, 0);
    EXPECT_EQ(s.line.echo, 0);
    EXPECT_EQ(s.maskedEcho, 1);
    EXPECT_EQ(s.line.ignoreCarrier, 1);
    EXPECT_EQ(s.ansi, 0);
    EXPECT_EQ(s.timeout, 120);
    EXPECT_EQ(s.lastSentAttribute, 0);
  }
  // The opening ran selected: the program's own settings are back.
  EXPECT_EQ(door.settings.line.port, 2);
  EXPECT_EQ(door.settings.line.carrierExitCode, 8);
  EXPECT_EQ(m.fossil.CountCalls(F::kInitialise, 0, 5), 1);
}

TEST_F(RemoteDevicesTest, SetAnsiOnTheOutputLeavesTheInputAlone) {
  Open();
  // Input and output hold separate copies of the settings, so a change to one does not show in the
  // other.
  door.remote.SetAnsi(Out(), 1);
  EXPECT_EQ(Out().settings.ansi, 1);
  EXPECT_EQ(In().settings.ansi, 0);
}

TEST_F(RemoteDevicesTest, DtrAndPurgeGoToTheDevicesPortAndLeaveTheSelectionAsItWas) {
  // The devices are on port 4 while the program has port 0 selected, so a call that went to the
  // selected port would not be counted for port 4.
  Open(true, 4);
  door.remote.SetDtr(In(), 0);
  door.remote.PurgeInput(In());
  EXPECT_EQ(m.fossil.CountCalls(F::kDtr, 0, 4), 1);
  EXPECT_EQ(m.fossil.CountCalls(F::kPurgeInput, 0, 4), 1);
  EXPECT_EQ(door.settings.line.port, 0);
}

// --- The line editor -------------------------------------------------------------

TEST(LineEditorTest, EditsTheLineAndEchoesWhatTheCallerShouldSee) {
  struct Case {
    const char* what;
    std::uint8_t echo;
    std::string typed;
    std::string read;
    std::string echoed;
  };
  // A deletion is echoed as backspace, space, backspace, which wipes the character from the
  // caller's screen. With nothing to delete there is no echo at all. Masked input echoes a dot for
  // each character, so ab, backspace, c gives two dots, the wipe and one more dot. The delete case
  // is written as two strings because the c would otherwise be read as part of the hex escape.
  const Case cases[] = {
      {"backspace", 1, "ab\bc\r", "ac", "ab\b \bc\r\n"},
      {"delete", 1,
       "ab\x7f"
       "c\r",
       "ac", "ab\b \bc\r\n"},
      {"backspace at the start", 1, "\b\x7fx\r", "x", "x\r\n"},
      {"control codes", 1, "a\tb\x1b\nc\x01\r", "abc", "abc\r\n"},
      {"bytes above 127", 1, "\x80\xE9\xFF\r", "\x80\xE9\xFF", "\x80\xE9\xFF\r\n"},
      {"masked", 0, "ab\bc\r", "ac", "..\b \b.\r\n"},
      {"masked empty line", 0, "\b\r", "", "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.door.settings.line.echo = c.echo;
    rig.Open();
    rig.line.CallerSends(c.typed);
    EXPECT_EQ(rig.ReadLine(), c.read);
    EXPECT_EQ(rig.Result(), 0);
    EXPECT_EQ(rig.line.LineText(), c.echoed);
  }
}

TEST_F(RemoteDevicesTest, ALineOf126CharactersAndEnterComeInOneTransfer) {
  Open();
  // The device's buffer holds 128 bytes, so 126 characters plus CR and LF fill it exactly.
  const std::string typed(126, 'x');
  line.CallerSends(typed + "\r");
  EXPECT_EQ(door.remote.RemoteRead(In()), 0);
  EXPECT_EQ(In().bufferEnd, 128);
  EXPECT_EQ(In().buffer[126], '\r');
  EXPECT_EQ(In().buffer[127], '\n');
  EXPECT_EQ(ReadLine(), typed);
}

TEST_F(RemoteDevicesTest, The127thCharacterEndsTheTransferAndBackspaceCannotReachBehindIt) {
  Open();
  const std::string typed(127, 'x');
  // After 127 characters there is no room for both CR and LF, so the transfer ends without a line
  // end. The backspaces fall into the next transfer, which starts with an empty buffer and gives
  // them nothing to delete.
  line.CallerSends(typed + "\b\b\ry\r");
  EXPECT_EQ(door.remote.RemoteRead(In()), 0);
  EXPECT_EQ(In().bufferEnd, 127);
  EXPECT_EQ(In().buffer[126], 'x');
  EXPECT_EQ(ReadLine(), typed);  // the rest of the line: the backspaces and Enter
  EXPECT_EQ(ReadLine(), "y");
}

TEST_F(RemoteDevicesTest, ATimeoutMidLineHandsOverAFinishedLineAndReports193) {
  door.settings.timeoutSecs = 1;
  Open();
  line.CallerSends("ab");
  EXPECT_EQ(ReadLine(), "ab");
  EXPECT_EQ(Result(), ErrInputTimeout);
  EXPECT_EQ(line.LineText(), "ab\r\n");
  // The two characters plus a CR and LF that the caller did not type. The line is finished, so the
  // reader gets it like any other.
  EXPECT_EQ(In().bufferEnd, 4);
}

TEST_F(RemoteDevicesTest, ACarrierLossMidLineHandsOverTheCharactersWithoutLineEnd) {
  Open();
  // A nonzero exit code would end the program on a lost carrier. The read has to suspend it and
  // put it back, which the last check confirms.
  door.settings.line.carrierExitCode = 8;  // never applies inside a device operation
  line.CallerSends("ab");
  line.SetCarrierAt(m.clock.Elapsed() + 100ms, false);
  std::string read;
  const sim::RunResult run = sim::CatchExit([&] { read = ReadLine(); });
  EXPECT_FALSE(run.exited);
  EXPECT_EQ(read, "ab");
  EXPECT_EQ(Result(), ErrCarrierLost);
  // Only a and b: unlike a time-out, a lost carrier adds no CR and LF.
  EXPECT_EQ(In().bufferEnd, 2);
  EXPECT_EQ(door.settings.line.carrierExitCode, 8);
}

TEST_F(RemoteDevicesTest, AnErrorPendingBeforeAReadTakesNoCharacter) {
  Open();
  line.CallerSends("abc\r");
  door.errors.Set(5);
  EXPECT_EQ(ReadLine(), "");
  EXPECT_EQ(Result(), 5);
  // The three letters and the Enter are still waiting. Taking the result above cleared the error,
  // so the next read gets them.
  EXPECT_EQ(line.CallerBytesLeft(), 4u);
  EXPECT_EQ(ReadLine(), "abc");
}

// --- Single keys ---------------------------------------------------------------

TEST_F(RemoteDevicesTest, ReadKeyAnyTakesOneKeyWithoutEchoAndTheNextLineReadsCleanly) {
  Open();
  line.CallerSends("yhello\r");
  EXPECT_EQ(door.remote.ReadKeyAny(), 'y');
  EXPECT_EQ(Result(), 0);
  // Reading a single key turns line mode off for a moment. If it stayed off, the ReadLine below
  // would not work as a line editor.
  EXPECT_TRUE(door.devices.lineMode);
  EXPECT_EQ(line.LineText(), "");
  EXPECT_EQ(ReadLine(), "hello");
}

TEST_F(RemoteDevicesTest, ReadKeyAnyTakesTheNextBufferedCharacterAndSkipsTheRestOfItsLine) {
  Open();
  line.CallerSends("abcd\r");
  // Reading one character still fetches the whole line into the buffer, so b, c, d and the line
  // end are left there.
  EXPECT_EQ(door.runtime.ReadChar(In(), IoCheck::kOff), 'a');
  line.CallerSends("z");
  EXPECT_EQ(door.remote.ReadKeyAny(), 'b');
  EXPECT_EQ(line.CallerBytesLeft(), 1u);  // no key was read from the line
  // Giving out b also discards c, d and the line end, so the next read starts with fresh input
  // from the caller.
  EXPECT_EQ(In().bufferPos, In().bufferEnd);
}

TEST(ReadKeyAnyTest, AFailureStaysPendingAndLineModeComesBack) {
  struct Case {
    const char* what;
    bool dropCarrier;
    std::uint8_t key;
    std::uint16_t result;
  };
  // A time-out answers with an Enter, a lost carrier with 0. The carrier drops after 200 ms, well
  // inside the one-second time-out, so the two causes cannot be confused.
  const Case cases[] = {
      {"time-out", false, '\r', ErrInputTimeout},
      {"carrier lost", true, 0, ErrCarrierLost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.door.settings.timeoutSecs = 1;
    rig.Open();
    if (c.dropCarrier) rig.line.SetCarrierAt(rig.m.clock.Elapsed() + 200ms, false);
    EXPECT_EQ(rig.door.remote.ReadKeyAny(), c.key);
    EXPECT_EQ(rig.door.errors.TakeIoError(), c.result);
    EXPECT_TRUE(rig.door.devices.lineMode);
  }
}

TEST_F(RemoteDevicesTest, ReadKeyAnyInTheLocalModeReadsTheKeyboardExtendedKeysInTwo) {
  // No line was opened, so the library is still in local mode. An extended key arrives as 0 first
  // and then its scan code, here 0x3B for F1.
  m.keyboard.Press(sim::kF1);
  EXPECT_EQ(door.remote.ReadKeyAny(), 0);
  EXPECT_EQ(door.remote.ReadKeyAny(), 0x3B);
}

// --- Writing -----------------------------------------------------------------------

// A write hands its bytes to the driver and returns: they count as sent,
// and leave while the door next waits.
TEST_F(RemoteDevicesTest, AWriteHandsItsBytesToTheDriverAndReturnsWithoutWaiting) {
  Open();
  // At this rate five bytes would need 50 ms to leave, so a clock that has not moved proves that
  // the write did not wait for them.
  line.SetOutputBuffer(0, 100);
  const sim::Nanos start = m.clock.Elapsed();
  Write("hello");
  EXPECT_EQ(Result(), 0);
  EXPECT_EQ(line.LineText(), "hello");
  EXPECT_EQ(m.clock.Elapsed(), start);
  EXPECT_EQ(m.events.Waits(), 0u);
}

// A write longer than the device's buffer goes out in pieces of 128, and a
// driver buffer smaller than the write only makes it wait for room: every
// byte arrives, in order, as soon as there is room for it.
TEST_F(RemoteDevicesTest, ALongWriteLosesNothingToADriverBufferSmallerThanIt) {
  Open();
  // The driver has room for 200 bytes and sends 1000 a second, one per millisecond. The first 200
  // of the 300 bytes are taken at once and the other 100 one by one, the last after 100 ms.
  line.SetOutputBuffer(200, 1000);
  const sim::Nanos start = m.clock.Elapsed();
  Write(std::string(300, 'x'));
  EXPECT_EQ(Result(), 0);
  EXPECT_EQ(line.LineText(), std::string(300, 'x'));

  std::vector<sim::Nanos> taken;
  for (const sim::FossilCall& call : m.fossil.CallsOf(F::kTransmitNoWait)) {
    // A result of 0 is a refusal for lack of room, after which the byte is offered again. Only the
    // accepted calls are counted.
    if (call.result != 0) taken.push_back(call.at);
  }
  ASSERT_EQ(taken.size(), 300u);
  EXPECT_EQ(taken[199], start);
  EXPECT_EQ(taken[200], start + 1ms) << "the first byte over waits for one byte of room";
  EXPECT_EQ(taken[299], start + 100ms);
}

TEST_F(RemoteDevicesTest, AnEarlierErrorMakesAWriteSendNothingAndFailWithIt) {
  Open();
  door.errors.Set(101);  // say, a failed log write nobody took
  Write("abc");
  EXPECT_EQ(Result(), 101);
  EXPECT_EQ(line.LineText(), "");
  // The refused text must also leave the buffer; otherwise abc would go out ahead of the d written
  // next.
  EXPECT_EQ(Out().bufferPos, 0);
  Write("d");
  EXPECT_EQ(line.LineText(), "d");
}

TEST_F(RemoteDevicesTest, ACarrierLossDuringAWriteFailsTheWriteWithoutEndingTheProgram) {
  Open();
  // Outside a device operation this code would end the program on a lost carrier. Here the write
  // has to come back with an error, after the three bytes that got through.
  door.settings.line.carrierExitCode = 8;
  line.DropCarrierAfterBytes(3);
  const sim::RunResult run = sim::CatchExit([&] { Write("abcdef"); });
  EXPECT_FALSE(run.exited);
  EXPECT_EQ(Result(), ErrCarrierLost);
  EXPECT_EQ(line.LineText(), "abc");
}

TEST_F(RemoteDevicesTest, ALineAboveCom8WatchesItsOwnCarrierNotPort0s) {
  // Ports count from 0, so COM8 is port 7 and port 9 lies above it.
  EXPECT_EQ(Open(true, 9), 0);
  // Port 0 was never opened, so its record says no carrier.
  EXPECT_FALSE(door.carrier.carrierAtOpen[0]);
  Write("hi");
  EXPECT_EQ(Result(), 0);
  EXPECT_EQ(m.fossil.Port(9).LineText(), "hi");
}

TEST_F(RemoteDevicesTest, RestoreLocalBringsTheConsoleBack) {
  Open();
  door.remote.RestoreLocal();
  EXPECT_TRUE(door.devices.localMode);
  door.runtime.WriteLine(Out(), "Fossil Problem", IoCheck::kOff);
  EXPECT_EQ(m.console.OutputText(), "Fossil Problem\r\n");
  // The carrier is still there, so the empty line shows that the output has really moved to the
  // console.
  EXPECT_EQ(line.LineText(), "");
}

}  // namespace
