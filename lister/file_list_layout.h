// The layout of an Ulvara 2.12 file list, said once: the code page 437 box
// lines that open each area block and close the list, and the columns of an
// entry line. The door's scan reads a list by it, and make-list and the
// board-file builder write one by it, so that what they write is what the
// door reads. Constants only: a writer needs no part of the program.
//
//   D6h 16 x C4h D2h 60 x C4h B7h           an area's top border (HeaderLine)
//   BAh label BAh title BAh                 its title line, in the two columns
//   D3h 16 x C4h D0h 60 x C4h BDh           the bottom of its box
//   name size date  description             entry lines (columns below)
//   "  " C9h 74 x CDh BBh                   the closing box's top (FinalLine)
//   "  " BAh text BAh                       its text line
//   "  " C8h 74 x CDh BCh                   its bottom
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tembrel {

// Code page 437 box characters of the list.
inline constexpr char kBoxHorizontal = '\xC4';  // single horizontal
inline constexpr char kBoxTopLeft = '\xD6';     // single horizontal, double vertical
inline constexpr char kBoxTopTee = '\xD2';
inline constexpr char kBoxTopRight = '\xB7';
inline constexpr char kBoxBottomLeft = '\xD3';
inline constexpr char kBoxBottomTee = '\xD0';
inline constexpr char kBoxBottomRight = '\xBD';
inline constexpr char kBoxDoubleHorizontal = '\xCD';
inline constexpr char kBoxDoubleVertical = '\xBA';
inline constexpr char kBoxDoubleTopLeft = '\xC9';
inline constexpr char kBoxDoubleTopRight = '\xBB';
inline constexpr char kBoxDoubleBottomLeft = '\xC8';
inline constexpr char kBoxDoubleBottomRight = '\xBC';

// An area's box: the label column and the title column, each between bars.
inline constexpr std::size_t kLabelColumnWidth = 16;
inline constexpr std::size_t kTitleColumnWidth = 60;
inline constexpr std::size_t kAreaLineLength = 1 + kLabelColumnWidth + 1 + kTitleColumnWidth + 1;
// The closing box: indented by two spaces, its text column between bars.
inline constexpr std::size_t kClosingIndent = 2;
inline constexpr std::size_t kClosingColumnWidth = 74;
inline constexpr std::size_t kClosingLineLength = kClosingIndent + 1 + kClosingColumnWidth + 1;
// A separator line of dashes between groups of entries.
inline constexpr std::size_t kSeparatorLength = 79;

// The columns of an entry line, 0-based start and width. Columns 30 and 31
// (0-based 29 and 30) stand between the date and the description.
inline constexpr std::size_t kNameStart = 0;
inline constexpr std::size_t kNameWidth = 12;
inline constexpr std::size_t kSizeStart = 12;
inline constexpr std::size_t kSizeWidth = 9;
inline constexpr std::size_t kDateStart = 21;
inline constexpr std::size_t kDateWidth = 8;
inline constexpr std::size_t kDescriptionStart = 31;
inline constexpr std::size_t kDescriptionWidth = 46;
// The shortest line that may be an entry.
inline constexpr std::size_t kEntryMinLength = 30;
// An entry's description goes on, on lines that begin with blanks, at the
// description's column.
inline constexpr std::size_t kContinuationIndent = kDescriptionStart;

namespace layout_detail {

template <std::size_t kLength>
constexpr std::array<char, kLength> AreaLine(char left, char tee, char right) {
  std::array<char, kLength> line{};
  line.fill(kBoxHorizontal);
  line[0] = left;
  line[1 + kLabelColumnWidth] = tee;
  line[kLength - 1] = right;
  return line;
}

template <std::size_t kLength>
constexpr std::array<char, kLength> ClosingLine(char left, char right) {
  std::array<char, kLength> line{};
  line.fill(kBoxDoubleHorizontal);
  for (std::size_t i = 0; i < kClosingIndent; ++i) line[i] = ' ';
  line[kClosingIndent] = left;
  line[kLength - 1] = right;
  return line;
}

inline constexpr auto kHeader = AreaLine<kAreaLineLength>(kBoxTopLeft, kBoxTopTee, kBoxTopRight);
inline constexpr auto kAreaBottom =
    AreaLine<kAreaLineLength>(kBoxBottomLeft, kBoxBottomTee, kBoxBottomRight);
inline constexpr auto kFinal =
    ClosingLine<kClosingLineLength>(kBoxDoubleTopLeft, kBoxDoubleTopRight);
inline constexpr auto kClosingBottom =
    ClosingLine<kClosingLineLength>(kBoxDoubleBottomLeft, kBoxDoubleBottomRight);

}  // namespace layout_detail

// The single-line top border that opens an area block (79 characters).
constexpr std::string_view HeaderLine() {
  return {layout_detail::kHeader.data(), layout_detail::kHeader.size()};
}
// The bottom of an area's box, below its title line (79 characters).
constexpr std::string_view AreaBottomLine() {
  return {layout_detail::kAreaBottom.data(), layout_detail::kAreaBottom.size()};
}
// The top of the closing double-line box that ends the areas (78 characters).
constexpr std::string_view FinalLine() {
  return {layout_detail::kFinal.data(), layout_detail::kFinal.size()};
}
// The bottom of the closing box (78 characters).
constexpr std::string_view ClosingBottomLine() {
  return {layout_detail::kClosingBottom.data(), layout_detail::kClosingBottom.size()};
}

}  // namespace tembrel
