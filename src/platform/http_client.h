#ifndef MXARC_PLATFORM_HTTP_CLIENT_H_
#define MXARC_PLATFORM_HTTP_CLIENT_H_

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "platform/memory.h"
#include "platform/proxy_settings.h"

namespace mxarc::platform {

struct HttpRequest {
  std::string method;
  std::string url;
  // In the order they are sent. An empty value is sent as an empty value, not
  // left out.
  std::vector<std::pair<std::string, std::string>> headers;
};

struct HttpResponse {
  HttpResponse() = default;
  HttpResponse(int code, std::shared_ptr<AnswerBytes> body)
      : status(code), bytes(std::move(body)) {}

  int status = 0;
  // The bytes of the body that arrived, held as received so the decoder
  // keeps them without a copy; a read error mid-body leaves what was read
  // before it. Null stands for an empty body.
  std::shared_ptr<AnswerBytes> bytes;
};

// Sends one request and hands back the answer whatever its status: a 500 is a
// successful Send. Judging statuses is the caller's business.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual Result<HttpResponse> Send(const HttpRequest& request) = 0;
};

// The platform's HTTP client. It checks the server's certificate and host
// name against the system's trust store (plus `extra_ca_file` when that is
// not empty, on the platforms that can add one) and keeps to the policy of
// platform/http_policy.h: GET over HTTPS only, no header value with a CR, LF
// or NUL (refused before anything is sent), and at most 10 redirects, only
// within the same origin; any other redirect is handed back as the answer.
// Requests go through `proxy`, the proxy variables of the environment as
// ProxyFromEnvironment reads them (main reads them once), on every platform,
// and without them through the system's settings where the platform has
// any. A proxy that CheckProxy refuses fails the Send with its text, and
// nothing is sent. Creating it is cheap: the HTTP library is loaded on the
// first Send, so a run that never asks the service never loads it. Error
// texts are one line and never hold header values or a proxy's credentials.
std::unique_ptr<HttpClient> NewSystemHttpClient(std::string_view extra_ca_file,
                                                EnvironmentProxy proxy);

}  // namespace mxarc::platform

#endif  // MXARC_PLATFORM_HTTP_CLIENT_H_
