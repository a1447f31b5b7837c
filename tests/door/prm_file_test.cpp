/*
 * Builds parameter files byte by byte, stores them in a simulated file system and reads them into
 * an image that was filled with marks beforehand. The marks separate the possible outcomes: a file
 * read in full, a wrong version that replaces the header but not the texts, and a failure that
 * leaves the image as it was. The result code is read from the error status, and the count of open
 * files shows whether the reader closed what it opened.
 */
#include "door/prm_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "door/platform/files.h"
#include "tests/sim/sim_console.h"
#include "tests/sim/sim_files.h"
#include "tests/sim/sim_process.h"
#include "tools/boardkit/prm_builder.h"

namespace {

using boardkit::PrmFile;
using boardkit::PrmFileBytes;
using sim::FileOp;

constexpr char kPrm[] = "C:\\OPUS\\BBS.PRM";

// An image as the caller might leave it before the call, with marks that
// show whether the reader touched it.
dovian::PrmImage MarkedImage() {
  // Both marks differ from what the reader would store for absent data, zero bytes and empty
  // texts, so a cleared field is not mistaken for an untouched one.
  dovian::PrmImage image;
  image.header.fill(0xEE);
  image.texts.fill("untouched");
  return image;
}

class PrmFileTest : public ::testing::Test {
 protected:
  // The directory has to exist for a missing file to be reported as file not found; otherwise the
  // answer would be path not found.
  PrmFileTest() { files.AddDirectory("C:\\OPUS"); }

  // Reads `bytes` as the parameter file into a marked image.
  void Read(const boardkit::Bytes& bytes) {
    files.PutFile(kPrm, bytes);
    ReadPrm();
  }
  // Called directly, without Read, it finds no file unless the test has put one there.
  void ReadPrm(std::string_view name = kPrm) { dovian::ReadPrmFile(runtime, errors, name, image); }
  void ExpectUnchanged() const {
    const dovian::PrmImage marked = MarkedImage();
    EXPECT_EQ(image.header, marked.header);
    EXPECT_EQ(image.texts, marked.texts);
  }

  // The order of these members matters: the runtime is built on the three simulated parts and the
  // error status on the runtime, so each must be declared after what it uses.
  sim::SimFileSystem files;
  sim::SimConsole console;
  sim::SimProcess process;
  dovian::runtime::TextRuntime runtime{files, console, process};
  dovian::ErrorStatus errors{runtime};
  dovian::PrmImage image = MarkedImage();
};

TEST_F(PrmFileTest, ReadsTheHeaderAndEveryTextOfAWellFormedFile) {
  PrmFile prm;
  prm.task = 0x1F;
  // The two bytes of the port differ, so reading them in the wrong order would give 0x0201 and
  // fail.
  prm.port = 0x0102;
  prm.texts = {{0, "first"},        {5, "C:\\OPUS\\"},   {66, "sixty-six"},
               {67, "sixty-seven"}, {68, "sixty-eight"}, {69, "sixty-nine"}};
  prm.patches = {{200, {0xAB}}, {483, {0xCD}}};
  const boardkit::Bytes bytes = PrmFileBytes(prm);
  Read(bytes);

  EXPECT_EQ(errors.Value(), 0);
  // The comparison runs over the length of the header only; the file goes on after it with the
  // table and the texts.
  EXPECT_TRUE(std::equal(image.header.begin(), image.header.end(), bytes.begin()));
  EXPECT_EQ(image.Task(), 0x1F);
  EXPECT_EQ(image.Port(), 0x0102);
  EXPECT_EQ(image.SystemPath(), "C:\\OPUS\\");
  EXPECT_EQ(image.texts[0], "first");
  EXPECT_EQ(image.texts[1], "");
  EXPECT_EQ(image.texts[66], "sixty-six");
  // Entries 67 and 68 have no place in the image; its last text is entry 69.
  EXPECT_EQ(image.texts[67], "sixty-nine");
  EXPECT_EQ(std::count(image.texts.begin(), image.texts.end(), "sixty-seven"), 0);
  EXPECT_EQ(files.OpenFiles(), 0);
}

TEST_F(PrmFileTest, TextsFollowTheirTableEntries) {
  struct Case {
    const char* what;
    PrmFile prm;
    std::string text5;
  };
  const std::string k70(70, 'p');
  // Offsets in the table count from byte 624, where the texts start. That is why an entry of 0
  // finds the first text, and why a file of 624 + 5 bytes leaves just the five characters C:\OP of
  // the path.
  const Case cases[] = {
      {"an entry holding 0 is the text at byte 624",
       {.texts = {{0, "at 624"}}, .offsets = {{5, 0}}},
       "at 624"},
      {"a text of 70 characters gives its first 64", {.texts = {{5, k70}}}, k70.substr(0, 64)},
      {"a text whose first byte is NUL is empty", {.texts = {{5, ""}}}, ""},
      {"entries 67 and 68 may point anywhere",
       {.texts = {{5, "path"}}, .offsets = {{67, 0xFFFF}, {68, 0x8000}}},
       "path"},
      {"an offset beyond the end gives an empty text", {.offsets = {{5, 0xFFFF}}}, ""},
      {"a text cut off by the file's end ends there",
       {.texts = {{5, "C:\\OPUS\\"}}, .size = 624 + 5},
       "C:\\OP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Marked afresh for each case, so that a text left over from the case before cannot pass for
    // one that was just read.
    image = MarkedImage();
    Read(PrmFileBytes(c.prm));
    EXPECT_EQ(errors.Value(), 0);
    EXPECT_EQ(image.SystemPath(), c.text5);
  }
}

TEST_F(PrmFileTest, TwoEntriesWithOneOffsetGiveTwoEqualTexts) {
  // The only text stored is the one for entry 3, so it lies at offset 0 and the two patched
  // entries point to it. Entry 69 shows up as texts[67], because 67 and 68 are left out.
  Read(PrmFileBytes({.texts = {{3, "shared"}}, .offsets = {{4, 0}, {69, 0}}}));
  EXPECT_EQ(image.texts[3], "shared");
  EXPECT_EQ(image.texts[4], "shared");
  EXPECT_EQ(image.texts[67], "shared");
}

TEST_F(PrmFileTest, AFileOfAtMost8192BytesIsReadAndALargerOneIsRefused) {
  image = MarkedImage();
  Read(PrmFileBytes({.texts = {{5, "D:\\"}}, .size = 8192}));
  EXPECT_EQ(errors.Value(), 0);
  EXPECT_EQ(image.SystemPath(), "D:\\");

  image = MarkedImage();
  // One byte over the limit. The size is refused before anything is stored, so not even the header
  // with its task of 3 reaches the image.
  Read(PrmFileBytes({.task = 3, .texts = {{5, "D:\\"}}, .size = 8193}));
  EXPECT_EQ(errors.Value(), dovian::ErrPrmTooLarge);
  ExpectUnchanged();
  EXPECT_EQ(files.OpenFiles(), 0);
}

TEST_F(PrmFileTest, AWrongVersionKeepsTheFilesHeaderButNotItsTexts) {
  // The version is the first byte of the header. It is judged after the header has been stored, so
  // task and port are those of the file, while the texts keep their marks.
  Read(PrmFileBytes({.version = 16, .task = 2, .port = 3, .texts = {{5, "C:\\OPUS\\"}}}));
  EXPECT_EQ(errors.Value(), dovian::ErrPrmVersion);
  EXPECT_EQ(image.header[0], 16);
  EXPECT_EQ(image.Task(), 2);
  EXPECT_EQ(image.Port(), 3);
  EXPECT_EQ(image.SystemPath(), "untouched");
}

TEST_F(PrmFileTest, AFileTooShortForItsHeaderOrTableReadsMissingBytesAsZero) {
  // 100 bytes: the header is cut short; the rest of it reads as zero bytes,
  // and no text lies inside the file.
  Read(PrmFileBytes({.task = 7, .port = 9, .size = 100, .patches = {{99, {0x55}}}}));
  EXPECT_EQ(errors.Value(), 0);
  EXPECT_EQ(image.Task(), 7);
  EXPECT_EQ(image.header[99], 0x55);
  EXPECT_EQ(image.Port(), 0);
  EXPECT_TRUE(std::all_of(image.header.begin() + 100, image.header.end(),
                          [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(image.texts.begin(), image.texts.end(),
                          [](const std::string& t) { return t.empty(); }));

  // Cut inside the table: entries that are missing read as 0, and the text
  // at 624 is past the end.
  image = MarkedImage();
  Read(PrmFileBytes({.texts = {{5, "path"}}, .size = 500}));
  EXPECT_EQ(errors.Value(), 0);
  EXPECT_EQ(image.SystemPath(), "");
}

TEST_F(PrmFileTest, AnEmptyFileIsAWrongVersion) {
  // With no bytes at all the header is filled with zeros, and the version 0 that results is
  // refused like any other wrong one.
  Read({});
  EXPECT_EQ(errors.Value(), dovian::ErrPrmVersion);
  EXPECT_TRUE(
      std::all_of(image.header.begin(), image.header.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(image.SystemPath(), "untouched");
}

TEST_F(PrmFileTest, AFileThatCannotBeOpenedLeavesTheImageAlone) {
  // No file has been put in place yet, but its directory exists.
  ReadPrm();
  EXPECT_EQ(errors.Value(), dovian::platform::kFileNotFound);
  ExpectUnchanged();

  ReadPrm("C:\\NOWHERE\\BBS.PRM");
  EXPECT_EQ(errors.Value(), dovian::platform::kPathNotFound);
  ExpectUnchanged();
}

TEST_F(PrmFileTest, AFailingSizeQueryOrReadClosesTheFileAndLeavesTheImageAlone) {
  for (const FileOp op : {FileOp::kSize, FileOp::kRead}) {
    SCOPED_TRACE(op == FileOp::kSize ? "size" : "read");
    image = MarkedImage();
    // The first size query or read on the file fails. Either way the handle is already open, so
    // the reader has to close it on its way out.
    files.FailNth(op, kPrm, 1, dovian::platform::kAccessDenied);
    Read(PrmFileBytes({.texts = {{5, "C:\\OPUS\\"}}}));
    EXPECT_EQ(errors.Value(), dovian::platform::kAccessDenied);
    ExpectUnchanged();
    EXPECT_EQ(files.OpenFiles(), 0);
  }
}

TEST_F(PrmFileTest, AFailingCloseStillFillsTheImage) {
  // By the time of the close the contents have been read. The failure is therefore reported, but
  // the image is filled all the same.
  files.FailNth(FileOp::kClose, kPrm, 1, dovian::platform::kAccessDenied);
  Read(PrmFileBytes({.task = 4, .texts = {{5, "C:\\OPUS\\"}}}));
  EXPECT_EQ(errors.Value(), dovian::platform::kAccessDenied);
  EXPECT_EQ(image.Task(), 4);
  EXPECT_EQ(image.SystemPath(), "C:\\OPUS\\");

  // A wrong version wins over the failed close.
  image = MarkedImage();
  // The earlier failure applied to the first close only and is used up, so it has to be set again.
  files.FailNth(FileOp::kClose, kPrm, 1, dovian::platform::kAccessDenied);
  Read(PrmFileBytes({.version = 0, .task = 4}));
  EXPECT_EQ(errors.Value(), dovian::ErrPrmVersion);
  EXPECT_EQ(image.Task(), 4);
}

TEST_F(PrmFileTest, AnEarlierErrorIsClearedByAGoodRead) {
  errors.Set(dovian::ErrCarrierLost);
  Read(PrmFileBytes({}));
  EXPECT_EQ(errors.Value(), 0);
}

}  // namespace
