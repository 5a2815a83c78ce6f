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
#include "platform/file_bytes.h"
#include "xml/markup.h"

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

// Where the texts of a decoded answer are kept: in the answer itself where
// they stand in it as they read, else copied back to back in one block (more
// only if the first one fills up), so a row's text costs no allocation of its
// own. Blocks never move, so views into them stay valid as long as the
// storage lives.
class TextStorage {
 public:
  // Room for `expected` bytes of text in the first block. Pages of it that
  // are never written are never touched either, so an overestimate costs
  // address space only.
  // `earlier` is kept alive with this storage: the storage of an earlier
  // decoding into the same record, whose rows still view into it.
  // `answer`, when given, is kept alive with this storage, so texts may view
  // into it.
  explicit TextStorage(
      size_t expected, std::shared_ptr<const TextStorage> earlier = nullptr,
      std::shared_ptr<const platform::FileBytes> answer = nullptr);
  ~TextStorage();
  TextStorage(const TextStorage&) = delete;
  TextStorage& operator=(const TextStorage&) = delete;

  // A lasting copy of `text`.
  std::string_view Keep(std::string_view text);
  // A lasting copy of what `text` reads as.
  std::string_view KeepDecoded(const xml::MarkupText& text);

 private:
  // Room for `size` more bytes at free_.
  char* room(size_t size);

  // A block from platform::HugePageAllocator: from 64 KiB on, whole huge
  // pages, which fill in one fault each.
  struct Block {
    char* data;
    size_t size;
  };
  std::vector<Block> blocks_;
  char* free_ = nullptr;
  size_t left_ = 0;
  size_t next_block_ = 0;
  std::shared_ptr<const TextStorage> earlier_;
  std::shared_ptr<const platform::FileBytes> answer_;
};

// The text fields of the rows below view into the record's `Storage`, which
// the decoder fills and which copies of the record share; a text assigned
// from elsewhere must outlive the record. A list may hold a million rows,
// so a row takes 16 bytes: its text is a ShortText.
struct ListMessagesResponseRow {
  int32_t ID = 0;
  ShortText Received;
};
static_assert(sizeof(ListMessagesResponseRow) == 16);

// The answer to a message list request.
struct ListMessagesResponse {
  XMLName XMLResponse;
  RowList<ListMessagesResponseRow> Rows;
  // The texts the rows view into.
  std::shared_ptr<const TextStorage> Storage;

  // Decodes one whole XML document into this fresh record, which keeps the
  // document: texts that stand in it as they read are views into it, and
  // the record holds it alive. Only texts that references or line ends
  // change are copied. On failure the record's contents are of no use.
  Result<void> FromXML(std::shared_ptr<platform::FileBytes> document);
  // The same for a document the caller owns: the record keeps a copy, so
  // the document may go when this returns.
  Result<void> FromXML(std::string_view document);
};

struct ViewMessageResponseRow {
  int32_t ID = 0;
  // Next to the ID, where it takes no room of its own.
  bool Attachments = false;
  std::string_view From;
  std::string_view To;
  std::string_view Subject;
  // A body is only ever written out, so one kept in the answer stays as it
  // is written there, references and line ends included, and is decoded
  // while it is written (xml::ForEachDecodedPiece).
  xml::MarkupText Body;
  std::string_view BodyType;
  std::string_view Received;
};

// The answer to a message details request.
struct ViewMessageResponse {
  XMLName XMLResponse;
  RowList<ViewMessageResponseRow> Rows;
  // The texts the rows view into.
  std::shared_ptr<const TextStorage> Storage;

  // Decodes one whole XML document into this fresh record, which keeps the
  // document: texts that stand in it as they read are views into it, and
  // the record holds it alive. Only texts that references or line ends
  // change are copied, and bodies not even those. On failure the record's
  // contents are of no use.
  Result<void> FromXML(std::shared_ptr<platform::FileBytes> document);
  // The same for a document the caller owns: the record keeps a copy, so
  // the document may go when this returns.
  Result<void> FromXML(std::string_view document);
};

}  // namespace mxarc::models

#endif  // MXARC_MODELS_MESSAGES_H_
