// The writer of file lists as the Ulvara 2.12 generator writes them, by
// the layout the door reads (lister/file_list_layout.h): area blocks drawn
// with code page 437 box lines, one entry line per file in fixed columns,
// every line ended by CR LF. make-list writes its lists with it, and the
// board-file builder the tests' and the sample board's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace listkit {

// An area's title line: the label in the 16-character first column and
// the title in the 60-character second one, between double bars.
std::string TitleLine(std::string_view label, std::string_view title);
// An entry line: name in columns 1-12, size right-aligned in 13-21, date
// in 22-29, two spaces, then at most 46 characters of description.
std::string EntryLine(std::string_view name, std::uint32_t size, std::string_view date,
                      std::string_view description);
// The same with the size column already written: `sizeColumn` fills
// columns 13-21 (padded or cut to nine characters).
std::string EntryLine(std::string_view name, std::string_view sizeColumn, std::string_view date,
                      std::string_view description);
// The size column as the generator writes it: right-aligned in eight
// columns with the ninth blank; a size of nine digits fills all nine.
std::string SizeColumn(std::uint32_t size);
// The same for a size already written out (digits, perhaps a unit's
// letter): `text` right-aligned in eight columns, the ninth blank; a text
// of nine characters or more is given back as it stands.
std::string SizeColumn(std::string_view text);
// 'mm-dd-yy' and 'dd/mm/yy' of a date (the year's last two digits).
std::string MonthFirstDate(int year, int month, int day);
std::string DayFirstDate(int year, int month, int day);

// A whole file list, built line by line.
class FileList {
 public:
  // Opens an area block: HeaderLine, the title line, and the bottom border
  // of the area's box.
  FileList& Area(std::string_view label, std::string_view title);
  // A file entry. A description longer than 46 characters goes on, word by
  // word, on continuation lines that begin with spaces.
  FileList& Entry(std::string_view name, std::uint32_t size, std::string_view date,
                  std::string_view description);
  // The same with the size column already written (see EntryLine).
  FileList& Entry(std::string_view name, std::string_view sizeColumn, std::string_view date,
                  std::string_view description);
  // A separator line of dashes between groups of entries.
  FileList& Separator();
  // Any line, as given (without its CR LF).
  FileList& Line(std::string_view line);
  // The closing box after the last area: FinalLine, one line of `text`,
  // and the box's bottom.
  FileList& End(std::string_view text);

  // The list's bytes, as the generator writes them.
  const std::string& Text() const { return text_; }
  std::vector<std::uint8_t> Build() const { return {text_.begin(), text_.end()}; }

 private:
  // The rest of a description, on lines beginning with spaces.
  FileList& Continuation(std::string_view rest);

  std::string text_;
};

}  // namespace listkit
