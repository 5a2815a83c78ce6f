#include "models/messages.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <utility>

#include "models/field_values.h"
#include "xml/reader.h"
#include "xml/text.h"

namespace mxarc::models {
namespace {

// How a field's text still reads other than it stands in the answer.
enum Decoding : uint8_t {
  kAsWritten,
  kCharData,  // one piece of character data with references or CRs
  kCdata,     // one CDATA section with CRs
  kContent,   // the whole content: several pieces, markup between them
};

// What a field element of a row is.
struct Field {
  enum class Kind : uint8_t { kNone, kText, kId, kFlag };
  Kind kind = Kind::kNone;
  uint8_t text = 0;  // the text field's number, for kText
};

// Whether [a, a + kLength) and [b, b + kLength) hold the same bytes,
// compared as words of 8, 4, 2 and 1 bytes: a few loads and never a call
// (the compiler calls memcmp for some sizes, depending on the code around).
template <size_t kLength>
[[gnu::always_inline]] inline bool sameBytes(const char* a, const char* b) {
  if constexpr (kLength == 0) {
    return true;
  } else {
    constexpr size_t kStep = std::bit_floor(kLength < 8 ? kLength : 8);
    using Word = std::conditional_t<
        kStep == 8, uint64_t,
        std::conditional_t<kStep == 4, uint32_t,
                           std::conditional_t<kStep == 2, uint16_t, uint8_t>>>;
    Word x;
    Word y;
    std::memcpy(&x, a, kStep);
    std::memcpy(&y, b, kStep);
    return x == y && sameBytes<kLength - kStep>(a + kStep, b + kStep);
  }
}

// Whether `name` is the literal `word`.
template <size_t kSize>
[[gnu::always_inline]] inline bool is(std::string_view name,
                                      const char (&word)[kSize]) {
  return name.size() == kSize - 1 && sameBytes<kSize - 1>(name.data(), word);
}

constexpr Field textField(auto field) {
  return {Field::Kind::kText, static_cast<uint8_t>(field)};
}

// A row's text. One of more than 4 GiB does not fit a row: like an answer
// that cannot be held, it is too large.
ShortText rowText(std::string_view text) {
  if (!ShortText::Fits(text)) throw std::bad_alloc();
  return text;
}

// The field elements of each kind of row, and where their texts go. Every
// field element of a row comes here, so the name's length picks the one or
// two names it can be before any bytes are compared.
struct ListRows {
  using Row = ListMessagesResponseRow;

  [[gnu::always_inline]] static Field fieldOf(std::string_view local) {
    if (is(local, "id")) return {Field::Kind::kId};
    if (is(local, "received")) return textField(ListTextField::kReceived);
    return {};
  }
  static int32_t& id(Row& row) { return row.ID; }
  static bool* flag(Row& /*row*/) { return nullptr; }
  static void noted(Row& /*row*/, uint32_t /*fields*/) {}
  static std::string_view text(const Row& row, uint8_t /*field*/) {
    return row.Received;
  }
  static void setText(Row& row, uint8_t /*field*/, std::string_view text) {
    row.Received = rowText(text);
  }
};

// With kBodies false a row's body element is skipped like an unknown one.
template <bool kBodies>
struct ViewRows {
  using Row = ViewMessageResponseRow;

  [[gnu::always_inline]] static Field fieldOf(std::string_view local) {
    switch (local.size()) {
      case 2:
        if (is(local, "id")) return {Field::Kind::kId};
        if (is(local, "to")) return textField(ViewTextField::kTo);
        break;
      case 4:
        if (is(local, "from")) return textField(ViewTextField::kFrom);
        if (kBodies && is(local, "body")) {
          return textField(ViewTextField::kBody);
        }
        break;
      case 7:
        if (is(local, "subject")) return textField(ViewTextField::kSubject);
        break;
      case 8:
        if (is(local, "received")) return textField(ViewTextField::kReceived);
        if (is(local, "bodytype")) return textField(ViewTextField::kBodyType);
        break;
      case 11:
        if (is(local, "attachments")) return {Field::Kind::kFlag};
        break;
      default:
        break;
    }
    return {};
  }
  static int32_t& id(Row& row) { return row.ID; }
  static bool* flag(Row& row) { return &row.Attachments; }
  static void noted(Row& row, uint32_t fields) {
    row.Noted = static_cast<uint8_t>(fields);
  }
  // The text fields in ViewTextField's order: a field's number picks its
  // member without a branch.
  static constexpr ShortText Row::*kTexts[] = {
      &Row::From, &Row::To,       &Row::Subject,
      &Row::Body, &Row::BodyType, &Row::Received,
  };
  static ShortText& textRef(Row& row, uint8_t field) {
    return row.*kTexts[field];
  }
  static std::string_view text(Row& row, uint8_t field) {
    return textRef(row, field);
  }
  static void setText(Row& row, uint8_t field, std::string_view text) {
    textRef(row, field) = rowText(text);
  }
};

// Decodes one answer into one record, as the handler of an xml::Reader:
// the elements are followed by depth, with no recursion, so any nesting is
// fine. A field's text is kept as a view into the answer. Texts that read
// other than they are written are decoded in place: a field of one text by
// the reader as it reads it, where it can; the others are noted, and
// decoded once the whole answer has been read (Finish()), since the line of
// a fault found later is counted in the answer as written.
template <typename Response, typename Rows>
class Decoder {
 public:
  using Row = typename Rows::Row;

  Decoder(Response& response, std::string_view document, xml::Reader& reader)
      : response_(response), document_(document), reader_(reader) {}

  // Why the decoder stopped the reader: a field's value is wrong.
  const Error& error() const { return error_; }

  [[gnu::always_inline]] void StartElement(const xml::Name& name,
                                           size_t content) {
    ++depth_;
    if (skip_depth_ != 0) return;
    if (depth_ == kFieldDepth) {
      // Inside a row: a field, or something skipped whole.
      field_ = Rows::fieldOf(name.local);
      if (field_.kind == Field::Kind::kNone) {
        skip_depth_ = depth_;
        return;
      }
      pieces_ = 0;
      content_ = content;
      if (field_.kind == Field::Kind::kText) forgetEarlier(field_.text);
      return;
    }
    if (depth_ == kRowDepth) {
      if (is(name.local, "row")) {
        addRow();
        return;
      }
      if (is(name.local, "response")) {
        response_.XMLResponse.Prefix = name.prefix;
        response_.XMLResponse.Local = name.local;
      }
      skip_depth_ = depth_;
      return;
    }
    // Inside a field, elements give nothing.
    if (depth_ > kFieldDepth) skip_depth_ = depth_;
  }

  [[gnu::always_inline]] bool EndElement(size_t content_end) {
    const size_t depth = depth_--;
    if (skip_depth_ != 0) {
      if (depth == skip_depth_) skip_depth_ = 0;
      return true;
    }
    if (depth == kFieldDepth) return finishField(content_end);
    return true;
  }

  // A field that holds one piece of character data, or anything else of
  // one text, read in one step.
  [[gnu::always_inline]] bool TextElement(const xml::Name& name,
                                          std::string_view text, bool printable,
                                          bool changed) {
    if (skip_depth_ != 0 || depth_ + 1 != kFieldDepth) {
      // Outside a row's fields, an element of one text is kept only when
      // it is the nested response element.
      if (skip_depth_ == 0 && depth_ + 1 == kRowDepth) {
        if (is(name.local, "row")) {
          addRow();
        } else if (is(name.local, "response")) {
          response_.XMLResponse.Prefix = name.prefix;
          response_.XMLResponse.Local = name.local;
        }
      }
      return true;
    }
    const Field field = Rows::fieldOf(name.local);
    Decoding how = changed ? kCharData : kAsWritten;
    if (field.kind == Field::Kind::kText) {
      forgetEarlier(field.text);
      // Decoded now where the reader can, or once the whole answer has been
      // read; either way it is measured where it is shown.
      if (changed && reader_.DecodedInPlace(text, &text)) {
        how = kAsWritten;
        printable = false;
      }
    }
    return takeField(field, text, printable, how, *row_);
  }

  [[gnu::always_inline]] void CharData(std::string_view text, bool changed) {
    if (depth_ == kFieldDepth && skip_depth_ == 0) {
      addPiece(text, changed ? kCharData : kAsWritten);
    }
  }

  [[gnu::always_inline]] void Cdata(std::string_view text, bool changed) {
    if (depth_ == kFieldDepth && skip_depth_ == 0) {
      addPiece(text, changed ? kCdata : kAsWritten);
    }
  }

  // A row read by the reader's shape: in one step when it is a row of the
  // record at its place, its fields known from the shape's names, which
  // are looked up once; any other as its single events. Out of the
  // reader's loop, which then has fewer values to keep.
  [[gnu::noinline]] bool ShapedRow(std::span<const xml::ShapedChild> children,
                                   bool ended) {
    if (shape_ == Shape::kUnknown) learnShape();
    if (shape_ == Shape::kOther || depth_ != 1 || skip_depth_ != 0) {
      return reader_.ReplayShapedRow(*this);
    }
    addRow();
    Row& row = *row_;
    for (size_t k = 0; k < children.size(); ++k) {
      const xml::ShapedChild& child = children[k];
      const bool changed = (child.how & xml::ShapedChild::kChanged) != 0;
      const Decoding how = !changed ? kAsWritten
                           : (child.how & xml::ShapedChild::kCdata) != 0
                               ? kCdata
                               : kCharData;
      if (!takeField(shape_fields_[k], child.text,
                     (child.how & xml::ShapedChild::kPrintable) != 0, how,
                     row)) {
        return false;
      }
    }
    if (!ended) depth_ = kRowDepth;
    return true;
  }

  void Comment(std::string_view /*body*/) {}
  void ProcInst(std::string_view /*target*/, std::string_view /*body*/) {}
  void Directive(std::string_view /*body*/) {}

  // Decodes the noted texts in place, over their markup. Every text has
  // been checked by then: nothing can fail.
  void Finish() {
    for (TextNote& note : response_.Notes) {
      if (note.decode == kAsWritten) continue;
      Row& row = response_.Rows[note.row];
      const std::string_view text = Rows::text(row, note.field);
      char* const at = const_cast<char*>(text.data());
      Rows::setText(row, note.field,
                    {at, decode(text, static_cast<Decoding>(note.decode), at)});
      note.decode = kAsWritten;
    }
  }

 private:
  // Depths count the root as 1: rows are at 2, their fields at 3.
  static constexpr size_t kRowDepth = 2;
  static constexpr size_t kFieldDepth = 3;

  static size_t decode(std::string_view text, Decoding how, char* out) {
    switch (how) {
      case kCharData:
        return xml::DecodeCharData(text.data(), text.size(), out);
      case kCdata:
        return xml::DecodeCdata(text.data(), text.size(), out);
      case kContent:
        return xml::DecodeContent(text.data(), text.size(), out);
      case kAsWritten:
        break;
    }
    return text.size();
  }

  // Whether the rows read by the reader's shape are rows of the record
  // that name each text field once at most (a row that names one again is
  // read as its single events), and then the field of each child.
  enum class Shape : uint8_t { kUnknown, kRows, kOther };
  void learnShape() {
    shape_ = is(reader_.ShapedRowName(), "row") ? Shape::kRows : Shape::kOther;
    // The reader decodes the text fields of the rows after this where they
    // stand: nothing reads their bytes as written again.
    uint32_t children = 0;
    uint32_t fields = 0;
    for (size_t k = 0; k < reader_.ShapedChildren(); ++k) {
      const Field field = Rows::fieldOf(reader_.ShapedChildName(k));
      shape_fields_[k] = field;
      if (field.kind != Field::Kind::kText) continue;
      if ((fields & uint32_t{1} << field.text) != 0) shape_ = Shape::kOther;
      fields |= uint32_t{1} << field.text;
      children |= uint32_t{1} << k;
    }
    if (shape_ == Shape::kRows) reader_.DecodeInPlace(children);
  }

  // Stores `field` of `row` from `text`, which reads as `how` says: a text
  // is noted where it must still be decoded, or where it is not known to
  // be `printable` ASCII. False where the value is wrong.
  [[gnu::always_inline]] bool takeField(Field field, std::string_view text,
                                        bool printable, Decoding how,
                                        Row& row) {
    switch (field.kind) {
      case Field::Kind::kText:
        Rows::setText(row, field.text, text);
        if (how != kAsWritten) {
          note(field.text, how);
        } else if (!printable && !text.empty()) {
          note(field.text, kAsWritten);
        }
        return true;
      case Field::Kind::kId:
        if (how == kAsWritten && plainDigits(text, &Rows::id(row))) {
          return true;
        }
        return parseId(how == kAsWritten ? text : decoded(text, how), row);
      case Field::Kind::kFlag:
        return parseFlag(how == kAsWritten ? text : decoded(text, how), row);
      case Field::Kind::kNone:
        break;
    }
    return true;
  }

  void addRow() {
    row_ = &response_.Rows.emplace_back();
    noted_ = 0;
    // Notes name their row by a 32-bit number.
    if (response_.Rows.size() > std::numeric_limits<uint32_t>::max()) {
      throw std::bad_alloc();
    }
  }

  void note(uint8_t field, Decoding how) {
    response_.Notes.push_back(
        {static_cast<uint32_t>(response_.Rows.size() - 1), field, how});
    noted_ |= uint32_t{1} << field;
    Rows::noted(*row_, noted_);
  }

  bool parseId(std::string_view text, Row& row) {
    Result<int32_t> id = ParseId(text);
    if (!id.ok()) return stop(id.error());
    Rows::id(row) = id.value();
    return true;
  }

  [[gnu::always_inline]] bool parseFlag(std::string_view text, Row& row) {
    // The service writes "true" and "false", which need no call.
    if (is(text, "true") || is(text, "false")) {
      *Rows::flag(row) = text.size() == 4;
      return true;
    }
    Result<bool> flag = ParseAttachments(text);
    if (!flag.ok()) return stop(flag.error());
    *Rows::flag(row) = flag.value();
    return true;
  }

  void addPiece(std::string_view text, Decoding how) {
    if (pieces_++ == 0) {
      piece_ = text;
      piece_decoding_ = how;
    }
  }

  // A field that occurs again gives its text anew: a note on its earlier
  // occurrence goes, so that it is not decoded over the new one.
  [[gnu::always_inline]] void forgetEarlier(uint8_t field) {
    if ((noted_ & (uint32_t{1} << field)) == 0) return;
    const uint32_t row = static_cast<uint32_t>(response_.Rows.size() - 1);
    for (size_t k = response_.Notes.size(); k > 0; --k) {
      TextNote& note = response_.Notes[k - 1];
      if (note.row != row) break;
      if (note.field == field) note.decode = kAsWritten;
    }
  }

  // Stores the field whose element ends with its content at `content_end`.
  [[gnu::always_inline]] bool finishField(size_t content_end) {
    // One piece is the text as it stands; several are read from the whole
    // content, the markup between them dropped.
    std::string_view raw;
    Decoding how = kAsWritten;
    if (pieces_ == 1) {
      raw = piece_;
      how = piece_decoding_;
    } else if (pieces_ > 1) {
      raw =
          std::string_view(document_.data() + content_, content_end - content_);
      how = kContent;
    }
    // Only a text as written needs to be known printable.
    bool printable = true;
    if (field_.kind == Field::Kind::kText && how == kAsWritten &&
        !raw.empty()) {
      const size_t begin = static_cast<size_t>(raw.data() - document_.data());
      printable = reader_.Printable(begin, begin + raw.size());
    }
    return takeField(field_, raw, printable, how, *row_);
  }

  // Most ids are one to nine plain digits, too few to overflow: their value
  // goes to *id at once, without the search for spaces and signs. `raw`
  // lies in the answer; up to eight digits with eight bytes of the answer
  // from their first are read as one word.
  [[gnu::always_inline]] bool plainDigits(std::string_view raw,
                                          int32_t* id) const {
    if (raw.empty() || raw.size() > 9) return false;
    if constexpr (std::endian::native == std::endian::little) {
      const size_t left =
          static_cast<size_t>(document_.data() + document_.size() - raw.data());
      if (raw.size() <= 8 && left >= 8) {
        uint64_t word;
        std::memcpy(&word, raw.data(), 8);
        return EightDigits(word, raw.size(), id);
      }
    }
    int32_t value = 0;
    for (const char c : raw) {
      const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
      if (digit > 9) return false;
      value = value * 10 + static_cast<int32_t>(digit);
    }
    *id = value;
    return true;
  }

  // A copy of what `raw` reads as, for a value that is read at once.
  std::string_view decoded(std::string_view raw, Decoding how) {
    scratch_.resize(raw.size());
    scratch_.resize(decode(raw, how, scratch_.data()));
    return scratch_;
  }

  bool stop(const Error& error) {
    error_ = error;
    return false;
  }

  Response& response_;
  std::string_view document_;
  xml::Reader& reader_;
  Error error_{""};
  size_t depth_ = 0;
  size_t skip_depth_ = 0;  // while skipping, the skipped element's depth
  Field field_;            // the field being read
  size_t content_ = 0;     // where its content begins
  size_t pieces_ = 0;      // how many pieces of text it holds so far
  std::string_view piece_;
  Decoding piece_decoding_ = kAsWritten;
  uint32_t noted_ = 0;  // the text fields of the last row with a note
  Row* row_ = nullptr;  // the last row, which fields are read into
  std::string scratch_;
  Shape shape_ = Shape::kUnknown;
  Field shape_fields_[xml::Reader::kMostChildren];
};

// Decodes the answer `answer` into `response`. Running out of memory for
// the rows is a failure like any other: the rows throw std::bad_alloc,
// which would otherwise end the run with an abort.
template <typename Rows, typename Response>
Result<void> decodeAnswer(std::shared_ptr<platform::AnswerBytes> answer,
                          Response& response) {
  if (answer == nullptr) return Error(std::string(platform::kAnswerTooLarge));
  try {
    response.Answers.push_back(answer);
    const std::string_view document = answer->view();
    xml::Reader reader(document);
    Decoder<Response, Rows> decoder(response, document, reader);
    if (!reader.Read(decoder)) {
      return reader.failed() ? reader.error() : decoder.error();
    }
    decoder.Finish();
  } catch (const std::bad_alloc&) {
    return Error(std::string(platform::kAnswerTooLarge));
  }
  return {};
}

}  // namespace

Result<void> ListMessagesResponse::FromXML(
    std::shared_ptr<platform::AnswerBytes> document) {
  return decodeAnswer<ListRows>(std::move(document), *this);
}

Result<void> ViewMessageResponse::FromXML(
    std::shared_ptr<platform::AnswerBytes> document, Bodies bodies) {
  if (bodies == Bodies::kLeftOut) {
    return decodeAnswer<ViewRows<false>>(std::move(document), *this);
  }
  return decodeAnswer<ViewRows<true>>(std::move(document), *this);
}

}  // namespace mxarc::models
