// A fresh directory of its own under the system's temporary directory, for
// a test or a benchmark that needs real files: made when the object is,
// removed with everything in it when the object goes.
#pragma once

#include <filesystem>

namespace tembrel::test {

class TempDir {
 public:
  // Makes tembrel-XXXXXX there; path() is empty when that failed.
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  bool ok() const { return !path_.empty(); }

 private:
  std::filesystem::path path_;
};

}  // namespace tembrel::test
