/*
 * Keeps a fixed table of terminal settings and descriptor flags to put back later. Recording fills
 * the first free slot and returns its index, with which that one entry can be restored or
 * forgotten. RestoreAll applies the slots still in use and leaves them in use. A slot counts only
 * while its atomic sequence number is nonzero.
 */
#include "door/platform/posix/restore_record.h"

#include <fcntl.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace dovian::platform::posix {
namespace {

enum class Kind { kTerminal, kFlags };

struct Entry {
  // 0: free. Otherwise the order in which entries were made; a handler sees
  // an entry only once its sequence number is stored, after the rest.
  std::atomic<std::uint32_t> sequence{0};
  Kind kind = Kind::kFlags;
  int fd = -1;
  int flags = 0;
  termios settings{};
};

// Room for the console and a handful of lines, each with two descriptors.
constexpr int kEntries = 32;

struct Record {
  std::array<Entry, kEntries> entries;
  std::uint32_t lastSequence = 0;
};

Record& TheRecord() {
  static Record record;
  return record;
}

int Publish(Kind kind, int fd, int flags, const termios* settings) {
  Record& record = TheRecord();
  for (int i = 0; i < kEntries; ++i) {
    Entry& entry = record.entries[static_cast<std::size_t>(i)];
    if (entry.sequence.load(std::memory_order_acquire) != 0) continue;
    entry.kind = kind;
    entry.fd = fd;
    entry.flags = flags;
    if (settings != nullptr) entry.settings = *settings;
    // Numbers keep rising although slots are reused: if slot 0 is freed after entries 1 and 2, the
    // next entry there gets 3 and still counts as newest.
    entry.sequence.store(++record.lastSequence, std::memory_order_release);
    return i;
  }
  // With all 32 slots taken nothing is recorded; RestoreEntry and ForgetEntry ignore the -1.
  return -1;
}

void Apply(const Entry& entry) {
  if (entry.kind == Kind::kTerminal) {
    ::tcsetattr(entry.fd, TCSANOW, &entry.settings);
  } else {
    ::fcntl(entry.fd, F_SETFL, entry.flags);
  }
}

}  // namespace

int RecordTerminal(int fd, const termios& settings) {
  return Publish(Kind::kTerminal, fd, 0, &settings);
}

int RecordFlags(int fd, int flags) {
  return Publish(Kind::kFlags, fd, flags, nullptr);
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
  // Each pass picks the highest number below the last one applied, so 1, 2, 3 go back as 3, 2, 1,
  // and a descriptor whose flags were recorded twice ends with the earlier ones.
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
