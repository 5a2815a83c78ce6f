/*
 * Turns call options into an HTTP request, sends it through the client's transport and hands back
 * the answer's bytes. Each stage returns its error at once, so a refused header means nothing is
 * sent.
 */
#include <cassert>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "api/call_internal.h"
#include "platform/http_policy.h"

namespace mxarc::api {

Result<platform::HttpRequest> newRequest(const newRequestOptions& options,
                                         std::string_view service_url) {
  platform::HttpRequest request;
  request.method = options.Method;
  request.url = options.Url.empty() ? std::string(service_url) : options.Url;
  const executeCallOptions& call = options.Call;
  request.headers = {
      {"X-Action", call.Action},
      {"X-Auth-User", call.Authentication.Username},
      {"X-Auth-Password", call.Authentication.Password},
      {"X-Target-User", call.Impersonation.TargetUser},
  };
  // An id of 42 adds the header with "42"; 0 or -1 adds none.
  if (call.Impersonation.TargetUserMessageId > 0) {
    request.headers.emplace_back(
        "X-Target-User-Message-Id",
        std::to_string(call.Impersonation.TargetUserMessageId));
  }
  // Runs after the optional id header is appended, so that one is checked too; the first refused
  // header decides the error.
  for (const auto& [name, value] : request.headers) {
    // Refused here already, so the error names the request's own header
    // whatever HTTP client sends it.
    Result<void> checked = platform::CheckHeaderValue(name, value);
    if (!checked.ok()) return checked.error();
  }
  return request;
}

Result<std::shared_ptr<platform::AnswerBytes>> executeCall(
    const ComplianceExportClient& client, const newRequestOptions& options) {
  // The caller must have set Client; it is only borrowed here.
  assert(client.Client != nullptr);
  platform::HttpClient& http = *client.Client;
  Result<platform::HttpRequest> request =
      newRequest(options, client.ServiceUrl);
  if (!request.ok()) return request.error();
  Result<platform::HttpResponse> response = http.Send(request.value());
  if (!response.ok()) return response.error();
  // The service answers with 3xx (and any other status below 400) as success.
  if (response.value().status >= 400) {
    // A 404 ends in "Status code 404", and the answer's body is dropped.
    return Error("The request failed to complete. Status code " +
                 std::to_string(response.value().status));
  }
  // Passes on the pointer, so the body itself is not copied.
  std::shared_ptr<platform::AnswerBytes> body =
      std::move(response).value().bytes;
  // An answer without a buffer becomes an empty one, sparing callers a separate null case.
  if (body == nullptr) return platform::AnswerBytes::Copy({});
  return body;
}

}  // namespace mxarc::api
