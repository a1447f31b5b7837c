/*
 * Carries out one run: it checks the target, parses the areas file, reads each area's directory,
 * then builds the list and replaces the old one. Data passes from AreaList through ListedArea to
 * BuildList, whose result goes to ReplaceFile. Failures before ReplaceFile return early, while a
 * bad line or directory only sets `reported`, and the run goes on with the rest.
 */
#include "tools/make-list/make_list.h"

#include <fcntl.h>

#include <string>
#include <vector>

#include "tools/make-list/area_directory.h"
#include "tools/make-list/area_list.h"
#include "tools/make-list/list_builder.h"
#include "tools/make-list/list_replace.h"
#include "tools/make-list/text_file.h"

namespace make_list {
namespace {

// Reads every area named in `parsed`; answers those that could be read, in
// the order of the areas file, and whether anything was reported.
std::vector<ListedArea> ReadAreas(const AreaList& parsed, const FileIdentity& skip,
                                  std::ostream& errors, bool& reported) {
  std::vector<ListedArea> areas;
  for (const AreaLine& line : parsed.areas) {
    AreaContents contents = ReadAreaDirectory(line.directory, skip);
    for (const std::string& problem : contents.problems) {
      // A problem alone does not drop an area: one with two problems that is still readable gives
      // two lines here, is listed, and makes the run return 1.
      errors << "make-list: " << line.directory.string() << ": " << problem
             << (contents.readable ? "" : "; area left out") << "\n";
      reported = true;
    }
    if (!contents.readable) continue;
    // The number comes from the parsed line, not from the position in `areas`, so leaving out an
    // area does not renumber those after it.
    areas.push_back(
        {line.number, line.title, std::move(contents.files), std::move(contents.descriptions)});
  }
  return areas;
}

}  // namespace

int RunMakeList(const std::filesystem::path& areas, const std::filesystem::path& list,
                std::ostream& errors) {
  // Refused before anything is read: nothing of the run could be used.
  if (const std::string refusal = ListTargetRefusal(list); !refusal.empty()) {
    errors << "make-list: " << refusal << "; " << list.string() << " left as it was\n";
    return kListNotWritten;
  }
  std::string text;
  if (const std::string failure = ReadTextFile(AT_FDCWD, areas.c_str(), kTextFileLimit, text);
      !failure.empty()) {
    errors << "make-list: cannot read " << areas.string() << ": " << failure << "\n";
    return kListNotWritten;
  }
  const AreaList parsed = ParseAreaList(text, areas.parent_path());
  bool reported = false;
  for (const AreaLineError& error : parsed.errors) {
    errors << "make-list: " << areas.string() << ":" << error.line << ": " << error.message
           << "; line left out\n";
    reported = true;
  }

  std::vector<ListedArea> listed = ReadAreas(parsed, IdentityOf(list), errors, reported);
  // Also reached when no line parsed as an area; status 3 then takes precedence over the 1 that
  // `reported` would give.
  if (listed.empty()) {
    errors << "make-list: no area could be listed; " << list.string() << " left as it was\n";
    return kListNotWritten;
  }
  const std::string failure = ReplaceFile(list, BuildList(listed));
  if (!failure.empty()) {
    errors << "make-list: " << failure << "; " << list.string() << " left as it was\n";
    return kListNotWritten;
  }
  return reported ? kSomethingLeftOut : kAllListed;
}

}  // namespace make_list
