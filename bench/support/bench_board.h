// The board the benchmarks run the door on: an Opus 1.10 board in one
// directory ('BBS.PRM', the caller's 'LastUs00.DAT', the file list
// 'FILES.LST' and the activity log 'TEMBREL.LOG'), started with the command
// line 'FILES.LST TEMBREL.LOG'.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "door/packed_time.h"
#include "tools/boardkit/bytes.h"

#include "tests/support/temp_dir.h"

namespace bench {

inline constexpr std::string_view kListName = "FILES.LST";
inline constexpr std::string_view kLogName = "TEMBREL.LOG";

// The board's command line.
std::vector<std::string> DoorArguments();

// The caller's last call, 1 April 1991 09:03:07, packed: entries dated from
// 2 April 1991 on are new.
dovian::PackedTime CallerThreshold();

// Texts of the door the benchmarks' caller answers.
inline constexpr std::string_view kDatePrompt = "Enter Date to change [dd-mm-yy] or <CR> : ";
inline constexpr std::string_view kMorePrompt = "More [Y/n] : ";
inline constexpr std::string_view kPressEnter = "Press Enter";

// The parameter file and the caller's record (an ANSI caller).
boardkit::Bytes PrmFile();
boardkit::Bytes CallerRecord();

// Writes the parameter file and the caller's record into `directory`; the
// list is written apart (WriteFileList). Answers whether both were written.
bool WriteBoard(const std::filesystem::path& directory);

// What a generated list holds.
struct ListFacts {
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;
  std::uint64_t entries = 0;  // entry lines (dated, in columns)
};

// How a generated list looks.
struct ListShape {
  std::uint64_t targetBytes = 0;  // about this many bytes (never less)
  int areas = 1;                  // area blocks, of about equal size
  bool allNew = false;            // every entry dated after the caller's last call
};

// One area of one piece of 200 entries: of old ones, the list of the
// measures that end at the date prompt; of new ones, the listing's.
inline constexpr ListShape kOldPiece{.targetBytes = 1, .areas = 1, .allNew = false};
inline constexpr ListShape kNewPiece{.targetBytes = 1, .areas = 1, .allNew = true};

// The list of the whole-call measures: two areas of 20 entries dated after
// the caller's last call.
boardkit::Bytes FortyEntryList();
// The list of the doors-at-once measure: three areas of 20 new entries,
// three "More" prompts for a caller.
boardkit::Bytes NodeList();
// The board with `list` in `directory`; false when a file was not written.
bool WriteBoardWithList(const std::filesystem::path& directory, std::span<const std::uint8_t> list);
// The board with a list of `shape`, written piece by piece (WriteFileList);
// `facts`, when given, says what the list holds.
bool WriteBoardWithList(const std::filesystem::path& directory, const ListShape& shape,
                        ListFacts* facts = nullptr);

// The bytes of a whole list of `shape`, for lists small enough to hold.
std::string FileListText(const ListShape& shape, ListFacts* facts = nullptr);
// Writes a list of `shape` to `path` piece by piece, so that lists of
// gigabytes never sit in memory. Answers false when a write failed.
bool WriteFileList(const std::filesystem::path& path, const ListShape& shape, ListFacts& facts);

// The test suite's temporary directory, removed with everything in it when
// the object goes.
using TempDir = tembrel::test::TempDir;

// Bytes free on the file system holding `path`.
std::uint64_t FreeBytes(const std::filesystem::path& path);

}  // namespace bench
