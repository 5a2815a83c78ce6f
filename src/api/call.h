#ifndef MXARC_API_CALL_H_
#define MXARC_API_CALL_H_

// The pieces one service call is built from. Only compliance_export.cc and
// the tests use them; the lower-case type names are the client's established
// internal names.

#include <cstdint>
#include <string>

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
  // Empty means the service URL of this build.
  std::string Url;
  executeCallOptions Call;
};

// "https://" + the service host of this build + "/download/".
std::string DefaultServiceUrl();

// The request for `options`: its method, its URL and the headers X-Action,
// X-Auth-User, X-Auth-Password, X-Target-User (even when empty) and, for ids
// above 0, X-Target-User-Message-Id, in that order, values unchanged. Fails,
// naming the header but never showing the value, when a value holds a CR, an
// LF or a NUL, which no header can carry.
Result<platform::HttpRequest> newRequest(const newRequestOptions& options);

// Builds the request, sends it through client.Client and returns the whole
// body of an answer whose status is below 400 (1xx to 3xx count as success).
// A failed send gives the HTTP client's own error unchanged; a status of 400
// or above gives "The request failed to complete. Status code " and the code.
Result<std::string> executeCall(const ComplianceExportClient& client,
                                const newRequestOptions& options);

}  // namespace mxarc::api

#endif  // MXARC_API_CALL_H_
