// The file-list scan over arbitrary bytes as the list. Input: 4 bytes of
// threshold (a packed date and time, little-endian), then the list's bytes.
// The scan runs in the local mode with a sysop who answers every "More"
// prompt with Y, so a list of any length is read to its end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/sim_run.h"
#include "lister/file_list_scan.h"
#include "lister/lister_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const auto threshold = static_cast<dovian::PackedTime>(input.Long());

  sim::SimMachine m;
  m.files.PutFile("FILES.LST", input.Rest());
  // A page holds 22 lines and a line takes at least its line end, so this
  // is a key for every prompt the list can cause.
  m.keyboard.Type(std::string(input.Rest().size() / 20 + 4, 'Y'));

  tembrel::ListerState state;
  state.listFileName = "FILES.LST";
  state.logFileName = "OPUS.LOG";
  state.lastLoginPacked = threshold;
  const sim::RunResult result = fuzz::RunOnSim(m, [&](dovian::Door& door) {
    door.settings.line.eightBit = 0;
    tembrel::ScanFileList(door, state);
  });

  // The scan either reaches the end of the list or rejects it with 255.
  fuzz::Require(!result.exited || result.status == 255, "the scan ends normally or with 255");
  fuzz::Require(state.filesShown >= 0, "the count of shown files never turns negative");
  fuzz::Require(m.files.OpenFiles() == 0, "the list is closed on every path");
  const std::string log = m.files.Text("OPUS.LOG");
  fuzz::Require(log.empty() || log.ends_with("\r\n"), "the log holds whole lines");
  return 0;
}
