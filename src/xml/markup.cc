#include "xml/markup.h"

namespace mxarc::xml {

namespace internal {

char32_t ReferenceValue(std::string_view reference) {
  // "&name;" or "&#digits;" or "&#xhex;".
  const std::string_view body = reference.substr(1, reference.size() - 2);
  if (body.empty() || body[0] != '#') {
    return static_cast<unsigned char>(PredefinedEntityValue(body));
  }
  const bool hex = body.size() > 1 && body[1] == 'x';
  char32_t value = 0;
  for (const char c : body.substr(hex ? 2 : 1)) {
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    }
    value = value * (hex ? 16u : 10u) + digit;
  }
  return value;
}

}  // namespace internal

std::string Decoded(const MarkupText& text) {
  std::string decoded;
  ForEachDecodedPiece(text,
                      [&decoded](std::string_view piece) { decoded += piece; });
  return decoded;
}

}  // namespace mxarc::xml
