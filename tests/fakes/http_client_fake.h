#ifndef MXARC_TESTS_FAKES_HTTP_CLIENT_FAKE_H_
#define MXARC_TESTS_FAKES_HTTP_CLIENT_FAKE_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/http_client.h"

namespace mxarc::fakes {

// An HttpClient that records every request and gives one canned outcome: a
// response (200 with an empty body unless set) or an error.
class FakeHttpClient : public platform::HttpClient {
 public:
  // Every Send from now on answers with `status` and `body`.
  void SetResponse(int status, std::string body);

  // Every Send from now on fails with `message`.
  void SetError(std::string message);

  // The requests sent so far, oldest first.
  const std::vector<platform::HttpRequest>& requests() const {
    return requests_;
  }

  Result<platform::HttpResponse> Send(
      const platform::HttpRequest& request) override;

 private:
  std::vector<platform::HttpRequest> requests_;
  Result<platform::HttpResponse> outcome_ =
      platform::HttpResponse{200, nullptr};
};

// The body of `response` as text; empty when no body came.
inline std::string_view BodyOf(const platform::HttpResponse& response) {
  return response.bytes ? response.bytes->view() : std::string_view();
}

}  // namespace mxarc::fakes

#endif  // MXARC_TESTS_FAKES_HTTP_CLIENT_FAKE_H_
