#include "platform/http_client.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "platform/curl_api_curl.h"
#include "platform/http_policy.h"
#include "platform/memory.h"
#include "platform/proxy_settings.h"

namespace mxarc::platform {
namespace {

constexpr long kConnectTimeoutSeconds = 30;

// libcurl drops a header written "Name:" with nothing but white space after
// it; "Name;" is its way of sending the header with an empty value. HTTP
// ignores white space around a value, so a blank value is sent empty.
std::string headerLine(const std::string& name, const std::string& value) {
  if (value.find_first_not_of(" \t\v\f") == std::string::npos) {
    return name + ";";
  }
  return name + ": " + value;
}

Result<std::string> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return Error("cannot read the CA file " + path + ": " +
                 std::strerror(errno));
  }
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

// What one transfer collects. libcurl hands over every header line of every
// response, interim ones included; the body counts as begun once the header
// block of a final (non-1xx) response has ended.
struct Transfer {
  // Where the announced length of the answer can be asked for.
  const CurlApi* api = nullptr;
  CURL* easy = nullptr;
  // Never null; grows by a quarter at a time when no length was announced.
  std::shared_ptr<AnswerBytes> body;
  bool in_final_headers = false;
  bool headers_complete = false;
  // The body outgrew the memory left; the transfer was stopped.
  bool out_of_memory = false;
};

// The memory left to libcurl whenever it runs. Running out inside a TLS read
// can make libcurl 7.88 free a block twice and abort (setting up a
// connection takes a few MiB, for the CA certificates), so a transfer does
// not begin with less than this to spare, and a body does not grow into it.
constexpr size_t kLibcurlHeadroom = size_t{8} << 20;

// No exception may unwind through libcurl's C frames, and none is thrown: a
// body that outgrows the memory stops the transfer instead, by taking none of
// the bytes.
size_t onBody(char* data, size_t size, size_t count, void* user) {
  Transfer& transfer = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  AnswerBytes& body = *transfer.body;
  if (body.view().empty() && body.RoomLeft() < bytes) {
    // The answer's announced length is room enough for the body as a rule,
    // so it is taken at once. A length too large for the memory left is only
    // a guess that does not count: the body then grows as it comes, like one
    // without a length.
    curl_off_t length = -1;
    if (transfer.api->easy_getinfo(transfer.easy,
                                   CURLINFO_CONTENT_LENGTH_DOWNLOAD_T,
                                   &length) == CURLE_OK &&
        length > 0 && static_cast<unsigned long long>(length) < SIZE_MAX) {
      (void)body.Reserve(static_cast<size_t>(length));
    }
  }
  const bool grows = body.RoomLeft() < bytes;
  if (!body.Append(data, bytes) || (grows && !CanTake(kLibcurlHeadroom))) {
    transfer.out_of_memory = true;
    return 0;
  }
  return bytes;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  Transfer& transfer = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    const size_t space = line.find(' ');
    transfer.in_final_headers = space != std::string_view::npos &&
                                space + 1 < line.size() &&
                                line[space + 1] != '1';
    transfer.headers_complete = false;
  } else if ((line == "\r\n" || line == "\n") && transfer.in_final_headers) {
    transfer.headers_complete = true;
  }
  return size * count;
}

// Some of libcurl's messages quote the proxy URL whole ("Unsupported proxy
// scheme for 'socks9://user:pass@host'"), so every error text loses the
// credentials of the proxy in use.
std::string withoutProxyCredentials(const std::string& text,
                                    const EnvironmentProxy& proxy) {
  return HideProxyCredentials(
      HideProxyCredentials(text, proxy.proxy.value_or("")), "");
}

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// The request's headers as libcurl's list.
Result<HeaderList> headerListOf(const CurlApi& api,
                                const HttpRequest& request) {
  HeaderList list(nullptr, api.slist_free_all);
  for (const auto& [name, value] : request.headers) {
    curl_slist* longer =
        api.slist_append(list.get(), headerLine(name, value).c_str());
    if (longer == nullptr) return Error("out of memory building the request");
    // The grown list's head now owns every entry, the old ones included.
    (void)list.release();
    list.reset(longer);
  }
  return list;
}

// The CA certificates to hand libcurl in memory: empty, for libcurl's own,
// when there is no extra CA file.
Result<std::string> caBundleOf(const CurlApi& api, CURL* easy,
                               const std::string& extra_ca_file) {
  if (extra_ca_file.empty()) return std::string();
  // A CA blob replaces the default CA file, so it carries the system bundle
  // too; the default CA directory stays in use beside it.
  std::string bundle;
  char* system_bundle = nullptr;
  if (api.easy_getinfo(easy, CURLINFO_CAINFO, &system_bundle) == CURLE_OK &&
      system_bundle != nullptr) {
    Result<std::string> system = readWholeFile(system_bundle);
    if (system.ok()) bundle = std::move(system).value() + "\n";
  }
  Result<std::string> extra = readWholeFile(extra_ca_file);
  if (!extra.ok()) return extra.error();
  bundle += extra.value();
  return bundle;
}

Transfer freshTransfer(const CurlApi& api, CURL* easy) {
  Transfer fresh;
  fresh.api = &api;
  fresh.easy = easy;
  fresh.body = std::make_shared<AnswerBytes>();
  return fresh;
}

// What the handle keeps pointing at from its options on: each must outlive
// every transfer on it.
struct HandleState {
  const EnvironmentProxy* proxy = nullptr;
  curl_slist* headers = nullptr;
  // Null for libcurl's own CA certificates.
  curl_blob* ca_blob = nullptr;
  Transfer* transfer = nullptr;
  char* error_buffer = nullptr;
};

// Sets every option but the URL; the first that fails is the answer.
CURLcode setOptions(const CurlApi& api, CURL* easy, const HandleState& state) {
  CURLcode failed = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (failed == CURLE_OK) failed = api.easy_setopt(easy, option, value);
  };
  set(CURLOPT_ERRORBUFFER, state.error_buffer);
  // The proxy settings are given, so libcurl never reads the environment
  // itself: an empty proxy is none, and so is an unset one, as libcurl
  // would find none then.
  const EnvironmentProxy& proxy = *state.proxy;
  set(CURLOPT_PROXY, proxy.proxy ? proxy.proxy->c_str() : "");
  set(CURLOPT_NOPROXY, proxy.no_proxy.c_str());
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_HTTPGET, 1L);
  set(CURLOPT_HTTPHEADER, state.headers);
  // Custom headers go to the server only, never to a proxy.
  set(CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE));
  // The proxy's answer to CONNECT is not the service's: kept out of the
  // header callback, a refused tunnel cannot pass for an answer whose body
  // broke off.
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set(CURLOPT_PROTOCOLS_STR, "https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // libcurl's own redirect following cannot be limited to one origin.
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  set(CURLOPT_WRITEFUNCTION, onBody);
  set(CURLOPT_WRITEDATA, static_cast<void*>(state.transfer));
  set(CURLOPT_HEADERFUNCTION, onHeader);
  set(CURLOPT_HEADERDATA, static_cast<void*>(state.transfer));
  if (state.ca_blob != nullptr) set(CURLOPT_CAINFO_BLOB, state.ca_blob);
  return failed;
}

// Why a transfer that ended before its whole header block gave no answer.
Error transferError(const CurlApi& api, CURLcode code,
                    const char* error_buffer) {
  // libcurl refuses a header line of more than 100 KB with a bare "Out of
  // memory" (older versions give no detail), which would send the user
  // looking at the wrong machine.
  if (code == CURLE_OUT_OF_MEMORY && error_buffer[0] == '\0') {
    return Error(OneLine(api.easy_strerror(code)) +
                 ": the answer's headers are too large to accept");
  }
  return Error(CurlError(api, code, error_buffer));
}

// Where a redirect answer points, if libcurl read a target from it.
std::optional<std::string> redirectTarget(const CurlApi& api, CURL* easy) {
  char* location = nullptr;
  if (api.easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) != CURLE_OK ||
      location == nullptr) {
    return std::nullopt;
  }
  return std::string(location);
}

// Fetches `url` on the set-up handle, and the redirects it may follow from
// `origin`, each in a fresh *transfer.
Result<HttpResponse> fetchFollowing(const CurlApi& api, CURL* easy,
                                    std::string url, const Origin& origin,
                                    const HandleState& state) {
  for (int redirects = 0;; ++redirects) {
    *state.transfer = freshTransfer(api, easy);
    state.error_buffer[0] = '\0';
    CURLcode code = api.easy_setopt(easy, CURLOPT_URL, url.c_str());
    if (code == CURLE_OK && !CanTake(kLibcurlHeadroom)) {
      return Error(CurlError(api, CURLE_OUT_OF_MEMORY, ""));
    }
    if (code == CURLE_OK) code = api.easy_perform(easy);
    long status = 0;
    api.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (state.transfer->out_of_memory) {
      return Error(std::string(kAnswerTooLarge));
    }
    if (code != CURLE_OK &&
        (!state.transfer->headers_complete || status == 0)) {
      return transferError(api, code, state.error_buffer);
    }
    // From here on the whole header block arrived. A transfer that broke off
    // in the body still hands back the bytes that came, for the caller to
    // make of them what it can.
    HttpResponse response(static_cast<int>(status),
                          std::move(state.transfer->body));
    if (code != CURLE_OK || !IsFollowedRedirect(response.status)) {
      return response;
    }
    std::optional<std::string> target = redirectTarget(api, easy);
    if (!target) return response;
    Result<RedirectStep> step =
        DecideRedirect(origin, CurlOriginOf(api, *target), redirects);
    if (!step.ok()) return step.error();
    if (step.value() == RedirectStep::kAnswer) return response;
    url = std::move(*target);
  }
}

class CurlHttpClient final : public HttpClient {
 public:
  CurlHttpClient(std::string extra_ca_file, EnvironmentProxy proxy)
      : extra_ca_file_(std::move(extra_ca_file)), proxy_(std::move(proxy)) {}

  Result<HttpResponse> Send(const HttpRequest& request) override;

 private:
  Result<HttpResponse> sendWith(const CurlApi& api, const HttpRequest& request);

  std::string extra_ca_file_;
  EnvironmentProxy proxy_;
  std::optional<CurlApi> api_;
};

Result<HttpResponse> CurlHttpClient::Send(const HttpRequest& request) {
  // Checked before libcurl is even loaded: a refused request sends nothing.
  // libcurl would go directly to the server when it cannot decode the
  // proxy's credentials, so a proxy it could not use is refused here.
  Result<void> checked = CheckRequest(request);
  if (!checked.ok()) return checked.error();
  checked = CheckProxy(proxy_);
  if (!checked.ok()) return checked.error();
  if (!api_) {
    Result<CurlApi> loaded = LoadCurl();
    if (!loaded.ok()) return loaded.error();
    api_ = loaded.value();
  }
  Result<HttpResponse> answer = sendWith(*api_, request);
  if (answer.ok()) return answer;
  return Error(withoutProxyCredentials(answer.error().message(), proxy_));
}

Result<HttpResponse> CurlHttpClient::sendWith(const CurlApi& api,
                                              const HttpRequest& request) {
  const std::optional<Origin> origin = CurlOriginOf(api, request.url);
  Result<void> target_checked = CheckTarget(request.url, origin);
  if (!target_checked.ok()) return target_checked.error();

  EasyHandle easy(api.easy_init(), api.easy_cleanup);
  if (!easy) return Error("cannot initialise libcurl");
  Result<HeaderList> header_list = headerListOf(api, request);
  if (!header_list.ok()) return header_list.error();
  Result<std::string> ca_bundle = caBundleOf(api, easy.get(), extra_ca_file_);
  if (!ca_bundle.ok()) return ca_bundle.error();

  Transfer transfer = freshTransfer(api, easy.get());
  char error_buffer[CURL_ERROR_SIZE] = {};
  curl_blob blob{};
  HandleState state{.proxy = &proxy_,
                    .headers = header_list.value().get(),
                    .transfer = &transfer,
                    .error_buffer = error_buffer};
  if (!ca_bundle.value().empty()) {
    blob.data = ca_bundle.value().data();
    blob.len = ca_bundle.value().size();
    blob.flags = CURL_BLOB_NOCOPY;
    state.ca_blob = &blob;
  }
  const CURLcode failed = setOptions(api, easy.get(), state);
  if (failed != CURLE_OK) return Error(CurlError(api, failed, error_buffer));
  return fetchFollowing(api, easy.get(), request.url, *origin, state);
}

}  // namespace

std::unique_ptr<HttpClient> NewSystemHttpClient(std::string_view extra_ca_file,
                                                EnvironmentProxy proxy) {
  return std::make_unique<CurlHttpClient>(std::string(extra_ca_file),
                                          std::move(proxy));
}

}  // namespace mxarc::platform
