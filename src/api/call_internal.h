#ifndef MXARC_API_CALL_INTERNAL_H_
#define MXARC_API_CALL_INTERNAL_H_

// The pieces one service call is built from: internal to api/. Only the
// api/*.cc files and their tests include this header (scripts/lint.sh checks
// it), which is why these names are lowerCamelCase, the house style for
// names private to a folder. The names are fixed: keep them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "api/compliance_export.h"
#include "base/error.h"
#include "models/messages.h"
#include "platform/http_client.h"

namespace mxarc::api {

// The mailbox and message a request is about.
struct ExportAuthenticationImpersonation {
  std::string TargetUser;
  // 0 when the request is not about one message; only ids above 0 are sent.
  int64_t TargetUserMessageId = 0;
};

// The per-call part of a request.
struct executeCallOptions {
  // "list" or "view".
  std::string Action;
  models::ExportAuthenticationCredentials Authentication;
  ExportAuthenticationImpersonation Impersonation;
};

// Everything one request is built from.
struct newRequestOptions {
  std::string Method;
  // Empty means the client's service URL.
  std::string Url;
  executeCallOptions Call;
};

// The request for `options`: its method, its URL (`service_url` when
// options.Url is empty) and the headers X-Action,
// X-Auth-User, X-Auth-Password, X-Target-User (even when empty) and, for ids
// above 0, X-Target-User-Message-Id, in that order, values unchanged. Fails,
// naming the header but never showing the value, when a value holds a CR, an
// LF or a NUL, which no header can carry.
Result<platform::HttpRequest> newRequest(const newRequestOptions& options,
                                         std::string_view service_url);

// Builds the request for client.ServiceUrl, sends it through client.Client
// and returns the whole body, the bytes as received, of an answer whose
// status is below 400 (1xx to 3xx count as success). A failed send gives the
// HTTP client's own error unchanged; a status of 400 or above gives "The
// request failed to complete. Status code " and the code.
Result<std::shared_ptr<platform::AnswerBytes>> executeCall(
    const ComplianceExportClient& client, const newRequestOptions& options);

}  // namespace mxarc::api

#endif  // MXARC_API_CALL_INTERNAL_H_
