#include "models/messages.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "models/field_values.h"
#include "platform/memory.h"
#include "xml/tokenizer.h"

namespace mxarc::models {
namespace {

// Where the character data of a field element goes.
struct FieldTarget {
  enum class Kind { kNone, kText, kShortText, kMarkup, kId, kFlag };
  Kind kind = Kind::kNone;
  std::string_view* text = nullptr;
  ShortText* short_text = nullptr;
  xml::MarkupText* markup = nullptr;
  int32_t* id = nullptr;
  bool* flag = nullptr;
};

FieldTarget textField(std::string_view& field) {
  return {.kind = FieldTarget::Kind::kText, .text = &field};
}
FieldTarget textField(ShortText& field) {
  return {.kind = FieldTarget::Kind::kShortText, .short_text = &field};
}
FieldTarget markupField(xml::MarkupText& field) {
  return {.kind = FieldTarget::Kind::kMarkup, .markup = &field};
}
FieldTarget idField(int32_t& field) {
  return {.kind = FieldTarget::Kind::kId, .id = &field};
}
FieldTarget flagField(bool& field) {
  return {.kind = FieldTarget::Kind::kFlag, .flag = &field};
}

FieldTarget fieldOf(std::string_view local, ListMessagesResponseRow& row) {
  if (local == "id") return idField(row.ID);
  if (local == "received") return textField(row.Received);
  return {};
}

// Every field element of a row comes here, so the name's length picks the
// one or two names it can be before any bytes are compared.
FieldTarget fieldOf(std::string_view local, ViewMessageResponseRow& row) {
  switch (local.size()) {
    case 2:
      if (local == "id") return idField(row.ID);
      if (local == "to") return textField(row.To);
      break;
    case 4:
      if (local == "from") return textField(row.From);
      if (local == "body") return markupField(row.Body);
      break;
    case 7:
      if (local == "subject") return textField(row.Subject);
      break;
    case 8:
      if (local == "received") return textField(row.Received);
      if (local == "bodytype") return textField(row.BodyType);
      break;
    case 11:
      if (local == "attachments") return flagField(row.Attachments);
      break;
    default:
      break;
  }
  return {};
}

// The text of the field being read. Most fields are one piece of character
// data, which is kept as it lies in the document until the field ends; only
// a field of several pieces, or a piece still in markup that must be read
// as decoded, is gathered, decoded, in `joined`.
class PendingText {
 public:
  void Start() {
    pieces_ = 0;
    joined_.clear();
    use_joined_ = false;
  }

  void Add(std::string_view piece, xml::TextForm form) {
    if (pieces_++ == 0) {
      single_ = {piece, form};
      return;
    }
    if (!use_joined_) {
      use_joined_ = true;
      if (pieces_ > 1) append(single_);
    }
    append({piece, form});
  }

  // The text as read so far, decoded; valid until the next call of Start()
  // or Add().
  std::string_view View() {
    if (pieces_ == 0) return {};
    if (!use_joined_ && single_.form() != xml::TextForm::kPlain) {
      use_joined_ = true;
      append(single_);
    }
    return use_joined_ ? std::string_view(joined_) : single_.bytes();
  }

  // The lasting text: a view into the document when it stands there as it
  // reads, else a decoded copy in `storage`.
  std::string_view Finish(TextStorage& storage) {
    if (pieces_ == 1 && !use_joined_) {
      if (single_.form() != xml::TextForm::kPlain) {
        return storage.KeepDecoded(single_);
      }
      return single_.bytes();
    }
    return storage.Keep(View());
  }

  // The same, except that a single piece is kept as it is written in the
  // document even where it is still markup.
  xml::MarkupText FinishMarkup(TextStorage& storage) {
    if (pieces_ == 1 && !use_joined_) return single_;
    return {storage.Keep(View()), xml::TextForm::kPlain};
  }

 private:
  void append(const xml::MarkupText& piece) {
    xml::ForEachDecodedPiece(
        piece, [this](std::string_view decoded) { joined_.append(decoded); });
  }

  xml::MarkupText single_;
  std::string joined_;
  size_t pieces_ = 0;
  bool use_joined_ = false;
};

// Decodes one answer into one record. Walks the tokens with a depth
// counter and no recursion, so any nesting depth is fine. Texts that stand
// in the answer as they read are kept as views into it; only texts that
// references or line ends change are copied, into small blocks, and bodies
// not even those.
template <typename Response>
class Decoder {
 public:
  Decoder(std::shared_ptr<platform::FileBytes> answer, Response& response)
      : response_(response),
        reader_(answer->view()),
        // A record decoded into before keeps its rows, and they their texts.
        storage_(std::make_shared<TextStorage>(0, std::move(response.Storage),
                                               std::move(answer))) {
    response_.Storage = storage_;
  }

  Result<void> Run() {
    if (Result<void> found = findRoot(); !found.ok()) return found;
    for (;;) {
      // Inside a row, a field that holds only text is read in one step;
      // what that step cannot take (white space between fields, the row's
      // end, any other markup) comes token by token, with the same result.
      if (row_ != nullptr && skip_depth_ == 0 && reader_.depth() == kRowDepth) {
        const xml::Tokenizer::Outcome outcome =
            reader_.ReadTextElement(&element_, &token_);
        if (outcome == xml::Tokenizer::Outcome::kFailed) {
          return reader_.error();
        }
        if (outcome == xml::Tokenizer::Outcome::kRead) {
          if (Result<void> done = takeTextElement(); !done.ok()) return done;
          continue;
        }
      }
      if (!reader_.Read(&token_)) return reader_.error();
      if (token_.kind == xml::TokenKind::kEndOfDocument) return {};
      if (Result<void> done = takeToken(); !done.ok()) return done;
    }
  }

 private:
  using Row = typename decltype(Response::Rows)::value_type;

  // Depths count the root as 1: rows are at 2, their fields at 3.
  static constexpr size_t kRowDepth = 2;
  static constexpr size_t kFieldDepth = 3;

  // Reads up to the root's start tag, past the prolog.
  Result<void> findRoot() {
    for (;;) {
      if (!reader_.Read(&token_)) return reader_.error();
      if (token_.kind == xml::TokenKind::kStartElement) return {};
    }
  }

  // Stores the field that ReadTextElement read in one step: `element_`
  // named it and `token_` holds its text.
  Result<void> takeTextElement() {
    field_ = fieldOf(element_, *row_);
    if (token_.form == xml::TextForm::kPlain) return finishField(&token_.text);
    if (field_.kind == FieldTarget::Kind::kNone) return {};
    text_.Start();
    if (!token_.text.empty()) text_.Add(token_.text, token_.form);
    return finishField();
  }

  // Takes one token read by Read(), other than the end of the document.
  Result<void> takeToken() {
    const size_t depth = reader_.depth();
    switch (token_.kind) {
      case xml::TokenKind::kStartElement:
        if (skip_depth_ == 0) startElement(depth);
        break;
      case xml::TokenKind::kCharData:
        if (skip_depth_ == 0 && depth == kFieldDepth &&
            field_.kind != FieldTarget::Kind::kNone) {
          text_.Add(token_.text, token_.form);
        }
        break;
      case xml::TokenKind::kEndElement:
        if (skip_depth_ != 0) {
          if (depth < skip_depth_) skip_depth_ = 0;
        } else if (depth == kFieldDepth - 1 &&
                   field_.kind != FieldTarget::Kind::kNone) {
          return finishField();
        } else if (depth == kRowDepth - 1) {
          row_ = nullptr;
        }
        break;
      case xml::TokenKind::kEndOfDocument:
      case xml::TokenKind::kComment:
      case xml::TokenKind::kProcInst:
      case xml::TokenKind::kDirective:
        break;
    }
    return {};
  }

  // An element opened at `depth`, outside any skipped one: a row, the
  // nested response element whose name the record keeps, a field of the
  // current row, or something skipped whole.
  void startElement(size_t depth) {
    const std::string_view local = token_.name.local;
    if (depth == kRowDepth && local == "row") {
      row_ = &response_.Rows.emplace_back();
    } else if (depth == kRowDepth && local == "response") {
      response_.XMLResponse.Prefix = token_.name.prefix;
      response_.XMLResponse.Local = local;
      skip_depth_ = depth;
    } else if (depth == kFieldDepth && row_ != nullptr &&
               (field_ = fieldOf(local, *row_)).kind !=
                   FieldTarget::Kind::kNone) {
      // Each occurrence starts afresh, so the last one wins.
      text_.Start();
    } else {
      skip_depth_ = depth;
    }
  }

  // Stores the text gathered for `field_` once its element ends, or, given
  // `plain`, that text instead: one that stands in the answer as it reads,
  // which needs no gathering.
  Result<void> finishField(const std::string_view* plain = nullptr) {
    const FieldTarget field = std::exchange(field_, {});
    switch (field.kind) {
      case FieldTarget::Kind::kText:
        *field.text = plain ? *plain : text_.Finish(*storage_);
        break;
      case FieldTarget::Kind::kShortText: {
        const std::string_view text = plain ? *plain : text_.Finish(*storage_);
        // A text too long to view there is one of over 4 GiB: like an
        // answer that cannot be held, it is too large.
        if (!ShortText::Fits(text)) {
          return Error(std::string(platform::kAnswerTooLarge));
        }
        *field.short_text = text;
        break;
      }
      case FieldTarget::Kind::kMarkup:
        *field.markup =
            plain ? xml::MarkupText(*plain) : text_.FinishMarkup(*storage_);
        break;
      case FieldTarget::Kind::kId: {
        Result<int32_t> id = ParseId(plain ? *plain : text_.View());
        if (!id.ok()) return id.error();
        *field.id = id.value();
        break;
      }
      case FieldTarget::Kind::kFlag: {
        Result<bool> flag = ParseAttachments(plain ? *plain : text_.View());
        if (!flag.ok()) return flag.error();
        *field.flag = flag.value();
        break;
      }
      case FieldTarget::Kind::kNone:
        break;
    }
    return {};
  }

  Response& response_;
  xml::Tokenizer reader_;
  std::shared_ptr<TextStorage> storage_;
  xml::Token token_;
  // The name of the field ReadTextElement read.
  std::string_view element_;
  size_t skip_depth_ = 0;  // while skipping, the skipped element's depth
  Row* row_ = nullptr;     // the row being read
  FieldTarget field_;      // where the field being read goes
  PendingText text_;
};

// Decodes the answer `answer` into `response` (see Decoder).
template <typename Response>
Result<void> decodeDocument(std::shared_ptr<platform::FileBytes> answer,
                            Response& response) {
  return Decoder<Response>(std::move(answer), response).Run();
}

// decodeDocument, with running out of memory for the rows or their texts
// as a failure like any other: the containers that hold them throw
// std::bad_alloc, which would otherwise end the run with an abort.
template <typename Response>
Result<void> decodeHeld(std::shared_ptr<platform::FileBytes> answer,
                        Response& response) {
  try {
    return decodeDocument(std::move(answer), response);
  } catch (const std::bad_alloc&) {
    return Error(std::string(platform::kAnswerTooLarge));
  }
}

// The same for a document the caller owns: it is copied first, so that it
// is read the one way every answer is read.
template <typename Response>
Result<void> decodeCopy(std::string_view document, Response& response) {
  std::shared_ptr<platform::FileBytes> answer;
  try {
    answer = platform::BytesInMemory(std::string(document));
  } catch (const std::bad_alloc&) {
    return Error(std::string(platform::kAnswerTooLarge));
  }
  return decodeHeld(std::move(answer), response);
}

}  // namespace

TextStorage::TextStorage(size_t expected,
                         std::shared_ptr<const TextStorage> earlier,
                         std::shared_ptr<const platform::FileBytes> answer)
    : next_block_(std::max<size_t>(expected, 4096)),
      earlier_(std::move(earlier)),
      answer_(std::move(answer)) {}

char* TextStorage::room(size_t size) {
  if (size > left_) {
    // A block big enough for huge pages takes all of its last one.
    const size_t block =
        platform::HugePageBlockSize(std::max(size, next_block_));
    // Not zero-filled: every byte handed out is written first.
    blocks_.push_back(
        {platform::HugePageAllocator<char>().allocate(block), block});
    free_ = blocks_.back().data;
    left_ = block;
    // Each block twice the last, so that many texts take few blocks.
    next_block_ = 2 * block;
  }
  return free_;
}

TextStorage::~TextStorage() {
  for (const Block& block : blocks_) {
    platform::HugePageAllocator<char>().deallocate(block.data, block.size);
  }
}

std::string_view TextStorage::Keep(std::string_view text) {
  if (text.empty()) return {};
  char* const at = room(text.size());
  std::copy(text.begin(), text.end(), at);
  free_ += text.size();
  left_ -= text.size();
  return {at, text.size()};
}

std::string_view TextStorage::KeepDecoded(const xml::MarkupText& text) {
  if (text.bytes().empty()) return {};
  // A text is never longer decoded than written.
  char* const at = room(text.bytes().size());
  char* end = at;
  xml::ForEachDecodedPiece(text, [&end](std::string_view piece) {
    std::memcpy(end, piece.data(), piece.size());
    end += piece.size();
  });
  const size_t size = static_cast<size_t>(end - at);
  free_ += size;
  left_ -= size;
  if (size == 0) return {};
  return {at, size};
}

Result<void> ListMessagesResponse::FromXML(std::string_view document) {
  return decodeCopy(document, *this);
}

Result<void> ListMessagesResponse::FromXML(
    std::shared_ptr<platform::FileBytes> document) {
  return decodeHeld(std::move(document), *this);
}

Result<void> ViewMessageResponse::FromXML(std::string_view document) {
  return decodeCopy(document, *this);
}

Result<void> ViewMessageResponse::FromXML(
    std::shared_ptr<platform::FileBytes> document) {
  return decodeHeld(std::move(document), *this);
}

}  // namespace mxarc::models
