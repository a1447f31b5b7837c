/*
 * Makes list text in two steps: UTF-8 is converted to code page 437, then control characters are
 * replaced, whichever encoding the bytes came in.
 */
#include "tools/make-list/list_text.h"

#include <cstdint>

#include "tools/listkit/cp437_text.h"

namespace make_list {

TextEncoding EncodingOf(std::string_view bytes) {
  return listkit::IsUtf8(bytes) ? TextEncoding::kUtf8 : TextEncoding::kCp437;
}

ListText ToListText(std::string_view bytes, TextEncoding encoding) {
  ListText out;
  if (encoding == TextEncoding::kUtf8) {
    out.text = listkit::Utf8ToCp437Lossy(bytes, &out.exact);
  } else {
    out.text.assign(bytes);
  }
  for (char& c : out.text) {
    // Unsigned, since a signed char would put 80h-FFh below 20h and turn them into "?".
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 0x20 && byte != 0x7F) continue;
    c = c == '\t' ? ' ' : '?';
    out.exact = false;
  }
  return out;
}

}  // namespace make_list
