#include "door/platform/posix/system/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <vector>

#include "door/platform/ascii.h"
#include "door/platform/posix/system/sys_calls.h"
#include "door/platform/posix/system/system_call.h"

namespace dovian::platform::posix {
namespace {

bool Exists(const std::string& path) {
  struct stat info {};
  return RetryOnEintr([&] { return sys::lstat(path.c_str(), &info); }) == 0;
}

std::string Join(const std::string& base, std::string_view component) {
  if (base.empty()) return std::string(component);
  if (base.back() == '/') return base + std::string(component);
  return base + "/" + std::string(component);
}

// The entry of `directory` whose name matches `component` in any case. The
// name as written wins, as a look at it by name would have found it; of
// other matches (a directory holding both "files.lst" and "Files.Lst") the
// smallest name wins, so the choice does not depend on the directory order.
std::optional<std::string> FindIgnoringCase(const std::string& directory,
                                            std::string_view component) {
  const std::string where = directory.empty() ? "." : directory;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(where.c_str()), ::closedir);
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view entryName(entry->d_name);
    if (!EqualIgnoringAsciiCase(entryName, component)) continue;
    if (entryName == component) return std::string(entryName);
    if (!best || entryName < *best) best = std::string(entryName);
  }
  return best;
}

}  // namespace

std::string MapDosName(std::string_view name) {
  if (name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':') name.remove_prefix(2);
  std::string mapped(name);
  for (char& c : mapped) {
    if (c == '\\') c = '/';
  }
  return mapped;
}

ResolvedName ResolveDosName(std::string_view name, AsWritten known) {
  const std::string mapped = MapDosName(name);
  // A failed open says the path is missing, but a dangling symbolic link
  // is missing to an open and there to lstat: the walk below still finds
  // the link itself, under its own name.
  if (mapped.empty() || (known == AsWritten::kUnknown && Exists(mapped))) return {mapped, true};

  std::vector<std::string_view> components;
  std::string_view rest(mapped);
  std::string base;
  if (rest.front() == '/') {
    base = "/";
    rest.remove_prefix(1);
  }
  for (;;) {
    const auto slash = rest.find('/');
    components.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }

  // Whether every component so far was taken as written: the whole path as
  // written is then the one found not to exist.
  bool asWritten = true;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string_view component = components[i];
    const bool last = i + 1 == components.size();
    const std::string exact = Join(base, component);
    // "." and "..", empty pieces of doubled slashes and names that exist as
    // written need no search.
    const bool knownMissing = last && asWritten;
    if (component.empty() || component == "." || component == ".." ||
        (!knownMissing && Exists(exact))) {
      base = exact;
      continue;
    }
    if (const auto found = FindIgnoringCase(base, component)) {
      asWritten = asWritten && *found == component;
      base = Join(base, *found);
      continue;
    }
    if (last) return {exact, true};
    return {mapped, false};
  }
  return {base, true};
}

}  // namespace dovian::platform::posix
