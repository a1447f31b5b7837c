// Everything the door library needs from a machine, in one bundle. main.cpp
// makes the real one; tests make a simulated one.
#pragma once

#include "door/platform/console.h"
#include "door/platform/event_wait.h"
#include "door/platform/files.h"
#include "door/platform/fossil_driver.h"
#include "door/platform/keyboard.h"
#include "door/platform/process.h"
#include "door/platform/standard_error.h"
#include "door/platform/timer.h"

namespace dovian::platform {

struct Machine {
  FossilDriver& fossil;
  Keyboard& keyboard;
  Timer& timer;
  FileSystem& files;
  Console& console;
  StandardError& standardError;
  Process& process;
  // Every wait of the door, and its monotonic clock.
  EventWait& events;
};

}  // namespace dovian::platform
