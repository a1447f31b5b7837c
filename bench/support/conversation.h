// A scripted caller at the far end of a DoorRun: it answers each prompt the
// moment its last byte arrives, and keeps, for every answer, when the prompt
// came, when the answer went and where in the line's bytes the prompt
// ended. The same caller talks to the replay program (support/replay.c),
// which is handed the door's bytes cut at those places, so that a door and
// its baseline are answered alike.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/door_on_line.h"

namespace bench {

// What the caller types at one of the door's texts.
struct Answer {
  std::string_view prompt;
  std::string_view keys;
  bool last = false;     // the call's last answer: the door ends after it
  bool readCpu = false;  // read the door's CPU time before answering
};

// The answers of a caller who takes the offered date and presses Enter at
// every "More" and at "Press Enter"; and of one who answers Y at "More".
std::vector<Answer> EnterEverywhere();
std::vector<Answer> YesAtMore(std::string_view yes = "Y");

// One answered prompt.
struct Turn {
  std::size_t which = 0;      // index into the answers
  std::size_t end = 0;        // offset after the prompt's last byte in the line
  double arrived = 0;         // when that byte reached the caller
  double answered = 0;        // just before the keys were sent
  std::optional<double> cpu;  // the door's CPU seconds then, when asked
};

struct Conversation {
  bool ok = false;  // the last answer was given
  std::vector<Turn> turns;

  // The turns at prompt `which`.
  std::vector<const Turn*> At(std::size_t which) const;
};

// Answers `answers` until the last one is given; each wait for a prompt
// gives up after `timeoutSeconds`.
Conversation Converse(DoorRun& door, const std::vector<Answer>& answers,
                      double timeoutSeconds = 120);

// The replay program's arguments that send `bytesFile` (the door's line
// bytes) in the pieces `call` answered, with one deadline of
// `timeoutMs` for each key when it is not negative.
std::vector<std::string> ReplayArguments(const std::filesystem::path& bytesFile,
                                         const Conversation& call, int timeoutMs = -1);

// Writes `bytes` to `path`; false when it failed.
bool WriteBytes(const std::filesystem::path& path, std::string_view bytes);
// Writes the door's line bytes up to the end of the last match (a prompt
// it waits at) to `path`, for a baseline that sends them again.
bool WriteBytesUpToMatch(const DoorRun& door, const std::filesystem::path& path);

}  // namespace bench
