/*
 * Renders areas and their files as the text of the list, passing preface, titles, entries and
 * totals to a listkit::FileList in the order they are to appear. BuildList and EntryLines both go
 * through AddEntry, so an entry rendered alone is formatted by the same steps as one in the full
 * list.
 */
#include "tools/make-list/list_builder.h"

#include <algorithm>
#include <tuple>

#include "lister/file_list_layout.h"
#include "tools/listkit/file_list.h"
#include "tools/make-list/list_text.h"

namespace make_list {
namespace {

// The title column holds a leading space, then the title.
constexpr std::size_t kTitleMax = tembrel::kTitleColumnWidth - 1;

// Newest first; of two changed at the same moment, the one whose name
// comes first in byte order.
bool ListedBefore(const AreaFile& a, const AreaFile& b) {
  // The times are compared b against a, the names a against b, which makes times descend and names
  // ascend in one comparison.
  return std::tie(b.changedSeconds, b.changedNanoseconds, a.name) <
         std::tie(a.changedSeconds, a.changedNanoseconds, b.name);
}

void AddEntry(listkit::FileList& list, const AreaFile& file, std::string_view description) {
  const NameColumn name = NameColumnOf(file.name);
  std::string text;
  // "verylongname.zip" shows as "verylongnam~" in its column, so the text opens with the quoted
  // whole name, then a space and the description if there is one.
  if (!name.fullName.empty()) {
    text = name.fullName;
    if (!description.empty()) text += ' ';
  }
  text += description;
  list.Entry(name.column, std::string_view(SizeColumnOf(file.size)), DateColumnOf(file.changedDate),
             text);
}

std::string Plural(std::size_t count, std::string_view one) {
  return std::to_string(count) + " " + std::string(one) + (count == 1 ? "" : "s");
}

}  // namespace

std::string TitleText(std::string_view title) {
  std::string text = ToListText(title, EncodingOf(title)).text;
  if (text.size() > kTitleMax) text.resize(kTitleMax);
  return text;
}

std::string EntryLines(const AreaFile& file, std::string_view description) {
  listkit::FileList list;
  AddEntry(list, file, description);
  return list.Text();
}

std::string BuildList(std::vector<ListedArea>& areas) {
  listkit::FileList list;
  list.Line("File areas").Line("Written by make-list").Line("");
  std::size_t files = 0;
  for (ListedArea& area : areas) {
    std::sort(area.files.begin(), area.files.end(), ListedBefore);
    list.Area("Area " + std::to_string(area.number), TitleText(area.title));
    for (const AreaFile& file : area.files) {
      // Looked up by the directory's own bytes, not by the column, which may have been cut or
      // altered.
      AddEntry(list, file, area.descriptions.Find(file.name));
    }
    files += area.files.size();
  }
  list.End("Total: " + Plural(files, "file") + " in " + Plural(areas.size(), "area"));
  return list.Text();
}

}  // namespace make_list
