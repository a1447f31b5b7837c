// Standard input and output bound to the caller's line: the remote input
// device (a small line editor, or one key at a time) and the remote output
// device (handed to the driver and drained after every statement, which
// counts the bytes as sent: they reach the caller when the door next waits),
// each with its own copy of the line settings; and the way back to the
// console when no driver answers.
#pragma once

#include <cstdint>

#include "door/device_state.h"
#include "door/door_settings.h"
#include "door/error_status.h"
#include "door/fossil_port.h"
#include "door/local_keyboard.h"
#include "door/platform/fossil_driver.h"
#include "door/runtime/text_runtime.h"

namespace dovian {

class RemoteDevices {
 public:
  RemoteDevices(runtime::TextRuntime& runtime, FossilPort& port, platform::FossilDriver& driver,
                DoorSettings& settings, ErrorStatus& errors, CarrierState& carrier,
                DeviceState& devices, LocalKeyboard& keyboard);

  // Binds standard input and output to `port`; the opening's result stays in
  // ErrorStatus. Without a driver the console devices come back.
  void OpenRemote(std::uint16_t port, std::uint16_t rate);
  // Puts the console devices saved at start-up back; the local mode is on.
  void RestoreLocal();
  // One key, unechoed, without Enter: from the caller, or from the local
  // keyboard in the local mode. A failure stays as the pending I/O result.
  std::uint8_t ReadKeyAny();
  void SetAnsi(runtime::TextDevice& device, std::uint8_t flag);
  void SetDtr(runtime::TextDevice& device, std::uint8_t on);
  void PurgeInput(runtime::TextDevice& device);

  // Sets `device` up as a remote device and opens its port.
  void InitDevice(runtime::TextDevice& device, std::uint16_t port, std::uint16_t rate);
  // Makes a device's settings current for one device operation, and back.
  void SelectDevice(const runtime::DeviceSettings& settings);
  void RestoreSelection();
  // The device operations.
  std::uint16_t DeviceOpen(runtime::TextDevice& device);
  std::uint16_t RemoteRead(runtime::TextDevice& device);
  std::uint16_t RemoteWrite(runtime::TextDevice& device);
  static std::uint16_t DeviceNoOp(runtime::TextDevice& device);

 private:
  runtime::TextRuntime& runtime_;
  FossilPort& port_;
  platform::FossilDriver& driver_;
  DoorSettings& settings_;
  ErrorStatus& errors_;
  CarrierState& carrier_;
  DeviceState& devices_;
  LocalKeyboard& keyboard_;
};

}  // namespace dovian
