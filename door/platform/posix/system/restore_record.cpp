#include "door/platform/posix/system/restore_record.h"

#include <signal.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "door/platform/posix/system/sys_calls.h"

namespace dovian::platform::posix {
namespace {

struct Entry {
  // 0: free. Otherwise the order in which entries were made; a handler sees
  // an entry only once its sequence number is stored, after the rest.
  std::atomic<std::uint32_t> sequence{0};
  int fd = -1;
  termios settings{};
};

// Room for the console and a handful of lines, each with two descriptors.
constexpr int kEntries = 32;

struct Record {
  std::array<Entry, kEntries> entries;
  std::uint32_t lastSequence = 0;
  bool fatalSignalsSet = false;  // written outside handlers only
};

Record& TheRecord() {
  static Record record;
  return record;
}

int Publish(int fd, const termios& settings) {
  Record& record = TheRecord();
  for (int i = 0; i < kEntries; ++i) {
    Entry& entry = record.entries[static_cast<std::size_t>(i)];
    if (entry.sequence.load(std::memory_order_acquire) != 0) continue;
    entry.fd = fd;
    entry.settings = settings;
    entry.sequence.store(++record.lastSequence, std::memory_order_release);
    return i;
  }
  return -1;
}

void Apply(const Entry& entry) {
  sys::tcsetattr(entry.fd, TCSANOW, &entry.settings);
}

void RestoreAndDie(int signal) {
  RestoreAll();
  // The handler was reset to the default on entry: raising again ends the
  // process the way the signal would have.
  ::raise(signal);
}

// A fatal signal puts every entry back and then takes its default action
// (a core, if enabled). Set with the first entry: before it there is
// nothing to put back, and the default action alone is the same end.
void SetFatalSignals(Record& record) {
  if (record.fatalSignalsSet) return;
  record.fatalSignalsSet = true;
  for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    struct sigaction action {};
    action.sa_handler = RestoreAndDie;
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

int RecordTerminal(int fd, const termios& settings) {
  SetFatalSignals(TheRecord());
  return Publish(fd, settings);
}

void RestoreEntry(int entry) {
  if (entry < 0 || entry >= kEntries) return;
  Entry& e = TheRecord().entries[static_cast<std::size_t>(entry)];
  if (e.sequence.load(std::memory_order_acquire) == 0) return;
  Apply(e);
  e.sequence.store(0, std::memory_order_release);
}

void ForgetEntry(int entry) {
  if (entry < 0 || entry >= kEntries) return;
  TheRecord().entries[static_cast<std::size_t>(entry)].sequence.store(0, std::memory_order_release);
}

void RestoreAll() {
  Record& record = TheRecord();
  std::uint32_t below = UINT32_MAX;
  for (;;) {
    const Entry* newest = nullptr;
    std::uint32_t newestSequence = 0;
    for (const Entry& entry : record.entries) {
      const std::uint32_t sequence = entry.sequence.load(std::memory_order_acquire);
      if (sequence != 0 && sequence < below && sequence > newestSequence) {
        newest = &entry;
        newestSequence = sequence;
      }
    }
    if (newest == nullptr) return;
    Apply(*newest);
    below = newestSequence;
  }
}

}  // namespace dovian::platform::posix
