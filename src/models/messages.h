#ifndef MXARC_MODELS_MESSAGES_H_
#define MXARC_MODELS_MESSAGES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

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

// An element's name: its namespace and its local name.
struct XMLName {
  std::string Space;
  std::string Local;
};

struct ListMessagesResponseRow {
  int32_t ID = 0;
  std::string Received;
};

// The answer to a message list request.
struct ListMessagesResponse {
  XMLName XMLResponse;
  std::vector<ListMessagesResponseRow> Rows;

  // Decodes one whole XML document into this fresh record. On failure the
  // record's contents are of no use.
  Result<void> FromXML(std::string_view document);
};

struct ViewMessageResponseRow {
  int32_t ID = 0;
  std::string From;
  std::string To;
  std::string Subject;
  std::string Body;
  std::string BodyType;
  bool Attachments = false;
  std::string Received;
};

// The answer to a message details request.
struct ViewMessageResponse {
  XMLName XMLResponse;
  std::vector<ViewMessageResponseRow> Rows;

  // Decodes one whole XML document into this fresh record. On failure the
  // record's contents are of no use.
  Result<void> FromXML(std::string_view document);
};

}  // namespace mxarc::models

#endif  // MXARC_MODELS_MESSAGES_H_
