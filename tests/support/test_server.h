#ifndef MXARC_TESTS_SUPPORT_TEST_SERVER_H_
#define MXARC_TESTS_SUPPORT_TEST_SERVER_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/error.h"

namespace mxarc::support {

// The folder of the committed test certificates: ca.pem (the test CA),
// server.pem/.key (127.0.0.1 and localhost), other_host.pem/.key (another
// host name, same CA), untrusted_ca.pem and untrusted.pem/.key (127.0.0.1,
// signed by a CA nobody trusts).
std::string CertsDir();

// One answer the server gives.
struct CannedAnswer {
  int status = 200;
  // Sent after the status line, in this order (for example "Location");
  // "{port}" in a value stands for the server's port.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The body is sent this many times over, one copy after the other, so a
  // huge answer needs no huge string in the test.
  size_t body_repeats = 1;
  // When true, no Content-Length is sent: the body ends where the
  // connection closes.
  bool no_content_length = false;
  // When set, Content-Length still announces the whole body but only this
  // many bytes of it are sent before the connection is closed.
  std::optional<size_t> cut_after;
  // When set, like cut_after, but once the client has received those bytes
  // the connection is reset (TCP RST) instead of closed.
  std::optional<size_t> reset_after;
  // When not 0, one more header, "X-Filler", with this many bytes of "a" as
  // its value, is sent after `headers`.
  size_t filler_header_bytes = 0;
  // When true the request is read and recorded but never answered: the
  // connection stays open, silent, until the client hangs up or the server
  // stops. Such a request does not count as answered.
  bool never_answer = false;
  // When set, the body is sent in pieces of `bytes` with a pause of `pause`
  // before each, as over a slow link; the status line and headers go at
  // once.
  struct Trickle {
    size_t bytes = 1;
    std::chrono::milliseconds pause{0};
  };
  std::optional<Trickle> trickle;
};

// A request as it arrived: its first line and its header lines in the order
// and spelling received, without line ends.
struct ReceivedRequest {
  std::string request_line;
  std::vector<std::string> header_lines;
};

struct ServerOptions {
  // 0 lets the system pick a free port; port() tells which.
  int port = 0;
  // PEM files of the certificate (chain) and key; empty means server.pem and
  // server.key from CertsDir().
  std::string certificate_file;
  std::string key_file;
  // The answer for each request target; targets not listed get
  // default_answer.
  std::map<std::string, CannedAnswer> answers;
  CannedAnswer default_answer;
  // Called on the server's thread with each request before it is answered.
  std::function<void(const ReceivedRequest&)> on_request;
};

// A small HTTPS/1.1 server on 127.0.0.1 for tests: one connection at a time,
// one request per connection ("Connection: close"), canned answers. It
// listens as soon as Start returns and stops when destroyed.
class TestServer {
 public:
  static Result<std::unique_ptr<TestServer>> Start(ServerOptions options);
  ~TestServer();

  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int port() const { return port_; }

  // "https://127.0.0.1:PORT" followed by `path`.
  std::string Url(const std::string& path) const;

  // The requests received so far, oldest first.
  std::vector<ReceivedRequest> Requests() const;

  // Waits until `count` requests have been answered or `limit` has passed;
  // true in the first case.
  bool WaitForAnswered(size_t count, std::chrono::milliseconds limit) const;

 private:
  struct Tls;

  TestServer(ServerOptions options, int listen_fd, int port, int wake_read,
             int wake_write, std::unique_ptr<Tls> tls);
  void serve();
  void handleConnection(int fd);

  ServerOptions options_;
  int listen_fd_;
  int port_;
  int wake_read_;
  int wake_write_;
  std::unique_ptr<Tls> tls_;

  mutable std::mutex mutex_;
  mutable std::condition_variable answered_changed_;
  std::vector<ReceivedRequest> requests_;
  size_t answered_ = 0;

  std::thread thread_;
};

}  // namespace mxarc::support

#endif  // MXARC_TESTS_SUPPORT_TEST_SERVER_H_
