#include "tools/listkit/file_list.h"

#include <algorithm>
#include <cstdio>

#include "lister/file_list_layout.h"

namespace listkit {
namespace {

using tembrel::kBoxDoubleVertical;

std::string Padded(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string TwoDigits(int n) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", ((n % 100) + 100) % 100);
  return buffer;
}

// The next piece of a description that fits in `width`: up to the last
// space that keeps it within the width, or cut hard for a word too long.
std::string_view NextPiece(std::string_view& rest, std::size_t width) {
  if (rest.size() <= width) {
    const std::string_view piece = rest;
    rest = {};
    return piece;
  }
  std::size_t cut = rest.substr(0, width + 1).rfind(' ');
  if (cut == std::string_view::npos || cut == 0) cut = width;
  const std::string_view piece = rest.substr(0, cut);
  rest = rest.substr(cut);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return piece;
}

// What stands between an entry's date and its description.
constexpr std::string_view kBeforeDescription = "  ";
static_assert(tembrel::kDateStart + tembrel::kDateWidth + kBeforeDescription.size() ==
              tembrel::kDescriptionStart);

}  // namespace

std::string TitleLine(std::string_view label, std::string_view title) {
  return kBoxDoubleVertical + Padded(label, tembrel::kLabelColumnWidth) + kBoxDoubleVertical +
         Padded(title, tembrel::kTitleColumnWidth) + kBoxDoubleVertical;
}

std::string SizeColumn(std::string_view text) {
  // The generator right-aligns the size in eight columns and keeps the ninth
  // blank, so that on the caller's screen the size and the date stand apart;
  // only a size of nine digits fills the whole field.
  std::string column(text);
  if (column.size() < tembrel::kSizeWidth) {
    column.insert(0, tembrel::kSizeWidth - 1 - std::min(column.size(), tembrel::kSizeWidth - 1),
                  ' ');
    column += ' ';
  }
  return column;
}

std::string SizeColumn(std::uint32_t size) {
  return SizeColumn(std::string_view(std::to_string(size)));
}

std::string EntryLine(std::string_view name, std::uint32_t size, std::string_view date,
                      std::string_view description) {
  // A size past nine digits keeps all its digits: the builder writes what a
  // test asks for, even a line the door would misread.
  return Padded(name, tembrel::kNameWidth) + SizeColumn(size) + Padded(date, tembrel::kDateWidth) +
         std::string(kBeforeDescription) +
         std::string(description.substr(0, tembrel::kDescriptionWidth));
}

std::string EntryLine(std::string_view name, std::string_view sizeColumn, std::string_view date,
                      std::string_view description) {
  std::string line;
  line.reserve(tembrel::kDescriptionStart + tembrel::kDescriptionWidth);
  line += Padded(name, tembrel::kNameWidth);
  line += Padded(sizeColumn, tembrel::kSizeWidth);
  line += Padded(date, tembrel::kDateWidth);
  line += kBeforeDescription;
  line += description.substr(0, tembrel::kDescriptionWidth);
  return line;
}

std::string MonthFirstDate(int year, int month, int day) {
  return TwoDigits(month) + "-" + TwoDigits(day) + "-" + TwoDigits(year);
}

std::string DayFirstDate(int year, int month, int day) {
  return TwoDigits(day) + "/" + TwoDigits(month) + "/" + TwoDigits(year);
}

FileList& FileList::Area(std::string_view label, std::string_view title) {
  Line(tembrel::HeaderLine());
  Line(TitleLine(" " + std::string(label), " " + std::string(title)));
  return Line(tembrel::AreaBottomLine());
}

FileList& FileList::Entry(std::string_view name, std::uint32_t size, std::string_view date,
                          std::string_view description) {
  std::string_view rest = description;
  Line(EntryLine(name, size, date, NextPiece(rest, tembrel::kDescriptionWidth)));
  return Continuation(rest);
}

FileList& FileList::Entry(std::string_view name, std::string_view sizeColumn, std::string_view date,
                          std::string_view description) {
  std::string_view rest = description;
  Line(EntryLine(name, sizeColumn, date, NextPiece(rest, tembrel::kDescriptionWidth)));
  return Continuation(rest);
}

FileList& FileList::Continuation(std::string_view rest) {
  while (!rest.empty()) {
    Line(std::string(tembrel::kContinuationIndent, ' ') +
         std::string(NextPiece(rest, tembrel::kDescriptionWidth)));
  }
  return *this;
}

FileList& FileList::Separator() {
  return Line(std::string(tembrel::kSeparatorLength, '-'));
}

FileList& FileList::Line(std::string_view line) {
  text_ += line;
  text_ += "\r\n";
  return *this;
}

FileList& FileList::End(std::string_view text) {
  Line(tembrel::FinalLine());
  Line(std::string(tembrel::kClosingIndent, ' ') + kBoxDoubleVertical +
       Padded(" " + std::string(text), tembrel::kClosingColumnWidth) + kBoxDoubleVertical);
  return Line(tembrel::ClosingBottomLine());
}

}  // namespace listkit
