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
#include "platform/growing_bytes_posix.h"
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
  std::shared_ptr<GrowingBytes> body;
  bool in_final_headers = false;
  bool headers_complete = false;
  // The body outgrew the memory left; the transfer was stopped.
  bool out_of_memory = false;
};

// No exception may unwind through libcurl's C frames, and none is thrown: a
// body that outgrows the memory stops the transfer instead, by taking none of
// the bytes.
size_t onBody(char* data, size_t size, size_t count, void* user) {
  Transfer& transfer = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  GrowingBytes& body = *transfer.body;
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
  if (!body.Append(data, bytes)) {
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
  Result<void> checked = CheckRequest(request);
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

  std::unique_ptr<CURL, decltype(api.easy_cleanup)> easy(api.easy_init(),
                                                         api.easy_cleanup);
  if (!easy) return Error("cannot initialise libcurl");

  std::unique_ptr<curl_slist, decltype(api.slist_free_all)> header_list(
      nullptr, api.slist_free_all);
  for (const auto& [name, value] : request.headers) {
    curl_slist* longer =
        api.slist_append(header_list.get(), headerLine(name, value).c_str());
    if (longer == nullptr) return Error("out of memory building the request");
    // The grown list's head now owns every entry, the old ones included.
    (void)header_list.release();
    header_list.reset(longer);
  }

  std::string ca_bundle;
  if (!extra_ca_file_.empty()) {
    // A CA blob replaces the default CA file, so it carries the system
    // bundle too; the default CA directory stays in use beside it.
    char* system_bundle = nullptr;
    if (api.easy_getinfo(easy.get(), CURLINFO_CAINFO, &system_bundle) ==
            CURLE_OK &&
        system_bundle != nullptr) {
      Result<std::string> system = readWholeFile(system_bundle);
      if (system.ok()) ca_bundle = std::move(system).value() + "\n";
    }
    Result<std::string> extra = readWholeFile(extra_ca_file_);
    if (!extra.ok()) return extra.error();
    ca_bundle += extra.value();
  }

  const auto fresh_transfer = [&api, &easy] {
    Transfer fresh;
    fresh.api = &api;
    fresh.easy = easy.get();
    fresh.body = std::make_shared<GrowingBytes>();
    return fresh;
  };
  Transfer transfer = fresh_transfer();
  char error_buffer[CURL_ERROR_SIZE] = {};
  CURLcode failed = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (failed == CURLE_OK) failed = api.easy_setopt(easy.get(), option, value);
  };
  set(CURLOPT_ERRORBUFFER, error_buffer);
  // The proxy settings are given, so libcurl never reads the environment
  // itself: an empty proxy is none, and so is an unset one, as libcurl
  // would find none then.
  set(CURLOPT_PROXY, proxy_.proxy ? proxy_.proxy->c_str() : "");
  set(CURLOPT_NOPROXY, proxy_.no_proxy.c_str());
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_HTTPGET, 1L);
  set(CURLOPT_HTTPHEADER, header_list.get());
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
  set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
  set(CURLOPT_HEADERFUNCTION, onHeader);
  set(CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
  curl_blob blob{};
  if (!ca_bundle.empty()) {
    blob.data = ca_bundle.data();
    blob.len = ca_bundle.size();
    blob.flags = CURL_BLOB_NOCOPY;
    set(CURLOPT_CAINFO_BLOB, &blob);
  }
  if (failed != CURLE_OK) return Error(CurlError(api, failed, error_buffer));

  std::string url = request.url;
  for (int redirects = 0;; ++redirects) {
    transfer = fresh_transfer();
    error_buffer[0] = '\0';
    CURLcode code = api.easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    if (code == CURLE_OK) code = api.easy_perform(easy.get());
    long status = 0;
    api.easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    if (transfer.out_of_memory) return Error(std::string(kAnswerTooLarge));
    if (code != CURLE_OK && (!transfer.headers_complete || status == 0)) {
      // libcurl refuses a header line of more than 100 KB with a bare "Out
      // of memory" (older versions give no detail), which would send the
      // user looking at the wrong machine.
      if (code == CURLE_OUT_OF_MEMORY && error_buffer[0] == '\0') {
        return Error(OneLine(api.easy_strerror(code)) +
                     ": the answer's headers are too large to accept");
      }
      return Error(CurlError(api, code, error_buffer));
    }
    // From here on the whole header block arrived. A transfer that broke off
    // in the body still hands back the bytes that came, for the caller to
    // make of them what it can.
    HttpResponse response(static_cast<int>(status),
                          std::shared_ptr<FileBytes>(std::move(transfer.body)));
    if (code != CURLE_OK || !IsFollowedRedirect(response.status)) {
      return response;
    }

    char* location = nullptr;
    if (api.easy_getinfo(easy.get(), CURLINFO_REDIRECT_URL, &location) !=
            CURLE_OK ||
        location == nullptr) {
      return response;
    }
    std::string target = location;
    Result<RedirectStep> step =
        DecideRedirect(*origin, CurlOriginOf(api, target), redirects);
    if (!step.ok()) return step.error();
    if (step.value() == RedirectStep::kAnswer) return response;
    url = std::move(target);
  }
}

}  // namespace

std::unique_ptr<HttpClient> NewSystemHttpClient(std::string_view extra_ca_file,
                                                EnvironmentProxy proxy) {
  return std::make_unique<CurlHttpClient>(std::string(extra_ca_file),
                                          std::move(proxy));
}

}  // namespace mxarc::platform
