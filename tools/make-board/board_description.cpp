/*
 * Turns the text of a board description into a board and a list of faults, in two passes.
 * ReadStatements first cuts the text into statements and joins continuation lines to them; one
 * Reader then takes the statements in order, converts each value to code page 437, checks it and
 * stores it in the caller, the board setup or the file list. Both passes add to the same error
 * list and go on after a fault, so one run can report several. ParseBoardDescription puts the
 * faults in line order at the end.
 */
#include "tools/make-board/board_description.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <set>

#include "door/platform/ascii.h"
#include "lister/file_list_layout.h"
#include "tools/listkit/cp437_text.h"
#include "tools/listkit/file_list.h"

namespace make_board {
namespace {

using dovian::platform::IsBlank;
using dovian::platform::LowerAscii;
using dovian::platform::TrimBlanks;

// Widths the door and the list leave for the texts; a longer text would be
// cut or, for a name, lose the NUL the door looks for.
constexpr std::size_t kNameMax = 35;
constexpr std::size_t kSystemPathMax = 64;
// The list's columns hold a leading space before a label, a title and the
// closing text.
constexpr std::size_t kLabelMax = tembrel::kLabelColumnWidth - 1;
constexpr std::size_t kTitleMax = tembrel::kTitleColumnWidth - 1;
// The fault messages in TakeListStatement spell these limits out as 15, 59 and 73, so a change to
// the layout's widths must be carried over to them by hand.
constexpr std::size_t kEndTextMax = tembrel::kClosingColumnWidth - 1;
constexpr std::size_t kFileNameMax = tembrel::kNameWidth;
constexpr std::uint32_t kSizeMax = 999999999;  // nine columns

// One `key = value` with its continuation lines joined on.
struct Statement {
  // The line of the key, counted from 1; a fault in a continuation line is therefore reported at
  // the key above it.
  std::size_t line = 0;
  std::string section{};
  std::string key{};
  std::string value{};
};

// Splits `text` at '|' into at most `count` trimmed fields; the last field
// takes the rest, '|' included.
std::vector<std::string_view> Fields(std::string_view text, std::size_t count) {
  // The result has at least one field, even for an empty text, so callers test the count before
  // they index. With a count of 2, "a | b | c" gives "a" and "b | c".
  std::vector<std::string_view> fields;
  while (fields.size() + 1 < count) {
    const std::size_t bar = text.find('|');
    if (bar == std::string_view::npos) break;
    fields.push_back(TrimBlanks(text.substr(0, bar)));
    text.remove_prefix(bar + 1);
  }
  fields.push_back(TrimBlanks(text));
  return fields;
}

template <typename Number>
std::optional<Number> ReadNumber(std::string_view text, Number highest) {
  // At most ten digits are let through, and 9999999999 fits in 64 bits, so the conversion cannot
  // overflow before the comparison with `highest`. Signs, blanks and an empty text fail the digit
  // test; leading zeros pass, so "007" is 7.
  std::uint64_t value = 0;
  if (text.empty() || text.size() > 10 || !std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
      })) {
    return std::nullopt;
  }
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value > static_cast<std::uint64_t>(highest)) return std::nullopt;
  return static_cast<Number>(value);
}

// Month lengths as the door's calendar counts them: every fourth year leaps.
int DaysInMonth(int year, int month) {
  // `month` indexes the table and must be 1 to 12 already; ReadDate tests that before it calls
  // here.
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && year % 4 == 0) return 29;
  return kDays[month - 1];
}

// 'YYYY-MM-DD', with ' hh:mm:ss' after it when `withTime`.
std::optional<dovian::DateTime> ReadDate(std::string_view text, bool withTime, int firstYear,
                                         int lastYear) {
  // Each part must be digits throughout, so "1991- 4-06" fails on its month although its length is
  // right.
  const auto part = [&](std::size_t at, std::size_t width) -> std::optional<int> {
    if (text.size() < at + width) return std::nullopt;
    return ReadNumber<int>(text.substr(at, width), 9999);
  };
  // Fixing the length first is what lets the lines below index the text at set places. Only 10 or,
  // with a time allowed, 19 characters pass, so a time without seconds is refused.
  if (text.size() != 10 && !(withTime && text.size() == 19)) return std::nullopt;
  if (text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = part(0, 4), month = part(5, 2), day = part(8, 2);
  if (!year || !month || !day) return std::nullopt;
  // The order matters: the month's range is tested before DaysInMonth uses it as an index.
  if (*year < firstYear || *year > lastYear || *month < 1 || *month > 12 || *day < 1 ||
      *day > DaysInMonth(*year, *month)) {
    return std::nullopt;
  }
  dovian::DateTime dt{static_cast<std::uint16_t>(*year),
                      static_cast<std::uint16_t>(*month),
                      static_cast<std::uint16_t>(*day),
                      0,
                      0,
                      0};
  if (text.size() == 19) {
    if (text[10] != ' ' || text[13] != ':' || text[16] != ':') return std::nullopt;
    const auto hour = part(11, 2), min = part(14, 2), sec = part(17, 2);
    if (!hour || !min || !sec || *hour > 23 || *min > 59 || *sec > 59) return std::nullopt;
    dt.hour = static_cast<std::uint16_t>(*hour);
    dt.min = static_cast<std::uint16_t>(*min);
    dt.sec = static_cast<std::uint16_t>(*sec);
  }
  return dt;
}

// Cuts the description into statements, reporting lines that are none.
std::vector<Statement> ReadStatements(std::string_view text,
                                      std::vector<DescriptionError>& errors) {
  std::vector<Statement> statements;
  std::string section;
  // True once a statement has been stored, until a section line or a rejected key comes. It also
  // guarantees that `statements` is not empty when an indented line reaches for its last element.
  bool canContinue = false;
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line feed is still read: `end` is then npos, the line is all that
    // remains, and the text is emptied to end the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    // Passing over these lines leaves `canContinue` alone, so a value may go on after a blank line
    // or a comment. Only the first character marks a comment: an indented '#' is part of the
    // value.
    if (TrimBlanks(line).empty() || line.front() == '#' || line.front() == ';') continue;
    if (IsBlank(line.front())) {
      if (!canContinue) {
        errors.push_back({number, "an indented line, but no value above it to go on with"});
      } else {
        Statement& last = statements.back();
        // A bare key has an empty value, so text continued under it starts without a leading
        // space.
        if (!last.value.empty()) last.value += ' ';
        last.value += TrimBlanks(line);
      }
      continue;
    }
    canContinue = false;
    if (line.front() == '[') {
      if (line.back() != ']') {
        errors.push_back({number, "a section name must end with ']'"});
        section = "?";  // its keys are passed over, not reported one by one
        continue;
      }
      section = LowerAscii(TrimBlanks(line.substr(1, line.size() - 2)));
      if (section != "caller" && section != "board" && section != "files") {
        errors.push_back({number, "unknown section [" + section + "]"});
      }
      continue;
    }
    if (section.empty()) {
      errors.push_back({number, "a key before any section"});
      continue;
    }
    // Only the first '=' divides the line, so a value may hold others. Without one, the whole line
    // is the key and the value stays empty.
    const std::size_t equals = line.find('=');
    Statement statement{number, section, LowerAscii(TrimBlanks(line.substr(0, equals))), {}};
    if (equals != std::string_view::npos) statement.value = TrimBlanks(line.substr(equals + 1));
    statements.push_back(std::move(statement));
    canContinue = true;
  }
  return statements;
}

// Interprets the statements of each section.
class Reader {
 public:
  explicit Reader(ParsedDescription& parsed) : parsed_(parsed) {}

  void Take(Statement& statement) {
    line_ = statement.line;
    std::string& value = statement.value;
    // The quotes come off after continuation lines were joined, so a quoted value may open on one
    // line and close on another. A lone quote mark is kept, as the length test needs two.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    // Converting before any length check makes the limits count code page 437 bytes, one for each
    // character: "Jürgen" is seven bytes in UTF-8 but six here.
    const std::optional<std::string> text = listkit::Utf8ToCp437(value);
    if (!text) {
      Fault("the value is not UTF-8, or holds a character code page 437 does not have");
      return;
    }
    // List statements leave before the duplicate check, because keys such as `entry` and `line`
    // are meant to repeat.
    if (statement.section == "files") {
      TakeListStatement(statement.key, *text);
      return;
    }
    // The key is recorded before its value is checked, so a second `task` is a fault even when the
    // first one was refused.
    if (!seen_.insert(statement.section + "." + statement.key).second) {
      Fault(statement.key + " is given twice in [" + statement.section + "]");
      return;
    }
    if (statement.section == "caller") {
      TakeCaller(statement.key, *text);
    } else if (statement.section == "board") {
      TakeBoard(statement.key, *text);
    }
  }

 private:
  // Returns nothing, which lets the methods below report and leave in one step with `return
  // Fault(...)`. The field in question then keeps its earlier value.
  void Fault(std::string message) { parsed_.errors.push_back({line_, std::move(message)}); }

  void TakeCaller(const std::string& key, const std::string& value) {
    CallerDescription& caller = parsed_.board.caller;
    if (key == "name") {
      if (value.size() > kNameMax) return Fault("name: at most 35 characters");
      caller.name = value;
    } else if (key == "ansi") {
      const std::string word = LowerAscii(value);
      if (word != "yes" && word != "no") return Fault("ansi: yes or no");
      caller.ansi = word == "yes";
    } else if (key == "last-call") {
      // Past 2037 the Opus record's seconds no longer fit a signed count:
      // only a door run with /Y reads them (and LastUser.BBS's two-digit
      // year) as a date, up to the window's last year.
      const auto dt = ReadDate(value, true, 1970, 2079);
      if (!dt) {
        return Fault(
            "last-call: 'YYYY-MM-DD hh:mm:ss', a date from 1970 to 2037 (to 2079 for a door "
            "run with /Y)");
      }
      caller.lastCall = *dt;
    } else if (key == "line-rate") {
      const auto rate = ReadNumber<std::uint16_t>(value, 65535);
      if (!rate) return Fault("line-rate: a number from 0 to 65535");
      caller.lineRate = *rate;
    } else {
      Fault("unknown key '" + key + "' in [caller]");
    }
  }

  void TakeBoard(const std::string& key, const std::string& value) {
    BoardSetup& board = parsed_.board.board;
    if (key == "task") {
      const auto task = ReadNumber<std::uint8_t>(value, 255);
      if (!task) return Fault("task: a number from 0 to 255");
      board.task = *task;
    } else if (key == "port") {
      const auto port = ReadNumber<std::uint16_t>(value, 65535);
      if (!port) return Fault("port: a number from 0 to 65535");
      board.port = *port;
    } else if (key == "system-path") {
      if (value.size() > kSystemPathMax) return Fault("system-path: at most 64 characters");
      board.systemPath = value;
    } else if (key == "prm-file" || key == "list-file") {
      // The files are written into one directory: a name with a directory
      // in it would put them somewhere else.
      if (value.empty() || value == "." || value == ".." ||
          value.find_first_of("/\\") != std::string::npos) {
        return Fault(key + ": a plain file name");
      }
      (key == "prm-file" ? board.prmFile : board.listFile) = value;
    } else if (key == "user-file-ending") {
      std::string word = LowerAscii(value);
      // One leading dot is dropped, so ".TMP" and "tmp" mean the same.
      if (!word.empty() && word.front() == '.') word.erase(0, 1);
      if (word != "dat" && word != "tmp") return Fault("user-file-ending: DAT or TMP");
      board.tmpUserFile = word == "tmp";
    } else {
      Fault("unknown key '" + key + "' in [board]");
    }
  }

  // Each accepted statement is added to the list at once, so the order of the calls is the order
  // of the lines in the file.
  void TakeListStatement(const std::string& key, const std::string& value) {
    boardkit::FileList& list = parsed_.board.list;
    if (key == "line") {
      list.Line(value);
    } else if (key == "separator") {
      if (!value.empty()) return Fault("separator takes no value");
      list.Separator();
    } else if (key == "end") {
      if (value.size() > kEndTextMax) return Fault("end: at most 73 characters");
      list.End(value);
    } else if (key == "area") {
      // A title may itself contain '|', since the second field takes the rest.
      const auto fields = Fields(value, 2);
      if (fields.size() != 2) return Fault("area: 'label | title'");
      if (fields[0].size() > kLabelMax) return Fault("area: a label of at most 15 characters");
      if (fields[1].size() > kTitleMax) return Fault("area: a title of at most 59 characters");
      list.Area(fields[0], fields[1]);
    } else if (key == "entry") {
      TakeEntry(value);
    } else {
      Fault("unknown statement '" + key + "' in [files]");
    }
  }

  void TakeEntry(const std::string& value) {
    // Three fields are enough, as the description may be left out; being the fourth and last, it
    // may contain '|'.
    const auto fields = Fields(value, 4);
    if (fields.size() < 3) return Fault("entry: 'name | size | date [form] | description'");
    const std::string_view name = fields[0];
    if (name.empty() || name.size() > kFileNameMax || name.find(' ') != std::string_view::npos ||
        name.front() == '-') {
      return Fault("entry: a name of 1 to 12 characters, no spaces, not beginning with '-'");
    }
    const auto size = ReadNumber<std::uint32_t>(fields[1], kSizeMax);
    if (!size) return Fault("entry: a size from 0 to 999999999");

    std::string_view date = fields[2];
    std::string form = "mm-dd-yy";
    // For "1991-04-06 dd/mm/yy" the text after the first space becomes the form and the date is
    // cut to its ten characters, the only length ReadDate takes here. That date is then shown as
    // "06/04/91", or as "04-06-91" in the default form.
    if (const std::size_t space = date.find(' '); space != std::string_view::npos) {
      form = LowerAscii(TrimBlanks(date.substr(space + 1)));
      date = date.substr(0, space);
    }
    const auto dt = ReadDate(date, false, 1900, 2099);
    if (!dt) return Fault("entry: a date 'YYYY-MM-DD' from 1900 to 2099");
    std::string shown;
    if (form == "mm-dd-yy") {
      shown = listkit::MonthFirstDate(dt->year, dt->month, dt->day);
    } else if (form == "dd/mm/yy") {
      shown = listkit::DayFirstDate(dt->year, dt->month, dt->day);
    } else {
      return Fault("entry: the date's form is mm-dd-yy or dd/mm/yy");
    }
    parsed_.board.list.Entry(name, *size, shown, fields.size() > 3 ? fields[3] : "");
  }

  // Refers to the caller's result, which must outlive the Reader.
  ParsedDescription& parsed_;
  // Set by Take before anything else, so that Fault can name the line of the statement in hand.
  std::size_t line_ = 0;
  // Holds "section.key" names, so the same key in two sections does not clash.
  std::set<std::string> seen_{};
};

}  // namespace

ParsedDescription ParseBoardDescription(std::string_view text) {
  ParsedDescription parsed;
  std::vector<Statement> statements = ReadStatements(text, parsed.errors);
  Reader reader(parsed);
  for (Statement& statement : statements) reader.Take(statement);
  std::stable_sort(
      parsed.errors.begin(), parsed.errors.end(),
      [](const DescriptionError& a, const DescriptionError& b) { return a.line < b.line; });
  return parsed;
}

}  // namespace make_board
