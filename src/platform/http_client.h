#ifndef MXARC_PLATFORM_HTTP_CLIENT_H_
#define MXARC_PLATFORM_HTTP_CLIENT_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"

namespace mxarc::platform {

struct HttpRequest {
  std::string method;
  std::string url;
  // In the order they are sent.
  std::vector<std::pair<std::string, std::string>> headers;
};

struct HttpResponse {
  int status = 0;
  // The bytes of the body that arrived; a read error mid-body leaves what was
  // read before it.
  std::string body;
};

// Sends one request and hands back the answer whatever its status: a 500 is a
// successful Send. Judging statuses is the caller's business.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual Result<HttpResponse> Send(const HttpRequest& request) = 0;
};

}  // namespace mxarc::platform

#endif  // MXARC_PLATFORM_HTTP_CLIENT_H_
