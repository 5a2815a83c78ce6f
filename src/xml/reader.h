#ifndef MXARC_XML_READER_H_
#define MXARC_XML_READER_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "xml/attribute_names.h"
#include "xml/char_classes.h"
#include "xml/error_texts.h"
#include "xml/index.h"
#include "xml/text.h"

namespace mxarc::xml {

// A qualified name split at its first colon. `prefix` is empty for a name
// without one (and for names that start or end with the colon, which are
// kept whole in `local`).
struct Name {
  std::string_view prefix;
  std::string_view local;
};

// One child of a row that Reader read by the shape (see ShapedRow below):
// its text (a CDATA section's body, for kCdata), where its end tag begins,
// and how its text reads.
struct ShapedChild {
  static constexpr uint8_t kPrintable = 1;  // printable ASCII as it stands
  static constexpr uint8_t kChanged = 2;    // references or CRs change it
  static constexpr uint8_t kCdata = 4;      // one CDATA section

  std::string_view text;
  size_t end;
  uint8_t how;
};

// A strict XML 1.0 reader of one UTF-8 document held in memory, the second
// of two stages: the first (Index) has checked the encoding and found every
// '<', '&', ']' and carriage return, so the reader visits only those and the
// tags, and never walks a text byte by byte.
//
// Everything before the first start tag is read and handed out as it comes;
// the first start tag opens the root element, and reading ends at the
// root's end tag: nothing after it is read. Up to there the reader checks
// well-formedness: UTF-8 and the XML character range everywhere, names,
// matching end tags (prefix included), attributes (white space before each,
// names unique as written, quoted values; all read and dropped), the five
// predefined entities and numeric references, comments, CDATA sections and
// the XML declaration's version and encoding.
//
// The children of the root (the rows of an answer) mostly repeat one
// shape: the same child elements of one text, in the same order, with the
// same text between them (white space, or none). Once the reader has read
// one such row, it compares the bytes of each next row's tags with that
// row's, a part at a time, and looks only for where each text ends;
// wherever they differ it reads on one tag at a time. The events are the
// same either way.
//
// Errors: "EOF" when the input ends before any start tag; the declaration
// errors; otherwise "XML syntax error on line N: reason", N the line on
// which the fault was found.
//
// Read() hands what it reads to a handler, in document order:
//   void StartElement(const Name& name, size_t content);
//       a start tag; its content begins at `content`, just past the tag;
//   bool EndElement(size_t content_end);
//       the end of the element opened last, whose content ends at
//       `content_end` (where its end tag begins; an empty-element tag
//       "<x/>" comes as a start and an end with no content between); false
//       stops reading, for a fault the handler found itself;
//   void CharData(std::string_view text, bool changed);
//       character data as written; `changed` when references or carriage
//       returns make it read otherwise (see DecodeCharData in xml/text.h);
//   bool TextElement(const Name& name, std::string_view text,
//                    bool printable, bool changed);
//       an element with a plain name whose content is one piece of
//       character data and no markup (possibly empty), the commonest
//       element of an answer, in one event: what StartElement, CharData
//       (for a text that is not empty) and EndElement would give;
//       `printable` when the text is known to be printable ASCII and stands
//       as written, `changed` as for CharData;
//   void Cdata(std::string_view text, bool changed);
//       a CDATA section's body as written; `changed` when it holds carriage
//       returns;
//   void Comment(std::string_view body);
//   void ProcInst(std::string_view target, std::string_view body);
//   void Directive(std::string_view body);  // such as <!DOCTYPE ...>
// and, if it has it,
//   bool ShapedRow(std::span<const ShapedChild> children, bool ended);
//       a row read by the shape (as above), in one event: what its start
//       tag, the texts between its tags and its children, and its end tag
//       when `ended`, would give; where the row differs from the shape or
//       the chunk ends, only the children read up to there come, and the
//       rest of the row follows as single events. ReplayShapedRow() hands
//       over those single events instead, for a row the handler does not
//       take whole. A handler without it has them handed over so.
// The texts of the children DecodeInPlace() names are decoded in place
// where DecodedInPlace can, and then come as texts that read as they
// stand.
// The views point into the document, which must outlive the reader.

class Reader {
 public:
  // Whether the reader reads rows by the shape of an earlier one (see
  // RowShape below); off only for tests, which hold the two ways to the
  // same events.
  enum class Rows { kByShape, kOneByOne };

  explicit Reader(std::string_view document,
                  Index::Kernel kernel = Index::Best(),
                  Rows rows = Rows::kByShape);

  // Reads the document into `handler`. False when it breaks a rule (error()
  // says which) or when the handler stopped it (error() holds nothing).
  // Never inlined, so that an instruction count can tell the reading from
  // what comes before and after it.
  template <typename Handler>
  [[gnu::noinline]] bool Read(Handler& handler);

  // Why Read() failed, when it was the document's fault.
  bool failed() const { return error_.has_value(); }
  const Error& error() const { return *error_; }

  // Whether [begin, end) of the document is known to be printable ASCII
  // (Index::Printable): for a text just read.
  bool Printable(size_t begin, size_t end) const {
    return index_.Printable(begin, end);
  }

  // For a handler whose document's bytes may be written: the text of the
  // TextElement just handed over with `changed`, decoded as DecodeCharData
  // decodes it, over its own bytes, into *decoded; the bytes it no longer
  // needs become spaces. The reader has found its references and carriage
  // returns already, and nothing reads those bytes again: a fault found
  // later is on the line it was, since the text keeps its line feeds.
  // False, with nothing written, for a text that must wait until the whole
  // document is read: one with more than kMostKept references and CR LF
  // pairs, or with a reference to a line feed or a lone carriage return,
  // which would add a line; and while rows are read again to learn their
  // shape.
  bool DecodedInPlace(std::string_view text, std::string_view* decoded);

  // For a handler whose document's bytes may be written: the children of
  // rows read by the shape whose texts are to be decoded in place, child k
  // as bit k (none at first).
  void DecodeInPlace(uint32_t children) { in_place_ = children; }

  // The row handed over last by ShapedRow, as the single events it stands
  // for; the handler's return, false where it stopped.
  template <typename Handler>
  bool ReplayShapedRow(Handler& handler);
  // The most children a row read by the shape has.
  static constexpr size_t kMostChildren = 32;

  // The names of the rows read by the shape and of their children, and
  // how many children they have, for a handler's ShapedRow: the reader
  // learns one shape at most.
  std::string_view ShapedRowName() const {
    return shape_.parts[0].bytes.substr(1, shape_.row_size);
  }
  size_t ShapedChildren() const { return shape_.children; }
  std::string_view ShapedChildName(size_t k) const {
    const std::string_view part = shape_.parts[k].bytes;
    return part.substr(part.size() - shape_.parts[k].child - 1,
                       shape_.parts[k].child);
  }

 private:
  // An open element: its name as written, where its prefix ends (0 for none)
  // and whether its start tag was "<name>" itself, so that the bytes of
  // "name>" stand in the document at `name`, where a matching end tag is
  // compared with them a word at a time (endsPlainElement).
  struct Open {
    const char* name;
    uint32_t size;
    uint32_t prefix;
    bool plain;

    std::string_view whole() const { return {name, size}; }
    Name split() const {
      if (prefix == 0) return {{}, whole()};
      return {{name, prefix}, {name + prefix + 1, size - prefix - 1}};
    }
  };
  // How a start tag read by startTag() ended.
  enum class Tag { kFailed, kOpened, kEmpty };

  static constexpr size_t kFailed = static_cast<size_t>(-1);

  static uint64_t loadWord(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  }
  // The bits of the first `count` bytes (1 to 8) of a word loaded from
  // memory.
  static uint64_t firstBytes(size_t count) {
    const uint64_t all = ~uint64_t{0};
    if constexpr (std::endian::native == std::endian::little) {
      return all >> (8 * (8 - count));
    } else {
      return all << (8 * (8 - count));
    }
  }

  // Hands over the start tag of the element whose text was found faulty,
  // read before the fault; false. Out of the reading loop.
  template <typename Handler>
  [[gnu::noinline, gnu::cold]] bool startBeforeFault(Handler& handler,
                                                     std::string_view whole,
                                                     size_t content) {
    open({{}, whole}, whole, true);
    handler.StartElement({{}, whole}, content);
    return false;
  }
  // The markup whose '<' is just before `pos` and whose next byte, at
  // `pos`, is '!' or '?': a CDATA section, a comment, a directive or a
  // processing instruction, handed over. Returns where it ends, or
  // kFailed. Out of the reading loop, which has enough values to keep in
  // registers.
  template <typename Handler>
  [[gnu::noinline]] size_t markup(Handler& handler, size_t pos);
  // The text of the plain element `whole`, whose content begins at `text`,
  // when its first mark, at `mark`, is not a '<': read to its end, with
  // *changed set as textEnd sets it. Returns where it ends; when the
  // element's end tag does not follow, the element is opened, its start tag
  // and its text are handed over, and *opened is set. kFailed on a fault.
  // For the reading loop, which refreshes its window after.
  template <typename Handler>
  size_t markedText(Handler& handler, std::string_view whole, size_t text,
                    size_t mark, bool* changed, bool* opened);

  // The shape of a row learned from one read before: the bytes between
  // its texts as parts, views into that row. parts[0] is the row's start
  // tag and its first child's, parts[k] child k - 1's end tag and child k's
  // start tag, the last the last child's end tag and the row's; each with
  // the text between its two tags (white space, most often), which starts
  // at `text` and ends where the next tag starts, at `next`, and whether
  // references or carriage returns change it, and the length of the name
  // of the child whose start tag ends it (none for the last). A row has at
  // most kMostChildren children of one text; `children` is 0 while no
  // shape is known.
  struct Part {
    std::string_view bytes;
    uint32_t text = 0;
    uint32_t next = 0;
    uint32_t child = 0;
    bool changed = false;
  };
  struct RowShape {
    size_t children = 0;
    size_t row_size = 0;  // the row's name
    Part parts[kMostChildren + 1];
  };
  // The row whose start tag begins at `q` (the loop's next '<', at the
  // depth of rows' parents), read by the shape: kNotByShape, with nothing
  // handed over, when its tags do not begin as the shape's. Otherwise
  // where the reading loop goes on, with *less the next mark from there, or
  // kFailed. Out of the reading loop.
  static constexpr size_t kNotByShape = kFailed - 1;
  template <typename Handler>
  [[gnu::noinline]] size_t rowByShape(Handler& handler, size_t q, size_t* less);
  // Past the end tag at `end` of a child whose name is `size` bytes long,
  // after which the row differs from the shape: where the reading loop
  // goes on, with *less the next mark from there.
  size_t pastDifference(size_t end, size_t size, size_t* less) {
    const size_t pos = end + size + 3;
    *less = index_.Next(pos);
    return pos;
  }
  // Past the end tag at `end` of the last of the first `count` children of
  // a row read by the shape, whose name is `size` bytes long, after which
  // the row differs from the shape: those children are handed over. Where
  // the reading loop goes on, or kFailed, with *less the next mark.
  template <typename Handler>
  size_t differsAfter(Handler& handler, size_t count, size_t end, size_t size,
                      size_t* less);
  // How much of the row at shaped_row_ was read by the shape when its
  // first shaped_count_ children were handed over: up to the start tag of
  // the child after them; up to the end tag of the last of them, after
  // which the row differs from the shape; or the whole row.
  enum class Shaped : uint8_t { kBeforeChild, kAfterChild, kEnded };
  // Hands over the first `count` children of the row read by the shape, to
  // the handler's ShapedRow or as single events; the row is opened when it
  // has not ended. The handler's return.
  template <typename Handler>
  bool handOver(Handler& handler, size_t count, Shaped state);
  // Child k of a row read by the shape, whose start tag is at `pos`, where
  // the row is read on one tag at a time from inside the child: the
  // children before it are handed over, then its start tag and `piece`,
  // its text so far (a CDATA section's body, with ShapedChild::kCdata in
  // `how`). When the reader has just failed in the child, its fault is
  // kept for after. False where the handler stopped, or on that fault.
  template <typename Handler>
  [[gnu::noinline]] bool intoChild(Handler& handler, size_t k, size_t pos,
                                   std::string_view piece, uint8_t how);
  // Child k of a row read by the shape, whose start tag is at `pos` and
  // whose text without marks ends at `end` (npos: not in the chunk), where
  // the row's bytes differ from the shape's: the children before it are
  // handed over, and it too when it ends there. Returns where the reading
  // loop goes on, or kFailed, with *less the next mark from there.
  template <typename Handler>
  [[gnu::noinline]] size_t otherChild(Handler& handler, size_t k, size_t pos,
                                      size_t end, bool printable, size_t* less);
  // Learns the shape of the row `row` just read, whose end tag ends at
  // `end`, when it has one; gives up after a few rows that have none.
  [[gnu::cold]] void learnShape(const Open& row, size_t end);
  // Whether the bytes at `pos` are `part`'s.
  bool sameBytes(size_t pos, std::string_view part) const;
  // Hands over the text of `part`, which matched at `at`, when it has one.
  template <typename Handler>
  void partText(Handler& handler, size_t at, const Part& part) {
    if (part.next != part.text) {
      handler.CharData({p_ + at + part.text, size_t{part.next - part.text}},
                       part.changed);
    }
  }
  void open(const Name& name, std::string_view whole, bool plain);
  bool endsOpenElement(size_t pos) const;
  size_t closeElement(size_t pos);
  // Whether the bytes at `at` are the end tag of the plain element `whole`
  // (as written, with a '>' after it in the document).
  bool endsChild(size_t at, std::string_view whole) const {
    return at + 2 < size_ && p_[at] == '<' && p_[at + 1] == '/' &&
           endsPlainElement(at + 2, whole.data(), whole.size());
  }
  bool endsPlainElement(size_t pos, const char* name, size_t size) const;

  // The cold paths, in reader.cc.
  bool fail(size_t pos, std::string_view reason);
  bool failEof();
  bool failBad(size_t pos);
  bool failAtEnd();
  // Whether a character before `end` is not valid UTF-8 or not an XML
  // character, and then fails there: for the steps that search for their
  // end instead of visiting the marks on the way (which would meet it).
  bool failsBefore(size_t end);
  bool readName(size_t* pos, Name* name, std::string_view* whole);
  size_t next(Index::Window& window, size_t from);
  size_t textEnd(size_t mark, bool* changed);
  size_t cdataStart(size_t pos);
  size_t cdataEnd(size_t from, bool* changed);
  size_t reference(size_t at, char32_t* code_point);
  bool failCdataEnd(size_t at);
  size_t endTag(size_t pos);
  Tag startTag(size_t* pos, Name* name, std::string_view* whole);
  bool tagRest(size_t* pos, std::string_view whole, bool* empty);
  size_t attributeValue(size_t pos, char quote);
  size_t bang(size_t pos, std::string_view* body, bool* is_comment);
  size_t comment(size_t pos, std::string_view* body);
  size_t procInst(size_t pos, std::string_view* target, std::string_view* body);
  size_t directive(size_t pos, std::string_view* body);
  bool skipChar(size_t* i);
  bool cdataEndAt(size_t i) const {
    return i + 2 < size_ && p_[i + 1] == ']' && p_[i + 2] == '>';
  }

  // The references and CR LF pairs of the text textEnd read last, which
  // ends at kept_end_: where each stands, how long it is written and what
  // it reads as. kept_ counts them, or is kNotKept when they cannot be
  // decoded in place.
  static constexpr size_t kMostKept = 16;
  static constexpr size_t kNotKept = kMostKept + 1;
  struct Kept {
    size_t at;
    uint32_t length;
    char32_t code_point;
  };
  void keep(size_t* kept, size_t at, size_t length, char32_t code_point) {
    if (*kept < kMostKept) {
      kept_marks_[(*kept)++] = {at, static_cast<uint32_t>(length), code_point};
    } else {
      *kept = kNotKept;
    }
  }

  const char* p_;
  size_t size_;
  Index index_;
  Kept kept_marks_[kMostKept];
  size_t kept_ = kNotKept;
  size_t kept_end_ = 0;
  // The open elements: the first depth_ of open_.
  std::vector<Open> open_;
  size_t depth_ = 0;
  AttributeNames attribute_names_;
  std::optional<Error> error_;
  RowShape shape_;
  size_t shape_tries_;  // rows left to learn a shape from
  // The row read by the shape being handed over: where it begins, its
  // children read so far and how far it was read.
  ShapedChild shaped_[kMostChildren];
  size_t shaped_row_ = 0;
  size_t shaped_count_ = 0;
  Shaped shaped_state_ = Shaped::kEnded;
  uint32_t in_place_ = 0;
};

// ---- The reading loop; the rare and the faulty cases are in reader.cc.

inline void Reader::open(const Name& name, std::string_view whole, bool plain) {
  if (depth_ == open_.size()) open_.resize(2 * depth_ + 8);
  // Names longer than 4 GiB are not kept apart: they are compared whole.
  const uint32_t size = static_cast<uint32_t>(whole.size());
  const uint32_t prefix = name.prefix.empty() || whole.size() != size
                              ? 0
                              : static_cast<uint32_t>(name.prefix.size());
  open_[depth_++] = {whole.data(), size, prefix, plain && whole.size() == size};
}

// Whether the bytes at `pos`, just past "</", are the name of the element
// opened last as written, then '>': most end tags are settled by this one
// comparison, of two words where the name is short.
inline bool Reader::endsOpenElement(size_t pos) const {
  const Open& top = open_[depth_ - 1];
  if (top.plain) return endsPlainElement(pos, top.name, top.size);
  const size_t length = size_t{top.size} + 1;  // with the '>'
  return size_ - pos >= length &&
         std::memcmp(p_ + pos, top.name, length - 1) == 0 &&
         p_[pos + length - 1] == '>';
}

inline bool Reader::endsPlainElement(size_t pos, const char* name,
                                     size_t size) const {
  const size_t length = size + 1;  // with the '>'
  if (length <= 16 && size_ - pos >= 16) {
    // The start tag lies before `pos`, so 16 bytes from it can be read too.
    const char* const a = p_ + pos;
    const uint64_t first = loadWord(a) ^ loadWord(name);
    if (length <= 8) return (first & firstBytes(length)) == 0;
    const uint64_t second = loadWord(a + 8) ^ loadWord(name + 8);
    return first == 0 && (second & firstBytes(length - 8)) == 0;
  }
  return size_ - pos >= length && std::memcmp(p_ + pos, name, length) == 0;
}

inline bool Reader::sameBytes(size_t pos, std::string_view part) const {
  const size_t size = part.size();
  const char* const a = p_ + pos;
  const char* const b = part.data();
  if (size < 8 || size_ - pos < size) {
    return size_ - pos >= size && std::memcmp(a, b, size) == 0;
  }
  // Words: the first, the one that ends with the part, then those between.
  if (loadWord(a) != loadWord(b) ||
      loadWord(a + size - 8) != loadWord(b + size - 8)) {
    return false;
  }
  for (size_t k = 8; k + 8 < size; k += 8) {
    if (loadWord(a + k) != loadWord(b + k)) return false;
  }
  return true;
}

// Past the end tag whose name begins at `pos`, just past "</", which closes
// the element opened last: where reading goes on, or kFailed. A row of the
// root read one tag at a time may show the shape of those after it.
inline size_t Reader::closeElement(size_t pos) {
  if (depth_ != 0 && endsOpenElement(pos)) [[likely]] {
    pos += size_t{open_[depth_ - 1].size} + 1;
    --depth_;
    if (depth_ == 1 && shape_tries_ != 0) [[unlikely]] {
      learnShape(open_[1], pos);
    }
    return pos;
  }
  return endTag(pos);
}

// The next mark from `from`: from the window, or from the index, which may
// move the window on.
inline size_t Reader::next(Index::Window& window, size_t from) {
  const size_t mark = window.NextInChunk(from);
  if (mark != std::string_view::npos) [[likely]] {
    return mark;
  }
  const size_t far = index_.Next(from);
  window = index_.window();
  return far;
}

// Character data whose first mark, at `mark`, is not its closing '<': where
// it ends (its '<' or the end of the input), or kFailed. Like every step
// taken outside the reading loop, it works on a window of its own, which
// the loop takes afresh after it: the loop's own copy then never has to
// live in memory.
inline size_t Reader::textEnd(size_t mark, bool* changed) {
  Index::Window window = index_.window();
  size_t kept = 0;
  kept_ = kNotKept;
  for (;;) {
    if (mark >= size_) return size_;
    const char c = p_[mark];
    if (c == '<') {
      kept_ = kept;
      kept_end_ = mark;
      return mark;
    }
    if (c == '&') {
      *changed = true;
      char value = 0;
      size_t after =
          mark + PredefinedReferenceLength({p_, size_}, mark, &value);
      char32_t code_point = static_cast<unsigned char>(value);
      if (after == mark) {
        after = reference(mark, &code_point);
        if (after == kFailed) return kFailed;
      }
      if (code_point == '\n') {
        kept = kNotKept;
      } else {
        keep(&kept, mark, after - mark, code_point);
      }
      mark = next(window, after);
    } else if (c == '\r') {
      // A carriage return reads as a line feed (see DecodeCharData).
      *changed = true;
      if (mark + 1 < size_ && p_[mark + 1] == '\n') {
        keep(&kept, mark, 2, '\n');
      } else {
        kept = kNotKept;
      }
      mark = next(window, mark + 1);
    } else if (c == ']') {
      if (cdataEndAt(mark)) {
        failCdataEnd(mark);
        return kFailed;
      }
      mark = next(window, mark + 1);
    } else {
      failBad(mark);
      return kFailed;
    }
  }
}

// A CDATA section's body from `from`: where its "]]>" begins, or kFailed.
// Of its marks only that end and carriage returns mean anything, so the
// body is searched for those two bytes rather than walked mark by mark
// ('<' and '&' are common in it); the index has checked its characters.
inline size_t Reader::cdataEnd(size_t from, bool* changed) {
  size_t end = from;
  for (;;) {
    end = FindEither(p_, end, size_, ']', '\r');
    if (end >= size_) break;
    if (p_[end] == '\r') {
      *changed = true;
    } else if (cdataEndAt(end)) {
      break;
    }
    ++end;
  }
  if (failsBefore(end)) return kFailed;
  if (end >= size_) {
    fail(size_, kUnexpectedEofInCdata);
    return kFailed;
  }
  return end;
}

template <typename Handler>
size_t Reader::markup(Handler& handler, size_t pos) {
  if (p_[pos] == '?') {
    std::string_view target;
    std::string_view body;
    pos = procInst(pos + 1, &target, &body);
    if (pos != kFailed) handler.ProcInst(target, body);
    return pos;
  }
  ++pos;
  if (pos < size_ && p_[pos] == '[') {
    // A CDATA section, or a fault.
    pos = cdataStart(pos + 1);
    if (pos == kFailed) return kFailed;
    bool changed = false;
    const size_t end = cdataEnd(pos, &changed);
    if (end == kFailed) return kFailed;
    handler.Cdata({p_ + pos, end - pos}, changed);
    return end + 3;
  }
  std::string_view body;
  bool is_comment = false;
  pos = bang(pos, &body, &is_comment);
  if (pos == kFailed) return kFailed;
  if (is_comment) {
    handler.Comment(body);
  } else {
    handler.Directive(body);
  }
  return pos;
}

template <typename Handler>
[[gnu::always_inline]] inline size_t Reader::markedText(
    Handler& handler, std::string_view whole, size_t text, size_t mark,
    bool* changed, bool* opened) {
  // A flag of its own for textEnd to set, so that the caller's, whose
  // address is never taken once this is inlined, stays a plain value.
  bool references = false;
  const size_t end = textEnd(mark, &references);
  *changed = references;
  if (end == kFailed) {
    startBeforeFault(handler, whole, text);
    return kFailed;
  }
  if (!endsChild(end, whole)) {
    open({{}, whole}, whole, true);
    handler.StartElement({{}, whole}, text);
    if (end > text) handler.CharData({p_ + text, end - text}, references);
    *opened = true;
  }
  return end;
}

template <typename Handler>
bool Reader::handOver(Handler& handler, size_t count, Shaped state) {
  shaped_count_ = count;
  shaped_state_ = state;
  if (state != Shaped::kEnded) {
    const std::string_view row(p_ + shaped_row_ + 1, shape_.row_size);
    open({{}, row}, row, true);
  }
  if constexpr (requires {
                  handler.ShapedRow(std::span<const ShapedChild>(), true);
                }) {
    return handler.ShapedRow(std::span<const ShapedChild>(shaped_, count),
                             state == Shaped::kEnded);
  } else {
    return ReplayShapedRow(handler);
  }
}

template <typename Handler>
bool Reader::ReplayShapedRow(Handler& handler) {
  const RowShape& shape = shape_;
  const size_t q = shaped_row_;
  const std::string_view row(p_ + q + 1, shape.row_size);
  handler.StartElement({{}, row}, q + shape.row_size + 2);
  partText(handler, q, shape.parts[0]);
  size_t pos = q + shape.parts[0].next;
  for (size_t k = 0; k < shaped_count_; ++k) {
    const ShapedChild& child = shaped_[k];
    const std::string_view name(p_ + pos + 1, shape.parts[k].child);
    const bool changed = (child.how & ShapedChild::kChanged) != 0;
    if ((child.how & ShapedChild::kCdata) != 0) {
      handler.StartElement({{}, name}, pos + name.size() + 2);
      handler.Cdata(child.text, changed);
      if (!handler.EndElement(child.end)) return false;
    } else if (!handler.TextElement({{}, name}, child.text,
                                    (child.how & ShapedChild::kPrintable) != 0,
                                    changed)) {
      return false;
    }
    if (k + 1 == shaped_count_ && shaped_state_ == Shaped::kAfterChild) {
      return true;
    }
    partText(handler, child.end, shape.parts[k + 1]);
    pos = child.end + shape.parts[k + 1].next;
  }
  return shaped_state_ != Shaped::kEnded || handler.EndElement(pos);
}

template <typename Handler>
size_t Reader::differsAfter(Handler& handler, size_t count, size_t end,
                            size_t size, size_t* less) {
  if (!handOver(handler, count, Shaped::kAfterChild)) return kFailed;
  return pastDifference(end, size, less);
}

template <typename Handler>
bool Reader::intoChild(Handler& handler, size_t k, size_t pos,
                       std::string_view piece, uint8_t how) {
  std::optional<Error> fault = std::move(error_);
  error_.reset();
  if (!handOver(handler, k, Shaped::kBeforeChild)) return false;
  const std::string_view whole(p_ + pos + 1, shape_.parts[k].child);
  open({{}, whole}, whole, true);
  handler.StartElement({{}, whole}, pos + whole.size() + 2);
  const bool changed = (how & ShapedChild::kChanged) != 0;
  if ((how & ShapedChild::kCdata) != 0) {
    handler.Cdata(piece, changed);
  } else if (!piece.empty()) {
    handler.CharData(piece, changed);
  }
  error_ = std::move(fault);
  return !failed();
}

template <typename Handler>
size_t Reader::otherChild(Handler& handler, size_t k, size_t pos, size_t end,
                          bool printable, size_t* less) {
  if (!handOver(handler, k, Shaped::kBeforeChild)) return kFailed;
  const size_t size = shape_.parts[k].child;
  const std::string_view whole(p_ + pos + 1, size);
  if (end == std::string_view::npos || !endsChild(end, whole)) {
    *less = pos;
    return pos;
  }
  const size_t text = pos + size + 2;
  if (!handler.TextElement({{}, whole}, {p_ + text, end - text},
                           printable || index_.window().Printable(text, end),
                           false)) {
    return kFailed;
  }
  return pastDifference(end, size, less);
}

template <typename Handler>
size_t Reader::rowByShape(Handler& handler, size_t q, size_t* less) {
  const RowShape& shape = shape_;
  if (!sameBytes(q, shape.parts[0].bytes)) return kNotByShape;
  const char* const p = p_;
  const size_t n = size_;
  ShapedChild* const children = shaped_;
  const Part* const last = shape.parts + shape.children;
  Index::Window window = index_.window();
  for (;;) {
    // The row whose start tag, at `q`, matched the shape's first part: its
    // children are read, then handed over together.
    shaped_row_ = q;
    size_t pos = q + shape.parts[0].next;
    size_t end = 0;
    // Child k, after parts[k], at children + k: one step for the two.
    const Part* part = shape.parts;
    ShapedChild* child = children;
    const auto at = [&] { return static_cast<size_t>(child - children); };
    for (;;) {
      // Child k's start tag, at `pos`, matched as the end of parts[k]. Its
      // text ends where the reading loop finds it: before a '<' that ends a
      // printable text or one without marks (found in the chunk, or else
      // read one tag at a time), or where textEnd reads it to.
      const size_t size = part->child;
      const size_t text = pos + size + 2;
      bool printable = false;
      end = window.NextMark(text, &printable);
      const Part& after = part[1];
      // The commonest case by far comes last: a text without marks, then
      // the end tag and the next start tag (or the row's end tag) as the
      // shape's.
      if (end != std::string_view::npos && p[end] != '<') {
        // A text with marks, read to its end by the loop's own step, which
        // may move the index on: nothing before is read again.
        bool changed = false;
        end = textEnd(end, &changed);
        window = index_.window();
        if (end == kFailed) {
          intoChild(handler, at(), pos, {}, 0);
          return kFailed;
        }
        std::string_view read(p + text, end - text);
        uint8_t how = changed ? ShapedChild::kChanged : 0;
        if (!endsChild(end, {p + pos + 1, size})) {
          if (!intoChild(handler, at(), pos, read, how)) return kFailed;
          *less = end;
          return end;
        }
        if (!changed) {
          if (window.Printable(text, end)) how = ShapedChild::kPrintable;
        } else if ((in_place_ >> at() & 1) != 0 &&
                   DecodedInPlace(read, &read)) {
          how = 0;
        }
        *child = {read, end, how};
        if (!sameBytes(end, after.bytes)) {
          return differsAfter(handler, at() + 1, end, size, less);
        }
      } else if (end == text && n - text >= 9 &&
                 std::memcmp(p + text, "<![CDATA[", 9) == 0) {
        // A child of one CDATA section, as the loop reads it.
        bool changed = false;
        const size_t body = text + 9;
        const size_t close = cdataEnd(body, &changed);
        window = index_.window();
        if (close == kFailed) {
          intoChild(handler, at(), pos, {}, 0);
          return kFailed;
        }
        const std::string_view read(p + body, close - body);
        uint8_t how = ShapedChild::kCdata;
        if (changed) how |= ShapedChild::kChanged;
        end = close + 3;
        *less = window.NextInChunk(end);
        if (*less == std::string_view::npos) {
          *less = index_.Next(end);
          window = index_.window();
        }
        if (*less != end || !endsChild(end, {p + pos + 1, size})) {
          return intoChild(handler, at(), pos, read, how) ? end : kFailed;
        }
        if (!changed && index_.Printable(body, close)) {
          how |= ShapedChild::kPrintable;
        }
        *child = {read, end, how};
        if (!sameBytes(end, after.bytes)) {
          return differsAfter(handler, at() + 1, end, size, less);
        }
      } else if (end == std::string_view::npos ||
                 !sameBytes(end, after.bytes)) {
        return otherChild(handler, at(), pos, end, printable, less);
      } else {
        *child = {{p + text, end - text},
                  end,
                  printable ? ShapedChild::kPrintable : uint8_t{0}};
      }
      // Past its end tag: the next child's start tag, or the row's end tag
      // after the last child, as the shape's next part says.
      pos = end + after.next;
      ++part;
      ++child;
      if (part == last) break;
    }
    if (!handOver(handler, shape.children, Shaped::kEnded)) return kFailed;
    pos = end + shape.parts[shape.children].bytes.size();
    // The next row, when plain text and then the shape's first part follow
    // in this chunk, as the reading loop would find them.
    q = window.NextInChunk(pos);
    if (q == std::string_view::npos || p[q] != '<' ||
        !sameBytes(q, shape.parts[0].bytes)) {
      *less = q == std::string_view::npos ? next(window, pos) : q;
      return pos;
    }
    if (q > pos) handler.CharData({p + pos, q - pos}, false);
  }
}

template <typename Handler>
bool Reader::Read(Handler& handler) {
  const char* const p = p_;
  const size_t n = size_;
  // The index's current chunk, in locals the compiler can keep in
  // registers; taken again after every call that may have moved it.
  Index::Window window = index_.window();
  size_t pos = 0;
  size_t less = next(window, pos);
  for (;;) {
    // Character data up to the next '<' (at `less`, or found from there):
    // most texts stand for themselves, their first mark that '<'.
    if (less >= n || p[less] != '<') [[unlikely]] {
      bool changed = false;
      less = textEnd(less, &changed);
      window = index_.window();
      if (less == kFailed) return false;
      if (less > pos) handler.CharData({p + pos, less - pos}, changed);
      if (less >= n) return failAtEnd();
    } else if (less > pos) {
      handler.CharData({p + pos, less - pos}, false);
    }
    if (depth_ == 1 && shape_.children != 0) {
      size_t after_less = less;
      const size_t after = rowByShape(handler, less, &after_less);
      if (after != kNotByShape) {
        window = index_.window();
        if (after == kFailed) return false;
        pos = after;
        less = after_less;
        continue;
      }
    }
    pos = less + 1;
    if (pos >= n) [[unlikely]]
      return failEof();
    const char first = p[pos];
    if (first == '/') {
      pos = closeElement(pos + 1);
      if (pos == kFailed) return false;
      if (!handler.EndElement(less)) return false;
      if (depth_ == 0) return true;
      less = next(window, pos);
      continue;
    }
    // A start tag. Most hold a plain name and end right after it.
    const size_t name_end = PlainNameEnd(p, pos, n);
    if (name_end < n && p[name_end] == '>' && name_end > pos &&
        IsPlainNameStart(static_cast<unsigned char>(first))) [[likely]] {
      const std::string_view whole(p + pos, name_end - pos);
      const Name name{{}, whole};
      pos = name_end + 1;
      bool printable = false;
      less = window.NextMark(pos, &printable);
      if (less == std::string_view::npos) less = next(window, pos);
      // Most elements of an answer hold only a text, so that the next '<'
      // begins their end tag: such an element comes as one event, and is
      // never opened. Most of those texts stand as written; the others
      // have marks in them (references, carriage returns, ']'; or a
      // fault), and are read to their end first.
      bool changed = false;
      bool one_text = less + 2 < n && p[less] == '<' && p[less + 1] == '/';
      if (!one_text && less < n && p[less] != '<') [[unlikely]] {
        bool opened = false;
        less = markedText(handler, whole, pos, less, &changed, &opened);
        window = index_.window();
        if (less == kFailed) return false;
        if (opened) {
          pos = less;
          continue;
        }
        // Printable only up to its first mark.
        printable = false;
        one_text = true;
      } else if (one_text) {
        one_text = endsPlainElement(less + 2, whole.data(), whole.size());
      }
      if (one_text) [[likely]] {
        if (!handler.TextElement(
                name, {p + pos, less - pos},
                printable || (!changed && window.Printable(pos, less)),
                changed)) {
          return false;
        }
        pos = less + 2 + whole.size() + 1;
        if (depth_ == 0) return true;
        less = next(window, pos);
        continue;
      }
      open(name, whole, true);
      handler.StartElement(name, pos);
      continue;
    }
    if (first == '!' || first == '?') {
      pos = markup(handler, pos);
      window = index_.window();
      if (pos == kFailed) return false;
      less = next(window, pos);
      continue;
    }
    Name name;
    std::string_view whole;
    const Tag tag = startTag(&pos, &name, &whole);
    window = index_.window();
    if (tag == Tag::kFailed) return false;
    if (tag == Tag::kOpened) open(name, whole, false);
    handler.StartElement(name, pos);
    if (tag == Tag::kEmpty) {
      if (!handler.EndElement(pos)) return false;
      if (depth_ == 0) return true;
    }
    less = next(window, pos);
  }
}

}  // namespace mxarc::xml

#endif  // MXARC_XML_READER_H_
