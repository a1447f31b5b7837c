// What a call looked like from outside before the door changed how it
// waits and sends: the caller's bytes as recorded then (the process tests'
// whole calls in tests/process/recordings, the benchmarks' own in
// bench/before), the exit status and the log's lines, so that a measured
// build can be held to them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/door_on_line.h"

namespace bench {

struct CallRecord {
  std::string line;              // every byte the caller received
  int status = -1;               // the exit status; -1 when a signal ended it
  std::vector<std::string> log;  // the log's lines, each "T text", its stamp left out
};

// The record of a door that has ended, with its board's log `logFile`.
CallRecord RecordOf(const DoorRun& door, const DoorEnd& end, const std::filesystem::path& logFile);

// The recording `name` of the process tests, and of the benchmarks.
std::filesystem::path TestRecording(std::string_view name);
std::filesystem::path BenchRecording(std::string_view name);

// How `call` compares with the caller's bytes in `recording`, `status` and
// `log`: nothing when it is the same, otherwise what differs.
std::optional<std::string> DifferenceFromBefore(const std::filesystem::path& recording,
                                                const CallRecord& call, int status,
                                                const std::vector<std::string>& log);

}  // namespace bench
