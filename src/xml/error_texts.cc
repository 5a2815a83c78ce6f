/*
 * Turns the details of a failed XML check into the words the user reads. The Reason functions
 * return bare strings without a position, and SyntaxError puts a line number in front of a reason
 * and makes it an Error. The two Unsupported errors carry no line number and are what
 * CheckDeclaration returns. Arguments are copied into the text unchecked, so choosing the function
 * that fits is up to the caller.
 */
#include "xml/error_texts.h"

#include <string>

#include "text/quote.h"

namespace mxarc::xml {
namespace {

// An empty prefix gives the bare local name, without a stray colon.
std::string prefixed(std::string_view prefix, std::string_view local) {
  std::string out(prefix);
  if (!prefix.empty()) out += ':';
  out += local;
  return out;
}

}  // namespace

std::string IllegalCharacterReason(char32_t code_point) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  // The lowest digit comes out first, so each goes in at the front: 0x1F gives "F", then "1F",
  // padded below to "001F". Zero skips this loop and becomes "0000"; 0x1FFFF keeps its five
  // digits.
  for (char32_t v = code_point; v != 0; v >>= 4) {
    digits.insert(digits.begin(), kHex[v & 0xF]);
  }
  while (digits.size() < 4) digits.insert(digits.begin(), '0');
  return "illegal character code U+" + digits;
}

std::string InvalidEntityReason(std::string_view reference_as_written) {
  std::string out = "invalid character entity ";
  out += reference_as_written;
  // The empty test must come first, since back() on an empty view is undefined.
  if (reference_as_written.empty() || reference_as_written.back() != ';') {
    out += " (no semicolon)";
  }
  return out;
}

std::string InvalidNameReason(std::string_view name) {
  return "invalid XML name: " + std::string(name);
}

std::string RepeatedAttributeReason(std::string_view attribute,
                                    std::string_view element) {
  // The views become strings because a literal and a string_view have no operator+.
  return "attribute " + std::string(attribute) + " repeated in element <" +
         std::string(element) + ">";
}

std::string ReservedTargetReason(std::string_view target) {
  return "processing instruction target " + std::string(target) +
         " is reserved";
}

std::string CharactersInEndTagReason(std::string_view local) {
  return "invalid characters between </" + std::string(local) + " and >";
}

std::string UnexpectedEndElementReason(std::string_view local) {
  return "unexpected end element </" + std::string(local) + ">";
}

std::string MismatchedEndTagReason(std::string_view open_local,
                                   std::string_view end_local) {
  return "element <" + std::string(open_local) + "> closed by </" +
         std::string(end_local) + ">";
}

std::string MismatchedPrefixReason(std::string_view open_prefix,
                                   std::string_view open_local,
                                   std::string_view end_prefix,
                                   std::string_view end_local) {
  return "element <" + prefixed(open_prefix, open_local) + "> closed by </" +
         prefixed(end_prefix, end_local) + ">: namespace prefix " +
         text::Quote(open_prefix) + " is not " + text::Quote(end_prefix);
}

Error SyntaxError(size_t line, std::string_view reason) {
  return Error("XML syntax error on line " + std::to_string(line) + ": " +
               std::string(reason));
}

Error UnsupportedVersionError(std::string_view version) {
  return Error("xml: unsupported version " + text::Quote(version) +
               "; only version 1.0 is supported");
}

Error UnsupportedEncodingError(std::string_view encoding) {
  return Error("xml: unsupported encoding " + text::Quote(encoding) +
               "; only UTF-8 is supported");
}

}  // namespace mxarc::xml
