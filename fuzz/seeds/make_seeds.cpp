// Writes the fuzz targets' seed corpora from the board-file builder, the
// same every time: make_seeds DIR writes DIR/NAME/SEED for every target
// NAME. The committed corpora under fuzz/corpus are its output.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "door/date_time.h"
#include "door/packed_time.h"
#include "tools/boardkit/board_files.h"
#include "tools/boardkit/bytes.h"
#include "tools/boardkit/door32_sys.h"
#include "tools/boardkit/door_sys.h"
#include "tools/boardkit/file_list.h"
#include "tools/boardkit/prm_builder.h"
#include "tools/boardkit/user_files.h"

namespace {

using boardkit::Bytes;

// Holds the root directory and remembers whether a file failed, so that one run can report each
// failed file and still try the rest.
class SeedWriter {
 public:
  explicit SeedWriter(std::filesystem::path root) : root_(std::move(root)) {}

  // A seed already there under the same name gets the new bytes. create_directories accepts a
  // directory that exists and throws when it cannot make one, so failed_ stands for failed file
  // writes alone.
  void Write(std::string_view target, std::string_view seed, const Bytes& bytes) {
    const std::filesystem::path dir = root_ / target;
    std::filesystem::create_directories(dir);
    if (!boardkit::WriteBoardFile(dir / seed, bytes)) {
      std::fprintf(stderr, "cannot write %s\n", (dir / seed).c_str());
      // Nothing sets this back, so a later seed that succeeds cannot hide the failure from the
      // exit status.
      failed_ = true;
    }
  }
  bool Failed() const { return failed_; }

 private:
  std::filesystem::path root_;
  bool failed_ = false;
};

// The parameters in front of a file: little-endian, as FuzzInput reads them.
Bytes Prefixed(std::vector<std::uint8_t> front, std::string_view rest) {
  // A plain char may be signed; the cast keeps the bit pattern, so '\xFF' goes in as 255.
  for (const char c : rest) front.push_back(static_cast<std::uint8_t>(c));
  return front;
}

// Puts the low byte first whatever the host's byte order: 86400 is 0x00015180 and becomes 80 51 01
// 00.
Bytes LongThen(std::uint32_t value, std::string_view rest) {
  return Prefixed({static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)},
                  rest);
}

// The calendar is a fresh one with its default year rule. Callers pass fixed dates rather than the
// clock's, which keeps the corpora the same from run to run.
dovian::EpochSeconds Seconds(dovian::DateTime dt) {
  dovian::Calendar calendar;
  return calendar.DateTimeToSeconds(dt);
}

// Two areas, entries in both date forms, continuation and separator
// lines, and the closing box.
std::string TwoAreaList() {
  // The dates are chosen around the threshold of 1 April 1991 in FileListSeeds. With dashes the
  // month comes first, so 04-02-91 is 2 April; with slashes the day does, so 05/04/91 is 5 April.
  // OLD.ZIP, of 1989, is the one entry before the threshold.
  boardkit::FileList list;
  list.Area("Area 1", "Utilities");
  list.Entry("PKZ110.EXE", 123456, "04-02-91",
             "The archiver, with a description long enough "
             "to go on over a continuation line or two");
  list.Entry("OLD.ZIP", 999, "01-02-89", "An old file");
  list.Separator();
  list.Entry("NEWER.ARC", 42, "05/04/91", "Day-first date");
  list.Area("Area 2", "Games");
  for (int i = 1; i <= 25; ++i) {
    list.Entry("GAME" + std::to_string(i) + ".ZIP", 1000u + static_cast<std::uint32_t>(i),
               "04-03-91", "A game");
  }
  list.End("Total files: 29");
  return list.Text();
}

void FileListSeeds(SeedWriter& out) {
  const auto threshold =
      static_cast<std::uint32_t>(dovian::PackTime(dovian::DateTime{1991, 4, 1, 0, 0, 0}));
  out.Write("file_list_scan", "two-areas", LongThen(threshold, TwoAreaList()));
  // Read as a signed 32-bit number, 0x80000000 is the lowest there is, so no entry's date can lie
  // below it.
  out.Write("file_list_scan", "everything-new", LongThen(0x80000000u, TwoAreaList()));
  out.Write("file_list_scan", "no-area", LongThen(threshold, "Just some text\r\nand more\r\n"));
  boardkit::FileList open;
  open.Area("Area", "No end").Entry("A.ZIP", 1, "04-02-91", "Never closed");
  // End was not called on this list, so its text stops after the entry, without the closing box.
  out.Write("file_list_scan", "no-final-line", LongThen(threshold, open.Text()));
  // The input is then the four threshold bytes and a list of no bytes at all.
  out.Write("file_list_scan", "empty", LongThen(threshold, ""));
}

void PrmSeeds(SeedWriter& out) {
  out.Write("prm_file", "plain", boardkit::PrmFileBytes({}));
  out.Write("prm_file", "task-port-path",
            boardkit::PrmFileBytes({.task = 3,
                                    .port = 1,
                                    .texts = {{boardkit::kPrmSystemPathEntry, "C:\\OPUS\\"},
                                              {0, "The system's name"}}}));
  // 0xFFFF lies past the 8192 bytes a file may have, and 8191 is the last position in the largest
  // one. 623 is one below 624, where the prm_file target takes the text area to begin.
  out.Write("prm_file", "wild-offsets",
            boardkit::PrmFileBytes({.texts = {{boardkit::kPrmSystemPathEntry, "C:\\OPUS\\"}},
                                    .offsets = {{5, 0xFFFF}, {6, 100}, {7, 8191}, {69, 623}}}));
  // 100 characters are more than the 64 a text may keep, so the reader has to cut it.
  out.Write(
      "prm_file", "long-text",
      boardkit::PrmFileBytes({.texts = {{boardkit::kPrmSystemPathEntry, std::string(100, 'X')}}}));
  // 300 bytes end before the text area at 624; the target expects the rest to read as zero bytes.
  out.Write("prm_file", "short", boardkit::PrmFileBytes({.size = 300}));
  out.Write("prm_file", "wrong-version", boardkit::PrmFileBytes({.version = 16}));
  // One byte over the limit of 8192, the smallest size that must fail as too large.
  out.Write("prm_file", "too-large", boardkit::PrmFileBytes({.size = 8193}));
}

void UserSeeds(SeedWriter& out) {
  const dovian::EpochSeconds lastCall = Seconds({1991, 4, 1, 9, 3, 7});
  out.Write("opus_user", "plain",
            boardkit::OpusUserRecord({.name = "John Doe", .lastCall = lastCall}));
  // 0x20 is the ANSI bit of the user flags, and the name has a letter outside ASCII.
  out.Write("opus_user", "ansi-rate",
            boardkit::OpusUserRecord(
                {.name = "Ann Sí", .userFlags = 0x20, .lastCall = lastCall, .lineRate = 2400}));
  out.Write("opus_user", "negative-call", boardkit::OpusUserRecord({.lastCall = -1}));
  // 40 characters overfill the name field of 36, leaving no room for a closing NUL; the reader
  // must stop at the field's end.
  out.Write("opus_user", "no-nul",
            boardkit::OpusUserRecord({.name = std::string(40, 'N'), .lastCall = lastCall}));
  Bytes shortRecord = boardkit::OpusUserRecord({.name = "Short"});
  // The builder makes a whole record, so it is cut down afterwards. The opus_user target expects
  // an error and an untouched record from a file this short.
  shortRecord.resize(100);
  out.Write("opus_user", "short", shortRecord);

  out.Write("lastuser_bbs", "plain",
            boardkit::LastUserRecord({.name = "John Doe", .lastCallText = " 5 Apr 91  9:03:07"}));
  out.Write("lastuser_bbs", "ansi",
            boardkit::LastUserRecord({.name = "Jane Roe",
                                      .userFlags = 0x20,
                                      .lastCallText = "31 Dec 99 23:59:59",
                                      .lineRate = 9600}));
  // As long as a good date text, 18 characters, so the contents are damaged but the layout is not.
  out.Write("lastuser_bbs", "damaged-date",
            boardkit::LastUserRecord({.name = "X", .lastCallText = "?? Foo 9z 99:99:99"}));
  Bytes shortBbs = boardkit::LastUserRecord({.name = "Short"});
  shortBbs.resize(90);
  out.Write("lastuser_bbs", "short", shortBbs);
}

void DoorSysSeeds(SeedWriter& out) {
  // Options (bit 0: the century window), then the file.
  out.Write("door_sys", "short-form", Prefixed({0}, boardkit::DoorSysText({})));
  // Option 1 turns the century window on for the two-digit year 26, while the scan date spells out
  // 2026.
  out.Write("door_sys", "long-form-window",
            Prefixed({1}, boardkit::DoorSysText({.port = "COM2:",
                                                 .name = "Jane Roe",
                                                 .lastCallDate = "12/01/26",
                                                 .graphics = "GR",
                                                 .longForm = true,
                                                 .newFilesScanDate = "12-20-2026"})));
  out.Write("door_sys", "local-lf",
            Prefixed({0}, boardkit::DoorSysText({.port = "COM0:", .lineEnd = "\n"})));
  // Month 13, day 32 and an all-zero date are no calendar dates, and the line rate is in
  // hexadecimal, 65535.
  out.Write("door_sys", "bad-dates",
            Prefixed({1}, boardkit::DoorSysText({.lineRate = "$FFFF",
                                                 .lastCallDate = "13/32/1",
                                                 .longForm = true,
                                                 .newFilesScanDate = "00-00-0000"})));
  out.Write("door_sys", "too-short",
            Prefixed({0}, boardkit::DoorSysText({.lineCount = 19}) + "\x1A"));

  // Options (bit 0: a DOOR.SYS beside it), then the file.
  out.Write("door32_sys", "socket", Prefixed({0}, boardkit::Door32SysText({})));
  // Comm type 0 is a local session, which has no handle, hence -1. Option 1 puts a DOOR.SYS beside
  // the file.
  out.Write("door32_sys", "both-lf",
            Prefixed({1}, boardkit::Door32SysText({.commType = "0",
                                                   .handle = "-1",
                                                   .realName = "",
                                                   .emulation = "ANSI",
                                                   .lineEnd = "\n"})));
  // $7FFFFFFF is 2147483647, the largest signed 32-bit number, so the handle is tried at its upper
  // edge.
  out.Write("door32_sys", "hex-handle",
            Prefixed({0}, boardkit::Door32SysText({.handle = "$7FFFFFFF", .lineRate = "-1"})));
  // DOOR32.SYS has eleven lines, so ten leave it one short. The 0x1A after them is the DOS
  // end-of-file mark.
  out.Write("door32_sys", "too-short",
            Prefixed({1}, boardkit::Door32SysText({.lineCount = 10}) + "\x1A"));
}

void TextSeeds(SeedWriter& out) {
  const auto seconds = static_cast<std::uint32_t>(Seconds({1991, 4, 5, 9, 3, 7}));
  out.Write("date_text", "date", LongThen(seconds, " 5 Apr 91  9:03:07"));
  // Year 101 counted from 1900 is 2001; its third digit moves the time one column to the right.
  out.Write("date_text", "year-2001", LongThen(0x7FFFFFFFu, " 5 Apr 101  9:03:07"));
  out.Write("date_text", "hex", LongThen(0, "  -$7fFFffFF"));
  out.Write("date_text", "decimal", LongThen(86400, "+2147483647"));

  out.Write("date_reply", "good", boardkit::ToBytes("05-04-91"));
  out.Write("date_reply", "edges", boardkit::ToBytes(" 31-12-99"));
  out.Write("date_reply", "short", boardkit::ToBytes("1-1-80"));
  out.Write("date_reply", "bad-day", boardkit::ToBytes("32-1-91"));
  // The same kind of reply in hexadecimal: day 31, month 12, year 90.
  out.Write("date_reply", "hex", boardkit::ToBytes("$1F-$C-$5A"));

  out.Write("fossil_config", "fd", boardkit::ToBytes("0=fd:3"));
  out.Write("fossil_config", "two", boardkit::ToBytes("0=telnet:5,1=/dev/ttyS1"));
  out.Write("fossil_config", "stdio", boardkit::ToBytes("0=stdio,2=none"));
  // Two ports name the same descriptor, a clash that neither entry shows on its own.
  out.Write("fossil_config", "shared", boardkit::ToBytes("0=fd:3,1=fd:3"));
  out.Write("fossil_config", "bad", boardkit::ToBytes("0=fd:,=,"));
}

void LineSeeds(SeedWriter& out) {
  // Flags (8-bit, echo), maximum length, statement pattern.
  out.Write("line_editor", "date-reply", Prefixed({2, 255, 0}, "05-04-91\r"));
  // Flags 3 mean 8-bit input with echo, so 0xE0 may stay in the line. The literal is split after
  // \x7F because the d would otherwise be read as another hex digit.
  out.Write("line_editor", "editing",
            Prefixed({3, 10, 0},
                     "abc\b\b\x7F"
                     "d\tX\r\n\xE0\x1B[A\r"));
  // 0xAA has bits 1, 3, 5 and 7 set: statement 0 reads a line, statement 1 a key, and so on in
  // turn.
  out.Write("line_editor", "keys", Prefixed({2, 255, 0xAA}, "YyNn\r\r"));
  // 300 characters run 45 past the maximum of 255 before the Enter comes.
  out.Write("line_editor", "long", Prefixed({0, 255, 0}, std::string(300, 'x') + "\r"));

  // Then the seed of the piece lengths.
  out.Write("telnet_line_editor", "negotiation",
            Prefixed({2, 255, 0, 7}, "\xFF\xFD\x01\xFF\xFB\x03\xFF\xFB\x18hello\r\n"));
  out.Write("telnet_line_editor", "subnegotiation",
            Prefixed({2, 80, 0, 1},
                     "\xFF\xFA\x18\x00VT100\xFF\xF0"
                     "05-04-91\r\x00"));
  // In telnet a doubled 0xFF is one data byte 255, which needs the 8-bit flag to be let through.
  // Pattern 0x0F reads keys in statements 0 to 3 and lines in 4 to 7.
  out.Write("telnet_line_editor", "doubled-ff", Prefixed({3, 20, 0x0F, 3}, "\xFF\xFFy\r\xFF\xF1n"));
}

void WholeRunSeeds(SeedWriter& out) {
  // Options (bit 0 ANSI, bit 1 /E, bit 2 /M), then what the caller types.
  out.Write("whole_run", "enter-everywhere", Prefixed({0}, "\ryy\r"));
  out.Write("whole_run", "a-date-ansi", Prefixed({1}, "1-4-91\ry\r\r"));
  // Option 4 is bit 2 alone, /M. The closing n is there to answer a "More" with no.
  out.Write("whole_run", "bad-dates-then-no", Prefixed({4}, "32-1-91\r05-04-1991\r\rn"));
  out.Write("whole_run", "skip-enter", Prefixed({3}, "\b\x7F\x1B[A\rYY"));
}

// make-list's description files: the first byte picks the format (bit 0:
// DESCRIPT.ION), the rest is the file.
void DescriptionSeeds(SeedWriter& out) {
  out.Write("files_bbs", "continuations",
            Prefixed({0},
                     "TEMBREL.ZIP  New files door, with a More pager\r\n"
                     "             and a date prompt\r\n"
                     "| third line\r\n"
                     "\"long name.tar.gz\" Source\r\n"));
  // The byte order mark stands in a literal of its own, since the c, a and f of the name are hex
  // digits and would join \xBF.
  out.Write("files_bbs", "utf8",
            Prefixed({0},
                     "\xEF\xBB\xBF"
                     "caf\xC3\xA9.txt Caf\xC3\xA9 \xE2\x82\xAC\n"));
  // An entry follows the end-of-file mark 0x1A, so a reader that goes on past the mark shows
  // itself.
  out.Write("files_bbs", "cp437-and-controls",
            Prefixed({0},
                     "A.ZIP \xCD\xCD box \x1B[2J\ta\rb\n-rf dash\n\x1A"
                     "AFTER.ZIP x\n"));
  out.Write("files_bbs", "descript-ion",
            Prefixed({1},
                     "tembrel.zip New files door\r\nx.txt Notes\x04\xC2"
                     "data\r\n"));
}

// The door's record: the size of the pieces it is read in, a name's length
// and bytes, then the record.
Bytes RecordSeed(std::string_view name, std::string_view record) {
  // The name's length must fit one byte, so 255 is the most. "Ann" gives 7, 3, the three letters,
  // then the record.
  return Prefixed({7, static_cast<std::uint8_t>(name.size())},
                  std::string(name) + std::string(record));
}

void RecordSeeds(SeedWriter& out) {
  out.Write("caller_record", "plain",
            RecordSeed("John Doe", "1991-04-01 Ann\r\n2026-12-01 john doe\r\n"));
  // The name carries an escape sequence and outer blanks; the last line has it trimmed, with ? for
  // the escape byte. 30 February is well formed but no date.
  out.Write("caller_record", "unreadable-lines",
            RecordSeed(" Jo\x1B[2J ",
                       "; the sysop's note\r\n2026-02-30 Bad Day\r\n2027-01-01 Future\r\n"
                       "1979-12-31 Early\r\n\r\n2026-12-01 Jo?[2J\r\n"));
  // The last line has no line end, two blanks before the name and a blank and tab after it.
  out.Write("caller_record", "lf-and-no-end",
            RecordSeed("Ann", "1991-04-01 ANN\n1991-04-02 Bob\n1991-04-03  ann \t"));
  out.Write("caller_record", "empty", RecordSeed("Ann", ""));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR\n");
    return 2;
  }
  SeedWriter out(argv[1]);
  FileListSeeds(out);
  PrmSeeds(out);
  UserSeeds(out);
  DoorSysSeeds(out);
  TextSeeds(out);
  LineSeeds(out);
  WholeRunSeeds(out);
  DescriptionSeeds(out);
  RecordSeeds(out);
  // The seed sets don't depend on each other, so all are tried before the status is given: 1 if a
  // file failed, apart from 2 for wrong usage.
  return out.Failed() ? 1 : 0;
}
