#ifndef MXARC_TESTS_HOSTILE_TINYPROXY_H_
#define MXARC_TESTS_HOSTILE_TINYPROXY_H_

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "child.h"

namespace mxarc::hostile {

// The tinyproxy program, or an empty text when it is not installed.
std::string TinyproxyPath();

// A free TCP port on 127.0.0.1 at the time of asking.
int FreePort();

struct ProxyOptions {
  // The one port a CONNECT request may reach; tinyproxy refuses CONNECT to
  // any other port with 403.
  int connect_port = 0;
  // When set, tinyproxy asks for these Basic credentials: 407 without any,
  // 401 for wrong ones.
  std::optional<std::pair<std::string, std::string>> basic_auth;
};

// A tinyproxy of the test's own on a free port of 127.0.0.1, in the
// foreground, with a generated configuration and a log at level Connect.
// Destroying it stops it.
class Tinyproxy {
 public:
  // Starts tinyproxy and waits until it accepts connections; a failure
  // fails the current test and yields nothing.
  static std::unique_ptr<Tinyproxy> Start(const ProxyOptions& options);

  int port() const { return port_; }
  // "http://127.0.0.1:PORT".
  std::string Url() const;
  // The log written so far.
  std::string Log() const;

 private:
  Tinyproxy(std::unique_ptr<TempDir> dir, std::unique_ptr<Child> child,
            int port);

  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<Child> child_;
  int port_;
};

}  // namespace mxarc::hostile

#endif  // MXARC_TESTS_HOSTILE_TINYPROXY_H_
