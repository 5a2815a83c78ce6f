#ifndef MXARC_MODELS_MESSAGES_H_
#define MXARC_MODELS_MESSAGES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "models/row_list.h"
#include "models/short_text.h"
#include "platform/memory.h"

namespace mxarc::models {

// The domain credentials: the domain name and the domain password.
struct ExportAuthenticationCredentials {
  std::string Username;
  std::string Password;
};

// What a message list is about.
struct ListMessageRequestOptions {
  std::string MailboxEmail;
};

// What a message details request is about.
struct ViewMessageRequestOptions {
  int64_t MessageId = 0;
  std::string MailboxEmail;
};

// An element's name as written: its prefix (empty when it has none; the
// prefix is not resolved to a namespace) and its local name.
struct XMLName {
  std::string Prefix;
  std::string Local;
};

// A text of a record's rows that is not printable ASCII on one line, which
// a table cannot take to be as wide as it is long: the row's number and the
// text's field (ListTextField or ViewTextField).
struct TextNote {
  uint32_t row = 0;
  uint8_t field = 0;
  // While decoding: how the text must still be decoded (internal to the
  // decoder; none once FromXML has returned).
  uint8_t decode = 0;
};

// The text fields of the rows, as TextNote names them.
enum class ListTextField : uint8_t { kReceived };
enum class ViewTextField : uint8_t {
  kFrom,
  kTo,
  kSubject,
  kBody,
  kBodyType,
  kReceived,
};

// The texts of the rows below are views into the answer they were decoded
// from, which the record keeps (`Answers`); a text that references or line
// ends change is decoded in place there, over its markup. A text assigned
// from elsewhere must outlive the record. Every text is a ShortText, which
// takes 12 bytes where a std::string_view takes 16: a list may hold a
// million rows, and a list row takes 16 bytes; a details row takes 80.
struct ListMessagesResponseRow {
  int32_t ID = 0;
  ShortText Received;
};
static_assert(sizeof(ListMessagesResponseRow) == 16);

// The answer to a message list request.
struct ListMessagesResponse {
  XMLName XMLResponse;
  RowList<ListMessagesResponseRow> Rows;
  // The texts of Rows that are not printable ASCII on one line, in the
  // order of the rows; every other text is as wide as it is long.
  RowList<TextNote> Notes;
  // The answers the rows view into.
  std::vector<std::shared_ptr<platform::AnswerBytes>> Answers;

  // Decodes one whole XML document into this fresh record, which keeps the
  // document: its texts are views into it, and the record holds it alive.
  // On failure the record's contents are of no use.
  Result<void> FromXML(std::shared_ptr<platform::AnswerBytes> document);
};

struct ViewMessageResponseRow {
  int32_t ID = 0;
  // Next to the ID, where they take no room of their own: the flag, and
  // the text fields of the row that Notes names, as bits (1 << field), for
  // a table that reads them row by row.
  bool Attachments = false;
  uint8_t Noted = 0;
  ShortText From;
  ShortText To;
  ShortText Subject;
  ShortText Body;
  ShortText BodyType;
  ShortText Received;
};
static_assert(sizeof(void*) != 8 || sizeof(ViewMessageResponseRow) == 80);

// Whether a message details record keeps the bodies: a table of the
// details shows none, and its record leaves them out, which spares
// decoding them.
enum class Bodies : uint8_t { kKept, kLeftOut };

// The answer to a message details request.
struct ViewMessageResponse {
  XMLName XMLResponse;
  RowList<ViewMessageResponseRow> Rows;
  // The texts of Rows that are not printable ASCII on one line, in the
  // order of the rows; every other text is as wide as it is long.
  RowList<TextNote> Notes;
  // The answers the rows view into.
  std::vector<std::shared_ptr<platform::AnswerBytes>> Answers;

  // Decodes one whole XML document into this fresh record, which keeps the
  // document: its texts are views into it, and the record holds it alive.
  // On failure the record's contents are of no use. With the bodies left
  // out, every row's Body is empty; the document is checked all the same.
  Result<void> FromXML(std::shared_ptr<platform::AnswerBytes> document,
                       Bodies bodies = Bodies::kKept);
};

}  // namespace mxarc::models

#endif  // MXARC_MODELS_MESSAGES_H_
