// The file list make-list writes, built from the areas' files: drawn like
// the sample board's list, read by the door like an Ulvara list.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/make-list/area_directory.h"

namespace make_list {

// An area as it goes into the list.
struct ListedArea {
  std::size_t number = 0;  // shown as "Area N" in the title line
  std::string title{};     // as the sysop wrote it
  std::vector<AreaFile> files{};
  Descriptions descriptions{};
};

// The whole list: a short preface, each area as a block (the border line
// that opens it, its title line, the bottom of its box, its entries newest
// first, ties by name), and the closing box with the totals. Sorts each
// area's files.
std::string BuildList(std::vector<ListedArea>& areas);

// The title line's title: the sysop's title as list text, cut to the 59
// characters the title column holds after its leading space.
std::string TitleText(std::string_view title);

// The entry of `file` with `description` (list text): its entry line and
// the continuation lines of a description too long for it, each ended by
// CR LF.
std::string EntryLines(const AreaFile& file, std::string_view description);

}  // namespace make_list
