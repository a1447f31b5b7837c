// The built make-list given what it cannot read or must not replace: a
// directory, a FIFO, a socket or a device where a text file or the list
// should be, a text file past the size limit, a file-size limit while it
// writes, too little memory; and the partial files that runs leave beside
// the list. Each used to hang it, kill it or destroy the file; each is now
// refused at once with one line and the documented status, and nothing is
// left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/file_text.h"
#include "tests/support/launcher.h"
#include "tests/support/temp_dir.h"
#include "tools/make-list/text_file.h"

namespace make_list {
namespace {

namespace fs = std::filesystem;

using tembrel::test::ReadFileBytes;

constexpr const char* kOldList = "the old list\r\n";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// What stands where a file should be.
enum class Kind {
  kDirectory,
  kFifo,
  kSocket,
  kDeviceNode,     // a node of the zero device in the test's directory
  kLinkToDevZero,  // a symbolic link in the test's directory
  kOverLimit,      // a regular file one byte past the limit (sparse)
};

// Puts a file of `kind` at `path`; false (with the reason in `why`) when
// this machine does not allow it, as a device node without root.
bool Put(const fs::path& path, Kind kind, std::string& why) {
  switch (kind) {
    case Kind::kDirectory:
      fs::create_directory(path);
      return true;
    case Kind::kFifo:
      return ::mkfifo(path.c_str(), 0600) == 0;
    case Kind::kSocket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      if (path.string().size() >= sizeof address.sun_path) return false;
      std::strcpy(address.sun_path, path.c_str());
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      const bool bound =
          fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      if (fd >= 0) ::close(fd);
      return bound;
    }
    case Kind::kDeviceNode:
      if (::mknod(path.c_str(), S_IFCHR | 0600, ::makedev(1, 5)) != 0) {
        why = std::string("a device node cannot be made here: ") + std::strerror(errno);
        return false;
      }
      return true;
    case Kind::kLinkToDevZero:
      fs::create_symlink("/dev/zero", path);
      return true;
    case Kind::kOverLimit: {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const bool sized = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(kTextFileLimit + 1)) == 0;
      if (fd >= 0) ::close(fd);
      return sized;
    }
  }
  return false;
}

// What a file is, to tell afterwards that it was left as it was.
struct Facts {
  bool exists = false;
  mode_t type = 0;
  ino_t inode = 0;
  std::string bytes{};  // of a regular file

  bool operator==(const Facts&) const = default;
};

Facts FactsOf(const fs::path& path) {
  struct stat facts {};
  if (::lstat(path.c_str(), &facts) != 0) return {};
  Facts out{true, facts.st_mode & S_IFMT, facts.st_ino, {}};
  if (S_ISREG(facts.st_mode) && facts.st_size < 4096) out.bytes = ReadFileBytes(path);
  return out;
}

// A board with one area, its list already written, and the built make-list
// run over it the way cron runs it: in the board's directory, its standard
// output and error in files of their own elsewhere.
class MakeListLimits : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(board_.ok() && output_.ok());
    fs::create_directory(Board("area"));
    WriteFile(Board("area/A.ZIP"), "x");
    WriteFile(Board("AREAS"), "Area | area\n");
    WriteFile(Board("FILES.LST"), kOldList);
  }

  fs::path Board(const std::string& name) const { return board_.path() / name; }

  // make-list's exit status, or nothing when it did not end of itself
  // within the guard (it is killed then) or was killed by a signal.
  std::optional<int> Run(std::vector<std::pair<decltype(RLIMIT_FSIZE), rlim_t>> limits = {}) {
    tembrel::test::Launch launch{TEMBREL_MAKE_LIST, {"AREAS", "FILES.LST"}, board_.path()};
    launch.limits = std::move(limits);
    return tembrel::test::RunToEnd(launch, output_.path() / "out", output_.path() / "err");
  }
  std::string Err() const { return ReadFileBytes(output_.path() / "err"); }
  std::string Out() const { return ReadFileBytes(output_.path() / "out"); }

  // The names of the board's directory that are partial files of the list.
  std::vector<std::string> PartialFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(board_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".FILES.LST.new-")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The description column of A.ZIP's entry in the list, or "no entry".
  std::string DescriptionOfAZip() const {
    for (const std::string& line : tembrel::test::CrLfLines(ReadFileBytes(Board("FILES.LST")))) {
      if (line.starts_with("A.ZIP ")) return line.size() > 31 ? line.substr(31) : "";
    }
    return "no entry";
  }

  tembrel::test::TempDir board_;
  tembrel::test::TempDir output_;
};

struct RefusalCase {
  const char* what;
  const char* file;  // in the board's directory
  Kind kind;
  int status;
  const char* line;  // all of standard error
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.what;
}

class MakeListRefusal : public MakeListLimits, public testing::WithParamInterface<RefusalCase> {};

TEST_P(MakeListRefusal, IsRefusedAtOnceWithOneLineAndTheFileLeftAsItWas) {
  const RefusalCase& c = GetParam();
  const fs::path path = Board(c.file);
  fs::remove(path);
  std::string why;
  if (!Put(path, c.kind, why)) {
    if (c.kind == Kind::kDeviceNode) GTEST_SKIP() << why;
    FAIL() << "cannot put the file: " << std::strerror(errno);
  }
  const Facts before = FactsOf(path);

  EXPECT_EQ(Run(), c.status) << Err();
  EXPECT_EQ(Err(), c.line);
  EXPECT_EQ(Out(), "");
  EXPECT_EQ(FactsOf(path), before) << "the refused file is left as it was";
  if (c.status == 3 && c.file != std::string("FILES.LST")) {
    EXPECT_EQ(ReadFileBytes(Board("FILES.LST")), kOldList) << "the old list is left as it was";
  } else if (c.status == 1) {
    EXPECT_EQ(DescriptionOfAZip(), "") << "the area is listed without descriptions";
  }
  EXPECT_EQ(PartialFiles(), std::vector<std::string>{});
}

// Every kind where the areas file, a description file or the list is. A
// link to /dev/zero as the list is a link, replaced by the new list like
// any other.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MakeListRefusal,
    testing::Values(
        RefusalCase{"areas file a directory", "AREAS", Kind::kDirectory, 3,
                    "make-list: cannot read AREAS: a directory, not a regular file\n"},
        RefusalCase{"areas file a FIFO", "AREAS", Kind::kFifo, 3,
                    "make-list: cannot read AREAS: a FIFO, not a regular file\n"},
        RefusalCase{"areas file a socket", "AREAS", Kind::kSocket, 3,
                    "make-list: cannot read AREAS: a socket, not a regular file\n"},
        RefusalCase{"areas file a device node", "AREAS", Kind::kDeviceNode, 3,
                    "make-list: cannot read AREAS: a device, not a regular file\n"},
        RefusalCase{"areas file a link to dev zero", "AREAS", Kind::kLinkToDevZero, 3,
                    "make-list: cannot read AREAS: a device, not a regular file\n"},
        RefusalCase{"areas file over the limit", "AREAS", Kind::kOverLimit, 3,
                    "make-list: cannot read AREAS: larger than 67108864 bytes\n"},
        RefusalCase{"description file a directory", "area/FILES.BBS", Kind::kDirectory, 1,
                    "make-list: area: cannot read FILES.BBS: a directory, not a regular file\n"},
        RefusalCase{"description file a FIFO", "area/FILES.BBS", Kind::kFifo, 1,
                    "make-list: area: cannot read FILES.BBS: a FIFO, not a regular file\n"},
        RefusalCase{"description file a socket", "area/FILES.BBS", Kind::kSocket, 1,
                    "make-list: area: cannot read FILES.BBS: a socket, not a regular file\n"},
        RefusalCase{"description file a device node", "area/FILES.BBS", Kind::kDeviceNode, 1,
                    "make-list: area: cannot read FILES.BBS: a device, not a regular file\n"},
        RefusalCase{"description file a link to dev zero", "area/DESCRIPT.ION",
                    Kind::kLinkToDevZero, 1,
                    "make-list: area: cannot read DESCRIPT.ION: a device, not a regular file\n"},
        RefusalCase{"description file over the limit", "area/FILES.BBS", Kind::kOverLimit, 1,
                    "make-list: area: cannot read FILES.BBS: larger than 67108864 bytes\n"},
        RefusalCase{"list a directory", "FILES.LST", Kind::kDirectory, 3,
                    "make-list: cannot write FILES.LST: a directory, not a regular file; "
                    "FILES.LST left as it was\n"},
        RefusalCase{"list a FIFO", "FILES.LST", Kind::kFifo, 3,
                    "make-list: cannot write FILES.LST: a FIFO, not a regular file; "
                    "FILES.LST left as it was\n"},
        RefusalCase{"list a socket", "FILES.LST", Kind::kSocket, 3,
                    "make-list: cannot write FILES.LST: a socket, not a regular file; "
                    "FILES.LST left as it was\n"},
        RefusalCase{"list a device node", "FILES.LST", Kind::kDeviceNode, 3,
                    "make-list: cannot write FILES.LST: a device, not a regular file; "
                    "FILES.LST left as it was\n"}),
    [](const testing::TestParamInfo<RefusalCase>& c) {
      return tembrel::test::CaseName(c.param.what);
    });

TEST_F(MakeListLimits, AListThatIsALinkIsReplacedWithoutWritingWhereItPoints) {
  fs::remove(Board("FILES.LST"));
  ASSERT_EQ(::mkfifo(Board("FIFO").c_str(), 0600), 0);
  fs::create_symlink("FIFO", Board("FILES.LST"));
  const Facts fifo = FactsOf(Board("FIFO"));
  EXPECT_EQ(Run(), 0) << Err();
  EXPECT_EQ(Err(), "");
  EXPECT_FALSE(fs::is_symlink(Board("FILES.LST")));
  EXPECT_EQ(DescriptionOfAZip(), "");
  EXPECT_EQ(FactsOf(Board("FIFO")), fifo);
}

// ulimit -f, which used to kill make-list with SIGXFSZ in the middle of the
// partial file and leave that behind.
TEST_F(MakeListLimits, AFileSizeLimitFailsTheWriteAndLeavesTheOldListAndNoPartialFile) {
  for (int i = 0; i < 200; ++i) WriteFile(Board("area/FILE" + std::to_string(i) + ".ZIP"), "x");
  EXPECT_EQ(Run({{RLIMIT_FSIZE, 4096}}), 3) << Err();
  const std::string err = Err();
  EXPECT_TRUE(err.starts_with("make-list: cannot write .FILES.LST.new-")) << err;
  EXPECT_TRUE(err.ends_with(": File too large; FILES.LST left as it was\n")) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(ReadFileBytes(Board("FILES.LST")), kOldList);
  EXPECT_EQ(PartialFiles(), std::vector<std::string>{});
}

// An areas file the run has not the memory to list (a cron job's ulimit
// -v): the standard library's out-of-memory exception used to abort
// make-list (status 134) with a C++ message. The file is well under the
// size limit; its one long title is copied on the way into the list.
TEST_F(MakeListLimits, TooLittleMemoryGivesOneLineAndTheOldList) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory needs no address limit";
  constexpr std::size_t kTitle = std::size_t{32} << 20;
  WriteFile(Board("AREAS"), "Area | area\n" + std::string(kTitle, 'T') + " | area\n");
  EXPECT_EQ(Run({{RLIMIT_AS, rlim_t{64} << 20}}), 3) << Err();
  EXPECT_EQ(Err(), "make-list: out of memory; FILES.LST left as it was\n");
  EXPECT_EQ(ReadFileBytes(Board("FILES.LST")), kOldList);
  EXPECT_EQ(PartialFiles(), std::vector<std::string>{});
}

// Partial files of the list as runs leave them: killed (the kernel drops
// their lock), or still writing (the lock held, here by the test).
TEST_F(MakeListLimits, ARunRemovesThePartialFilesOfKilledRunsAndKeepsARunningWritersFile) {
  const std::vector<std::string> left = {".FILES.LST.new-4000000", ".FILES.LST.new-4000001-7"};
  for (const std::string& name : left) WriteFile(Board(name), "half a list");
  const std::string writing = ".FILES.LST.new-4000002";
  WriteFile(Board(writing), "a list being written");
  const int held = ::open(Board(writing).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // Not named as make-list names its partial files, or not this list's.
  const std::vector<std::string> others = {".FILES.LST.new-backup", ".FILES.LST.new-12-x",
                                           ".OTHER.LST.new-4000003"};
  for (const std::string& name : others) WriteFile(Board(name), "the sysop's");
  ::symlink("area/A.ZIP", Board(".FILES.LST.new-4000004").c_str());

  EXPECT_EQ(Run(), 0) << Err();
  EXPECT_EQ(Err(), "");
  EXPECT_EQ(PartialFiles(),
            (std::vector<std::string>{".FILES.LST.new-12-x", ".FILES.LST.new-4000002",
                                      ".FILES.LST.new-4000004", ".FILES.LST.new-backup"}));
  EXPECT_EQ(ReadFileBytes(Board(writing)), "a list being written");
  EXPECT_EQ(ReadFileBytes(Board(".OTHER.LST.new-4000003")), "the sysop's");
  EXPECT_EQ(DescriptionOfAZip(), "");
  ::close(held);
}

}  // namespace
}  // namespace make_list
