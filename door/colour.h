// Colours as ANSI sequences: one PC text attribute changed as asked and sent
// to the caller only when it changed (and only to an ANSI caller), or always
// written to the console in the local mode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/colour_state.h"
#include "door/device_state.h"
#include "door/runtime/text_runtime.h"

namespace dovian {

// Character n is the ANSI colour digit of PC colour n.
inline constexpr std::string_view kColourMap = "04261537";

// ESC "[0;4b(;1);3f(;5)m" for attribute `attr`: reset, background, bright,
// foreground, blink. At most 14 characters.
std::string AnsiSequence(std::uint8_t attr);

class ColourControl {
 public:
  ColourControl(runtime::TextRuntime& runtime, DeviceState& devices, ColourState& attributes);

  // Sets colour, bright and blink (80h alone adds blink) and emits it.
  void SetTextColor(std::uint8_t c);
  // Sets the background colour (low three bits) and emits it.
  void SetTextBackground(std::uint8_t c);
  // Writes the sequence of TextAttr to `device` when needed.
  void EmitAttribute(runtime::TextDevice& device, bool local);

 private:
  // A change of the attribute: the attribute before and the argument give
  // the attribute after.
  using AttributeRule = std::uint8_t (*)(std::uint8_t attr, std::uint8_t c);

  // Loads TextAttr from the destination's record, applies `rule` and emits.
  void Apply(AttributeRule rule, std::uint8_t c);

  runtime::TextRuntime& runtime_;
  DeviceState& devices_;
  ColourState& attributes_;
};

}  // namespace dovian
