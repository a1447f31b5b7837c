#include "door/platform/posix/lines/line_local.h"

namespace dovian::platform::posix {
namespace {

class LocalLine final : public Line {
 public:
  bool Open(std::string&) override { return true; }
  LineStatus Status() override { return LineStatus{false, false, true, true}; }
  std::optional<std::uint8_t> Receive() override { return std::nullopt; }
  bool Transmit(std::uint8_t) override { return true; }
  void SetDtr(bool) override {}
  void SetRate(std::uint8_t) override {}
  void SetFlowControl(std::uint8_t) override {}
  void PurgeInput() override {}
  void PurgeOutput() override {}
  // Its bytes reach nobody; the screen that shows them is told by the driver.
  void SendUtf8() override {}
  bool InputBuffered() override { return false; }
  void Watch(std::vector<pollfd>&, WaitKind) override {}
};

}  // namespace

std::unique_ptr<Line> MakeLocalLine() {
  return std::make_unique<LocalLine>();
}

}  // namespace dovian::platform::posix
