/*
 * A DOS-style disk is kept in memory: canonical upper-case names map to shared nodes that hold the
 * bytes, and open files and locks refer back to the file system that made them. Calls by the
 * program go through a common pattern: resolve the name, ask InjectedError whether a scripted
 * fault fires, apply the disk's own rules, and log the outcome with Record. The setup and
 * inspection methods work on the same maps but log nothing and trigger no faults. Time matters
 * only to LockExclusive, which moves the clock while it waits.
 */
#include "tests/sim/sim_files.h"

#include <algorithm>
#include <utility>

#include "door/platform/ascii.h"
#include "tests/sim/sim_process.h"

namespace sim {

using dovian::platform::kAccessDenied;
using dovian::platform::kDiskWriteError;
using dovian::platform::kFileNotFound;
using dovian::platform::kFileNotOpen;
using dovian::platform::kNoError;
using dovian::platform::kPathNotFound;

namespace {

std::string RootOf(char drive) {
  return std::string(1, drive) + ":\\";
}

}  // namespace

// An open file: a position in a shared node, so that what the program
// writes is in the file system's copy at once.
class SimFileSystem::SimFile final : public dovian::platform::File {
 public:
  SimFile(SimFileSystem& owner, std::string name, std::shared_ptr<Node> node, bool writable,
          bool append, bool locked)
      : owner_(owner),
        name_(std::move(name)),
        node_(std::move(node)),
        writable_(writable),
        append_(append),
        locked_(locked) {
    // Counted here and taken back once, by Close or by the destructor, whichever comes first.
    ++owner_.openFiles_;
  }
  // A file dropped without Close leaves the count right but adds no close to the log.
  ~SimFile() override {
    if (open_) --owner_.openFiles_;
  }

  std::uint16_t Read(std::span<std::uint8_t> buffer, std::size_t& got) override {
    got = 0;
    if (const std::uint16_t e = Begin(FileOp::kRead)) return owner_.Record(FileOp::kRead, name_, e);
    const std::vector<std::uint8_t>& bytes = node_->bytes;
    // A position at or past the end is no error: the read succeeds with got at 0. The test also
    // keeps the subtraction below from wrapping after a seek past the end.
    if (position_ < bytes.size()) {
      got = std::min(buffer.size(), bytes.size() - position_);
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(position_), got, buffer.begin());
      position_ += got;
    }
    return owner_.Record(FileOp::kRead, name_, kNoError);
  }

  // A write can fail and still store bytes: when space runs out or a part-way failure is scripted,
  // `written` tells how many went in beside the error. An injected error or a file opened for
  // reading stores nothing.
  std::uint16_t Write(std::span<const std::uint8_t> data, std::size_t& written) override {
    written = 0;
    std::uint16_t e = Begin(FileOp::kWrite);
    if (e == kNoError && !writable_) e = kAccessDenied;
    if (e != kNoError) return owner_.Record(FileOp::kWrite, name_, e);
    std::vector<std::uint8_t>& bytes = node_->bytes;
    // Each write goes to the current end, whatever Seek did before.
    if (append_) position_ = bytes.size();
    std::size_t count = data.size();
    if (position_ + count > bytes.size() && owner_.spaceLeft_) {
      // Only growth takes disk space (a gap left by a seek past the end
      // too); overwriting in place always fits.
      const std::uint64_t room = bytes.size() + *owner_.spaceLeft_;
      if (position_ + count > room) {
        // With 10 bytes in the file, 4 of space left and the position at 8, room is 14, so 6 of 10
        // bytes are written: 2 over old ones and 4 new. A position already beyond room leaves
        // nothing to write.
        count = room > position_ ? static_cast<std::size_t>(room - position_) : 0;
        e = kDiskWriteError;
      }
    }
    // The scripted count can only lower what fits, and the write reports an error even if all its
    // data fits within it. The entry is used up here, so the following write is normal.
    if (const auto partial = owner_.partWay_.find(name_); partial != owner_.partWay_.end()) {
      count = std::min(count, partial->second);
      e = kDiskWriteError;
      owner_.partWay_.erase(partial);
    }
    // Leaving here keeps an empty write after a seek past the end from growing the file.
    if (count == 0) return owner_.Record(FileOp::kWrite, name_, e);
    const std::size_t newEnd = position_ + count;
    if (newEnd > bytes.size()) {
      // The count was cut to the room above, so this cannot go below zero.
      if (owner_.spaceLeft_) *owner_.spaceLeft_ -= newEnd - bytes.size();
      // A gap left by a seek is filled with zeros: 3 bytes, a seek to 5 and a write of 2 give 7
      // bytes, with zeros at 3 and 4.
      bytes.resize(newEnd, 0);
    }
    std::copy_n(data.begin(), count, bytes.begin() + static_cast<std::ptrdiff_t>(position_));
    position_ = newEnd;
    written = count;
    return owner_.Record(FileOp::kWrite, name_, e);
  }

  std::uint16_t Seek(std::uint64_t offset) override {
    const std::uint16_t e = Begin(FileOp::kSeek);
    // Any offset is accepted, even past the end; the file grows only when something is written
    // there.
    if (e == kNoError) position_ = static_cast<std::size_t>(offset);
    return owner_.Record(FileOp::kSeek, name_, e);
  }

  std::uint16_t Size(std::uint64_t& size) override {
    const std::uint16_t e = Begin(FileOp::kSize);
    size = e == kNoError ? node_->bytes.size() : 0;
    return owner_.Record(FileOp::kSize, name_, e);
  }

  std::uint16_t Truncate() override {
    std::uint16_t e = Begin(FileOp::kTruncate);
    if (e == kNoError && !writable_) e = kAccessDenied;
    // Cuts the file at the current position and never lengthens it.
    if (e == kNoError && position_ < node_->bytes.size()) node_->bytes.resize(position_);
    return owner_.Record(FileOp::kTruncate, name_, e);
  }

  std::uint16_t Flush() override {
    // Writes are in the node already, so there is nothing to push out; the call exists for its log
    // entry and its faults.
    return owner_.Record(FileOp::kFlush, name_, Begin(FileOp::kFlush));
  }

  std::uint16_t Close() override {
    if (!open_) return owner_.Record(FileOp::kClose, name_, kFileNotOpen);
    // An injected error is reported, but the file is closed all the same, and a second Close gets
    // kFileNotOpen.
    const std::uint16_t e = owner_.InjectedError(FileOp::kClose, name_);
    open_ = false;
    --owner_.openFiles_;
    return owner_.Record(FileOp::kClose, name_, e);
  }

  bool Locked() const override { return open_ && locked_; }

 private:
  // The common start of every call on an open file.
  std::uint16_t Begin(FileOp op) {
    // A closed file is turned away before the faults are asked, so such a call does not count
    // towards their nth.
    if (!open_) return kFileNotOpen;
    return owner_.InjectedError(op, name_);
  }

  // A plain reference, used by the destructor too: the file system must outlive its open files.
  SimFileSystem& owner_;
  std::string name_;
  // Shared ownership keeps the bytes alive for this file after its name is removed or given to
  // another node.
  std::shared_ptr<Node> node_;
  bool writable_;
  bool append_;
  bool locked_;
  bool open_ = true;
  std::size_t position_ = 0;
};

// A lock the program holds, let go when it goes.
class SimFileSystem::SimLock final : public dovian::platform::FileLock {
 public:
  // The name stays in locksHeld_ exactly as long as this object lives. A copy would release the
  // lock when the first of the two went, hence no copying.
  SimLock(SimFileSystem& owner, std::string name) : owner_(owner), name_(std::move(name)) {
    owner_.locksHeld_.insert(name_);
  }
  ~SimLock() override { owner_.locksHeld_.erase(name_); }
  SimLock(const SimLock&) = delete;
  SimLock& operator=(const SimLock&) = delete;

 private:
  SimFileSystem& owner_;
  std::string name_;
};

// The clock may be null; lock waits then take no virtual time.
SimFileSystem::SimFileSystem(SimClock* clock) : currentDirectory_(RootOf('C')), clock_(clock) {}

SimFileSystem::~SimFileSystem() = default;

// Turns any spelling of a name into the one key used by the maps. With C:\BBS current,
// "sub/../door.cfg" gives C:\BBS\DOOR.CFG, and "d:x" gives D:\X.
std::string SimFileSystem::Canonical(std::string_view name) const {
  char drive = drive_;
  std::string_view rest = name;
  if (rest.size() >= 2 && dovian::platform::IsAsciiLetter(rest[0]) && rest[1] == ':') {
    drive = dovian::platform::UpperAscii(rest[0]);
    rest.remove_prefix(2);
  }
  const bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
  std::vector<std::string> parts;
  auto addParts = [&parts](std::string_view path) {
    std::string part;
    auto flush = [&]() {
      if (part == "..") {
        // At the root there is nothing to drop, so ".." stays there.
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      part.clear();
    };
    for (const char c : path) {
      if (c == '\\' || c == '/') {
        flush();
      } else {
        part.push_back(dovian::platform::UpperAscii(c));
      }
    }
    // The last part has no separator after it and would be lost without this.
    flush();
  };
  // The current directory belongs to its own drive; another drive's
  // relative names start at that drive's root.
  if (!absolute && drive == currentDirectory_[0]) addParts(currentDirectory_.substr(2));
  addParts(rest);
  // The root brings its own backslash, so the first part needs none. A bare root is therefore 3
  // characters long, which the size tests elsewhere rely on.
  std::string canonical = RootOf(drive);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) canonical.push_back('\\');
    canonical += parts[i];
  }
  return canonical;
}

// Expects a canonical name: C:\A\B gives C:\A, C:\A gives C:\, and a root is its own parent.
std::string SimFileSystem::ParentOf(const std::string& canonical) {
  const std::size_t slash = canonical.rfind('\\');
  if (slash <= 2) return canonical.substr(0, 3);
  return canonical.substr(0, slash);
}

void SimFileSystem::AddDirectory(std::string_view name) {
  std::string dir = Canonical(name);
  // Enters the directory and its ancestors too, so a later parent check finds them. Roots are not
  // stored; they count as present.
  while (dir.size() > 3) {
    directories_.insert(dir);
    dir = ParentOf(dir);
  }
}

void SimFileSystem::SetCurrentDirectory(std::string_view name) {
  AddDirectory(name);
  // Still resolved against the old current directory, so a relative name goes down from there;
  // drive_ may follow only afterwards.
  currentDirectory_ = Canonical(name);
  drive_ = currentDirectory_[0];
}

void SimFileSystem::PutFile(std::string_view name, std::span<const std::uint8_t> bytes) {
  const std::string canonical = Canonical(name);
  AddDirectory(ParentOf(canonical));
  // A new node replaces the old one, so files already open keep the bytes they had. No disk space
  // is charged.
  auto node = std::make_shared<Node>();
  node->bytes.assign(bytes.begin(), bytes.end());
  files_[canonical] = std::move(node);
}

void SimFileSystem::PutFile(std::string_view name, std::string_view text) {
  PutFile(name, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size()));
}

void SimFileSystem::SetReadOnly(std::string_view name, bool readOnly) {
  // An unknown name is ignored. The mark is looked at when a file is opened, so one already open
  // for writing stays writable.
  if (auto it = files_.find(Canonical(name)); it != files_.end()) it->second->readOnly = readOnly;
}

void SimFileSystem::FailNextWritePartWay(std::string_view name, std::size_t bytes) {
  partWay_[Canonical(name)] = bytes;
}

// Does not make an open fail: the file opens for writing as usual, but its Locked() is false. The
// mark is read once, at the open.
void SimFileSystem::HoldLockElsewhere(std::string_view name, bool held) {
  if (held) {
    lockedElsewhere_.insert(Canonical(name));
  } else {
    lockedElsewhere_.erase(Canonical(name));
  }
}

void SimFileSystem::RemoveFile(std::string_view name) {
  files_.erase(Canonical(name));
}

bool SimFileSystem::Exists(std::string_view name) const {
  return files_.contains(Canonical(name));
}

// Tells a missing file (nullopt) from an empty one, which Text does not.
std::optional<std::vector<std::uint8_t>> SimFileSystem::Contents(std::string_view name) const {
  const auto it = files_.find(Canonical(name));
  if (it == files_.end()) return std::nullopt;
  return it->second->bytes;
}

std::string SimFileSystem::Text(std::string_view name) const {
  const auto it = files_.find(Canonical(name));
  if (it == files_.end()) return {};
  return std::string(it->second->bytes.begin(), it->second->bytes.end());
}

std::vector<std::string> SimFileSystem::FileNames() const {
  std::vector<std::string> names;
  for (const auto& [name, node] : files_) names.push_back(name);
  return names;
}

int SimFileSystem::CountCalls(FileOp op, std::string_view name) const {
  // The empty name, meaning any file, must be caught first, as Canonical would turn it into the
  // current directory. Failed calls are counted as well.
  const std::string canonical = name.empty() ? std::string() : Canonical(name);
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const FileCall& c) {
    return c.op == op && (canonical.empty() || c.name == canonical);
  }));
}

// Counting starts at 1 with the first matching call: nth 2 lets the first through, fails the
// second and lets the third through. FailFrom would fail the third as well.
void SimFileSystem::FailNth(FileOp op, std::string_view name, int nth, std::uint16_t error) {
  faults_.push_back({op, name.empty() ? std::string() : Canonical(name), nth, false, error});
}

void SimFileSystem::FailFrom(FileOp op, std::string_view name, int nth, std::uint16_t error) {
  faults_.push_back({op, name.empty() ? std::string() : Canonical(name), nth, true, error});
}

std::uint16_t SimFileSystem::InjectedError(FileOp op, const std::string& canonical) {
  std::uint16_t error = kNoError;
  for (Fault& fault : faults_) {
    if (fault.op != op || !(fault.name.empty() || fault.name == canonical)) continue;
    // Every matching fault counts the call, even when an earlier one has already supplied the
    // error; otherwise its nth would slip. If several fire together, the first one scripted wins.
    ++fault.seen;
    const bool fires = fault.andLater ? fault.seen >= fault.nth : fault.seen == fault.nth;
    if (fires && error == kNoError) error = fault.error;
  }
  return error;
}

std::uint16_t SimFileSystem::Record(FileOp op, const std::string& canonical, std::uint16_t result) {
  calls_.push_back({op, canonical, result});
  return result;
}

// The common body of the opens and creates. The order of its checks decides which error shows when
// several apply: an injected fault, then a directory of that name, a missing parent, the file's
// existence and last its read-only mark.
std::uint16_t SimFileSystem::Open(FileOp op, const std::string& name,
                                  std::unique_ptr<dovian::platform::File>& file, bool append) {
  // On failure the caller is left with a null pointer, not with the file it held before.
  file.reset();
  if (name.empty()) return Record(op, {}, kFileNotFound);
  const std::string canonical = Canonical(name);
  if (const std::uint16_t e = InjectedError(op, canonical)) return Record(op, canonical, e);
  if (canonical.size() <= 3 || directories_.contains(canonical) || canonical == currentDirectory_) {
    return Record(op, canonical, kAccessDenied);
  }
  const std::string parent = ParentOf(canonical);
  // A root and the current directory are accepted without being in directories_; the default
  // current directory is a root, which is never entered there.
  if (parent.size() > 3 && parent != currentDirectory_ && !directories_.contains(parent)) {
    return Record(op, canonical, kPathNotFound);
  }
  auto it = files_.find(canonical);
  if (op == FileOp::kCreateNew && it != files_.end()) {
    return Record(op, canonical, dovian::platform::kFileExists);
  }
  if (op == FileOp::kCreate || op == FileOp::kCreateNew) {
    if (it == files_.end()) {
      it = files_.emplace(canonical, std::make_shared<Node>()).first;
    } else if (it->second->readOnly) {
      return Record(op, canonical, kAccessDenied);
    } else {
      // Emptied in place, so a file already open on this node sees its bytes vanish at once,
      // unlike after PutFile.
      it->second->bytes.clear();
    }
  } else if (it == files_.end()) {
    return Record(op, canonical, kFileNotFound);
  } else if (op == FileOp::kOpenWrite && it->second->readOnly) {
    return Record(op, canonical, kAccessDenied);
  }
  const bool writable = op != FileOp::kOpenRead;
  const bool locked = writable && !lockedElsewhere_.contains(canonical);
  file = std::make_unique<SimFile>(*this, canonical, it->second, writable, append, locked);
  return Record(op, canonical, kNoError);
}

std::uint16_t SimFileSystem::OpenRead(const std::string& name,
                                      std::unique_ptr<dovian::platform::File>& file) {
  return Open(FileOp::kOpenRead, name, file);
}

std::uint16_t SimFileSystem::OpenWrite(const std::string& name,
                                       std::unique_ptr<dovian::platform::File>& file) {
  return Open(FileOp::kOpenWrite, name, file);
}

std::uint16_t SimFileSystem::OpenAppend(const std::string& name,
                                        std::unique_ptr<dovian::platform::File>& file) {
  // Logged as kOpenWrite, so faults and counts for that operation cover appends too. A missing
  // file is not created.
  return Open(FileOp::kOpenWrite, name, file, true);
}

std::uint16_t SimFileSystem::Create(const std::string& name,
                                    std::unique_ptr<dovian::platform::File>& file) {
  return Open(FileOp::kCreate, name, file);
}

std::uint16_t SimFileSystem::CreateNew(const std::string& name,
                                       std::unique_ptr<dovian::platform::File>& file) {
  // The scripted file appears just before the create, which then finds the name taken. The entry
  // is dropped after use, so it cannot bring the file back at a later attempt.
  if (const auto it = createdElsewhere_.find(Canonical(name)); it != createdElsewhere_.end()) {
    PutFile(it->first, it->second);
    createdElsewhere_.erase(it);
  }
  return Open(FileOp::kCreateNew, name, file, true);
}

void SimFileSystem::HoldLockFile(std::string_view name, Nanos holdFor) {
  // The time is a length, counted from the LockExclusive call that meets it, not a moment on the
  // clock.
  lockFilesHeld_[Canonical(name)] = holdFor;
}

// A missing file is created first, and stays even if the lock is then refused. Every refusal
// leaves `lock` null.
std::uint16_t SimFileSystem::LockExclusive(const std::string& name, std::chrono::milliseconds limit,
                                           std::unique_ptr<dovian::platform::FileLock>& lock) {
  lock.reset();
  const std::string canonical = Canonical(name);
  if (const std::uint16_t e = InjectedError(FileOp::kLock, canonical)) {
    return Record(FileOp::kLock, canonical, e);
  }
  if (!files_.contains(canonical)) {
    const std::string parent = ParentOf(canonical);
    if (parent.size() > 3 && parent != currentDirectory_ && !directories_.contains(parent)) {
      return Record(FileOp::kLock, canonical, kPathNotFound);
    }
    if (directories_.contains(canonical)) return Record(FileOp::kLock, canonical, kAccessDenied);
    files_.emplace(canonical, std::make_shared<Node>());
  }
  const Nanos wait = std::chrono::duration_cast<Nanos>(limit);
  if (locksHeld_.contains(canonical)) {
    // The holder is the waiting program itself, so nothing can free the lock meanwhile: the full
    // limit passes and the call fails.
    if (clock_ != nullptr) clock_->Advance(wait);
    return Record(FileOp::kLock, canonical, dovian::platform::kLockViolation);
  }
  if (const auto held = lockFilesHeld_.find(canonical); held != lockFilesHeld_.end()) {
    // With a hold of 3 s, a limit of 2 s moves the clock 2 s and fails, leaving the hold in place;
    // a limit of 5 s moves it 3 s and gets the lock. Without a clock a held lock is refused at
    // once.
    if (clock_ == nullptr || held->second > wait) {
      if (clock_ != nullptr) clock_->Advance(wait);
      return Record(FileOp::kLock, canonical, dovian::platform::kLockViolation);
    }
    clock_->Advance(held->second);
    lockFilesHeld_.erase(held);
  }
  lock = std::make_unique<SimLock>(*this, canonical);
  return Record(FileOp::kLock, canonical, kNoError);
}

// Faults and log entries go by the new name, not the old one.
std::uint16_t SimFileSystem::Rename(const std::string& from, const std::string& to) {
  const std::string source = Canonical(from);
  const std::string target = Canonical(to);
  // The program ends here before anything has moved, so both files are as they were. The mark is
  // used up, and a rename in the next run goes through.
  if (killBeforeRename_.erase(target) > 0) throw ProgramExit(137);
  if (const std::uint16_t e = InjectedError(FileOp::kRename, target)) {
    return Record(FileOp::kRename, target, e);
  }
  const auto it = files_.find(source);
  if (it == files_.end()) return Record(FileOp::kRename, target, kFileNotFound);
  if (directories_.contains(target)) return Record(FileOp::kRename, target, kAccessDenied);
  if (const auto old = files_.find(target); old != files_.end() && old->second->readOnly) {
    return Record(FileOp::kRename, target, kAccessDenied);
  }
  // Open files of either name keep the bytes they had, as on a real disk.
  std::shared_ptr<Node> node = it->second;
  files_.erase(it);
  files_[target] = std::move(node);
  return Record(FileOp::kRename, target, kNoError);
}

void SimFileSystem::CreatedElsewhereBeforeCreateNew(std::string_view name,
                                                    std::string_view contents) {
  createdElsewhere_[Canonical(name)] = std::string(contents);
}

}  // namespace sim
