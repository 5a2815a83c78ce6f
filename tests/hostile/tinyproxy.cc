/*
 * Runs a real tinyproxy as a child process for tests that need a proxy. Start() writes a
 * configuration for a port that was free a moment ago, launches the program and probes the port
 * until it answers, trying again with a new port when the child ends early. The object returned
 * owns both the process and the directory with its configuration and log, so Log() can be read as
 * long as the object lives.
 */
#include "tinyproxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "gtest/gtest.h"

namespace mxarc::hostile {
namespace {

// The probe is a full TCP connection closed without a byte sent. On the loopback address a port
// without a listener refuses at once, so polling with this is cheap.
bool accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected =
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

std::string configuration(const ProxyOptions& options, int port,
                          const std::string& log) {
  std::string text = "Port " + std::to_string(port) +
                     "\n"
                     "Listen 127.0.0.1\n"
                     "Allow 127.0.0.1\n"
                     "Timeout 30\n"
                     "LogFile \"" +
                     log +
                     "\"\n"
                     "LogLevel Info\n"
                     "ConnectPort " +
                     std::to_string(options.connect_port) + "\n";
  if (options.basic_auth) {
    text += "BasicAuth " + options.basic_auth->first + " " +
            options.basic_auth->second + "\n";
  }
  return text;
}

}  // namespace

std::string TinyproxyPath() {
  for (const char* path : {"/usr/bin/tinyproxy", "/usr/sbin/tinyproxy",
                           "/usr/local/bin/tinyproxy"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "";
}

// Binds to port 0, reads back the port the system chose and closes the socket again. The port is
// therefore not reserved, and 0 means that a step failed.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (fd >= 0 &&
      ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

// Members are destroyed in reverse order, so child_ goes before dir_ and the process does not
// outlive the directory it logs to.
Tinyproxy::Tinyproxy(std::unique_ptr<TempDir> dir, std::unique_ptr<Child> child,
                     int port)
    : dir_(std::move(dir)), child_(std::move(child)), port_(port) {}

std::unique_ptr<Tinyproxy> Tinyproxy::Start(const ProxyOptions& options) {
  const std::string program = TinyproxyPath();
  if (program.empty()) {
    ADD_FAILURE() << "tinyproxy is not installed";
    return nullptr;
  }
  // The free port may be taken by someone else before tinyproxy binds it;
  // then it ends at once and another port is tried.
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto dir = std::make_unique<TempDir>();
    const int port = FreePort();
    const std::string config = dir->Write(
        "tinyproxy.conf", configuration(options, port, dir->File("log")));
    // With -d tinyproxy stays in the foreground, so the child watched here is the proxy itself and
    // not a parent that has already exited.
    ChildOptions child_options =
        Options(program, {"-d", "-c", config}, dir->path());
    child_options.argv0 = "tinyproxy";
    child_options.out = Sink::kDevNull;
    child_options.err = Sink::kDevNull;
    std::unique_ptr<Child> child = Child::Start(child_options);
    if (!child) return nullptr;
    // Waits at most 500 times 10 ms, about 5 seconds, and gives up on this attempt as soon as the
    // child has ended.
    for (int round = 0; round < 500 && child->Running(); ++round) {
      if (accepts(port)) {
        // The constructor is private, so std::make_unique cannot call it.
        return std::unique_ptr<Tinyproxy>(
            new Tinyproxy(std::move(dir), std::move(child), port));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ADD_FAILURE() << "tinyproxy did not start";
  return nullptr;
}

std::string Tinyproxy::Url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

// Reads the file anew on each call; a log that does not exist yet gives an empty text.
std::string Tinyproxy::Log() const {
  std::ifstream in(dir_->File("log"), std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

}  // namespace mxarc::hostile
