#include "tools/boardkit/file_list.h"
#include <algorithm>

#include <cstdio>

namespace boardkit {
namespace {

// Code page 437 box characters.
constexpr char kHorizontal = '\xC4';  // single horizontal
constexpr char kDoubleHorizontal = '\xCD';
constexpr char kDoubleVertical = '\xBA';
constexpr char kTopLeft = '\xD6';  // single horizontal, double vertical
constexpr char kTopTee = '\xD2';
constexpr char kTopRight = '\xB7';
constexpr char kBottomLeft = '\xD3';
constexpr char kBottomTee = '\xD0';
constexpr char kBottomRight = '\xBD';
constexpr char kDoubleTopLeft = '\xC9';
constexpr char kDoubleTopRight = '\xBB';
constexpr char kDoubleBottomLeft = '\xC8';
constexpr char kDoubleBottomRight = '\xBC';

// Column widths of the area box and of an entry line.
constexpr std::size_t kLabelColumn = 16;
constexpr std::size_t kTitleColumn = 60;
constexpr std::size_t kClosingWidth = 74;
constexpr std::size_t kNameWidth = 12;
constexpr std::size_t kSizeWidth = 9;
constexpr std::size_t kDateWidth = 8;
constexpr std::size_t kDescriptionColumn = 31;  // characters before the description
constexpr std::size_t kDescriptionWidth = 46;
constexpr std::size_t kSeparatorWidth = 79;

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

}  // namespace

std::string HeaderLine() {
  return kTopLeft + std::string(kLabelColumn, kHorizontal) + kTopTee +
         std::string(kTitleColumn, kHorizontal) + kTopRight;
}

std::string FinalLine() {
  return "  " + std::string(1, kDoubleTopLeft) + std::string(kClosingWidth, kDoubleHorizontal) +
         kDoubleTopRight;
}

std::string TitleLine(std::string_view label, std::string_view title) {
  return kDoubleVertical + Padded(label, kLabelColumn) + kDoubleVertical +
         Padded(title, kTitleColumn) + kDoubleVertical;
}

std::string SizeColumn(std::uint32_t size) {
  // The generator right-aligns the size in eight columns and keeps the ninth
  // blank, so that on the caller's screen the size and the date stand apart;
  // only a size of nine digits fills the whole field.
  std::string sizeText = std::to_string(size);
  if (sizeText.size() < kSizeWidth) {
    sizeText.insert(0, kSizeWidth - 1 - std::min(sizeText.size(), kSizeWidth - 1), ' ');
    sizeText += ' ';
  }
  return sizeText;
}

std::string EntryLine(std::string_view name, std::uint32_t size, std::string_view date,
                      std::string_view description) {
  // A size past nine digits keeps all its digits: the builder writes what a
  // test asks for, even a line the door would misread.
  return Padded(name, kNameWidth) + SizeColumn(size) + Padded(date, kDateWidth) + "  " +
         std::string(description.substr(0, kDescriptionWidth));
}

std::string EntryLine(std::string_view name, std::string_view sizeColumn, std::string_view date,
                      std::string_view description) {
  std::string line;
  line.reserve(kDescriptionColumn + kDescriptionWidth);
  line += Padded(name, kNameWidth);
  line += Padded(sizeColumn, kSizeWidth);
  line += Padded(date, kDateWidth);
  line += "  ";
  line += description.substr(0, kDescriptionWidth);
  return line;
}

std::string MonthFirstDate(int year, int month, int day) {
  return TwoDigits(month) + "-" + TwoDigits(day) + "-" + TwoDigits(year);
}

std::string DayFirstDate(int year, int month, int day) {
  return TwoDigits(day) + "/" + TwoDigits(month) + "/" + TwoDigits(year);
}

FileList& FileList::Area(std::string_view label, std::string_view title) {
  Line(HeaderLine());
  Line(TitleLine(" " + std::string(label), " " + std::string(title)));
  return Line(kBottomLeft + std::string(kLabelColumn, kHorizontal) + kBottomTee +
              std::string(kTitleColumn, kHorizontal) + kBottomRight);
}

FileList& FileList::Entry(std::string_view name, std::uint32_t size, std::string_view date,
                          std::string_view description) {
  std::string_view rest = description;
  Line(EntryLine(name, size, date, NextPiece(rest, kDescriptionWidth)));
  return Continuation(rest);
}

FileList& FileList::Entry(std::string_view name, std::string_view sizeColumn, std::string_view date,
                          std::string_view description) {
  std::string_view rest = description;
  Line(EntryLine(name, sizeColumn, date, NextPiece(rest, kDescriptionWidth)));
  return Continuation(rest);
}

FileList& FileList::Continuation(std::string_view rest) {
  while (!rest.empty()) {
    Line(std::string(kDescriptionColumn, ' ') + std::string(NextPiece(rest, kDescriptionWidth)));
  }
  return *this;
}

FileList& FileList::Separator() {
  return Line(std::string(kSeparatorWidth, '-'));
}

FileList& FileList::Line(std::string_view line) {
  text_ += line;
  text_ += "\r\n";
  return *this;
}

FileList& FileList::End(std::string_view text) {
  Line(FinalLine());
  Line("  " + std::string(1, kDoubleVertical) + Padded(" " + std::string(text), kClosingWidth) +
       kDoubleVertical);
  return Line("  " + std::string(1, kDoubleBottomLeft) +
              std::string(kClosingWidth, kDoubleHorizontal) + kDoubleBottomRight);
}

}  // namespace boardkit
