/*
 * Makes the files of a benchmark's board: the parameter file, the caller's record and a file list.
 * Generated lists come from BuildList, which hands its text on in pieces and counts it on the way;
 * FileListText gathers the pieces in a string, WriteFileList sends them to a stream. The small
 * fixed lists are built whole and written by the span form of WriteBoardWithList.
 */
#include "bench/support/bench_board.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <fstream>
#include <system_error>

#include "door/date_time.h"
#include "door/user_record.h"
#include "tools/boardkit/board_files.h"
#include "tools/boardkit/file_list.h"
#include "tools/boardkit/prm_builder.h"
#include "tools/boardkit/user_files.h"

#include "tests/support/measured_lists.h"

namespace bench {
namespace {

// Shared by CallerThreshold and CallerRecord, so that the packed threshold and the record on the
// board name the same moment.
constexpr dovian::DateTime kLastCall{1991, 4, 1, 9, 3, 7};

// One piece of area entries: old dates (before the caller's last call) or
// new ones, in both date forms.
struct Piece {
  std::string text;
  std::uint64_t lines = 0;
  std::uint64_t entries = 0;
};

Piece MakePiece(bool allNew) {
  boardkit::FileList list;
  tembrel::test::AddMeasuredPiece(list, allNew);
  Piece piece;
  piece.text = list.Text();
  piece.lines = static_cast<std::uint64_t>(std::count(piece.text.begin(), piece.text.end(), '\n'));
  piece.entries = tembrel::test::kPieceEntries;
  return piece;
}

// Counts newlines, so a last line without one is not counted.
std::uint64_t LinesOf(std::string_view text) {
  return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
}

// Builds the list piece by piece and hands each piece to `emit`.
template <typename Emit>
bool BuildList(const ListShape& shape, ListFacts& facts, Emit emit) {
  facts = {};
  const Piece piece = MakePiece(shape.allNew);
  // Zero or negative counts become one area, which also keeps the division below from dividing by
  // zero.
  const int areas = std::max(shape.areas, 1);
  const std::uint64_t perArea = shape.targetBytes / static_cast<std::uint64_t>(areas);
  // All text goes through here, so the facts cover headings and the closing line too. The counts
  // rise before emit runs: after a failure they include the text that was refused.
  auto put = [&](std::string_view text) {
    facts.bytes += text.size();
    facts.lines += LinesOf(text);
    return emit(text);
  };
  for (int a = 0; a < areas; ++a) {
    const std::string head =
        boardkit::FileList().Area("AREA" + std::to_string(a + 1), "Uploads of every kind").Text();
    if (!put(head)) return false;
    // The heading counts towards the area's share of the bytes.
    std::uint64_t written = head.size();
    // The test comes after the piece, so an area holds at least one. With a target of 1 byte and
    // one area the share is 1, and a single whole piece is written; larger targets overshoot by
    // less than a piece, because pieces are never cut.
    do {
      if (!put(piece.text)) return false;
      facts.entries += piece.entries;
      written += piece.text.size();
    } while (written < perArea);
  }
  return put(boardkit::FileList().End("Total files: " + std::to_string(facts.entries)).Text());
}

}  // namespace

std::vector<std::string> DoorArguments() {
  return {std::string(kListName), std::string(kLogName)};
}

dovian::PackedTime CallerThreshold() {
  return dovian::PackTime(kLastCall);
}

boardkit::Bytes PrmFile() {
  // Every text empty: the user file is looked for in the board's own
  // directory, on port 0 (COM1), task 0.
  return boardkit::PrmFileBytes({});
}

boardkit::Bytes CallerRecord() {
  dovian::Calendar calendar;
  boardkit::OpusUser user;
  user.name = "John Doe";
  user.userFlags = dovian::kUserFlagAnsi;
  user.lastCall = calendar.DateTimeToSeconds(kLastCall);
  return boardkit::OpusUserRecord(user);
}

bool WriteBoard(const std::filesystem::path& directory) {
  // The caller's record is not attempted when the parameter file fails.
  return boardkit::WriteBoardFile(directory / "BBS.PRM", PrmFile()) &&
         boardkit::WriteBoardFile(directory / "LastUs00.DAT", CallerRecord());
}

boardkit::Bytes FortyEntryList() {
  return tembrel::test::TwentyAnArea(2, 37, "A new file of the whole-run bench").Build();
}

boardkit::Bytes NodeList() {
  return tembrel::test::TwentyAnArea(3, 1, "A new file of the load bench").Build();
}

bool WriteBoardWithList(const std::filesystem::path& directory,
                        std::span<const std::uint8_t> list) {
  return WriteBoard(directory) &&
         boardkit::WriteBoardFile(directory / std::string(kListName), list);
}

bool WriteBoardWithList(const std::filesystem::path& directory, const ListShape& shape,
                        ListFacts* facts) {
  ListFacts written;
  const bool ok =
      WriteBoard(directory) && WriteFileList(directory / std::string(kListName), shape, written);
  // Filled in on failure as well: all zero when WriteBoard failed, since the list was then never
  // begun.
  if (facts != nullptr) *facts = written;
  return ok;
}

std::string FileListText(const ListShape& shape, ListFacts* facts) {
  std::string text;
  ListFacts counted;
  // Appending to the string never refuses a piece, so BuildList's answer is not needed here.
  BuildList(shape, counted, [&](std::string_view piece) {
    text += piece;
    return true;
  });
  if (facts != nullptr) *facts = counted;
  return text;
}

bool WriteFileList(const std::filesystem::path& path, const ListShape& shape, ListFacts& facts) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const bool built = BuildList(shape, facts, [&](std::string_view piece) {
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    return static_cast<bool>(out);
  });
  // Closing flushes what the stream still buffers, so a full disk may show only now; the stream is
  // therefore tested after the close.
  out.close();
  return built && static_cast<bool>(out);
}

std::uint64_t FreeBytes(const std::filesystem::path& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) return 0;
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
  // 4096 give 4096000 bytes. The cast widens before the product is taken.
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace bench
