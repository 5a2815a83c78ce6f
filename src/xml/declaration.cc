#include "xml/declaration.h"

#include <optional>

#include "base/ascii.h"
#include "xml/char_classes.h"
#include "xml/error_texts.h"

namespace mxarc::xml {
namespace {

// Reads the pseudo-attributes of an XML declaration ("version='1.0'
// encoding=...") and hands each name and value to `visit`. Stops quietly at
// the first thing that is not name, '=' and a quoted value.
template <typename Visit>
void forEachPseudoAttribute(std::string_view body, Visit visit) {
  size_t i = 0;
  const auto skip = [&] {
    while (i < body.size() && IsXmlSpace(body[i])) ++i;
  };
  for (;;) {
    skip();
    const size_t name_start = i;
    while (i < body.size() &&
           IsAsciiNameByte(static_cast<unsigned char>(body[i]))) {
      ++i;
    }
    if (i == name_start) return;
    const std::string_view name = body.substr(name_start, i - name_start);
    skip();
    if (i >= body.size() || body[i] != '=') return;
    ++i;
    skip();
    if (i >= body.size() || (body[i] != '"' && body[i] != '\'')) return;
    const char quote = body[i++];
    const size_t end = body.find(quote, i);
    if (end == std::string_view::npos) return;
    visit(name, body.substr(i, end - i));
    i = end + 1;
  }
}

}  // namespace

Result<void> CheckDeclaration(std::string_view body) {
  std::optional<Error> error;
  forEachPseudoAttribute(body, [&](std::string_view name,
                                   std::string_view value) {
    if (error) return;
    if (name == "version" && value != "1.0") {
      error = UnsupportedVersionError(value);
    } else if (name == "encoding" && !EqualsIgnoringAsciiCase(value, "utf-8")) {
      error = UnsupportedEncodingError(value);
    }
  });
  if (error) return *error;
  return {};
}

}  // namespace mxarc::xml
