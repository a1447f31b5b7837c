#include "tools/make-list/area_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "door/platform/ascii.h"
#include "tools/make-list/text_file.h"

namespace make_list {
namespace {

using dovian::platform::EqualIgnoringAsciiCase;

constexpr std::string_view kFilesBbs = "FILES.BBS";
constexpr std::string_view kDescriptIon = "DESCRIPT.ION";

std::string Why(int error) {
  return std::strerror(error);
}

CalendarDate LocalDate(std::int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (::localtime_r(&t, &local) == nullptr) return {0, 1, 1};  // before any list date
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The directory's entries that may be files, and the names of its
// description files; false with `error` set when reading it failed.
struct Listing {
  std::vector<std::string> names;
  std::string filesBbs;
  std::string descriptIon;
};

bool ListDirectory(DIR* stream, Listing& listing, int& error) {
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(stream);
    if (entry == nullptr) {
      error = errno;
      return error == 0;
    }
    const std::string_view name = entry->d_name;
    if (name.empty() || name.front() == '.') continue;
    // Of two description files differing in case, the first in byte order
    // is read, so that the choice is the same on every run.
    if (EqualIgnoringAsciiCase(name, kFilesBbs)) {
      if (listing.filesBbs.empty() || name < listing.filesBbs) listing.filesBbs = name;
      continue;
    }
    if (EqualIgnoringAsciiCase(name, kDescriptIon)) {
      if (listing.descriptIon.empty() || name < listing.descriptIon) listing.descriptIon = name;
      continue;
    }
    // A directory entry whose kind is known and is neither a file nor a
    // link is passed over without a look at it.
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_REG && entry->d_type != DT_LNK) {
      continue;
    }
    listing.names.emplace_back(name);
  }
}

void ReadDescriptions(int dir, const Listing& listing, AreaContents& contents) {
  const bool bbs = !listing.filesBbs.empty();
  const std::string& name = bbs ? listing.filesBbs : listing.descriptIon;
  if (name.empty()) return;
  std::string bytes;
  const std::string failure = ReadTextFile(dir, name.c_str(), kTextFileLimit, bytes);
  if (!failure.empty()) {
    contents.problems.push_back("cannot read " + name + ": " + failure);
    return;
  }
  contents.descriptions = Descriptions::Read(
      bytes, bbs ? DescriptionFormat::kFilesBbs : DescriptionFormat::kDescriptIon);
}

}  // namespace

FileIdentity IdentityOf(const std::filesystem::path& path) {
  struct stat facts {};
  if (::stat(path.c_str(), &facts) != 0) return {};
  return {facts.st_dev, facts.st_ino, true};
}

AreaContents ReadAreaDirectory(const std::filesystem::path& directory, const FileIdentity& skip) {
  AreaContents contents;
  DIR* stream = ::opendir(directory.c_str());
  if (stream == nullptr) {
    contents.problems.push_back(Why(errno));
    return contents;
  }
  Listing listing;
  int error = 0;
  if (!ListDirectory(stream, listing, error)) {
    contents.problems.push_back(Why(error));
    ::closedir(stream);
    return contents;
  }
  const int dir = ::dirfd(stream);
  contents.readable = true;
  contents.files.reserve(listing.names.size());
  for (std::string& name : listing.names) {
    struct stat facts {};
    if (::fstatat(dir, name.c_str(), &facts, 0) != 0) {
      const int why = errno;
      if (why != ENOENT) contents.problems.push_back("cannot look at " + name + ": " + Why(why));
      continue;
    }
    if (!S_ISREG(facts.st_mode)) continue;
    if (skip.known && facts.st_dev == skip.device && facts.st_ino == skip.inode) continue;
    AreaFile file;
    file.size = static_cast<std::uint64_t>(facts.st_size);
    file.changedSeconds = facts.st_mtim.tv_sec;
    file.changedNanoseconds = facts.st_mtim.tv_nsec;
    file.changedDate = LocalDate(file.changedSeconds);
    file.name = std::move(name);
    contents.files.push_back(std::move(file));
  }
  ReadDescriptions(dir, listing, contents);
  ::closedir(stream);
  return contents;
}

}  // namespace make_list
