// The descriptions a file area keeps beside its files: FILES.BBS (a name,
// then the description; a line beginning with a space, a tab or "|" goes on
// with the description before it) or 4DOS's DESCRIPT.ION (a name, then the
// description, one line each).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace make_list {

enum class DescriptionFormat {
  kFilesBbs,
  kDescriptIon,
};

// The descriptions of one area, looked up by file name.
class Descriptions {
 public:
  // Reads the bytes of a description file. The whole file is read as UTF-8
  // when it is valid UTF-8 (a byte-order mark is skipped), as code page 437
  // otherwise; each description comes out as list text (see list_text.h).
  // A name may be quoted ("long name.txt") to hold spaces. Reading stops at
  // a Ctrl-Z, the end of a DOS text file. When a name comes twice, the first
  // description counts. A DESCRIPT.ION description ends at a Ctrl-D, where
  // 4DOS begins data of its own.
  static Descriptions Read(std::string_view bytes, DescriptionFormat format);

  // The description of `name`: the one written for exactly that name, else
  // one whose name differs only in the case of ASCII letters (DOS names are
  // upper case, the files on the disk often are not). Empty when there is
  // none.
  std::string_view Find(std::string_view name) const;

  std::size_t Size() const { return exact_.size(); }

 private:
  // Keeps the first description of a name; answers where it is kept, or
  // nothing when the name was already there.
  std::string* Add(std::string_view name, std::string description);

  std::unordered_map<std::string, std::string> exact_;
  // Folded name -> the first exact name that folds to it.
  std::unordered_map<std::string, std::string> folded_;
};

}  // namespace make_list
