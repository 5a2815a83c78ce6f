#include "xml/reader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/ascii.h"
#include "base/bytes.h"
#include "text/utf8.h"
#include "xml/declaration.h"
#include "xml/text.h"

// The reader's rare paths: names past plain ASCII, attributes, comments,
// processing instructions, declarations, references, and every fault.

namespace mxarc::xml {
namespace {

// `colon` is where the first colon lies in `whole`, or npos.
Name splitName(std::string_view whole, size_t colon) {
  if (colon == std::string_view::npos || colon == 0 ||
      colon + 1 == whole.size()) {
    return {{}, whole};
  }
  return {whole.substr(0, colon), whole.substr(colon + 1)};
}

// The first "--" or "?>" (`pair`) at or after `from`, or npos.
size_t findPair(std::string_view document, size_t from, const char* pair) {
  for (;;) {
    const size_t at = document.find(pair[0], from);
    if (at == std::string_view::npos || at + 1 >= document.size()) {
      return std::string_view::npos;
    }
    if (document[at + 1] == pair[1]) return at;
    from = at + 1;
  }
}

}  // namespace

Reader::Reader(std::string_view document, Index::Kernel kernel, Rows rows)
    : p_(document.data()),
      size_(document.size()),
      index_(document, kernel),
      shape_tries_(rows == Rows::kByShape ? 8 : 0) {}

void Reader::learnShape(const Open& row, size_t end) {
  --shape_tries_;
  if (!row.plain) return;
  // The row as read: its start tag, then children of one text with text
  // between them (white space, say), then its end tag ending at `end`.
  RowShape shape;
  shape.row_size = row.size;
  const size_t begin = static_cast<size_t>(row.name - p_) - 1;
  // The part that starts at `part`, whose text starts at `text`: where its
  // next tag starts, or npos.
  size_t part = begin;
  const auto nextTag = [&](size_t text) {
    const void* const at = std::memchr(p_ + text, '<', end - text);
    if (at == nullptr) return std::string_view::npos;
    const size_t tag = static_cast<size_t>(static_cast<const char*>(at) - p_);
    Part& shaped = shape.parts[shape.children];
    shaped.text = static_cast<uint32_t>(text - part);
    shaped.next = static_cast<uint32_t>(tag - part);
    for (size_t k = text; k < tag; ++k) {
      if (p_[k] == '&' || p_[k] == '\r') shaped.changed = true;
    }
    return tag;
  };
  size_t i = nextTag(begin + row.size + 2);
  while (i != std::string_view::npos && i + 1 < end && p_[i + 1] != '/') {
    if (shape.children == kMostChildren || i - part > UINT32_MAX) return;
    const size_t name_end = PlainNameEnd(p_, i + 1, end);
    const size_t size = name_end - i - 1;
    if (size == 0 || name_end >= end || p_[name_end] != '>' ||
        !IsPlainNameStart(static_cast<unsigned char>(p_[i + 1]))) {
      return;
    }
    const size_t text = name_end + 1;
    const void* const close_at = std::memchr(p_ + text, '<', end - text);
    if (close_at == nullptr) return;
    const size_t close =
        static_cast<size_t>(static_cast<const char*>(close_at) - p_);
    if (end - close < size + 3 || p_[close + 1] != '/' ||
        std::memcmp(p_ + close + 2, p_ + i + 1, size) != 0 ||
        p_[close + 2 + size] != '>') {
      return;
    }
    shape.parts[shape.children].bytes = {p_ + part, text - part};
    shape.parts[shape.children++].child = static_cast<uint32_t>(size);
    part = close;
    i = nextTag(close + size + 3);
  }
  // The row's end tag, which the reader has matched.
  if (shape.children == 0 || i == std::string_view::npos ||
      end - i != size_t{row.size} + 3 || end - part > UINT32_MAX) {
    return;
  }
  shape.parts[shape.children].bytes = {p_ + part, end - part};
  shape_ = shape;
  shape_tries_ = 0;
}

// The line is counted only when a fault is found: the reader never needs it
// otherwise.
bool Reader::fail(size_t pos, std::string_view reason) {
  const size_t line = 1 + static_cast<size_t>(std::count(p_, p_ + pos, '\n'));
  error_ = SyntaxError(line, reason);
  return false;
}

bool Reader::failEof() { return fail(size_, kUnexpectedEof); }

// The input ended at the end of a text: before the root there was no
// element at all, inside it the root is unfinished (reading stops at the
// root's end, so no element is open only before it).
bool Reader::failAtEnd() {
  if (depth_ == 0) {
    error_ = Error(std::string(kNoElement));
    return false;
  }
  return failEof();
}

// The character at `pos` is the bad one the index found.
bool Reader::failBad(size_t pos) {
  const text::DecodedChar d = text::DecodeUtf8({p_, size_}, pos);
  if (!d.valid) return fail(pos + 1, kInvalidUtf8);
  return fail(pos + d.length, IllegalCharacterReason(d.code_point));
}

// Steps over the character at *i after checking that it is valid UTF-8 and
// an XML character.
bool Reader::skipChar(size_t* i) {
  const unsigned char c = static_cast<unsigned char>(p_[*i]);
  if (c >= 0x20 && c < 0x80) {
    ++*i;
    return true;
  }
  const text::DecodedChar d = text::DecodeUtf8({p_, size_}, *i);
  if (!d.valid) return fail(*i + 1, kInvalidUtf8);
  if (!IsXmlChar(d.code_point)) {
    return fail(*i + d.length, IllegalCharacterReason(d.code_point));
  }
  *i += d.length;
  return true;
}

// Reads a name at *pos. A name is a run of ASCII name bytes and characters
// past ASCII, checked as a whole afterwards; an empty run leaves *whole
// empty with no error, so the caller can say what it expected.
bool Reader::readName(size_t* pos, Name* name, std::string_view* whole) {
  const size_t start = *pos;
  // Most names are plain ASCII without a colon: one run finds their end,
  // and a plain start settles that they are names.
  const size_t end = PlainNameEnd(p_, start, size_);
  if (end < size_ && end > start) {
    const unsigned char after = static_cast<unsigned char>(p_[end]);
    const unsigned char first = static_cast<unsigned char>(p_[start]);
    if (after != ':' && after < 0x80 && IsPlainNameStart(first)) {
      *pos = end;
      *whole = std::string_view(p_ + start, end - start);
      *name = {{}, *whole};
      return true;
    }
  }
  bool ascii = true;
  // The first colon is noted on the way, which spares a second search.
  size_t colon = std::string_view::npos;
  size_t i = start;
  while (i < size_) {
    const unsigned char c = static_cast<unsigned char>(p_[i]);
    if (c < 0x80) {
      if (!IsAsciiNameByte(c)) break;
      if (c == ':' && colon == std::string_view::npos) colon = i - start;
      ++i;
      continue;
    }
    ascii = false;
    const text::DecodedChar d = text::DecodeUtf8({p_, size_}, i);
    if (!d.valid) return fail(i + 1, kInvalidUtf8);
    i += d.length;
  }
  *pos = i;
  if (i >= size_) return failEof();
  *whole = std::string_view(p_ + start, i - start);
  if (whole->empty()) return true;
  if (!(ascii && IsNameStartChar(static_cast<unsigned char>((*whole)[0]))) &&
      !IsName(*whole)) {
    return fail(i, InvalidNameReason(*whole));
  }
  *name = splitName(*whole, colon);
  return true;
}

// Checks the reference whose '&' is at `at`; where reading goes on, or
// kFailed.
size_t Reader::reference(size_t at, char32_t* code_point) {
  char value;
  if (const size_t length =
          PredefinedReferenceLength({p_, size_}, at, &value)) {
    *code_point = static_cast<unsigned char>(value);
    return at + length;
  }
  const Reference reference = ReadReference({p_, size_}, at);
  switch (reference.status) {
    case Reference::Status::kRead:
      *code_point = reference.code_point;
      return reference.end;
    case Reference::Status::kEof:
      failEof();
      return kFailed;
    case Reference::Status::kBadUtf8:
      fail(reference.end + 1, kInvalidUtf8);
      return kFailed;
    case Reference::Status::kInvalid:
      break;
  }
  fail(reference.end,
       InvalidEntityReason(std::string_view(p_ + at, reference.end - at)));
  return kFailed;
}

bool Reader::DecodedInPlace(std::string_view text, std::string_view* decoded) {
  const size_t begin = static_cast<size_t>(text.data() - p_);
  const size_t end = begin + text.size();
  if (kept_ == kNotKept || kept_end_ != end || shape_tries_ != 0) return false;
  char* const out = const_cast<char*>(p_) + begin;
  char* o = out;
  size_t from = begin;
  for (size_t k = 0; k < kept_; ++k) {
    const Kept& mark = kept_marks_[k];
    CopyBytes(o, p_ + from, mark.at - from);
    o += mark.at - from;
    // Never longer than the reference it stands for.
    o += text::EncodeUtf8(mark.code_point, o);
    from = mark.at + mark.length;
  }
  CopyBytes(o, p_ + from, end - from);
  o += end - from;
  *decoded = {out, static_cast<size_t>(o - out)};
  std::memset(o, ' ', static_cast<size_t>(out + text.size() - o));
  return true;
}

bool Reader::failsBefore(size_t end) {
  const size_t bad = index_.BadBefore(end);
  if (bad == std::string_view::npos) return false;
  failBad(bad);
  return true;
}

bool Reader::failCdataEnd(size_t at) {
  return fail(at + 3, kCdataEndOutsideCdata);
}

// An end tag that is not simply the open element's name and '>', from just
// past "</": where reading goes on, or kFailed.
size_t Reader::endTag(size_t pos) {
  Name name;
  std::string_view whole;
  if (!readName(&pos, &name, &whole)) return kFailed;
  if (whole.empty()) {
    fail(pos, kExpectedEndElementName);
    return kFailed;
  }
  while (pos < size_ && IsXmlSpace(p_[pos])) ++pos;
  if (pos >= size_) {
    failEof();
    return kFailed;
  }
  if (p_[pos++] != '>') {
    fail(pos, CharactersInEndTagReason(name.local));
    return kFailed;
  }
  if (depth_ == 0) {
    fail(pos, UnexpectedEndElementReason(name.local));
    return kFailed;
  }
  const Name top = open_[depth_ - 1].split();
  if (top.local != name.local) {
    fail(pos, MismatchedEndTagReason(top.local, name.local));
    return kFailed;
  }
  if (top.prefix != name.prefix) {
    fail(pos, MismatchedPrefixReason(top.prefix, top.local, name.prefix,
                                     name.local));
    return kFailed;
  }
  --depth_;
  return pos;
}

// A start tag from just past '<', whole: its name, attributes and end.
Reader::Tag Reader::startTag(size_t* pos, Name* name, std::string_view* whole) {
  if (!readName(pos, name, whole)) return Tag::kFailed;
  if (whole->empty()) {
    fail(*pos, kExpectedElementName);
    return Tag::kFailed;
  }
  bool empty = false;
  // readName() leaves *pos inside the input.
  if (p_[*pos] == '>') {
    ++*pos;
  } else if (!tagRest(pos, *whole, &empty)) {
    return Tag::kFailed;
  }
  return empty ? Tag::kEmpty : Tag::kOpened;
}

// The rest of a start tag after its name `whole`: attributes and the
// closing "/>" (*empty) or ">".
bool Reader::tagRest(size_t* pos, std::string_view whole, bool* empty) {
  bool attributes = false;
  size_t i = *pos;
  for (;;) {
    const size_t space_start = i;
    while (i < size_ && IsXmlSpace(p_[i])) ++i;
    const bool spaced = i > space_start;
    if (i >= size_) return failEof();
    const char c = p_[i++];
    if (c == '/') {
      if (i >= size_) return failEof();
      if (p_[i++] != '>') return fail(i, kExpectedSlashGreater);
      *empty = true;
      break;
    }
    if (c == '>') break;
    --i;
    // Attributes mean nothing to us, so they are checked and dropped; only
    // their names are held, as views, until the tag ends, to find a repeat.
    Name attribute;
    std::string_view attribute_whole;
    const size_t attribute_start = i;
    if (!readName(&i, &attribute, &attribute_whole)) return false;
    if (attribute_whole.empty()) return fail(i, kExpectedAttributeName);
    // The element's name always ends at a byte that cannot start a name, so
    // only a closing quote can come right before an attribute's name.
    if (!spaced) return fail(attribute_start, kMissingSpaceBeforeAttribute);
    attributes = true;
    if (!attribute_names_.Insert(attribute_whole)) {
      return fail(i, RepeatedAttributeReason(attribute_whole, whole));
    }
    while (i < size_ && IsXmlSpace(p_[i])) ++i;
    if (i >= size_) return failEof();
    if (p_[i++] != '=') return fail(i, kAttributeWithoutEquals);
    while (i < size_ && IsXmlSpace(p_[i])) ++i;
    if (i >= size_) return failEof();
    const char quote = p_[i++];
    if (quote != '"' && quote != '\'') return fail(i, kUnquotedAttributeValue);
    i = attributeValue(i, quote);
    if (i == kFailed) return false;
  }
  if (attributes) attribute_names_.Clear();
  *pos = i;
  return true;
}

// An attribute value from just past its opening quote: checked, and where
// reading goes on past its closing quote, or kFailed.
size_t Reader::attributeValue(size_t pos, char quote) {
  const void* found = std::memchr(p_ + pos, quote, size_ - pos);
  const size_t close =
      found == nullptr
          ? size_
          : static_cast<size_t>(static_cast<const char*>(found) - p_);
  size_t mark = index_.Next(pos);
  while (mark < close) {
    switch (p_[mark]) {
      case '<':
        fail(mark + 1, kLessThanInQuotedString);
        return kFailed;
      case '&': {
        char32_t code_point;
        const size_t after = reference(mark, &code_point);
        if (after == kFailed) return kFailed;
        mark = index_.Next(after);
        break;
      }
      case ']':
      case '\r':
        mark = index_.Next(mark + 1);
        break;
      default:
        failBad(mark);
        return kFailed;
    }
  }
  if (close >= size_) {
    failEof();
    return kFailed;
  }
  return close + 1;
}

// After "<![": the rest of a CDATA section's opener; where its body begins,
// or kFailed.
size_t Reader::cdataStart(size_t pos) {
  constexpr std::string_view kOpener = "CDATA[";
  if (std::string_view(p_ + pos, size_ - pos).starts_with(kOpener)) {
    return pos + kOpener.size();
  }
  for (const char expected : kOpener) {
    if (pos >= size_) {
      failEof();
      return kFailed;
    }
    if (p_[pos++] != expected) {
      fail(pos, kBadCdataStart);
      return kFailed;
    }
  }
  return pos;
}

// After "<!": a comment or a declaration (a CDATA section is read in the
// loop).
size_t Reader::bang(size_t pos, std::string_view* body, bool* is_comment) {
  if (pos >= size_) {
    failEof();
    return kFailed;
  }
  if (p_[pos] == '-') {
    ++pos;
    if (pos >= size_) {
      failEof();
      return kFailed;
    }
    if (p_[pos++] != '-') {
      fail(pos, kBadCommentStart);
      return kFailed;
    }
    *is_comment = true;
    return comment(pos, body);
  }
  // Document type and markup declarations belong before the root.
  if (depth_ != 0) {
    fail(pos, kMarkupDeclarationInElement);
    return kFailed;
  }
  *is_comment = false;
  return directive(pos, body);
}

// A comment's body from just past "<!--": where reading goes on past its
// "-->", or kFailed.
size_t Reader::comment(size_t pos, std::string_view* body) {
  const size_t close = findPair({p_, size_}, pos, "--");
  if (failsBefore(close == std::string_view::npos ? size_ : close)) {
    return kFailed;
  }
  if (close == std::string_view::npos || close + 2 >= size_) {
    failEof();
    return kFailed;
  }
  if (p_[close + 2] != '>') {
    fail(close + 3, kDoubleHyphenInComment);
    return kFailed;
  }
  *body = std::string_view(p_ + pos, close - pos);
  return close + 3;
}

// A processing instruction from just past "<?": where reading goes on past
// its "?>", or kFailed.
size_t Reader::procInst(size_t pos, std::string_view* target,
                        std::string_view* body) {
  Name name;
  if (!readName(&pos, &name, target)) return kFailed;
  if (target->empty()) {
    fail(pos, kExpectedTargetName);
    return kFailed;
  }
  // "xml" in any case is kept for the XML declaration.
  if (*target != "xml" && EqualsIgnoringAsciiCase(*target, "xml")) {
    fail(pos, ReservedTargetReason(*target));
    return kFailed;
  }
  // readName() stopped before a byte that cannot be in a name, so only
  // white space or the closing "?>" may follow.
  const std::string_view rest(p_ + pos, size_ - pos);
  if (!IsXmlSpace(p_[pos]) && rest.substr(0, 2) != "?>") {
    // "<?name?" cut off before its '>' is unfinished, not malformed.
    if (rest == "?") {
      failEof();
      return kFailed;
    }
    fail(pos, kExpectedSpaceAfterTarget);
    return kFailed;
  }
  const size_t close = findPair({p_, size_}, pos, "?>");
  if (failsBefore(close == std::string_view::npos ? size_ : close)) {
    return kFailed;
  }
  if (close == std::string_view::npos) {
    failEof();
    return kFailed;
  }
  *body = std::string_view(p_ + pos, close - pos);
  if (*target == "xml") {
    Result<void> checked = CheckDeclaration(*body);
    if (!checked.ok()) {
      error_ = checked.error();
      return kFailed;
    }
    // A declaration that is not the first thing in the document is let
    // through before the root, where anything goes, but not inside it.
    if (depth_ != 0) {
      fail(pos, kXmlDeclarationInElement);
      return kFailed;
    }
  }
  return close + 2;
}

// A declaration such as <!DOCTYPE ...>, from just past "<!": '>' ends it
// unless quoted or closing a nested declaration of an internal subset;
// comments inside are skipped whole, so a '>' in them counts for nothing.
// Every character is checked here, one by one: declarations are rare.
size_t Reader::directive(size_t pos, std::string_view* body) {
  const std::string_view document(p_, size_);
  size_t i = pos;
  char quote = 0;
  size_t depth = 0;
  for (;;) {
    if (i >= size_) {
      failEof();
      return kFailed;
    }
    const char c = p_[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      if (depth == 0) break;
      --depth;
    } else if (c == '<') {
      if (document.substr(i, 4) == "<!--") {
        const size_t close = document.find("-->", i + 4);
        size_t k = i + 4;
        const size_t stop = close == std::string_view::npos ? size_ : close;
        while (k < stop) {
          if (!skipChar(&k)) return kFailed;
        }
        if (close == std::string_view::npos) {
          failEof();
          return kFailed;
        }
        i = close + 3;
        continue;
      }
      ++depth;
    }
    if (!skipChar(&i)) return kFailed;
  }
  *body = std::string_view(p_ + pos, i - pos);
  return i + 1;
}

}  // namespace mxarc::xml
