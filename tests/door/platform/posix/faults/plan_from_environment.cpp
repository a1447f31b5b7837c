// The door built on the machine with faults (tembrel_with_faults): its
// fault plan, read from TEMBREL_FAULTS before main runs, is in force for
// the whole run. The variable holds "call=steps" parts split by ';', the
// steps split by ',' and met round and round: "pass", "interrupted",
// "wouldblock" or "short:N"; a part "sparefiles" leaves the regular files
// alone. "send=interrupted,pass;recv=short:1" interrupts every other send
// and takes the caller's bytes one at a time. A variable it cannot read
// ends the program before the door starts, so that no test runs a plan
// other than the one it wrote.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/door/platform/posix/faults/fault_plan.h"

namespace dovian::platform::posix::faults {
namespace {

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (!text.empty()) {
    const std::size_t end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return parts;
}

std::optional<Call> CallNamed(std::string_view name) {
  for (std::size_t i = 0; i < kCallKinds; ++i) {
    if (CallName(static_cast<Call>(i)) == name) return static_cast<Call>(i);
  }
  return std::nullopt;
}

std::optional<Step> StepNamed(std::string_view name) {
  if (name == "pass") return kPass;
  if (name == "interrupted") return kInterrupted;
  if (name == "wouldblock") return kWouldBlock;
  constexpr std::string_view kShort = "short:";
  if (!name.starts_with(kShort)) return std::nullopt;
  const std::string count(name.substr(kShort.size()));
  char* end = nullptr;
  const unsigned long most = std::strtoul(count.c_str(), &end, 10);
  if (count.empty() || *end != '\0' || most == 0) return std::nullopt;
  return Short(most);
}

[[noreturn]] void Refuse(std::string_view part) {
  std::fprintf(stderr, "TEMBREL_FAULTS: cannot read '%.*s'\n", static_cast<int>(part.size()),
               part.data());
  std::exit(99);
}

struct PlanFromEnvironment {
  PlanFromEnvironment() {
    const char* text = std::getenv("TEMBREL_FAULTS");
    if (text == nullptr) return;
    for (const std::string_view part : Split(text, ';')) {
      if (part == "sparefiles") {
        plan.SpareFiles();
        continue;
      }
      const std::size_t equals = part.find('=');
      const std::optional<Call> call =
          equals == std::string_view::npos ? std::nullopt : CallNamed(part.substr(0, equals));
      if (!call) Refuse(part);
      std::vector<Step> steps;
      for (const std::string_view name : Split(part.substr(equals + 1), ',')) {
        const std::optional<Step> step = StepNamed(name);
        if (!step) Refuse(part);
        steps.push_back(*step);
      }
      plan.Always(*call, steps);
    }
  }

  // Says how many faults the run's calls met, so that a test can tell a
  // plan that reached the door from one that missed it.
  ~PlanFromEnvironment() {
    int met = 0;
    for (std::size_t i = 0; i < kCallKinds; ++i) met += plan.Met(static_cast<Call>(i));
    std::fprintf(stderr, "faults met: %d\n", met);
  }

  FaultPlan plan;
};

// Test code: the plan of this one program's run.
const PlanFromEnvironment kRunPlan;

}  // namespace
}  // namespace dovian::platform::posix::faults
