// The size limit of make-list's text files at its edge, with a limit small
// enough to reach: the size the file system gives is checked first, and
// what is read is counted too, since a file can hold more than its size.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"
#include "tools/make-list/text_file.h"

namespace make_list {
namespace {

struct LimitCase {
  const char* what;
  std::size_t size;
  const char* failure;  // "" when the file is read
};

void PrintTo(const LimitCase& c, std::ostream* out) {
  *out << c.what;
}

class TextFileLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(TextFileLimit, ReadsUpToTheLimitAndRefusesPastIt) {
  const LimitCase& c = GetParam();
  const tembrel::test::TempDir dir;
  const std::filesystem::path path = dir.path() / "AREAS";
  const std::string written(c.size, 'x');
  std::ofstream(path, std::ios::binary) << written;
  std::string bytes = "stale";
  EXPECT_EQ(ReadTextFile(AT_FDCWD, path.c_str(), 8, bytes), c.failure);
  EXPECT_EQ(bytes, c.failure[0] == '\0' ? written : "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, TextFileLimit,
                         testing::Values(LimitCase{"empty", 0, ""},
                                         LimitCase{"exactly the limit", 8, ""},
                                         LimitCase{"one byte past", 9, "larger than 8 bytes"}),
                         [](const testing::TestParamInfo<LimitCase>& c) {
                           return tembrel::test::CaseName(c.param.what);
                         });

// /proc gives its files the size 0 whatever they hold.
TEST(TextFileRead, AFileHoldingMoreThanItsSizeSaysIsStoppedAtTheLimit) {
  if (!std::filesystem::exists("/proc/self/status")) GTEST_SKIP() << "no /proc here";
  std::string bytes;
  EXPECT_EQ(ReadTextFile(AT_FDCWD, "/proc/self/status", 16, bytes), "larger than 16 bytes");
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(ReadTextFile(AT_FDCWD, "/proc/self/status", kTextFileLimit, bytes), "");
  EXPECT_TRUE(bytes.starts_with("Name:")) << bytes;
}

}  // namespace
}  // namespace make_list
