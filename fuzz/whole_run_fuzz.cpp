// A whole run of the program on the simulated machine with a caller who
// types arbitrary bytes: every prompt of the run (the date, each "More",
// "Press Enter") reads from them, in whatever order they fall. Input: one
// byte of board options (bit 0: the caller has ANSI; bit 1: /E; bit 2: the
// Maximus 1.02 mode with LastUser.BBS; bit 3: the century window, /Y), then
// the caller's bytes, sent once the banner is out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "door/date_time.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/sim_run.h"
#include "lister/run_lister.h"
#include "tools/boardkit/file_list.h"
#include "tools/boardkit/prm_builder.h"
#include "tools/boardkit/user_files.h"

namespace {

// Two areas of 20 new entries: two "More" prompts.
const std::string& BoardList() {
  static const std::string list = [] {
    boardkit::FileList files;
    int n = 0;
    for (const char* area : {"Utilities", "Games"}) {
      files.Area("Area", area);
      for (int i = 0; i < 20; ++i) {
        ++n;
        files.Entry("FILE" + std::to_string(n) + ".ZIP", 1000u + static_cast<std::uint32_t>(n),
                    i % 2 == 0 ? "04-02-91" : "03/04/91", "A new file");
      }
    }
    files.End("Total files: 40");
    return files.Text();
  }();
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::uint8_t options = input.Byte();
  const bool ansi = (options & 1) != 0;
  const std::span<const std::uint8_t> typed = input.Rest();

  sim::SimMachine m;
  dovian::Calendar calendar;
  const dovian::EpochSeconds lastCall = calendar.DateTimeToSeconds({1991, 4, 1, 9, 3, 7});
  m.files.PutFile("BBS.PRM", boardkit::PrmFileBytes({}));
  m.files.PutFile(
      "LASTUS00.DAT",
      boardkit::OpusUserRecord(
          {.name = "John Doe", .userFlags = std::uint16_t(ansi ? 0x20 : 0), .lastCall = lastCall}));
  m.files.PutFile("LASTUSER.BBS",
                  boardkit::LastUserRecord({.name = "John Doe",
                                            .userFlags = std::uint16_t(ansi ? 0x20 : 0),
                                            .lastCallText = " 1 Apr 91  9:03:07"}));
  m.files.PutFile("FILES.LST", BoardList());
  sim::SimPort& line = m.fossil.Port(0);
  line.SetCarrier(true);
  // Sent after the opening's purge of the input, which would take them.
  line.When("Tembrel! 1.01", std::string(typed.begin(), typed.end()));

  std::vector<std::string> arguments{"FILES.LST", "OPUS.LOG"};
  if ((options & 2) != 0) arguments.push_back("/E");
  if ((options & 4) != 0) arguments.push_back("/M");
  if ((options & 8) != 0) arguments.push_back("/Y");
  const sim::RunResult result =
      fuzz::RunOnSim(m, [&](dovian::Door& door) { tembrel::RunLister(door, arguments); });

  // The caller alone decides: the normal end (0), "N" at "More" (2), a
  // time-out at a key read at "More" (8) or at a line read (193).
  fuzz::Require(result.exited, "the program ends through its exit");
  const int s = result.status;
  fuzz::Require(s == 0 || s == 2 || s == 8 || s == 193, "the run ends with a caller's status");
  fuzz::Require(m.files.OpenFiles() == 0, "no file is left open");
  const std::string log = m.files.Text("OPUS.LOG");
  fuzz::Require(log.starts_with("+ "), "the log starts with the start line");
  fuzz::Require(log.ends_with("\r\n"), "the log holds whole lines");
  fuzz::Require(m.files.Text("FILES.LST") == BoardList(), "the list is untouched");
  return 0;
}
