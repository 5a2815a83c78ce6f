#include "models/messages.h"

#include <string.h>

#include <cstddef>
#include <string>

#include "models/field_values.h"
#include "xml/tokenizer.h"

namespace mxarc::models {
namespace {

// Where the character data of a field element goes.
struct FieldTarget {
  enum class Kind { kNone, kText, kId, kFlag };
  Kind kind = Kind::kNone;
  std::string* text = nullptr;
  int32_t* id = nullptr;
  bool* flag = nullptr;
};

FieldTarget textField(std::string& field) {
  return {FieldTarget::Kind::kText, &field, nullptr, nullptr};
}
FieldTarget idField(int32_t& field) {
  return {FieldTarget::Kind::kId, nullptr, &field, nullptr};
}
FieldTarget flagField(bool& field) {
  return {FieldTarget::Kind::kFlag, nullptr, nullptr, &field};
}

FieldTarget fieldOf(std::string_view local, ListMessagesResponseRow& row) {
  if (local == "id") return idField(row.ID);
  if (local == "received") return textField(row.Received);
  return {};
}

FieldTarget fieldOf(std::string_view local, ViewMessageResponseRow& row) {
  if (local == "id") return idField(row.ID);
  if (local == "from") return textField(row.From);
  if (local == "to") return textField(row.To);
  if (local == "subject") return textField(row.Subject);
  if (local == "body") return textField(row.Body);
  if (local == "bodytype") return textField(row.BodyType);
  if (local == "attachments") return flagField(row.Attachments);
  if (local == "received") return textField(row.Received);
  return {};
}

// How many row start tags the document seems to hold, so that a large list
// is allocated once at its final size instead of growing by doubling (which
// briefly holds the old and the new array). Only a hint: rows with a prefix
// or attributes are missed and rows nested elsewhere are counted.
size_t estimateRows(std::string_view document) {
  constexpr size_t kWorthCounting = 1 << 16;
  if (document.size() < kWorthCounting) return 0;
  constexpr std::string_view kRowTag = "<row>";
  size_t count = 0;
  const char* at = document.data();
  const char* const end = document.data() + document.size();
  // memmem skips ahead by more than one byte where std::string_view::find
  // stops at every '<', which is most of the cost in a markup-heavy answer.
  while (const void* hit = memmem(at, static_cast<size_t>(end - at),
                                  kRowTag.data(), kRowTag.size())) {
    ++count;
    at = static_cast<const char*>(hit) + kRowTag.size();
  }
  return count;
}

// Decodes the document into `response_name` and `rows`. Walks the tokens
// with a depth counter and no recursion, so any nesting depth is fine.
template <typename Row>
Result<void> decodeDocument(std::string_view document, XMLName& response_name,
                            std::vector<Row>& rows) {
  xml::Tokenizer reader(document);
  for (;;) {
    Result<xml::Token> token = reader.Next();
    if (!token.ok()) return token.error();
    if (token.value().kind == xml::TokenKind::kStartElement) break;
  }
  if (const size_t expected = estimateRows(document); expected > 0) {
    rows.reserve(expected);
  }

  // Depths count the root as 1: rows are at 2, their fields at 3.
  constexpr size_t kRowDepth = 2;
  constexpr size_t kFieldDepth = 3;
  size_t skip_depth = 0;  // while skipping, the skipped element's depth
  Row* row = nullptr;
  FieldTarget field;
  std::string raw;  // the raw text of an `id` or `attachments` element

  for (;;) {
    Result<xml::Token> next = reader.Next();
    if (!next.ok()) return next.error();
    const xml::Token& token = next.value();
    const size_t depth = reader.depth();
    switch (token.kind) {
      case xml::TokenKind::kEndOfDocument:
        return {};
      case xml::TokenKind::kStartElement: {
        if (skip_depth != 0) break;
        const std::string_view local = token.name.local;
        if (depth == kRowDepth && local == "row") {
          row = &rows.emplace_back();
        } else if (depth == kRowDepth && local == "response") {
          response_name.Space = token.name.prefix;
          response_name.Local = local;
          skip_depth = depth;
        } else if (depth == kFieldDepth && row != nullptr &&
                   (field = fieldOf(local, *row)).kind !=
                       FieldTarget::Kind::kNone) {
          // Each occurrence starts afresh, so the last one wins.
          if (field.kind == FieldTarget::Kind::kText) {
            field.text->clear();
          } else {
            raw.clear();
          }
        } else {
          skip_depth = depth;
        }
        break;
      }
      case xml::TokenKind::kCharData:
        if (skip_depth != 0 || depth != kFieldDepth ||
            field.kind == FieldTarget::Kind::kNone) {
          break;
        }
        if (field.kind == FieldTarget::Kind::kText) {
          // A fresh string is allocated at exactly the text's size; growing
          // an empty one would round its capacity up to twice the inline
          // buffer, which adds up over a million rows.
          if (field.text->empty()) {
            *field.text = std::string(token.text);
          } else {
            field.text->append(token.text);
          }
        } else {
          raw.append(token.text);
        }
        break;
      case xml::TokenKind::kEndElement:
        if (skip_depth != 0) {
          if (depth < skip_depth) skip_depth = 0;
          break;
        }
        if (depth == kFieldDepth - 1 &&
            field.kind != FieldTarget::Kind::kNone) {
          if (field.kind == FieldTarget::Kind::kId) {
            Result<int32_t> id = ParseId(raw);
            if (!id.ok()) return id.error();
            *field.id = id.value();
          } else if (field.kind == FieldTarget::Kind::kFlag) {
            Result<bool> flag = ParseAttachments(raw);
            if (!flag.ok()) return flag.error();
            *field.flag = flag.value();
          }
          field = {};
        } else if (depth == kRowDepth - 1) {
          row = nullptr;
        }
        break;
      case xml::TokenKind::kComment:
      case xml::TokenKind::kProcInst:
      case xml::TokenKind::kDirective:
        break;
    }
  }
}

}  // namespace

Result<void> ListMessagesResponse::FromXML(std::string_view document) {
  return decodeDocument(document, XMLResponse, Rows);
}

Result<void> ViewMessageResponse::FromXML(std::string_view document) {
  return decodeDocument(document, XMLResponse, Rows);
}

}  // namespace mxarc::models
