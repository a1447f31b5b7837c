// The fault plan reaches only the calls that go through sys::. A call of
// the machine's written straight to the C library would pass every test
// of this build without ever meeting a fault, so none may be.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace dovian::platform::posix {
namespace {

namespace fs = std::filesystem;

// The text of a source file without its comments, which name calls too.
std::string CodeOf(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  static const std::regex kComment(R"(//[^\n]*|/\*[\s\S]*?\*/)");
  return std::regex_replace(text.str(), kComment, "");
}

// Every call of the machine that can be interrupted, refuse for a moment or
// move fewer bytes: the seam's and those it would need to gain.
constexpr const char* kCalls =
    "read|write|pread|pwrite|readv|writev|preadv|pwritev|recv|send|recvfrom|sendto|recvmsg|"
    "sendmsg|poll|ppoll|select|pselect|epoll_wait|open|openat|close|fstat|stat|lstat|fcntl|ioctl|"
    "flock|ftruncate|fsync|fdatasync|rename|tcgetattr|tcsetattr|tcflush|tcdrain|isatty|shutdown|"
    "pipe|pipe2|getpeername|signalfd|accept|accept4|connect|dup|dup2|dup3";

TEST(SeamReach, EveryCallOfTheRealMachineGoesThroughTheSeam) {
  // The name as a call, with whatever names its namespace; not a member
  // (x.read(), x->read()) and not another name that ends in it
  // (ReadSome(), posix_openpt()).
  const std::regex call(std::string(R"((^|[^\w.>])((\w*::)*)()") + kCalls + R"()\s*\()");
  const fs::path root = fs::path(TEMBREL_SOURCE_DIR) / "door" / "platform" / "posix";
  std::vector<std::string> found;
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".cpp" && extension != ".h") continue;
    if (entry.path().filename() == "sys_calls.h") continue;
    ++files;
    const std::string code = CodeOf(entry.path());
    for (auto it = std::sregex_iterator(code.begin(), code.end(), call);
         it != std::sregex_iterator(); ++it) {
      const std::string qualifier = (*it)[2].str();
      if (qualifier == "sys::" || qualifier.ends_with("::sys::")) continue;
      found.push_back(fs::relative(entry.path(), root).string() + ": " + (*it)[0].str());
    }
  }
  EXPECT_GT(files, 10) << "the real machine's sources are not at " << root;
  EXPECT_TRUE(found.empty())
      << "call these through sys:: (sys_calls.h, and the fault plan's Call), so that the "
         "tests can make them fail:\n"
      << ::testing::PrintToString(found);
}

}  // namespace
}  // namespace dovian::platform::posix
