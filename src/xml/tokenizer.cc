#include "xml/tokenizer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/ascii.h"
#include "text/utf8.h"
#include "xml/char_classes.h"
#include "xml/declaration.h"
#include "xml/error_texts.h"
#include "xml/scan.h"

namespace mxarc::xml {
namespace {

// How far ahead of the reading position Read() asks for the document's
// bytes.
constexpr size_t kPrefetchAhead = 2048;

// The whole name as written: prefix, colon and local name lie side by side
// in the document.
std::string_view wholeName(const Name& name) {
  if (name.prefix.empty()) return name.local;
  return {name.prefix.data(), name.prefix.size() + 1 + name.local.size()};
}

// `colon` is where the first colon lies in `whole`, or npos.
Name splitName(std::string_view whole, size_t colon) {
  if (colon == std::string_view::npos || colon == 0 ||
      colon + 1 == whole.size()) {
    return {{}, whole};
  }
  return {whole.substr(0, colon), whole.substr(colon + 1)};
}

// Whether the bytes at `at` are those of `name`; there are at least as
// many.
bool sameName(const char* at, std::string_view name) {
  return std::memcmp(at, name.data(), name.size()) == 0;
}

}  // namespace

Tokenizer::Tokenizer(std::string_view document, Scanning scanning)
    : in_(document), bulk_(scanning == Scanning::kBulk) {}

[[gnu::always_inline]] inline size_t Tokenizer::findTextStop(size_t i) const {
  return bulk_ ? FindTextStopBulk(in_.data(), i, in_.size())
               : FindTextStopScalar(in_.data(), i, in_.size());
}

size_t Tokenizer::findBodyStop(size_t i, char stop) const {
  return bulk_ ? FindBodyStopBulk(in_.data(), i, in_.size(), stop)
               : FindBodyStopScalar(in_.data(), i, in_.size(), stop);
}

// The line is counted only when a fault is found: the reader never needs it
// otherwise, and counting on the way would cost every byte a comparison.
bool Tokenizer::fail(size_t pos, std::string_view reason) {
  const std::string_view before = in_.substr(0, pos);
  const size_t line =
      1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
  error_ = SyntaxError(line, reason);
  return false;
}

bool Tokenizer::failEof() { return fail(in_.size(), kUnexpectedEof); }

void Tokenizer::skipSpace() {
  while (pos_ < in_.size() && IsXmlSpace(in_[pos_])) ++pos_;
}

// Steps over the character at *i after checking that it is valid UTF-8 and
// an XML character.
bool Tokenizer::skipChar(size_t* i) {
  const unsigned char c = static_cast<unsigned char>(in_[*i]);
  if (c >= 0x20 && c < 0x80) {
    ++*i;
    return true;
  }
  const text::DecodedChar d = text::DecodeUtf8(in_, *i);
  if (!d.valid) return fail(*i + 1, kInvalidUtf8);
  if (!IsXmlChar(d.code_point)) {
    return fail(*i + d.length, IllegalCharacterReason(d.code_point));
  }
  *i += d.length;
  return true;
}

// Reads a name at pos_. A name is a run of ASCII name bytes and non-ASCII
// characters, checked as a whole afterwards; an empty run leaves *whole
// empty with no error, so the caller can say what it expected.
bool Tokenizer::readName(Name* name, std::string_view* whole) {
  const size_t start = pos_;
  // Most names are plain ASCII without a colon: one search finds their end,
  // and a plain start settles that they are names.
  const size_t end = bulk_ ? FindNameEndBulk(in_.data(), start, in_.size())
                           : FindNameEndScalar(in_.data(), start, in_.size());
  if (end < in_.size() && end > start) {
    const unsigned char after = static_cast<unsigned char>(in_[end]);
    const unsigned char first = static_cast<unsigned char>(in_[start]);
    if (after != ':' && after < 0x80 && IsPlainNameStart(first)) {
      pos_ = end;
      *whole = in_.substr(start, end - start);
      *name = {{}, *whole};
      return true;
    }
  }
  bool ascii = true;
  // The first colon is noted on the way, which spares a second search.
  size_t colon = std::string_view::npos;
  while (pos_ < in_.size()) {
    const unsigned char c = static_cast<unsigned char>(in_[pos_]);
    if (c < 0x80) {
      if (!IsAsciiNameByte(c)) break;
      if (c == ':' && colon == std::string_view::npos) colon = pos_ - start;
      ++pos_;
      continue;
    }
    ascii = false;
    const text::DecodedChar d = text::DecodeUtf8(in_, pos_);
    if (!d.valid) return fail(pos_ + 1, kInvalidUtf8);
    pos_ += d.length;
  }
  if (pos_ >= in_.size()) return failEof();
  *whole = in_.substr(start, pos_ - start);
  if (whole->empty()) return true;
  if (!(ascii && IsNameStartChar(static_cast<unsigned char>((*whole)[0]))) &&
      !IsName(*whole)) {
    return fail(pos_, InvalidNameReason(*whole));
  }
  *name = splitName(*whole, colon);
  return true;
}

// Checks the reference that starts with the '&' at *i and leaves *i after
// it.
bool Tokenizer::readReference(size_t* i) {
  const Reference reference = ReadReference(in_, *i);
  switch (reference.status) {
    case Reference::Status::kRead:
      *i = reference.end;
      return true;
    case Reference::Status::kEof:
      return failEof();
    case Reference::Status::kInvalidUtf8:
      return fail(reference.end + 1, kInvalidUtf8);
    case Reference::Status::kInvalid:
      break;
  }
  return fail(reference.end,
              InvalidEntityReason(in_.substr(*i, reference.end - *i)));
}

// The end of the input inside a CDATA section or an attribute value; only
// character data may run up to it.
bool Tokenizer::failUnclosedText(TextMode mode) {
  return fail(in_.size(), mode == TextMode::kCdata ? kUnexpectedEofInCdata
                                                   : kUnexpectedEof);
}

// Steps over the reference at the '&' at *i: the common ones at a glance,
// any other read and checked whole.
[[gnu::always_inline]] inline bool Tokenizer::skipReference(size_t* i) {
  char common;
  if (const size_t length =
          CommonReferenceLength(in_.data(), *i, in_.size(), &common)) {
    *i += length;
    return true;
  }
  return readReference(i);
}

// Where the run of common letters outside ASCII that starts at i, with one
// `length` bytes long, ends. Such letters come in runs more often than not:
// the run is taken here, without searching again after each one.
[[gnu::always_inline]] inline size_t Tokenizer::skipMultiByteRun(
    size_t i, size_t length) const {
  const char* p = in_.data();
  const size_t n = in_.size();
  do {
    i += length;
  } while (i < n && (length = CommonMultiByteLength(p, i, n)) != 0);
  return i;
}

// Whether the ']' at i begins "]]>".
[[gnu::always_inline]] inline bool Tokenizer::cdataEndAt(size_t i) const {
  return i + 2 < in_.size() && in_[i + 1] == ']' && in_[i + 2] == '>';
}

// Reads text from pos_: character data up to the next '<' or the end of the
// input, a CDATA section's body up to "]]>", or an attribute value up to its
// closing quote, and checks it. Character data and CDATA sections come in
// token->text as written, with token->form telling whether references or
// carriage returns make them read otherwise (attribute values are only
// checked). The bytes before `plain_to`, where it lies past pos_, are known
// to need no look.
bool Tokenizer::scanText(TextMode mode, char quote, Token* token,
                         size_t plain_to) {
  const char* p = in_.data();
  const size_t n = in_.size();
  const size_t start = pos_;
  size_t i = std::max(start, plain_to);
  bool changed = false;
  size_t end;   // where the text ends in the input
  size_t next;  // where reading goes on
  for (;;) {
    i = findTextStop(i);
    if (i >= n) {
      if (mode != TextMode::kCharData) return failUnclosedText(mode);
      end = next = n;
      break;
    }
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c == '<') {
      if (mode == TextMode::kCdata) {
        ++i;
        continue;
      }
      if (mode == TextMode::kAttribute) {
        return fail(i + 1, kLessThanInQuotedString);
      }
      end = next = i;
      break;
    }
    if (c == '&') {
      if (mode == TextMode::kCdata) {
        ++i;
        continue;
      }
      changed = true;
      if (!skipReference(&i)) return false;
      continue;
    }
    if (c == ']') {
      if (mode != TextMode::kAttribute && cdataEndAt(i)) {
        if (mode == TextMode::kCharData) {
          return fail(i + 3, kCdataEndOutsideCdata);
        }
        end = i;
        next = i + 3;
        break;
      }
      ++i;
      continue;
    }
    if (c == '"' || c == '\'') {
      if (mode == TextMode::kAttribute &&
          c == static_cast<unsigned char>(quote)) {
        end = i;
        next = i + 1;
        break;
      }
      ++i;
      continue;
    }
    if (c == '\r') {
      // A carriage return reads as a line feed (see ForEachDecodedPiece).
      changed = true;
      ++i;
      continue;
    }
    if (const size_t length = CommonMultiByteLength(p, i, n)) {
      i = skipMultiByteRun(i, length);
      continue;
    }
    if (!skipChar(&i)) return false;
  }
  pos_ = next;
  if (mode == TextMode::kAttribute) return true;
  token->text = in_.substr(start, end - start);
  if (changed) {
    token->form = mode == TextMode::kCdata ? TextForm::kCdataMarkup
                                           : TextForm::kCharDataMarkup;
  }
  return true;
}

// Reads character data from pos_ into token->text, as scanText does.
[[gnu::always_inline]] inline bool Tokenizer::readCharData(Token* token) {
  // Most texts stand for themselves, and the first byte in them that needs
  // a look is the next tag's '<'. Any other is looked at from there on.
  const size_t stop = findTextStop(pos_);
  if (stop < in_.size() && in_[stop] == '<') {
    token->text = in_.substr(pos_, stop - pos_);
    pos_ = stop;
    return true;
  }
  return scanText(TextMode::kCharData, 0, token, stop);
}

bool Tokenizer::readEndTag(Token* token) {
  // Most end tags close the open element exactly as it was written; that is
  // settled by one comparison without reading and checking the name again.
  if (!open_.empty()) {
    const std::string_view expected = wholeName(open_.back());
    if (in_.size() - pos_ > expected.size() &&
        sameName(in_.data() + pos_, expected) &&
        in_[pos_ + expected.size()] == '>') {
      pos_ += expected.size() + 1;
      token->kind = TokenKind::kEndElement;
      token->name = open_.back();
      open_.pop_back();
      if (open_.empty()) done_ = true;
      return true;
    }
  }
  Name name;
  std::string_view whole;
  if (!readName(&name, &whole)) return false;
  if (whole.empty()) return fail(pos_, kExpectedEndElementName);
  skipSpace();
  if (pos_ >= in_.size()) return failEof();
  if (in_[pos_++] != '>') {
    return fail(pos_, CharactersInEndTagReason(name.local));
  }
  if (open_.empty()) return fail(pos_, UnexpectedEndElementReason(name.local));
  const Name& top = open_.back();
  if (top.local != name.local) {
    return fail(pos_, MismatchedEndTagReason(top.local, name.local));
  }
  if (top.prefix != name.prefix) {
    return fail(pos_, MismatchedPrefixReason(top.prefix, top.local, name.prefix,
                                             name.local));
  }
  open_.pop_back();
  if (open_.empty()) done_ = true;
  token->kind = TokenKind::kEndElement;
  token->name = name;
  return true;
}

bool Tokenizer::readStartTag(Token* token) {
  Name name;
  std::string_view whole;
  if (!readName(&name, &whole)) return false;
  if (whole.empty()) return fail(pos_, kExpectedElementName);
  bool attributes = false;
  // readName() leaves pos_ inside the input. Most tags end right after
  // their name.
  if (in_[pos_] == '>') {
    ++pos_;
  } else {
    if (!readTagRest(whole, &attributes)) return false;
  }
  if (attributes) attribute_names_.Clear();
  open_.push_back(name);
  root_seen_ = true;
  token->kind = TokenKind::kStartElement;
  token->name = name;
  return true;
}

// Reads the rest of a start tag after its name `whole`: attributes and the
// closing "/>" or ">". *attributes tells whether any names were noted.
bool Tokenizer::readTagRest(std::string_view whole, bool* attributes) {
  for (;;) {
    const size_t space_start = pos_;
    skipSpace();
    const bool spaced = pos_ > space_start;
    if (pos_ >= in_.size()) return failEof();
    const char c = in_[pos_++];
    if (c == '/') {
      if (pos_ >= in_.size()) return failEof();
      if (in_[pos_++] != '>') return fail(pos_, kExpectedSlashGreater);
      pending_end_ = true;
      break;
    }
    if (c == '>') break;
    --pos_;
    // Attributes mean nothing to us, so they are checked and dropped; only
    // their names are held, as views, until the tag ends, to find a repeat.
    Name attribute;
    std::string_view attribute_whole;
    const size_t attribute_start = pos_;
    if (!readName(&attribute, &attribute_whole)) return false;
    if (attribute_whole.empty()) return fail(pos_, kExpectedAttributeName);
    // The element's name always ends at a byte that cannot start a name, so
    // only a closing quote can come right before an attribute's name.
    if (!spaced) return fail(attribute_start, kMissingSpaceBeforeAttribute);
    *attributes = true;
    if (!attribute_names_.Insert(attribute_whole)) {
      return fail(pos_, RepeatedAttributeReason(attribute_whole, whole));
    }
    skipSpace();
    if (pos_ >= in_.size()) return failEof();
    if (in_[pos_++] != '=') return fail(pos_, kAttributeWithoutEquals);
    skipSpace();
    if (pos_ >= in_.size()) return failEof();
    const char quote = in_[pos_++];
    if (quote != '"' && quote != '\'') {
      return fail(pos_, kUnquotedAttributeValue);
    }
    if (!scanText(TextMode::kAttribute, quote, nullptr)) return false;
  }
  return true;
}

bool Tokenizer::checkDeclaration(std::string_view body) {
  Result<void> checked = CheckDeclaration(body);
  if (!checked.ok()) {
    error_ = checked.error();
    return false;
  }
  return true;
}

bool Tokenizer::readProcInst(Token* token) {
  Name target;
  std::string_view whole;
  if (!readName(&target, &whole)) return false;
  if (whole.empty()) return fail(pos_, kExpectedTargetName);
  // "xml" in any case is kept for the XML declaration.
  if (whole != "xml" && EqualsIgnoringAsciiCase(whole, "xml")) {
    return fail(pos_, ReservedTargetReason(whole));
  }
  // readName() stopped before a byte that cannot be in a name, so only
  // white space or the closing "?>" may follow.
  if (!IsXmlSpace(in_[pos_]) && in_.substr(pos_, 2) != "?>") {
    // "<?name?" cut off before its '>' is unfinished, not malformed.
    if (in_.substr(pos_) == "?") return failEof();
    return fail(pos_, kExpectedSpaceAfterTarget);
  }
  const size_t body_start = pos_;
  size_t i = pos_;
  for (;;) {
    // Printable ASCII up to the next '?' needs no closer look.
    i = findBodyStop(i, '?');
    if (i >= in_.size()) return failEof();
    if (in_[i] == '?') {
      if (i + 1 < in_.size() && in_[i + 1] == '>') break;
      ++i;
      continue;
    }
    if (!skipChar(&i)) return false;
  }
  pos_ = i + 2;
  token->kind = TokenKind::kProcInst;
  token->name = {{}, whole};
  token->text = in_.substr(body_start, i - body_start);
  if (whole == "xml") {
    if (!checkDeclaration(token->text)) return false;
    // A declaration that is not the first thing in the document is let
    // through before the root, where anything goes, but not inside it.
    if (!open_.empty()) return fail(body_start, kXmlDeclarationInElement);
  }
  return true;
}

bool Tokenizer::readComment(Token* token) {
  const size_t body_start = pos_;
  size_t i = pos_;
  const size_t n = in_.size();
  for (;;) {
    // Printable ASCII up to the next '-' needs no closer look.
    i = findBodyStop(i, '-');
    if (i >= n) return failEof();
    if (in_[i] == '-') {
      if (i + 1 < n && in_[i + 1] == '-') {
        if (i + 2 >= n) return failEof();
        if (in_[i + 2] != '>') return fail(i + 3, kDoubleHyphenInComment);
        break;
      }
      ++i;
      continue;
    }
    if (!skipChar(&i)) return false;
  }
  pos_ = i + 3;
  token->kind = TokenKind::kComment;
  token->text = in_.substr(body_start, i - body_start);
  return true;
}

// A declaration such as <!DOCTYPE ...>: '>' ends it unless quoted or closing
// a nested declaration of an internal subset; comments inside are skipped
// whole, so a '>' in them counts for nothing.
bool Tokenizer::readDirective(Token* token) {
  const size_t body_start = pos_;
  const size_t n = in_.size();
  size_t i = pos_;
  char quote = 0;
  size_t depth = 0;
  for (;;) {
    if (i >= n) return failEof();
    const char c = in_[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      if (depth == 0) break;
      --depth;
    } else if (c == '<') {
      if (in_.substr(i, 4) == "<!--") {
        const size_t close = in_.find("-->", i + 4);
        size_t k = i + 4;
        const size_t stop = close == std::string_view::npos ? n : close;
        while (k < stop) {
          if (!skipChar(&k)) return false;
        }
        if (close == std::string_view::npos) return failEof();
        i = close + 3;
        continue;
      }
      ++depth;
    }
    if (!skipChar(&i)) return false;
  }
  pos_ = i + 1;
  token->kind = TokenKind::kDirective;
  token->text = in_.substr(body_start, i - body_start);
  return true;
}

// After "<!": a comment, a CDATA section or a declaration.
bool Tokenizer::readBang(Token* token) {
  const size_t n = in_.size();
  if (pos_ >= n) return failEof();
  if (in_[pos_] == '-') {
    ++pos_;
    if (pos_ >= n) return failEof();
    if (in_[pos_++] != '-') return fail(pos_, kBadCommentStart);
    return readComment(token);
  }
  if (in_[pos_] == '[') {
    ++pos_;
    for (const char expected : std::string_view("CDATA[")) {
      if (pos_ >= n) return failEof();
      if (in_[pos_++] != expected) return fail(pos_, kBadCdataStart);
    }
    token->kind = TokenKind::kCharData;
    return scanText(TextMode::kCdata, 0, token);
  }
  // Document type and markup declarations belong before the root.
  if (!open_.empty()) return fail(pos_, kMarkupDeclarationInElement);
  return readDirective(token);
}

Tokenizer::Outcome Tokenizer::ReadTextElement(std::string_view* name,
                                              Token* text) {
  const char* p = in_.data();
  const size_t n = in_.size();
  const size_t start = pos_;
  if (error_ || open_.empty() || pending_end_ || start >= n ||
      p[start] != '<') {
    return Outcome::kNotHere;
  }
  const size_t name_start = start + 1;
  const size_t name_end = bulk_ ? FindNameEndBulk(p, name_start, n)
                                : FindNameEndScalar(p, name_start, n);
  if (name_end >= n || name_end == name_start || p[name_end] != '>') {
    return Outcome::kNotHere;
  }
  const unsigned char first = static_cast<unsigned char>(p[name_start]);
  if (!IsPlainNameStart(first)) {
    return Outcome::kNotHere;
  }
  if (n - start > kPrefetchAhead)
    __builtin_prefetch(p + start + kPrefetchAhead);
  pos_ = name_end + 1;
  *name = in_.substr(name_start, name_end - name_start);
  text->kind = TokenKind::kCharData;
  text->name = Name();
  text->text = std::string_view();
  text->form = TextForm::kPlain;
  constexpr std::string_view kCdataStart = "<![CDATA[";
  if (pos_ < n && p[pos_] != '<') {
    if (!readCharData(text)) return Outcome::kFailed;
  } else if (n - pos_ > kCdataStart.size() &&
             std::memcmp(p + pos_, kCdataStart.data(), kCdataStart.size()) ==
                 0) {
    // Or one CDATA section, as message bodies often are. An empty one is
    // left to Read(), which hands it out as a token of its own.
    pos_ += kCdataStart.size();
    if (!scanText(TextMode::kCdata, 0, text)) return Outcome::kFailed;
    if (text->text.empty()) {
      pos_ = start;
      return Outcome::kNotHere;
    }
  }
  // The end tag must follow at once, whole, and name the element exactly as
  // written; anything else is read again by Read(). A text ends at a '<' but
  // a CDATA section at its "]]>", so the '<' is tested as well.
  const size_t length = name_end - name_start;
  if (n - pos_ < length + 3 || p[pos_] != '<' || p[pos_ + 1] != '/' ||
      !sameName(p + pos_ + 2, *name) || p[pos_ + 2 + length] != '>') {
    pos_ = start;
    return Outcome::kNotHere;
  }
  pos_ += length + 3;
  return Outcome::kRead;
}

bool Tokenizer::Read(Token* token) {
  if (error_) return false;
  // Field by field: assigning a fresh Token went through a copy on the
  // stack that cost more than the rest of this function.
  token->kind = TokenKind::kEndOfDocument;
  token->name = Name();
  token->text = std::string_view();
  token->form = TextForm::kPlain;
  if (done_) return true;
  // The document is read once, front to back, mostly from the file's own
  // 4 KiB pages, where the processor's own look-ahead stops at every page:
  // asking for the bytes a little ahead keeps them arriving in time.
  if (in_.size() - pos_ > kPrefetchAhead) {
    __builtin_prefetch(in_.data() + pos_ + kPrefetchAhead);
  }
  if (pending_end_) {
    pending_end_ = false;
    token->kind = TokenKind::kEndElement;
    token->name = open_.back();
    open_.pop_back();
    if (open_.empty()) done_ = true;
    return true;
  }
  if (pos_ >= in_.size()) {
    if (!root_seen_) {
      error_ = Error(std::string(kNoElement));
      return false;
    }
    return failEof();
  }
  if (in_[pos_] != '<') {
    token->kind = TokenKind::kCharData;
    return readCharData(token);
  }
  ++pos_;
  if (pos_ >= in_.size()) return failEof();
  switch (in_[pos_]) {
    case '/':
      ++pos_;
      return readEndTag(token);
    case '?':
      ++pos_;
      return readProcInst(token);
    case '!':
      ++pos_;
      return readBang(token);
    default:
      return readStartTag(token);
  }
}

}  // namespace mxarc::xml
