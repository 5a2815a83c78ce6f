/*
 * Runs a TLS server on the loopback address that gives prepared answers, including broken, slow
 * and silent ones. Start loads the certificate, binds the socket and hands every descriptor to a
 * TestServer, whose constructor starts a thread in serve(). That thread accepts one connection at
 * a time, and handleConnection reads the request head, records it, picks an answer by target and
 * sends it. The mutex guards the recorded requests and the answered count, which the test's
 * threads read. A pipe carries the stop signal: the destructor writes one byte that is never read,
 * so every later poll on the pipe still sees it.
 */
#include "test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace mxarc::support {
namespace {

// The limit is checked before each read of up to 4096 bytes, so a head can grow to 65536 + 4096 =
// 69632 bytes before the connection is dropped.
constexpr size_t kMaxRequestHead = 64 * 1024;

// Call this right after the failing call, before anything else can change errno.
std::string systemError(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Takes the oldest entry from OpenSSL's error queue for this thread. An empty queue gives code 0
// and leaves the preset text in place.
std::string tlsError(std::string_view what) {
  const unsigned long code = ::ERR_get_error();
  char text[256] = "unknown error";
  if (code != 0) ::ERR_error_string_n(code, text, sizeof text);
  return std::string(what) + ": " + text;
}

std::string_view reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Canned";
  }
}

// Splits a request head (everything before the blank line) into its lines.
ReceivedRequest parseHead(std::string_view head) {
  ReceivedRequest request;
  bool first = true;
  size_t start = 0;
  // For "GET / HTTP/1.1\r\nHost: a" the first line ends at 14 and the next starts at 16. The last
  // line has no line end, so end becomes the size, 23, and start moves to 25, which stops the
  // loop.
  while (start < head.size()) {
    size_t end = head.find("\r\n", start);
    if (end == std::string_view::npos) end = head.size();
    std::string line(head.substr(start, end - start));
    if (first) {
      request.request_line = std::move(line);
      first = false;
    } else {
      request.header_lines.push_back(std::move(line));
    }
    start = end + 2;
  }
  return request;
}

// "GET /download/ HTTP/1.1" -> "/download/".
std::string targetOf(const std::string& request_line) {
  const size_t first = request_line.find(' ');
  if (first == std::string::npos) return "";
  // In the example above the spaces are at 3 and 14, so the target is the 10 characters from
  // position 4. Without a second space, everything after the first is the target.
  const size_t second = request_line.find(' ', first + 1);
  return request_line.substr(first + 1, second == std::string::npos
                                            ? std::string::npos
                                            : second - first - 1);
}

// SSL_write takes an int length, so each call offers at most 1 MiB and the loop moves on by what
// was taken. Empty input succeeds without a call. False means the connection is no longer usable
// for this answer.
bool writeAll(SSL* ssl, std::string_view bytes) {
  while (!bytes.empty()) {
    const int n =
        ::SSL_write(ssl, bytes.data(),
                    static_cast<int>(std::min<size_t>(bytes.size(), 1 << 20)));
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Waits until the peer has acknowledged every byte sent on `fd`, or about
// two seconds have passed, so that a reset that follows cannot overtake data
// still on its way.
void waitUntilAcknowledged(int fd) {
  for (int round = 0; round < 2000; ++round) {
    int unacknowledged = 0;
    if (::ioctl(fd, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged == 0) {
      return;
    }
    ::usleep(1000);
  }
}

}  // namespace

std::string CertsDir() { return MXARC_TEST_CERTS_DIR; }

// Owns the context from the moment Start creates it, so the early error returns free it as well.
// SSL_CTX_free accepts null.
struct TestServer::Tls {
  SSL_CTX* context = nullptr;
  ~Tls() { ::SSL_CTX_free(context); }
};

Result<std::unique_ptr<TestServer>> TestServer::Start(ServerOptions options) {
  if (options.certificate_file.empty()) {
    options.certificate_file = CertsDir() + "/server.pem";
  }
  if (options.key_file.empty()) options.key_file = CertsDir() + "/server.key";

  auto tls = std::make_unique<Tls>();
  tls->context = ::SSL_CTX_new(::TLS_server_method());
  if (tls->context == nullptr) return Error(tlsError("SSL_CTX_new"));
  ::SSL_CTX_set_min_proto_version(tls->context, TLS1_2_VERSION);
  if (::SSL_CTX_use_certificate_chain_file(
          tls->context, options.certificate_file.c_str()) != 1) {
    return Error(tlsError("certificate " + options.certificate_file));
  }
  // The key is loaded after the certificate, so OpenSSL also rejects here a key that does not
  // belong to it.
  if (::SSL_CTX_use_PrivateKey_file(tls->context, options.key_file.c_str(),
                                    SSL_FILETYPE_PEM) != 1) {
    return Error(tlsError("key " + options.key_file));
  }

  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Error(systemError("socket"));
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(options.port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 16) != 0) {
    // The error text is built before close(), which could overwrite errno. Until the constructor
    // takes over, the descriptor has no owner and each failing path must close it by hand.
    Error error(
        systemError("listen on 127.0.0.1:" + std::to_string(options.port)));
    ::close(fd);
    return error;
  }
  // With port 0 the system picks the port at bind time, so the real number has to be read back
  // from the socket.
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  const int port = ntohs(address.sin_port);

  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) {
    Error error(systemError("pipe"));
    ::close(fd);
    return error;
  }
  return std::unique_ptr<TestServer>(new TestServer(
      std::move(options), fd, port, wake[0], wake[1], std::move(tls)));
}

TestServer::TestServer(ServerOptions options, int listen_fd, int port,
                       int wake_read, int wake_write, std::unique_ptr<Tls> tls)
    : options_(std::move(options)),
      listen_fd_(listen_fd),
      port_(port),
      wake_read_(wake_read),
      wake_write_(wake_write),
      tls_(std::move(tls)) {
  // The thread starts in the constructor's body, when all members, the mutex and counters
  // included, are already initialized.
  thread_ = std::thread([this] { serve(); });
}

// The order matters: wake the thread, join it, and only then close the descriptors it polls. The
// byte does not interrupt a TLS call already blocked on a client; the socket timeouts limit that
// wait.
TestServer::~TestServer() {
  const char stop = 's';
  [[maybe_unused]] const ssize_t written = ::write(wake_write_, &stop, 1);
  thread_.join();
  ::close(listen_fd_);
  ::close(wake_read_);
  ::close(wake_write_);
}

std::string TestServer::Url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<ReceivedRequest> TestServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

bool TestServer::WaitForAnswered(size_t count,
                                 std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The condition is tested before waiting, so a count already reached returns at once. The count
  // covers the server's whole life and is not reset between calls.
  return answered_changed_.wait_for(lock, limit,
                                    [&] { return answered_ >= count; });
}

void TestServer::serve() {
  // A client that hangs up early must not kill the process with SIGPIPE; the
  // write just fails.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);

  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The stop signal is checked before the listening socket, so a waiting connection cannot delay
    // shutdown.
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    handleConnection(fd);
    ::close(fd);
  }
}

void TestServer::handleConnection(int fd) {
  // A client that stalls must not stall the server for long.
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);

  // Frees the session on every return path. SSL_set_fd does not take over the descriptor; serve()
  // closes it after this method returns.
  std::unique_ptr<SSL, decltype(&::SSL_free)> ssl(::SSL_new(tls_->context),
                                                  &::SSL_free);
  if (!ssl || ::SSL_set_fd(ssl.get(), fd) != 1) return;
  // A client that refuses the certificate ends here, before any request.
  if (::SSL_accept(ssl.get()) != 1) {
    ::ERR_clear_error();
    return;
  }

  std::string head;
  char buffer[4096];
  size_t end = std::string::npos;
  // The whole head is searched after each read, so a blank line split across two reads is still
  // found. Anything after the blank line is ignored.
  while ((end = head.find("\r\n\r\n")) == std::string::npos) {
    if (head.size() > kMaxRequestHead) return;
    const int n = ::SSL_read(ssl.get(), buffer, sizeof buffer);
    if (n <= 0) {
      ::ERR_clear_error();
      return;
    }
    head.append(buffer, static_cast<size_t>(n));
  }
  ReceivedRequest request = parseHead(std::string_view(head).substr(0, end));
  const std::string target = targetOf(request.request_line);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded before the callback and the answer, so a client that has its answer can already
    // find its request in Requests(). The lock is released before on_request runs, so the callback
    // may call Requests() itself.
    requests_.push_back(request);
  }
  if (options_.on_request) options_.on_request(request);

  // The target must match a key exactly, query string included.
  auto found = options_.answers.find(target);
  const CannedAnswer& answer =
      found != options_.answers.end() ? found->second : options_.default_answer;
  if (answer.never_answer) {
    // Silent until the client hangs up or the server is told to stop; the
    // wake-up byte is left in the pipe for serve() to see.
    for (;;) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {wake_read_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      // Whatever the client still sends is read and thrown away; a result of 0 or less means it
      // hung up or the read failed. Both ways out skip the answered count.
      if (fds[0].revents != 0 &&
          ::SSL_read(ssl.get(), buffer, sizeof buffer) <= 0) {
        ::ERR_clear_error();
        return;
      }
    }
  }
  std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " " +
                    std::string(reasonPhrase(answer.status)) + "\r\n";
  for (const auto& [name, value] : answer.headers) {
    std::string text = value;
    const std::string port = std::to_string(port_);
    // The search resumes after the inserted digits. With port 8443, "{port}" at position 18
    // becomes "8443" and the next search starts at 22.
    for (size_t at = text.find("{port}"); at != std::string::npos;
         at = text.find("{port}", at + port.size())) {
      text.replace(at, 6, port);
    }
    out += name + ": " + text + "\r\n";
  }
  if (answer.filler_header_bytes > 0) {
    out += "X-Filler: " + std::string(answer.filler_header_bytes, 'a') + "\r\n";
  }
  // Answers with status 204 or 304 have no body in HTTP, so neither a body nor a Content-Length is
  // sent for them.
  const bool has_body = answer.status != 204 && answer.status != 304;
  if (has_body && !answer.no_content_length) {
    out += "Content-Length: " +
           std::to_string(answer.body.size() * answer.body_repeats) + "\r\n";
  }
  out += "Connection: close\r\n\r\n";
  // reset_after wins when both are set. The length header above was computed from the full body:
  // with 10 bytes and a cut at 4, it announces 10 and 4 follow.
  const std::optional<size_t> cut =
      answer.reset_after ? answer.reset_after : answer.cut_after;
  std::string_view body;
  if (has_body) {
    body = answer.body;
    if (cut) body = body.substr(0, std::min(*cut, body.size()));
  }
  bool written = true;
  if (answer.trickle) {
    written = writeAll(ssl.get(), out);
    // A piece size of 0 is raised to 1; otherwise the body would never shrink and the loop would
    // not end.
    const size_t piece = std::max<size_t>(answer.trickle->bytes, 1);
    while (written && !body.empty()) {
      // The pause ends early when the server is told to stop; the wake-up
      // byte stays in the pipe for serve() to see.
      pollfd wake{wake_read_, POLLIN, 0};
      if (::poll(&wake, 1, static_cast<int>(answer.trickle->pause.count())) >
          0) {
        return;
      }
      written = writeAll(ssl.get(), body.substr(0, piece));
      body.remove_prefix(std::min(piece, body.size()));
    }
  } else if (answer.body_repeats > 1) {
    written = writeAll(ssl.get(), out);
    for (size_t i = 0; written && i < answer.body_repeats; ++i) {
      written = writeAll(ssl.get(), body);
    }
  } else {
    // Head and body go out together in one writeAll call.
    out += body;
    written = writeAll(ssl.get(), out);
  }
  if (answer.reset_after) {
    // No close_notify and a zero linger time: closing the socket sends a
    // reset.
    if (written) waitUntilAcknowledged(fd);
    const linger abort_on_close{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort_on_close,
                 sizeof abort_on_close);
  } else if (written) {
    ::SSL_shutdown(ssl.get());
  }
  ::ERR_clear_error();

  // Reached even when a write failed, so a client that hangs up midway still counts as answered; a
  // trickle stopped by shutdown does not. The count rises before serve() closes the socket, so a
  // waiting test may wake slightly before the close or reset happens.
  std::lock_guard<std::mutex> lock(mutex_);
  ++answered_;
  answered_changed_.notify_all();
}

}  // namespace mxarc::support
