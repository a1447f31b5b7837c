/*
 * Plays the caller's side of a run and keeps what a baseline needs to repeat it. Converse waits
 * for a prompt, notes its time and offset and sends the keys, until the last answer;
 * ReplayArguments turns the offsets into cut points, and the writers save the bytes to be sent
 * again.
 */
#include "bench/support/conversation.h"

#include <chrono>
#include <fstream>

#include "bench/support/bench_board.h"

namespace bench {

// The order fixes Turn::which: 0 for the date, 1 for "More", 2 for "Press Enter". YesAtMore keeps
// the same order.
std::vector<Answer> EnterEverywhere() {
  return {{.prompt = kDatePrompt, .keys = "\r", .readCpu = true},
          {.prompt = kMorePrompt, .keys = "\r"},
          {.prompt = kPressEnter, .keys = "\r", .last = true, .readCpu = true}};
}

std::vector<Answer> YesAtMore(std::string_view yes) {
  return {{.prompt = kDatePrompt, .keys = "\r", .readCpu = true},
          {.prompt = kMorePrompt, .keys = yes},
          {.prompt = kPressEnter, .keys = "\r", .last = true, .readCpu = true}};
}

// The pointers lead into turns, so they hold only while this object lives and turns is not
// changed.
std::vector<const Turn*> Conversation::At(std::size_t which) const {
  std::vector<const Turn*> found;
  for (const Turn& turn : turns) {
    if (turn.which == which) found.push_back(&turn);
  }
  return found;
}

Conversation Converse(DoorRun& door, const std::vector<Answer>& answers, double timeoutSeconds) {
  Conversation call;
  if (!door.started()) return call;
  tembrel::test::Channel& line = door.caller();
  std::vector<std::string> prompts;
  prompts.reserve(answers.size());
  for (const Answer& answer : answers) prompts.emplace_back(answer.prompt);
  const auto timeout = std::chrono::duration_cast<tembrel::test::Duration>(
      std::chrono::duration<double>(timeoutSeconds));
  for (;;) {
    Turn turn;
    // The index found in prompts serves for answers too, as both have the same order. The timeout
    // starts afresh for each wait.
    const std::optional<std::size_t> which = line.WaitForAny(prompts, timeout);
    if (!which) return call;
    const Answer& answer = answers[*which];
    turn.which = *which;
    turn.arrived = line.MatchedAt();
    turn.end = line.Cursor();
    if (answer.readCpu) turn.cpu = door.process().CpuSecondsSoFar();
    // Taken after the CPU reading, so that the cost of reading is not counted in the time from the
    // answer on.
    turn.answered = MonotonicSeconds();
    // A failed send leaves ok false and this turn out; the earlier turns are still returned.
    if (!line.Send(answer.keys)) return call;
    call.turns.push_back(turn);
    if (answer.last) break;
  }
  call.ok = true;
  return call;
}

std::vector<std::string> ReplayArguments(const std::filesystem::path& bytesFile,
                                         const Conversation& call, int timeoutMs) {
  std::vector<std::string> arguments;
  // Turns ending at 120 and 300 with a timeout of 500 give "-t 500 file 120 300". Zero is passed
  // on as well.
  if (timeoutMs >= 0) arguments = {"-t", std::to_string(timeoutMs)};
  arguments.push_back(bytesFile.string());
  for (const Turn& turn : call.turns) arguments.push_back(std::to_string(turn.end));
  return arguments;
}

bool WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

bool WriteBytesUpToMatch(const DoorRun& door, const std::filesystem::path& path) {
  if (!door.started()) return false;
  const std::string line = door.caller().Received();
  // Bytes may have come in after the match; the cursor cuts them off.
  return WriteBytes(path, std::string_view(line).substr(0, door.caller().Cursor()));
}

}  // namespace bench
