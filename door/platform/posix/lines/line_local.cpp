#include "door/platform/posix/lines/line_local.h"

namespace dovian::platform::posix {
namespace {

class LocalLine final : public Line {
 public:
  explicit LocalLine(const LocalScreen* screen) : screen_(screen) {}

  bool Open(std::string&) override { return true; }
  LineStatus Status() override {
    return LineStatus{false, false, screen_ == nullptr || !screen_->Holding(), !Stuck()};
  }
  std::optional<std::uint8_t> Receive() override { return std::nullopt; }
  // A screen that takes nothing takes no more of the caller's bytes: the
  // door's send then waits for room, and finds its output stuck.
  bool Transmit(std::uint8_t) override { return !Stuck(); }
  void SetDtr(bool) override {}
  void SetRate(std::uint8_t) override {}
  void SetFlowControl(std::uint8_t) override {}
  void PurgeInput() override {}
  void PurgeOutput() override {}
  // Its bytes reach nobody; the screen that shows them is told by the driver.
  void SendUtf8() override {}
  bool InputBuffered() override { return false; }
  void Watch(std::vector<pollfd>&, WaitKind) override {}
  // The screen's: a caller who no longer reads his screen is a caller who
  // no longer reads his line.
  std::optional<std::chrono::steady_clock::time_point> HeldSince() override {
    return screen_ != nullptr ? screen_->HeldSince() : std::nullopt;
  }

 private:
  bool Stuck() const { return screen_ != nullptr && screen_->Stuck(); }

  const LocalScreen* screen_;
};

}  // namespace

std::unique_ptr<Line> MakeLocalLine(const LocalScreen* screen) {
  return std::make_unique<LocalLine>(screen);
}

}  // namespace dovian::platform::posix
