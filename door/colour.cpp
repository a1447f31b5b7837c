#include "door/colour.h"

namespace dovian {
namespace {

constexpr std::uint8_t kBlink = 0x80;
constexpr std::uint8_t kBright = 0x08;
constexpr std::uint8_t kBackgroundMask = 0x70;
// Foreground colour, bright and blink: what a colour request replaces.
constexpr std::uint8_t kForegroundMask = 0x8F;
constexpr std::uint8_t kColourBits = 0x07;
constexpr int kBackgroundShift = 4;

// 80h alone adds blink; any other value sets colour, bright and blink
// anew, keeping the background.
std::uint8_t WithForeground(std::uint8_t attr, std::uint8_t c) {
  if (c == kBlink) return static_cast<std::uint8_t>(attr | kBlink);
  return static_cast<std::uint8_t>((attr & kBackgroundMask) | (c & kForegroundMask));
}

std::uint8_t WithBackground(std::uint8_t attr, std::uint8_t c) {
  return static_cast<std::uint8_t>((attr & kForegroundMask) |
                                   ((c & kColourBits) << kBackgroundShift));
}

}  // namespace

std::string AnsiSequence(std::uint8_t attr) {
  // ESC [ 0 resets, 4b sets the background, 1 bright, 3f the foreground,
  // 5 blink: the whole attribute, whatever the terminal showed before.
  std::string s = "\x1b[0;4";
  s += kColourMap[(attr >> kBackgroundShift) & kColourBits];
  if (attr & kBright) s += ";1";
  s += ";3";
  s += kColourMap[attr & kColourBits];
  if (attr & kBlink) s += ";5";
  s += 'm';
  return s;
}

ColourControl::ColourControl(runtime::TextRuntime& runtime, DeviceState& devices,
                             ColourState& attributes)
    : runtime_(runtime), devices_(devices), attributes_(attributes) {}

void ColourControl::EmitAttribute(runtime::TextDevice& device, bool local) {
  // The caller's line gets a sequence only when the attribute changed.
  if (!local && attributes_.textAttr == device.settings.lastSentAttribute) return;
  // Recorded before the write, so that a failed sequence is not sent again.
  if (local) {
    attributes_.localAttr = attributes_.textAttr;
  } else {
    device.settings.lastSentAttribute = attributes_.textAttr;
  }
  // The write statement ends with the device's flush, so the sequence leaves
  // at once; a failure stays pending for the caller's next check.
  runtime_.Write(device, AnsiSequence(attributes_.textAttr), runtime::IoCheck::kOff);
}

void ColourControl::Apply(AttributeRule rule, std::uint8_t c) {
  runtime::TextDevice& out = runtime_.Output();
  if (!devices_.localMode) {
    if (!out.settings.ansi) return;
    attributes_.textAttr = rule(out.settings.lastSentAttribute, c);
    EmitAttribute(out, false);
  } else {
    // The console receives every request, ANSI flag or not.
    attributes_.textAttr = rule(attributes_.localAttr, c);
    EmitAttribute(out, true);
  }
}

void ColourControl::SetTextColor(std::uint8_t c) {
  Apply(WithForeground, c);
}

void ColourControl::SetTextBackground(std::uint8_t c) {
  Apply(WithBackground, c);
}

}  // namespace dovian
