#include "http_client_fake.h"  // own folder: mxarc_fakes sees no include path of its own

namespace mxarc::fakes {

void FakeHttpClient::SetResponse(int status, std::string body) {
  outcome_ = platform::HttpResponse{status, platform::AnswerBytes::Copy(body)};
}

void FakeHttpClient::SetError(std::string message) {
  outcome_ = Error(std::move(message));
}

Result<platform::HttpResponse> FakeHttpClient::Send(
    const platform::HttpRequest& request) {
  requests_.push_back(request);
  return outcome_;
}

}  // namespace mxarc::fakes
