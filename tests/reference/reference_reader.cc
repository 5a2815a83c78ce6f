#include "reference/reference_reader.h"

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "text/quote.h"

// Written for plainness, not speed: one byte at a time, every text copied,
// every check spelled out where it is made. The line of an error is one
// more than the line feeds taken so far; a byte is taken once it has been
// looked at and belongs to what is being read, so a name's or a
// reference's first byte past its end is not taken.

namespace mxarc::reference {
namespace {

constexpr std::string_view kUnexpectedEof = "unexpected EOF";

bool isXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool isNameStartChar(char32_t c) {
  return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' ||
         (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
         (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c) {
  return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') ||
         c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
         (c >= 0x203F && c <= 0x2040);
}

bool isSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// An ASCII byte that may stand in a name. A name is read as a run of these
// and of characters past ASCII, and then checked as a whole.
bool isAsciiNameByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '_' || c == ':' || c == '.' || c == '-';
}

bool isUnicodeSpace(char32_t c) {
  return (c >= 0x9 && c <= 0xD) || c == 0x20 || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// One UTF-8 character; `length` 0 for a sequence that is not UTF-8.
struct Char {
  char32_t code_point = 0;
  size_t length = 0;
};

Char decodeUtf8(std::string_view text, size_t at) {
  const unsigned char first = static_cast<unsigned char>(text[at]);
  if (first < 0x80) return {first, 1};
  size_t length = 0;
  char32_t code_point = 0;
  char32_t least = 0;
  if ((first & 0xE0) == 0xC0) {
    length = 2;
    code_point = first & 0x1Fu;
    least = 0x80;
  } else if ((first & 0xF0) == 0xE0) {
    length = 3;
    code_point = first & 0x0Fu;
    least = 0x800;
  } else if ((first & 0xF8) == 0xF0) {
    length = 4;
    code_point = first & 0x07u;
    least = 0x10000;
  } else {
    return {};
  }
  if (text.size() - at < length) return {};
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return {};
    code_point = (code_point << 6) | (next & 0x3Fu);
  }
  // Overlong forms, surrogates and code points past U+10FFFF.
  if (code_point < least || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    return {};
  }
  return {code_point, length};
}

void appendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool isName(std::string_view name) {
  size_t at = 0;
  while (at < name.size()) {
    const Char c = decodeUtf8(name, at);
    if (c.length == 0) return false;
    if (at == 0 ? !isNameStartChar(c.code_point) : !isNameChar(c.code_point)) {
      return false;
    }
    at += c.length;
  }
  return !name.empty();
}

// A name split at its first colon, unless the colon is its first or last
// character.
Name splitName(const std::string& whole) {
  const size_t colon = whole.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == whole.size()) {
    return {"", whole};
  }
  return {whole.substr(0, colon), whole.substr(colon + 1)};
}

std::string asciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The value of a declaration's pseudo-attribute must be checked: a version
// must be 1.0, an encoding UTF-8 in any case. Pairs are read while they are
// a name, '=' and a quoted value; anything else ends the check quietly.
std::optional<Error> declarationError(std::string_view body) {
  size_t i = 0;
  for (;;) {
    while (i < body.size() && isSpace(static_cast<unsigned char>(body[i]))) {
      ++i;
    }
    std::string name;
    while (i < body.size() &&
           isAsciiNameByte(static_cast<unsigned char>(body[i]))) {
      name += body[i];
      ++i;
    }
    if (name.empty()) return std::nullopt;
    while (i < body.size() && isSpace(static_cast<unsigned char>(body[i]))) {
      ++i;
    }
    if (i == body.size() || body[i] != '=') return std::nullopt;
    ++i;
    while (i < body.size() && isSpace(static_cast<unsigned char>(body[i]))) {
      ++i;
    }
    if (i == body.size() || (body[i] != '"' && body[i] != '\'')) {
      return std::nullopt;
    }
    const char quote = body[i];
    ++i;
    std::string value;
    while (i < body.size() && body[i] != quote) {
      value += body[i];
      ++i;
    }
    if (i == body.size()) return std::nullopt;
    ++i;
    if (name == "version" && value != "1.0") {
      return Error("xml: unsupported version " + text::Quote(value) +
                   "; only version 1.0 is supported");
    }
    if (name == "encoding" && asciiLower(value) != "utf-8") {
      return Error("xml: unsupported encoding " + text::Quote(value) +
                   "; only UTF-8 is supported");
    }
  }
}

// `text` without Unicode white space at either end. `text` is UTF-8.
std::string trimUnicodeSpace(const std::string& text) {
  std::vector<size_t> starts;
  std::vector<bool> spaces;
  size_t at = 0;
  while (at < text.size()) {
    const Char c = decodeUtf8(text, at);
    starts.push_back(at);
    spaces.push_back(isUnicodeSpace(c.code_point));
    at += c.length == 0 ? 1 : c.length;
  }
  starts.push_back(text.size());
  size_t first = 0;
  while (first < spaces.size() && spaces[first]) ++first;
  size_t last = spaces.size();
  while (last > first && spaces[last - 1]) --last;
  return text.substr(starts[first], starts[last] - starts[first]);
}

Error valueError(std::string_view element, const std::string& value,
                 std::string_view reason) {
  return Error("invalid " + std::string(element) + " " + text::Quote(value) +
               ": " + std::string(reason));
}

Result<int32_t> parseId(const std::string& raw) {
  if (raw.empty()) return 0;
  const std::string value = trimUnicodeSpace(raw);
  size_t i = 0;
  bool negative = false;
  if (!value.empty() && (value[0] == '+' || value[0] == '-')) {
    negative = value[0] == '-';
    i = 1;
  }
  if (i == value.size()) return valueError("id", value, "invalid syntax");
  for (size_t k = i; k < value.size(); ++k) {
    if (value[k] < '0' || value[k] > '9') {
      return valueError("id", value, "invalid syntax");
    }
  }
  int64_t magnitude = 0;
  for (size_t k = i; k < value.size(); ++k) {
    magnitude = magnitude * 10 + (value[k] - '0');
    if (magnitude > 2147483648LL) break;
  }
  if (magnitude > (negative ? 2147483648LL : 2147483647LL)) {
    return valueError("id", value, "value out of range");
  }
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

Result<bool> parseAttachments(const std::string& raw) {
  if (raw.empty()) return false;
  const std::string value = trimUnicodeSpace(raw);
  for (const char* word : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (value == word) return true;
  }
  for (const char* word : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (value == word) return false;
  }
  return valueError("attachments", value, "invalid syntax");
}

enum class FieldKind { kText, kId, kFlag };

struct Field {
  std::string_view element;
  FieldKind kind;
};

constexpr Field kListFields[] = {
    {"id", FieldKind::kId},
    {"received", FieldKind::kText},
};

constexpr Field kViewFields[] = {
    {"id", FieldKind::kId},
    {"from", FieldKind::kText},
    {"to", FieldKind::kText},
    {"subject", FieldKind::kText},
    {"body", FieldKind::kText},
    {"bodytype", FieldKind::kText},
    {"attachments", FieldKind::kFlag},
    {"received", FieldKind::kText},
};

// A row as it is read: the last value of each field.
struct RowValues {
  int32_t id = 0;
  bool attachments = false;
  std::map<std::string, std::string, std::less<>> texts;

  std::string Text(std::string_view element) const {
    const auto found = texts.find(element);
    return found == texts.end() ? std::string() : found->second;
  }
};

struct Answer {
  Name response;
  std::vector<RowValues> rows;
};

// What an open element is to the answer.
enum class Role { kRoot, kRow, kField, kSkipped };

struct Open {
  Name name;
  Role role;
};

class Reader {
 public:
  Reader(std::string_view in, const Field* fields, size_t field_count)
      : in_(in), fields_(fields), field_count_(field_count) {}

  Result<Answer> Read();

 private:
  bool atEnd() const { return pos_ >= in_.size(); }
  unsigned char peek() const { return static_cast<unsigned char>(in_[pos_]); }
  bool lookingAt(std::string_view text) const {
    return in_.substr(pos_, text.size()) == text;
  }
  unsigned char take() {
    const unsigned char c = peek();
    ++pos_;
    if (c == '\n') ++line_;
    return c;
  }
  // Takes white space; says whether there was any.
  bool skipSpace() {
    bool any = false;
    while (!atEnd() && isSpace(peek())) {
      take();
      any = true;
    }
    return any;
  }

  bool fail(std::string_view reason) { return failOnLine(line_, reason); }
  bool failOnLine(size_t line, std::string_view reason) {
    error_ = Error("XML syntax error on line " + std::to_string(line) + ": " +
                   std::string(reason));
    return false;
  }
  // The input ended: every byte of it has been read.
  bool failEof() {
    while (!atEnd()) take();
    return fail(kUnexpectedEof);
  }

  bool takeChar(std::string* out);
  bool readName(std::string* whole);
  bool readReference(std::string* out);
  bool readCharData(std::string* out);
  bool readCdata(std::string* out);
  bool readComment();
  bool readProcInst(bool in_element);
  bool readDirective();
  bool readBang(std::string* out, bool in_element);
  bool readAttributeValue(unsigned char quote);
  bool readStartTag(Name* name, bool* self_closing);
  bool readEndTag(Name* name);

  void openElement(const Name& name);
  bool closeElement(const Name& name);
  bool closeTop();
  bool finishField();
  std::string* textTarget() {
    return !open_.empty() && open_.back().role == Role::kField ? &raw_
                                                               : nullptr;
  }

  std::string_view in_;
  size_t pos_ = 0;
  size_t line_ = 1;
  std::optional<Error> error_;
  const Field* fields_;
  size_t field_count_;
  std::vector<Open> open_;
  Answer answer_;
  const Field* field_ = nullptr;  // the field being read
  std::string raw_;               // its character data so far
};

// Takes one character, which must be UTF-8 and an XML character, and adds
// it to *out.
bool Reader::takeChar(std::string* out) {
  const Char c = decodeUtf8(in_, pos_);
  if (c.length == 0) {
    take();
    return fail("invalid UTF-8");
  }
  for (size_t k = 0; k < c.length; ++k) {
    const char byte = static_cast<char>(take());
    if (out != nullptr) *out += byte;
  }
  if (!isXmlChar(c.code_point)) {
    char reason[48];
    std::snprintf(reason, sizeof reason, "illegal character code U+%04X",
                  static_cast<unsigned>(c.code_point));
    return fail(reason);
  }
  return true;
}

// Reads a name (possibly empty: the caller says what it expected).
bool Reader::readName(std::string* whole) {
  whole->clear();
  while (!atEnd()) {
    if (peek() < 0x80) {
      if (!isAsciiNameByte(peek())) break;
      *whole += static_cast<char>(take());
      continue;
    }
    const Char c = decodeUtf8(in_, pos_);
    if (c.length == 0) {
      take();
      return fail("invalid UTF-8");
    }
    for (size_t k = 0; k < c.length; ++k) {
      *whole += static_cast<char>(take());
    }
  }
  if (atEnd()) return failEof();
  if (!whole->empty() && !isName(*whole)) {
    return fail("invalid XML name: " + *whole);
  }
  return true;
}

// Reads the reference at the '&' and adds its character to *out.
bool Reader::readReference(std::string* out) {
  const size_t start = pos_;
  take();
  if (atEnd()) return failEof();
  bool ok = false;
  char32_t value = 0;
  if (peek() == '#') {
    take();
    if (atEnd()) return failEof();
    const bool hex = peek() == 'x';
    if (hex) take();
    size_t digits = 0;
    while (!atEnd()) {
      const unsigned char c = peek();
      char32_t digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (hex && c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (hex && c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        break;
      }
      take();
      ++digits;
      // Past U+10FFFF the value only needs to stay too big.
      if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + digit;
    }
    if (atEnd()) return failEof();
    if (peek() == ';') {
      take();
      ok = digits > 0 && value <= 0x10FFFF && isXmlChar(value);
    }
  } else {
    std::string name;
    while (!atEnd()) {
      if (peek() < 0x80) {
        if (!isAsciiNameByte(peek())) break;
        name += static_cast<char>(take());
        continue;
      }
      const Char c = decodeUtf8(in_, pos_);
      if (c.length == 0) {
        take();
        return fail("invalid UTF-8");
      }
      for (size_t k = 0; k < c.length; ++k) {
        name += static_cast<char>(take());
      }
    }
    if (atEnd()) return failEof();
    if (peek() == ';') {
      take();
      if (name == "lt") value = '<';
      if (name == "gt") value = '>';
      if (name == "amp") value = '&';
      if (name == "apos") value = '\'';
      if (name == "quot") value = '"';
      ok = value != 0;
    }
  }
  if (!ok) {
    const std::string written(in_.substr(start, pos_ - start));
    std::string reason = "invalid character entity " + written;
    if (written.back() != ';') reason += " (no semicolon)";
    return fail(reason);
  }
  if (out != nullptr) appendUtf8(out, value);
  return true;
}

// Character data up to the next '<' or the end of the input.
bool Reader::readCharData(std::string* out) {
  while (!atEnd() && peek() != '<') {
    if (peek() == '&') {
      if (!readReference(out)) return false;
    } else if (peek() == '\r') {
      take();
      if (!atEnd() && peek() == '\n') take();
      if (out != nullptr) *out += '\n';
    } else if (lookingAt("]]>")) {
      take();
      take();
      take();
      return fail("unescaped ]]> not in CDATA section");
    } else if (!takeChar(out)) {
      return false;
    }
  }
  return true;
}

// A CDATA section's text, after its "<![CDATA[".
bool Reader::readCdata(std::string* out) {
  for (;;) {
    if (atEnd()) return fail("unexpected EOF in CDATA section");
    if (lookingAt("]]>")) {
      take();
      take();
      take();
      return true;
    }
    if (peek() == '\r') {
      take();
      if (!atEnd() && peek() == '\n') take();
      if (out != nullptr) *out += '\n';
    } else if (!takeChar(out)) {
      return false;
    }
  }
}

// A comment, after its "<!--".
bool Reader::readComment() {
  for (;;) {
    if (atEnd()) return failEof();
    if (peek() != '-') {
      if (!takeChar(nullptr)) return false;
      continue;
    }
    take();
    if (atEnd()) return failEof();
    if (peek() != '-') continue;
    take();
    if (atEnd()) return failEof();
    if (take() != '>') {
      return fail("invalid sequence \"--\" not allowed in comments");
    }
    return true;
  }
}

// A processing instruction, after its "<?".
bool Reader::readProcInst(bool in_element) {
  std::string target;
  if (!readName(&target)) return false;
  if (target.empty()) return fail("expected target name after <?");
  if (target != "xml" && asciiLower(target) == "xml") {
    return fail("processing instruction target " + target + " is reserved");
  }
  const size_t line_at_target = line_;
  const size_t body_start = pos_;
  // White space must part the target from the body; only "?>" may follow
  // the target at once.
  if (!isSpace(peek())) {
    if (peek() != '?') {
      return fail("expected white space after target name in <?");
    }
    if (pos_ + 1 == in_.size()) return failEof();
    if (in_[pos_ + 1] != '>') {
      return fail("expected white space after target name in <?");
    }
  }
  for (;;) {
    if (atEnd()) return failEof();
    if (lookingAt("?>")) break;
    if (!takeChar(nullptr)) return false;
  }
  const std::string_view body = in_.substr(body_start, pos_ - body_start);
  take();
  take();
  if (target != "xml") return true;
  if (std::optional<Error> error = declarationError(body)) {
    error_ = std::move(error);
    return false;
  }
  // Reported where its target ends, although the whole declaration has been
  // read.
  if (in_element) {
    return failOnLine(line_at_target,
                      "XML declaration not allowed inside an element");
  }
  return true;
}

// A declaration such as <!DOCTYPE r [<!ELEMENT r ANY>]>, after its "<!". It
// ends at the first '>' that is neither quoted nor closing a '<' inside it;
// a comment inside it is read whole, so its '<', '>' and quotes count for
// nothing.
bool Reader::readDirective() {
  unsigned char quote = 0;
  size_t depth = 0;
  for (;;) {
    if (atEnd()) return failEof();
    const unsigned char c = peek();
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      if (depth == 0) {
        take();
        return true;
      }
      --depth;
    } else if (lookingAt("<!--")) {
      for (int k = 0; k < 4; ++k) take();
      for (;;) {
        if (atEnd()) return failEof();
        if (lookingAt("-->")) break;
        if (!takeChar(nullptr)) return false;
      }
      take();
      take();
      take();
      continue;
    } else if (c == '<') {
      ++depth;
    }
    if (!takeChar(nullptr)) return false;
  }
}

// After "<!": a comment, a CDATA section (its text to *out) or, outside
// the elements only, a declaration.
bool Reader::readBang(std::string* out, bool in_element) {
  if (atEnd()) return failEof();
  if (peek() == '-') {
    take();
    if (atEnd()) return failEof();
    if (take() != '-') return fail("invalid sequence <!- not part of <!--");
    return readComment();
  }
  if (peek() == '[') {
    take();
    for (const char expected : std::string_view("CDATA[")) {
      if (atEnd()) return failEof();
      if (take() != static_cast<unsigned char>(expected)) {
        return fail("invalid <![ sequence");
      }
    }
    return readCdata(out);
  }
  if (in_element) {
    return fail("markup declaration not allowed inside an element");
  }
  return readDirective();
}

// An attribute's value, after its opening quote. It is checked and dropped.
bool Reader::readAttributeValue(unsigned char quote) {
  for (;;) {
    if (atEnd()) return failEof();
    const unsigned char c = peek();
    if (c == quote) {
      take();
      return true;
    }
    if (c == '<') {
      take();
      return fail("unescaped < inside quoted string");
    }
    if (c == '&') {
      if (!readReference(nullptr)) return false;
    } else if (!takeChar(nullptr)) {
      return false;
    }
  }
}

// A start tag, after its '<'.
bool Reader::readStartTag(Name* name, bool* self_closing) {
  std::string whole;
  if (!readName(&whole)) return false;
  if (whole.empty()) return fail("expected element name after <");
  std::vector<std::string> attributes;
  for (;;) {
    const bool spaced = skipSpace();
    if (atEnd()) return failEof();
    if (peek() == '>') {
      take();
      break;
    }
    if (peek() == '/') {
      take();
      if (atEnd()) return failEof();
      if (take() != '>') return fail("expected /> in element");
      *self_closing = true;
      break;
    }
    std::string attribute;
    if (!readName(&attribute)) return false;
    if (attribute.empty()) return fail("expected attribute name in element");
    if (!spaced) {
      return fail("expected white space before attribute name in element");
    }
    for (const std::string& earlier : attributes) {
      if (earlier == attribute) {
        return fail("attribute " + attribute + " repeated in element <" +
                    whole + ">");
      }
    }
    attributes.push_back(attribute);
    skipSpace();
    if (atEnd()) return failEof();
    if (take() != '=') return fail("attribute name without = in element");
    skipSpace();
    if (atEnd()) return failEof();
    const unsigned char quote = take();
    if (quote != '"' && quote != '\'') {
      return fail("unquoted or missing attribute value in element");
    }
    if (!readAttributeValue(quote)) return false;
  }
  *name = splitName(whole);
  return true;
}

// An end tag, after its "</".
bool Reader::readEndTag(Name* name) {
  std::string whole;
  if (!readName(&whole)) return false;
  if (whole.empty()) return fail("expected element name after </");
  *name = splitName(whole);
  skipSpace();
  if (atEnd()) return failEof();
  if (take() != '>') {
    return fail("invalid characters between </" + name->Local + " and >");
  }
  return true;
}

void Reader::openElement(const Name& name) {
  Role role = Role::kSkipped;
  if (open_.empty()) {
    role = Role::kRoot;
  } else if (open_.back().role == Role::kRoot) {
    if (name.Local == "row") {
      role = Role::kRow;
      answer_.rows.emplace_back();
    } else if (name.Local == "response") {
      answer_.response = name;
    }
  } else if (open_.back().role == Role::kRow) {
    for (size_t k = 0; k < field_count_; ++k) {
      if (fields_[k].element == name.Local) {
        role = Role::kField;
        field_ = &fields_[k];
        raw_.clear();
      }
    }
  }
  open_.push_back({name, role});
}

bool Reader::closeElement(const Name& name) {
  if (open_.empty()) {
    return fail("unexpected end element </" + name.Local + ">");
  }
  const Name& top = open_.back().name;
  if (top.Local != name.Local) {
    return fail("element <" + top.Local + "> closed by </" + name.Local + ">");
  }
  if (top.Prefix != name.Prefix) {
    const auto whole = [](const Name& n) {
      return n.Prefix.empty() ? n.Local : n.Prefix + ":" + n.Local;
    };
    return fail("element <" + whole(top) + "> closed by </" + whole(name) +
                ">: namespace prefix " + text::Quote(top.Prefix) + " is not " +
                text::Quote(name.Prefix));
  }
  return closeTop();
}

bool Reader::closeTop() {
  const Role role = open_.back().role;
  open_.pop_back();
  if (role == Role::kField) return finishField();
  return true;
}

bool Reader::finishField() {
  RowValues& row = answer_.rows.back();
  if (field_->kind == FieldKind::kText) {
    row.texts[std::string(field_->element)] = raw_;
  } else if (field_->kind == FieldKind::kId) {
    Result<int32_t> id = parseId(raw_);
    if (!id.ok()) {
      error_ = id.error();
      return false;
    }
    row.id = id.value();
  } else {
    Result<bool> flag = parseAttachments(raw_);
    if (!flag.ok()) {
      error_ = flag.error();
      return false;
    }
    row.attachments = flag.value();
  }
  return true;
}

Result<Answer> Reader::Read() {
  bool root_seen = false;
  for (;;) {
    if (root_seen && open_.empty()) return std::move(answer_);
    if (atEnd()) {
      if (!root_seen) return Error("EOF");
      failEof();
      return *error_;
    }
    if (peek() != '<') {
      if (!readCharData(textTarget())) return *error_;
      continue;
    }
    take();
    if (atEnd()) {
      failEof();
      return *error_;
    }
    const bool in_element = !open_.empty();
    bool ok = true;
    if (peek() == '/') {
      take();
      Name name;
      ok = readEndTag(&name) && closeElement(name);
    } else if (peek() == '?') {
      take();
      ok = readProcInst(in_element);
    } else if (peek() == '!') {
      take();
      ok = readBang(textTarget(), in_element);
    } else {
      Name name;
      bool self_closing = false;
      ok = readStartTag(&name, &self_closing);
      if (ok) {
        root_seen = true;
        openElement(name);
        if (self_closing) ok = closeTop();
      }
    }
    if (!ok) return *error_;
  }
}

Result<Answer> readAnswer(std::string_view document, const Field* fields,
                          size_t field_count) {
  Reader reader(document, fields, field_count);
  return reader.Read();
}

}  // namespace

Result<ListAnswer> ReadListAnswer(std::string_view document) {
  Result<Answer> read =
      readAnswer(document, kListFields, std::size(kListFields));
  if (!read.ok()) return read.error();
  ListAnswer answer;
  answer.XMLResponse = read.value().response;
  for (const RowValues& values : read.value().rows) {
    answer.Rows.push_back({values.id, values.Text("received")});
  }
  return answer;
}

Result<ViewAnswer> ReadViewAnswer(std::string_view document) {
  Result<Answer> read =
      readAnswer(document, kViewFields, std::size(kViewFields));
  if (!read.ok()) return read.error();
  ViewAnswer answer;
  answer.XMLResponse = read.value().response;
  for (const RowValues& values : read.value().rows) {
    ViewRow row;
    row.ID = values.id;
    row.From = values.Text("from");
    row.To = values.Text("to");
    row.Subject = values.Text("subject");
    row.Body = values.Text("body");
    row.BodyType = values.Text("bodytype");
    row.Attachments = values.attachments;
    row.Received = values.Text("received");
    answer.Rows.push_back(std::move(row));
  }
  return answer;
}

}  // namespace mxarc::reference
