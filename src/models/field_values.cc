#include "models/field_values.h"

#include <string>

#include "text/quote.h"
#include "text/utf8.h"

namespace mxarc::models {
namespace {

// Every text a bad value produces.
constexpr std::string_view kInvalidSyntax = "invalid syntax";
constexpr std::string_view kOutOfRange = "value out of range";

Error valueError(std::string_view field, std::string_view trimmed,
                 std::string_view reason) {
  std::string message = "invalid ";
  message += field;
  message += ' ';
  message += text::Quote(trimmed);
  message += ": ";
  message += reason;
  return Error(std::move(message));
}

bool isUnicodeSpace(char32_t c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Where the UTF-8 character that ends at `end` starts, stepping back over
// continuation bytes (at most three).
size_t lastCharStart(std::string_view text, size_t end) {
  size_t start = end - 1;
  while (start > 0 && end - start < 4 &&
         (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
    --start;
  }
  return start;
}

}  // namespace

std::string_view TrimUnicodeSpace(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    const text::DecodedChar d = text::DecodeUtf8(text, begin);
    if (!d.valid || !isUnicodeSpace(d.code_point)) break;
    begin += d.length;
  }
  size_t end = text.size();
  while (end > begin) {
    const size_t start = lastCharStart(text, end);
    const text::DecodedChar d = text::DecodeUtf8(text, start);
    if (!d.valid || start + d.length != end || !isUnicodeSpace(d.code_point)) {
      break;
    }
    end = start;
  }
  return text.substr(begin, end - begin);
}

Result<int32_t> ParseId(std::string_view raw) {
  if (raw.empty()) return 0;
  // Most ids are a few plain digits, too few to overflow: read them at once,
  // without the search for spaces and signs.
  if (raw.size() <= 9) {
    int32_t plain = 0;
    size_t k = 0;
    while (k < raw.size() && raw[k] >= '0' && raw[k] <= '9') {
      plain = plain * 10 + (raw[k] - '0');
      ++k;
    }
    if (k == raw.size()) return plain;
  }
  const std::string_view value = TrimUnicodeSpace(raw);
  size_t i = 0;
  bool negative = false;
  if (!value.empty() && (value[0] == '+' || value[0] == '-')) {
    negative = value[0] == '-';
    i = 1;
  }
  if (i == value.size()) return valueError("id", value, kInvalidSyntax);
  // The whole text must be digits before its size matters, so "9...9x"
  // reads as a syntax error.
  for (size_t k = i; k < value.size(); ++k) {
    if (value[k] < '0' || value[k] > '9') {
      return valueError("id", value, kInvalidSyntax);
    }
  }
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t magnitude = 0;
  for (; i < value.size(); ++i) {
    magnitude = magnitude * 10 + (value[i] - '0');
    if (magnitude > limit) return valueError("id", value, kOutOfRange);
  }
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

Result<bool> ParseAttachments(std::string_view raw) {
  if (raw.empty()) return false;
  // The service writes "true" and "false": those need no search for spaces.
  if (raw == "true") return true;
  if (raw == "false") return false;
  const std::string_view value = TrimUnicodeSpace(raw);
  if (value == "1" || value == "t" || value == "T" || value == "TRUE" ||
      value == "true" || value == "True") {
    return true;
  }
  if (value == "0" || value == "f" || value == "F" || value == "FALSE" ||
      value == "false" || value == "False") {
    return false;
  }
  return valueError("attachments", value, kInvalidSyntax);
}

}  // namespace mxarc::models
