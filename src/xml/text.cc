/*
 * Turns XML text as it is written into the text it reads as, working forward through the input
 * once. DecodeContent splits an element's content at its markup, passes text runs to
 * DecodeCharData and CDATA bodies to DecodeCdata, and steps over the rest with the pointer helpers
 * at the top. DecodeCharData tries the predefined entities first and leaves other references to
 * ReadReference. The decoders report no errors and rely on input that was checked beforehand. The
 * write position stays at or behind the read position, which is what makes decoding in place work.
 */
#include "xml/text.h"

#include <cstdint>
#include <cstring>

#include "base/bytes.h"
#include "text/utf8.h"
#include "xml/char_classes.h"
#include "xml/index.h"

namespace mxarc::xml {
namespace {

// Copies [in, in + size) to out, which may overlap it from below.
[[gnu::always_inline]] inline char* move(const char* in, size_t size,
                                         char* out) {
  CopyBytes(out, in, size);
  return out + size;
}

// The first of the bytes `a` and `b` in [from, end), or end.
const char* findEither(const char* from, const char* end, char a, char b) {
  while (from < end && *from != a && *from != b) ++from;
  return from;
}

// Where `what` first begins in [from, end); the content is well formed, so
// it is there.
const char* findText(const char* from, const char* end, std::string_view what) {
  const std::string_view rest(from, static_cast<size_t>(end - from));
  const size_t at = rest.find(what);
  return at == std::string_view::npos ? end : from + at;
}

bool startsWith(const char* at, const char* end, std::string_view what) {
  return static_cast<size_t>(end - at) >= what.size() &&
         std::memcmp(at, what.data(), what.size()) == 0;
}

// Past the tag that begins at the '<' at `at`: its '>', skipping quoted
// attribute values, where a '>' means nothing. Sets *empty for "<x/>".
const char* tagEnd(const char* at, const char* end, bool* empty) {
  // The quote that is open, or 0 outside a value; the other kind of quote inside a value is plain
  // content, as in a="it's>".
  char quote = 0;
  for (const char* c = at + 1; c < end; ++c) {
    if (quote != 0) {
      if (*c == quote) quote = 0;
    } else if (*c == '"' || *c == '\'') {
      quote = *c;
    } else if (*c == '>') {
      *empty = c[-1] == '/';
      return c + 1;
    }
  }
  return end;
}

// Past the markup at the '<' at `at` that is not an element's start tag, or
// nullptr when it is one.
const char* pastOtherMarkup(const char* at, const char* end) {
  if (startsWith(at, end, "<![CDATA[")) {
    return findText(at + 9, end, "]]>") + 3;
  }
  // Searching from past the opening four bytes keeps its own hyphens from counting towards the
  // "-->".
  if (startsWith(at, end, "<!--")) return findText(at + 4, end, "-->") + 3;
  if (startsWith(at, end, "<?")) return findText(at + 2, end, "?>") + 2;
  // An end tag gives nullptr too; pastElement tells it apart by its '/'.
  return nullptr;
}

// Past the element whose start tag begins at `at`, with all it holds.
const char* pastElement(const char* at, const char* end) {
  // Elements open at this point: "<a><b/>x</a>" goes to 1, stays 1 at the empty tag and returns to
  // 0. As the first tag must be a start tag, the decrement never starts from 0.
  size_t depth = 0;
  const char* c = at;
  do {
    c = findEither(c, end, '<', '<');
    if (c >= end) break;
    if (const char* past = pastOtherMarkup(c, end)) {
      c = past;
      continue;
    }
    bool empty = false;
    const bool closing = c + 1 < end && c[1] == '/';
    c = tagEnd(c, end, &empty);
    if (closing) {
      --depth;
    } else if (!empty) {
      ++depth;
    }
  } while (depth > 0);
  return c;
}

}  // namespace

char PredefinedEntityValue(std::string_view name) {
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "amp") return '&';
  if (name == "apos") return '\'';
  if (name == "quot") return '"';
  return 0;
}

Reference ReadReference(std::string_view text, size_t at) {
  const size_t n = text.size();
  size_t j = at + 1;
  Reference reference;
  const auto stop = [&](Reference::Status status) {
    reference.status = status;
    reference.end = j;
    return reference;
  };
  if (j >= n) return stop(Reference::Status::kEof);
  bool ok = false;
  if (text[j] == '#') {
    ++j;
    if (j >= n) return stop(Reference::Status::kEof);
    const bool hex = text[j] == 'x';
    if (hex) ++j;
    // Kept so that "&#;" and "&#x;", which have no digits, come out invalid.
    const size_t digits_start = j;
    uint32_t value = 0;
    bool too_big = false;
    for (; j < n; ++j) {
      const char c = text[j];
      uint32_t digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<uint32_t>(c - '0');
      } else if (hex && c >= 'a' && c <= 'f') {
        digit = static_cast<uint32_t>(c - 'a' + 10);
      } else if (hex && c >= 'A' && c <= 'F') {
        digit = static_cast<uint32_t>(c - 'A' + 10);
      } else {
        break;
      }
      value = value * (hex ? 16u : 10u) + digit;
      // Holding the value just past the last code point keeps any number of digits from
      // overflowing: the next step gives at most 0x110000 * 16 + 15, well within 32 bits.
      if (value > 0x10FFFF) {
        too_big = true;
        value = 0x110000;
      }
    }
    if (j >= n) return stop(Reference::Status::kEof);
    if (text[j] == ';') {
      ++j;
      ok = j - 1 > digits_start && !too_big && IsXmlChar(value);
      reference.code_point = value;
    }
  } else {
    while (j < n) {
      const unsigned char c = static_cast<unsigned char>(text[j]);
      if (c < 0x80) {
        if (!IsAsciiNameByte(c)) break;
        ++j;
        continue;
      }
      // Non-ASCII names match no predefined entity, but stepping over them whole lets a kInvalid
      // result span the full name.
      const text::DecodedChar d = text::DecodeUtf8(text, j);
      if (!d.valid) return stop(Reference::Status::kBadUtf8);
      j += d.length;
    }
    if (j >= n) return stop(Reference::Status::kEof);
    if (text[j] == ';') {
      // Must come before j moves past the ';': for "&lt;" at 0, j is 3 and the name is the 2 bytes
      // from 1.
      const char value = PredefinedEntityValue(text.substr(at + 1, j - at - 1));
      ++j;
      ok = value != 0;
      reference.code_point = static_cast<unsigned char>(value);
    }
  }
  return stop(ok ? Reference::Status::kRead : Reference::Status::kInvalid);
}

size_t DecodeCharData(const char* in, size_t size, char* out) {
  const std::string_view text(in, size);
  char* o = out;
  size_t from = 0;
  for (;;) {
    const size_t i = FindEither(in, from, size, '&', '\r');
    o = move(in + from, i - from, o);
    if (i >= size) break;
    if (in[i] == '\r') {
      // A CR LF pair reads as its line feed, a lone CR as a line feed.
      *o++ = '\n';
      // Skips both bytes of a pair, so "a\r\nb" becomes "a\nb"; a carriage return that ends the
      // text counts as a lone one.
      from = i + 1 < size && in[i + 1] == '\n' ? i + 2 : i + 1;
      continue;
    }
    char value;
    if (const size_t length = PredefinedReferenceLength(text, i, &value)) {
      *o++ = value;
      from = i + length;
      continue;
    }
    // The status goes unread because the text has already passed this same function. What a
    // reference yields is not scanned again, so "&#13;" stays a carriage return.
    const Reference reference = ReadReference(text, i);
    char encoded[4];
    const size_t length = text::EncodeUtf8(reference.code_point, encoded);
    o = move(encoded, length, o);
    from = reference.end;
  }
  return static_cast<size_t>(o - out);
}

size_t DecodeCdata(const char* in, size_t size, char* out) {
  char* o = out;
  size_t from = 0;
  for (;;) {
    // References mean nothing in CDATA, so the one byte sought is given twice and '&' is copied as
    // it stands.
    const size_t i = FindEither(in, from, size, '\r', '\r');
    o = move(in + from, i - from, o);
    if (i >= size) break;
    *o++ = '\n';
    from = i + 1 < size && in[i + 1] == '\n' ? i + 2 : i + 1;
  }
  return static_cast<size_t>(o - out);
}

size_t DecodeContent(const char* in, size_t size, char* out) {
  const char* const end = in + size;
  const char* c = in;
  char* o = out;
  while (c < end) {
    if (*c != '<') {
      const char* const text_end = findEither(c, end, '<', '<');
      o += DecodeCharData(c, static_cast<size_t>(text_end - c), o);
      c = text_end;
      continue;
    }
    // Has to be tested before pastOtherMarkup, which also accepts CDATA sections and would drop
    // their text.
    if (startsWith(c, end, "<![CDATA[")) {
      const char* const body = c + 9;
      const char* const body_end = findText(body, end, "]]>");
      o += DecodeCdata(body, static_cast<size_t>(body_end - body), o);
      c = body_end + 3;
      continue;
    }
    if (const char* past = pastOtherMarkup(c, end)) {
      c = past;
      continue;
    }
    // Tags in the content are balanced, so a '<' that gets this far opens a nested element.
    c = pastElement(c, end);
  }
  return static_cast<size_t>(o - out);
}

}  // namespace mxarc::xml
