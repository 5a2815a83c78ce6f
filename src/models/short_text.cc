/*
 * Prints a ShortText as the string_view it converts to, honouring stream width.
 */
#include "models/short_text.h"

#include <ostream>
#include <string_view>

namespace mxarc::models {

std::ostream& operator<<(std::ostream& out, const ShortText& text) {
  return out << std::string_view(text);
}

}  // namespace mxarc::models
