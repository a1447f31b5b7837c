/*
 * Turns a finished run into comparable text and holds it to a recording. RecordOf gathers the
 * bytes on the line, the exit status and the log without its time stamps; DifferenceFromBefore
 * then sets them against the recorded bytes and the status and log lines it is handed, and reports
 * the first thing that differs.
 */
#include "bench/support/before.h"

#include <sys/wait.h>

#include <fstream>
#include <sstream>

namespace bench {
namespace {

// "T DD Mon hh:mm:ss text": the stamp runs from after the tag and its
// space to the space after the seconds, behind the first colon (the hour's
// width varies); it tells when the call ran, which no two runs share.
constexpr std::size_t kStampAt = 2;
constexpr std::size_t kAfterColon = 7;  // ":mm:ss "

// Binary mode keeps the line ends as written. A file that cannot be opened reads as an empty
// string.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> LinesWithoutStamps(std::string_view log) {
  std::vector<std::string> lines;
  while (!log.empty()) {
    std::size_t end = log.find('\n');
    end = end == std::string_view::npos ? log.size() : end + 1;
    std::string line(log.substr(0, end));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // In "T 01 Apr 09:03:07 text" the colon is at 11, so 16 characters from 2 on go and "T text"
    // stays. A line with no colon, or too little after it, is kept whole.
    const std::size_t colon = line.find(':', kStampAt);
    if (colon != std::string::npos && colon + kAfterColon <= line.size()) {
      line.erase(kStampAt, colon + kAfterColon - kStampAt);
    }
    lines.push_back(line);
    log.remove_prefix(end);
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "[" + line + "]";
  return text;
}

}  // namespace

CallRecord RecordOf(const DoorRun& door, const DoorEnd& end, const std::filesystem::path& logFile) {
  CallRecord call;
  call.line = LineText(door);
  // WEXITSTATUS has a meaning only after a normal exit; -1 lies outside its range of 0 to 255.
  call.status = WIFEXITED(end.waitStatus) ? WEXITSTATUS(end.waitStatus) : -1;
  call.log = LinesWithoutStamps(ReadAll(logFile));
  return call;
}

std::filesystem::path TestRecording(std::string_view name) {
  return std::filesystem::path(TEMBREL_RECORDINGS) / name;
}

std::filesystem::path BenchRecording(std::string_view name) {
  return std::filesystem::path(TEMBREL_BENCH_RECORDINGS) / name;
}

std::optional<std::string> DifferenceFromBefore(const std::filesystem::path& path,
                                                const CallRecord& call, int status,
                                                const std::vector<std::string>& log) {
  // Asked first, since ReadAll gives an empty text for a missing file, which would equal a call
  // that received nothing.
  if (!std::filesystem::exists(path)) return "no recording " + path.string();
  const std::string before = ReadAll(path);
  if (before != call.line) {
    // Counts the equal leading bytes: "abcd" against "abXd" gives 2. Where one text begins the
    // other, it is the shorter length.
    std::size_t at = 0;
    while (at < before.size() && at < call.line.size() && before[at] == call.line[at]) ++at;
    return "the caller's bytes part at byte " + std::to_string(at) + " of " +
           std::to_string(before.size()) + " (" + std::to_string(call.line.size()) + " received)";
  }
  if (call.status != status) {
    return "exit status " + std::to_string(call.status) + ", not " + std::to_string(status);
  }
  if (call.log != log) return "the log's lines " + Joined(call.log) + ", not " + Joined(log);
  return std::nullopt;
}

}  // namespace bench
