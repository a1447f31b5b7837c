// Names for the cases of a parameterised test, made from what the case is
// rather than from its place in the table, so that the name a log shows is
// the one `ctest -R` and `--gtest_filter` take, on every build alike.
// GoogleTest allows letters, digits and underscores in them.
#pragma once

#include <string>
#include <string_view>
#include <tuple>

namespace tembrel::test {

inline bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A case's description in words ("lone Esc after the gap") as one name in
// camel case ("LoneEscAfterTheGap"); what is not a letter or digit only
// separates words.
inline std::string CaseName(std::string_view words) {
  std::string name;
  bool wordStart = true;
  for (const char c : words) {
    if (!IsNameCharacter(c)) {
      wordStart = true;
      continue;
    }
    name += wordStart && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    wordStart = false;
  }
  return name.empty() ? "Empty" : name;
}

// Whether the '-' at `at` joins two words ("UTF-8", "12-31-90") rather
// than standing for a minus.
inline bool JoinsWords(std::string_view text, std::size_t at) {
  return at > 0 && at + 1 < text.size() && IsNameCharacter(text[at - 1]) &&
         IsNameCharacter(text[at + 1]);
}

// A case's input value ("0=fd:3,", "-$1F", " 5 Apr") as a name: letters
// and digits as they are, a plus, a minus or a dollar as a word ("Plus",
// "Minus", "Dollar"), a dash between two words and every other character
// an underscore of its own, so that
// values that differ in one space keep different names ("0_fd_3_",
// "MinusDollar1F", "_5_Apr"). An empty value is "Empty", and a value of
// digits alone gets "Value" before it, so that it is not taken for the
// case's place in the table ("Value007").
inline std::string ValueName(std::string_view value) {
  std::string name;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (IsNameCharacter(c)) {
      name += c;
    } else if (c == '+') {
      name += "Plus";
    } else if (c == '-' && !JoinsWords(value, i)) {
      name += "Minus";
    } else if (c == '$') {
      name += "Dollar";
    } else {
      name += '_';
    }
  }
  if (name.empty()) return "Empty";
  if (name.find_first_not_of("0123456789") == std::string::npos) return "Value" + name;
  return name;
}

// The name of a case of two tables combined (testing::Combine), each of
// whose rows has a `name`: the two names in order, as one name.
struct CombinedCaseName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return CaseName(std::string(std::get<0>(info.param).name) + " " + std::get<1>(info.param).name);
  }
};

}  // namespace tembrel::test
