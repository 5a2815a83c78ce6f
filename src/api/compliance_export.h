#ifndef MXARC_API_COMPLIANCE_EXPORT_H_
#define MXARC_API_COMPLIANCE_EXPORT_H_

#include <string>
#include <string_view>

#include "base/error.h"
#include "models/messages.h"
#include "platform/http_client.h"

namespace mxarc::api {

// The service's one endpoint on `host` (a host name, optionally with
// ":port"): "https://" + host + "/download/".
std::string ServiceUrlOf(std::string_view host);

// The archive service client. Each operation sends one GET request to the
// service with the credentials and its subject in headers, applies the status
// rule (below 400 is success) and decodes the XML answer. Nothing is printed
// and nothing is retried; failures come back as error values whose text is
// meant for the user.
struct ComplianceExportClient {
  // The domain credentials sent with every request.
  models::ExportAuthenticationCredentials Authentication;
  // The HTTP client that sends the requests. Not owned; it must be set
  // before any operation is called and outlive the calls. (The field's name
  // is fixed; it holds an HttpClient, not another service client.)
  platform::HttpClient* Client = nullptr;
  // Where every request goes: ServiceUrlOf() the service host.
  std::string ServiceUrl;

  // The archived messages of a mailbox.
  Result<models::ListMessagesResponse> ListMessages(
      const models::ListMessageRequestOptions& options) const;

  // The details of one message, with or without its body. An id of 0 or
  // below is not sent.
  Result<models::ViewMessageResponse> ViewMessage(
      const models::ViewMessageRequestOptions& options,
      models::Bodies bodies = models::Bodies::kKept) const;
};

}  // namespace mxarc::api

#endif  // MXARC_API_COMPLIANCE_EXPORT_H_
