#include "api/compliance_export.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "api/call_internal.h"
#include "platform/memory.h"

namespace mxarc::api {
namespace {

// One call with `action` about `impersonation`, the answer decoded into a
// fresh Response (with `decoding`, the record's choices). The body arrives
// whole (a transfer cut off mid-body leaves what came), so the decoder sees
// exactly the bytes received.
template <typename Response, typename... Decoding>
Result<Response> call(const ComplianceExportClient& client, std::string action,
                      ExportAuthenticationImpersonation impersonation,
                      Decoding... decoding) {
  const newRequestOptions options{
      .Method = "GET",
      .Url = "",
      .Call = {.Action = std::move(action),
               .Authentication = client.Authentication,
               .Impersonation = std::move(impersonation)},
  };
  Result<std::shared_ptr<platform::AnswerBytes>> body =
      executeCall(client, options);
  if (!body.ok()) return body.error();
  Response response;
  // The record keeps the body and views into it.
  Result<void> decoded = response.FromXML(std::move(body).value(), decoding...);
  if (!decoded.ok()) return decoded.error();
  return response;
}

}  // namespace

std::string ServiceUrlOf(std::string_view host) {
  return "https://" + std::string(host) + "/download/";
}

Result<models::ListMessagesResponse> ComplianceExportClient::ListMessages(
    const models::ListMessageRequestOptions& options) const {
  return call<models::ListMessagesResponse>(
      *this, "list",
      {.TargetUser = options.MailboxEmail, .TargetUserMessageId = 0});
}

Result<models::ViewMessageResponse> ComplianceExportClient::ViewMessage(
    const models::ViewMessageRequestOptions& options,
    models::Bodies bodies) const {
  return call<models::ViewMessageResponse>(
      *this, "view",
      {.TargetUser = options.MailboxEmail,
       .TargetUserMessageId = options.MessageId},
      bodies);
}

}  // namespace mxarc::api
