// One session of the remote input device's line editor for the fuzz
// targets: a caller on port 0 with a carrier has sent `callerBytes`, and
// the program reads lines and single keys until they are used up.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "door/door.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/sim_run.h"

namespace fuzz {

// What a run is made of, from the front of the input.
struct LineEditorScript {
  std::uint8_t flags = 0;      // bit 0: 8-bit input; bit 1: echo
  std::uint8_t maxLength = 0;  // the line statements' maximum length
  std::uint8_t pattern = 0;    // bit i % 8 set: statement i reads one key
};

inline LineEditorScript ReadScript(FuzzInput& input) {
  LineEditorScript script;
  script.flags = input.Byte();
  script.maxLength = input.Byte();
  script.pattern = input.Byte();
  return script;
}

inline void RunLineEditor(const LineEditorScript& script,
                          std::span<const std::uint8_t> callerBytes) {
  using namespace std::chrono_literals;
  sim::SimMachine m;
  // Only the last statement may wait out its time-out: a few virtual
  // seconds in all, or the editor is stuck.
  m.clock.SetWaitLimit(30s);
  sim::SimPort& line = m.fossil.Port(0);
  line.SetCarrier(true);
  line.CallerSends(callerBytes);
  const bool eightBit = (script.flags & 1) != 0;
  const std::size_t maxLength = script.maxLength;

  const sim::RunResult result = RunOnSim(m, [&](dovian::Door& door) {
    door.settings.line.eightBit = eightBit ? 1 : 0;
    door.settings.line.localEcho = 1;
    door.settings.line.echo = (script.flags & 2) != 0 ? 1 : 0;
    door.settings.timeoutSecs = 1;
    door.remote.OpenRemote(0, 0);
    Require(door.errors.TakeError() == 0, "the line opens");

    // Every statement takes at least one byte or waits out the time-out.
    for (std::size_t i = 0; i <= callerBytes.size() + 1; ++i) {
      if ((script.pattern >> (i % 8) & 1) != 0) {
        static_cast<void>(door.remote.ReadKeyAny());
      } else {
        const std::string text =
            door.runtime.ReadLine(door.runtime.Input(), maxLength, dovian::runtime::IoCheck::kOff);
        Require(text.size() <= maxLength, "a line keeps to its maximum length");
        for (const char ch : text) {
          const auto c = static_cast<std::uint8_t>(ch);
          Require(c >= 32 && c != 127, "a line holds no control code");
          Require(eightBit || c < 128, "7-bit input has no byte above 127");
        }
      }
      const std::int16_t error = door.errors.TakeIoError();
      if (error != 0) {
        Require(error == dovian::ErrInputTimeout, "the only failure is the time-out");
        if (line.CallerBytesLeft() == 0) return;
      }
    }
    Require(false, "every statement takes a byte or times out");
  });
  Require(!result.exited, "reading never ends the program");
}

}  // namespace fuzz
