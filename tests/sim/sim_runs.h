// A driver that takes runs (FossilDriver::TransmitRun) in front of the
// simulated one, each run made of the simulated driver's own calls as the
// run's contract describes them: so a test can hold the library's sending
// in runs against its sending byte by byte on the same script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "door/platform/fossil_driver.h"
#include "tests/sim/sim_fossil.h"

namespace sim {

class SimRuns final : public dovian::platform::FossilDriver {
 public:
  explicit SimRuns(SimFossil& fossil) : fossil_(fossil) {}

  std::uint16_t Call(FossilFunction function, std::uint8_t argument, std::uint16_t port) override {
    return fossil_.Call(function, argument, port);
  }
  dovian::platform::RunSent TransmitRun(std::span<const std::uint8_t> bytes, bool echo,
                                        std::uint16_t port) override {
    ++runs_;
    dovian::platform::RunSent sent;
    for (const std::uint8_t c : bytes) {
      if (!Carrier(port) || !fossil_.Port(port).HasRoom()) break;
      fossil_.Call(FossilFunction::kTransmitNoWait, c, port);
      ++sent.bytes;
      sent.carrier = Carrier(port);
      if (!sent.carrier) break;
      if (echo) fossil_.Call(FossilFunction::kLocalWrite, c, port);
    }
    return sent;
  }
  void SendUtf8(std::uint16_t port) override { fossil_.SendUtf8(port); }
  bool BindTelnet(std::uint16_t port, int fd, std::string& why) override {
    return fossil_.BindTelnet(port, fd, why);
  }

  // How many runs the library asked for.
  int Runs() const { return runs_; }

 private:
  bool Carrier(std::uint16_t port) {
    return (fossil_.Call(FossilFunction::kStatus, 0, port) & dovian::platform::kStatusCarrier) != 0;
  }

  SimFossil& fossil_;
  int runs_ = 0;
};

}  // namespace sim
