// The door library's state for one run, and its start-up. One Door per run;
// a test may make many in one process.
#pragma once

#include "door/carrier_state.h"
#include "door/colour.h"
#include "door/colour_state.h"
#include "door/date_time.h"
#include "door/delay.h"
#include "door/device_state.h"
#include "door/door_settings.h"
#include "door/error_status.h"
#include "door/fossil_port.h"
#include "door/local_keyboard.h"
#include "door/local_line_driver.h"
#include "door/platform/machine.h"
#include "door/remote_devices.h"
#include "door/runtime/text_runtime.h"

namespace dovian {

class Door {
 public:
  explicit Door(platform::Machine& machine);
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  // Runs once when the program starts, before anything else of the library:
  // calibrates the delay, shows the date banner (on its one day), gives the
  // settings their start values, and keeps the console devices.
  void LibraryStartup();

  platform::Machine& machine;
  runtime::TextRuntime runtime;
  ErrorStatus errors;
  DoorSettings settings;
  DelayTimer delay;
  LocalKeyboard keyboard;
  CarrierState carrier;
  DeviceState devices;
  ColourState attributes;
  Calendar calendar;
  // The driver every FOSSIL call goes to: the machine's, or the local line
  // when the caller is at the board's own keyboard.
  LocalLineDriver driver;
  // The caller's line: the FOSSIL port, the remote text devices on it, and
  // the colours written through them.
  FossilPort fossil;
  RemoteDevices remote;
  ColourControl colour;
};

// The banner shown on the local console when the library starts on
// 4 April 1988. Clears ErrorStatus first, whatever the date.
void DateBanner(platform::Timer& timer, runtime::TextRuntime& runtime, ErrorStatus& errors,
                DelayTimer& delay);

}  // namespace dovian
