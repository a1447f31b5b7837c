/*
 * Wires one door's parts together over a machine's devices and puts them into their start state.
 * The parts share the settings, error, carrier, device and colour records by being handed the same
 * members. LibraryStartup calibrates the delay, lets DateBanner greet on one fixed date, then
 * resets the records to local mode.
 */
#include "door/door.h"

#include <array>
#include <cstdint>
#include <string>

namespace dovian {
namespace {

// The message under the banner, stored with each character raised by its
// 1-based position (modulo 256) so that it does not stand in the binary as
// plain text; DateBanner undoes that one byte at a time.
constexpr std::array<std::uint8_t, 46> kBannerMessage = [] {
  constexpr char kPlain[] = "Happy birthday, Dovian! Four years of doors...";
  // The array size leaves out the literal's closing NUL; a message of another length stops the
  // build here.
  static_assert(sizeof(kPlain) - 1 == 46);
  std::array<std::uint8_t, 46> stored{};
  for (std::size_t i = 0; i < stored.size(); ++i) {
    // 'H' (72) at index 0 is stored as 73, 'a' (97) at index 1 as 99.
    stored[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(kPlain[i]) + i + 1);
  }
  return stored;
}();

}  // namespace

Door::Door(platform::Machine& m)
    : machine(m),
      runtime(m.files, m.console, m.process),
      errors(runtime),
      delay(m.timer),
      keyboard(m.keyboard, m.timer, m.events),
      driver(m.fossil, m.console, m.events),
      fossil(driver, settings, errors, carrier, driver, keyboard, runtime),
      remote(runtime, fossil, driver, settings, errors, carrier, devices, keyboard),
      colour(runtime, devices, attributes) {}

void Door::LibraryStartup() {
  // Must precede the banner: its closing pause uses this measurement, and with the initial count
  // of 0 it would end at once.
  delay.CalibrateDelay();
  DateBanner(machine.timer, runtime, errors, delay);
  settings = DoorSettings{};
  attributes.localAttr = 0;
  devices.lineMode = true;
  devices.localMode = true;
  devices.savedConsoleInput = runtime.Input();
  devices.savedConsoleOutput = runtime.Output();
}

void DateBanner(platform::Timer& timer, runtime::TextRuntime& runtime, ErrorStatus& errors,
                DelayTimer& delay) {
  // Comes before the date test, so the error status is cleared on every day, not just when the
  // banner shows.
  errors.Set(0);
  const platform::LocalTime today = timer.Now();
  if (today.year != 1988 || today.month != 4 || today.day != 4) return;

  using runtime::IoCheck;
  runtime::TextDevice& out = runtime.Output();
  runtime.WriteLine(out, {}, IoCheck::kOff);
  runtime.Write(out, "Dovian Version 1.00\xE0", IoCheck::kOff);
  runtime.WriteLine(out, " For OPUS V1.0x or 1.10 (CTL-Version " + std::to_string(17) + ")",
                    IoCheck::kOff);
  runtime.WriteLine(out, {}, IoCheck::kOff);
  for (std::size_t i = 0; i < kBannerMessage.size(); ++i) {
    // The cast keeps the low 8 bits, which undoes the raise: 73 - 1 gives 72, 'H'.
    const char c = static_cast<char>(static_cast<std::uint8_t>(kBannerMessage[i] - (i + 1)));
    runtime.Write(out, std::string_view(&c, 1), IoCheck::kOff);
  }
  runtime.WriteLine(out, {}, IoCheck::kOff);
  runtime.WriteLine(out, {}, IoCheck::kOff);
  delay.Delay(1000);
}

}  // namespace dovian
