// The carrier watch's memory: the carrier seen when the current port was
// opened, and the carrier at opening of every port number.
#pragma once

#include <bitset>
#include <cstdint>

namespace dovian {

struct CarrierState {
  // Carrier of CurrentPort when it was opened; every carrier watch compares
  // the present carrier with it.
  bool expectedCarrier = false;
  // Carrier of each port when FossilOpen last opened it. A port number is
  // 16 bits and the parameter file may name any of them, so every number
  // has its flag.
  std::bitset<65536> carrierAtOpen;
};

}  // namespace dovian
