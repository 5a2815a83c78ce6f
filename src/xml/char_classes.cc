#include "xml/char_classes.h"

#include "text/utf8.h"

namespace mxarc::xml {

// `name` holds only valid UTF-8: the reader checked it on the way in.
bool IsName(std::string_view name) {
  if (name.empty()) return false;
  size_t i = 0;
  bool first = true;
  while (i < name.size()) {
    const text::DecodedChar d = text::DecodeUtf8(name, i);
    if (first ? !IsNameStartChar(d.code_point) : !IsNameChar(d.code_point)) {
      return false;
    }
    first = false;
    i += d.length;
  }
  return true;
}

}  // namespace mxarc::xml
