/*
 * Checks that dovian::ReadOpusUser turns the bytes of a user file into a UserRecord, and that
 * AsciizText cuts text at its NUL. Most tests build bytes with OpusUserRecord or by hand, put them
 * on a simulated file system and read them through the fixture's Read. They then look at three
 * results: the record, the status in errors, and the simulator's counts of calls and open files.
 * Failures in open or read must leave the record as it was, so it starts out filled with marker
 * values.
 */
#include "door/user_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "door/platform/files.h"
#include "tests/sim/sim_console.h"
#include "tests/sim/sim_files.h"
#include "tests/sim/sim_process.h"
#include "tools/boardkit/user_files.h"

namespace {

using boardkit::Bytes;
using boardkit::OpusUser;
using boardkit::OpusUserRecord;
using sim::FileOp;

constexpr char kUserFile[] = "C:\\OPUS\\LASTUS00.DAT";

// A record as a caller might hold it before the call, marked so that any
// change shows.
dovian::UserRecord MarkedRecord() {
  // Members not set here keep their defaults. Tests compare a whole record with a fresh
  // MarkedRecord(), so one changed member is enough to fail them.
  dovian::UserRecord record;
  record.name = "untouched";
  record.userFlags = 0xBEEF;
  record.lastCall = 12345;
  record.lineRate = 300;
  record.dateText = "untouched";
  return record;
}

// Members are built in the order they are declared: the runtime needs files, console and process,
// and errors needs the runtime, so the order must stay.
class UserRecordTest : public ::testing::Test {
 protected:
  // With the directory present, a missing file in it gives kFileNotFound, while a name in a
  // directory that was never added gives kPathNotFound.
  UserRecordTest() { files.AddDirectory("C:\\OPUS"); }

  // Replaces the file's contents and reads into the same record, so a test may call it repeatedly
  // and each successful read must overwrite what the last one left. Faults have to be set up
  // before the call.
  void Read(const Bytes& bytes) {
    files.PutFile(kUserFile, bytes);
    dovian::ReadOpusUser(runtime, errors, kUserFile, record);
  }

  sim::SimFileSystem files;
  sim::SimConsole console;
  sim::SimProcess process;
  dovian::runtime::TextRuntime runtime{files, console, process};
  dovian::ErrorStatus errors{runtime};
  dovian::UserRecord record = MarkedRecord();
};

TEST(AsciizTextTest, TakesTheBytesBeforeTheFirstNul) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> field;
    std::string text;
  };
  // A field without a NUL gives an empty string, not the whole field. Bytes above 0x7F come
  // through unchanged, with no conversion of the character set.
  const Case cases[] = {
      {"name, NUL, other bytes", {'A', 'l', 'i', 'c', 'e', 0, 'X', 'Y', 0, 'Z'}, "Alice"},
      {"NUL first", {0, 'A', 'B'}, ""},
      {"NUL last", {'A', 'B', 0}, "AB"},
      {"no NUL at all", {'A', 'B', 'C'}, ""},
      {"one byte, NUL", {0}, ""},
      {"code page 437 bytes", {0x8E, 0xE1, 0}, "\x8E\xE1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(dovian::AsciizText(c.field), c.text);
  }
}

TEST_F(UserRecordTest, ReadsTheFieldsTheProgramUses) {
  Read(OpusUserRecord({.name = "John Doe",
                       .userFlags = 0x0021,
                       .lastCall = 671'446'987,
                       .lineRate = 9600,
                       .dateText = " 5 Apr 91  9:03:07"}));
  EXPECT_EQ(errors.Value(), 0);
  EXPECT_EQ(record.name, "John Doe");
  EXPECT_EQ(record.userFlags, 0x0021);
  EXPECT_EQ(record.lastCall, 671'446'987);
  EXPECT_EQ(record.lineRate, 9600);
  EXPECT_EQ(record.dateText, " 5 Apr 91  9:03:07");
  // A good read has closed its file and left no I/O result behind for a later check to trip over.
  EXPECT_EQ(files.OpenFiles(), 0);
  EXPECT_EQ(runtime.PendingIoResult(), 0);
}

TEST_F(UserRecordTest, NumbersAreUnsignedWordsAndASignedLastCall) {
  struct Case {
    std::uint16_t flags;
    bool ansi;
    std::uint16_t rate;
    dovian::EpochSeconds lastCall;
  };
  // 0x0021 must show the ANSI flag and 0x0010 must not. A rate of 0x8000 has to read as 32768, not
  // -32768, while a lastCall of -1 has to stay negative.
  const Case cases[] = {
      {0x0021, true, 9600, 0},
      {0x0010, false, 0x8000, -1},
      {0xFFFF, true, 0xFFFF, 0x7FFF'FFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    Read(OpusUserRecord({.userFlags = c.flags, .lastCall = c.lastCall, .lineRate = c.rate}));
    EXPECT_EQ((record.userFlags & dovian::kUserFlagAnsi) != 0, c.ansi);
    EXPECT_EQ(record.lineRate, c.rate);
    EXPECT_EQ(record.lastCall, c.lastCall);
  }
}

TEST_F(UserRecordTest, TextFieldsStopAtTheirNulAndAreEmptyWithout) {
  struct Case {
    const char* what;
    OpusUser user;
    std::string name;
    std::string dateText;
  };
  // "Alice" takes bytes 0 to 4 and its NUL byte 5, so the patch at 6 lies behind the end of the
  // text. The name is 36 bytes wide: 35 characters leave room for the NUL, 36 do not and read as
  // empty. The date's 25 bytes behave the same way at 24 and 25.
  const Case cases[] = {
      {"NUL and other bytes behind the name",
       {.name = "Alice", .patches = {{6, {'X', 'Y', 'Z'}}}},
       "Alice",
       ""},
      {"36 non-zero name bytes", {.name = std::string(36, 'N')}, "", ""},
      {"35-character name", {.name = std::string(35, 'N')}, std::string(35, 'N'), ""},
      {"24-character date text", {.dateText = std::string(24, 'd')}, "", std::string(24, 'd')},
      {"25 non-zero date bytes", {.dateText = std::string(25, 'd')}, "", ""},
  };
  // The record is shared by the cases, so an expected empty name also proves that the "Alice" of
  // the first case was cleared.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Read(OpusUserRecord(c.user));
    EXPECT_EQ(errors.Value(), 0);
    EXPECT_EQ(record.name, c.name);
    EXPECT_EQ(record.dateText, c.dateText);
  }
}

// The little-endian number of `width` bytes at `offset`.
std::uint32_t Number(const Bytes& bytes, std::size_t offset, std::size_t width) {
  std::uint32_t value = 0;
  // Starts at the highest byte and shifts down to the lowest: the bytes 21 00 give 0x0021. The
  // test comes before the decrement, so the unsigned index stops at 0 without wrapping inside the
  // body.
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | bytes[offset + i];
  return value;
}

// A member's number as the file's 32-bit pattern (lastCall is signed).
template <typename T>
std::uint32_t Widened(T value) {
  // A negative value wraps modulo 2^32, so -1 becomes 0xFFFFFFFF and can be compared with what
  // Number builds from four bytes.
  return static_cast<std::uint32_t>(value);
}

TEST_F(UserRecordTest, EveryCarriedMemberHoldsTheBytesAtItsOwnOffset) {
  // Distinct non-zero bytes everywhere, and each text field ended by a NUL
  // in its last byte, so that a member read from the wrong place shows.
  Bytes bytes(dovian::kOpusUserRecordSize);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The remainder is 0 to 254 and the added 1 makes it 1 to 255, so no byte is zero. As 37 and
    // 255 share no factor, 255 bytes pass before the pattern repeats; it begins 12, 49, 86.
    bytes[i] = static_cast<std::uint8_t>((i * 37 + 11) % 255 + 1);
  }
  struct TextField {
    const char* member;
    const std::string* value;
    std::size_t offset;
    std::size_t width;
  };
  // Together with the numbers and blocks below, these cover bytes 0 to 1082 except 240 to 255,
  // which have their own test. The pointers are taken before the read and see its result, since
  // Read fills this same record.
  const TextField texts[] = {
      {"name", &record.name, 0, 36},
      {"textAt36", &record.textAt36, 36, 36},
      {"textAt72", &record.textAt72, 72, 16},
      {"textAt88", &record.textAt88, 88, 16},
      {"textAt104", &record.textAt104, 104, 32},
      {"textAt178", &record.textAt178, 178, 8},
      {"textAt204", &record.textAt204, 204, 32},
      {"dateText", &record.dateText, 1058, 25},
  };
  // Has to happen before Read; without a NUL in its field a text would come back empty.
  for (const TextField& t : texts) bytes[t.offset + t.width - 1] = 0;
  Read(bytes);
  ASSERT_EQ(errors.Value(), 0);

  for (const TextField& t : texts) {
    EXPECT_EQ(*t.value,
              std::string(bytes.begin() + static_cast<std::ptrdiff_t>(t.offset),
                          bytes.begin() + static_cast<std::ptrdiff_t>(t.offset + t.width - 1)))
        << t.member;
  }

// Copies the member's value at once, unlike the pointers in the text table, so the number table
// can only be built after Read.
#define NUMBER(member, offset, width) \
  { #member, Widened(record.member), offset, width }
  struct NumberField {
    const char* member;
    std::uint32_t value;
    std::size_t offset;
    std::size_t width;
  };
  const NumberField numbers[] = {
      NUMBER(wordAt136, 136, 2),   NUMBER(byteAt138, 138, 1),   NUMBER(byteAt139, 139, 1),
      NUMBER(byteAt140, 140, 1),   NUMBER(byteAt141, 141, 1),   NUMBER(wordAt142, 142, 2),
      NUMBER(wordAt144, 144, 2),   NUMBER(userFlags, 146, 2),   NUMBER(longAt148, 148, 4),
      NUMBER(lastCall, 152, 4),    NUMBER(wordAt156, 156, 2),   NUMBER(wordAt158, 158, 2),
      NUMBER(longAt160, 160, 4),   NUMBER(longAt164, 164, 4),   NUMBER(wordAt168, 168, 2),
      NUMBER(wordAt170, 170, 2),   NUMBER(byteAt172, 172, 1),   NUMBER(byteAt173, 173, 1),
      NUMBER(wordAt174, 174, 2),   NUMBER(wordAt176, 176, 2),   NUMBER(byteAt191, 191, 1),
      NUMBER(longAt192, 192, 4),   NUMBER(longAt196, 196, 4),   NUMBER(longAt200, 200, 4),
      NUMBER(longAt236, 236, 4),   NUMBER(longAt768, 768, 4),   NUMBER(lineRate, 1024, 2),
      NUMBER(wordAt1026, 1026, 2), NUMBER(wordAt1028, 1028, 2), NUMBER(wordAt1030, 1030, 2),
      NUMBER(wordAt1032, 1032, 2), NUMBER(wordAt1034, 1034, 2), NUMBER(longAt1036, 1036, 4),
      NUMBER(wordAt1040, 1040, 2), NUMBER(wordAt1042, 1042, 2), NUMBER(wordAt1044, 1044, 2),
      NUMBER(wordAt1046, 1046, 2), NUMBER(wordAt1048, 1048, 2), NUMBER(wordAt1050, 1050, 2),
      NUMBER(wordAt1052, 1052, 2), NUMBER(wordAt1054, 1054, 2), NUMBER(wordAt1056, 1056, 2),
  };
#undef NUMBER
  for (const NumberField& n : numbers) {
    EXPECT_EQ(n.value, Number(bytes, n.offset, n.width)) << n.member;
  }

  const auto block = [&](std::size_t offset, std::size_t width) {
    return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(offset + width));
  };
  // Brings the record's blocks to the same type as the expected bytes, so a comparison covers
  // length as well as contents.
  const auto asVector = [](const auto& array) {
    return std::vector<std::uint8_t>(array.begin(), array.end());
  };
  EXPECT_EQ(asVector(record.blockAt186), block(186, 5));
  EXPECT_EQ(asVector(record.blockAt256), block(256, 512));
  EXPECT_EQ(asVector(record.blockAt772), block(772, 28));
  EXPECT_EQ(asVector(record.blockAt800), block(800, 224));
}

TEST_F(UserRecordTest, BytesBetweenTheFieldsAt236And256AreNotRead) {
  const OpusUser user{.name = "John Doe", .userFlags = 0x20, .lineRate = 2400};
  Read(OpusUserRecord(user));
  // A copy, because the second Read overwrites record.
  const dovian::UserRecord plain = record;

  OpusUser changed = user;
  // Sixteen bytes from 240 fill exactly the gap up to 255.
  changed.patches = {{240, Bytes(16, 0xA5)}};
  Read(OpusUserRecord(changed));
  EXPECT_EQ(errors.Value(), 0);
  EXPECT_EQ(record, plain);
}

TEST_F(UserRecordTest, OnlyTheFirstRecordOfALongerFileCounts) {
  Bytes bytes = OpusUserRecord({.name = "First"});
  const Bytes second = OpusUserRecord({.name = "Second"});
  bytes.insert(bytes.end(), second.begin(), second.end());
  // The extra byte makes the file's length no multiple of the record size, which must not count as
  // an error.
  bytes.push_back(0x1A);
  Read(bytes);
  EXPECT_EQ(errors.Value(), 0);
  EXPECT_EQ(record.name, "First");
}

TEST_F(UserRecordTest, AShortFileGives100AndLeavesTheRecordAlone) {
  Bytes bytes = OpusUserRecord({.name = "John Doe"});
  // One missing byte is enough: nothing of the incomplete record may reach the caller's.
  bytes.pop_back();
  Read(bytes);
  EXPECT_EQ(errors.Value(), dovian::platform::kReadPastEnd);
  EXPECT_EQ(record, MarkedRecord());
  EXPECT_EQ(files.OpenFiles(), 0);
}

TEST_F(UserRecordTest, AFileThatCannotBeOpenedLeavesTheRecordAlone) {
  struct Case {
    const char* name;
    std::uint16_t error;
  };
  const Case cases[] = {
      {"C:\\OPUS\\LASTUS01.DAT", dovian::platform::kFileNotFound},
      {"C:\\NOWHERE\\LASTUS00.DAT", dovian::platform::kPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Called directly, since Read would first create the file at kUserFile.
    dovian::ReadOpusUser(runtime, errors, c.name, record);
    EXPECT_EQ(errors.Value(), c.error);
    EXPECT_EQ(record, MarkedRecord());
    EXPECT_EQ(files.CountCalls(FileOp::kRead), 0);
  }
}

TEST_F(UserRecordTest, AFailingReadClosesTheFileAndLeavesTheRecordAlone) {
  // Fails the first read after a successful open, so the file still has to be closed on the way
  // out.
  files.FailNth(FileOp::kRead, kUserFile, 1, dovian::platform::kAccessDenied);
  Read(OpusUserRecord({.name = "John Doe"}));
  EXPECT_EQ(errors.Value(), dovian::platform::kAccessDenied);
  EXPECT_EQ(record, MarkedRecord());
  EXPECT_EQ(files.CountCalls(FileOp::kClose, kUserFile), 1);
  EXPECT_EQ(files.OpenFiles(), 0);
}

TEST_F(UserRecordTest, AnEarlierErrorIsClearedByAGoodRead) {
  errors.Set(dovian::ErrPrmVersion);
  Read(OpusUserRecord({.name = "John Doe"}));
  EXPECT_EQ(errors.Value(), 0);
  EXPECT_EQ(record.name, "John Doe");
}

TEST_F(UserRecordTest, AFailedCloseFillsTheRecordAndLeavesTheErrorForTheCaller) {
  files.FailNth(FileOp::kClose, kUserFile, 1, dovian::platform::kAccessDenied);
  Read(OpusUserRecord({.name = "John Doe"}));
  // The data was complete before the close failed, so the status stays 0 and the failure waits
  // until TakeIoError fetches it.
  EXPECT_EQ(errors.Value(), 0);
  EXPECT_EQ(record.name, "John Doe");
  EXPECT_EQ(errors.TakeIoError(), dovian::platform::kAccessDenied);
}

}  // namespace
