// mxarc_test_server: the local HTTPS test server as a program, for tests that
// run the built mxarc against it. See Usage() below.

#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "test_server.h"

namespace {

using mxarc::support::CannedAnswer;
using mxarc::support::ReceivedRequest;
using mxarc::support::ServerOptions;
using mxarc::support::TestServer;

// Turns the command line into ServerOptions, starts a TestServer with them and keeps the process
// alive until enough requests are answered or the lifetime is over. Options are read once, left to
// right, and the answer options write through a pointer that starts at the default answer and
// moves with each --path, so their order matters. The listening line is printed only after a
// successful start, so a caller can wait for it before connecting. The exit status is 2 for bad
// options, 1 when the server does not start and 0 otherwise.
constexpr std::string_view kUsage =
    R"(usage: mxarc_test_server [options]

Serves canned answers over HTTPS on 127.0.0.1 and prints
"listening on 127.0.0.1:PORT" on stdout once it accepts connections.

  --port N             port to listen on (default 0: a free one)
  --cert FILE          certificate chain (default: the test server.pem)
  --key FILE           private key (default: the test server.key)
  --record FILE        empties FILE, then writes each request to it as it
                       arrives: the request line, the header lines, an empty
                       line
  --max-requests N     stops after answering N requests (default: no limit)
  --lifetime SECONDS   stops after this long in any case (default 60)

The answer (for every request target not given its own with --path):
  --status N           status code (default 200)
  --header 'N: V'      a header to send; repeatable; {port} in V stands
                       for the port listened on
  --body TEXT          the body (default empty)
  --body-file FILE     the body, read from FILE
  --no-content-length yes
                       sends no Content-Length: the body ends where the
                       connection closes
  --cut-after N        announces the whole body but sends only N bytes of it,
                       then closes the connection
  --reset-after N      the same, but resets the connection (TCP RST) once the
                       client has received the N bytes
  --filler-header N    adds a header X-Filler whose value is N bytes of "a"
  --never-answer yes   reads and records the request, then sends nothing and
                       keeps the connection open until the client hangs up
                       or the server stops
  --trickle B,MS       sends the body B bytes at a time, pausing MS
                       milliseconds before each piece, as a slow link does
  --path TARGET        the answer options after it apply to requests for
                       TARGET (for example /download/next) only
)";

// Accepts only text that is a number from end to end: "12x" stops before the end, "" and numbers
// too large for long long give an error code, and "-1" parses but is negative. `out` may already
// be overwritten when this returns false, as with "-1".
bool parseCount(std::string_view text, long long& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && out >= 0;
}

// Reads in binary so that the body keeps its exact bytes. `out` is left alone when the file does
// not open; an empty file gives an empty string and true.
bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream contents;
  contents << in.rdbuf();
  out = contents.str();
  return true;
}

int usageError(std::string_view message) {
  std::cerr << "mxarc_test_server: " << message << "\n\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  ServerOptions options;
  // Points into `options`, so `options` must stay where it is until parsing is over; it is moved
  // from only after the loop.
  CannedAnswer* answer = &options.default_answer;
  std::string record_path;
  long long max_requests = 0;
  long long lifetime = 60;

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    // Tested before the check for a value, because help is the only option without one. The on/off
    // options take "yes" to fit the same pairing.
    if (flag == "--help" || flag == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (i + 1 >= args.size()) return usageError(flag + " needs a value");
    // The next argument is taken whatever it looks like: `--body --path` sets the body to
    // "--path".
    const std::string& value = args[++i];
    long long number = 0;
    if (flag == "--port") {
      if (!parseCount(value, number) || number > 65535) {
        return usageError("bad port " + value);
      }
      options.port = static_cast<int>(number);
    } else if (flag == "--cert") {
      options.certificate_file = value;
    } else if (flag == "--key") {
      options.key_file = value;
    } else if (flag == "--record") {
      record_path = value;
    } else if (flag == "--max-requests") {
      if (!parseCount(value, max_requests)) return usageError("bad " + flag);
    } else if (flag == "--lifetime") {
      if (!parseCount(value, lifetime)) return usageError("bad " + flag);
    } else if (flag == "--status") {
      if (!parseCount(value, number) || number < 100 || number > 999) {
        return usageError("bad status " + value);
      }
      answer->status = static_cast<int>(number);
    } else if (flag == "--header") {
      // Splits at the first colon, so the value may hold more: "X-A: b:c" becomes "X-A" and "b:c".
      // Just one leading space is dropped, and "X-A:" gives an empty value.
      const size_t colon = value.find(':');
      if (colon == std::string::npos) return usageError("bad header " + value);
      std::string header_value = value.substr(colon + 1);
      if (!header_value.empty() && header_value[0] == ' ') {
        header_value.erase(0, 1);
      }
      answer->headers.emplace_back(value.substr(0, colon), header_value);
    } else if (flag == "--body") {
      answer->body = value;
    } else if (flag == "--body-file") {
      if (!readFile(value, answer->body)) {
        return usageError("cannot read " + value);
      }
    } else if (flag == "--cut-after") {
      if (!parseCount(value, number)) return usageError("bad " + flag);
      answer->cut_after = static_cast<size_t>(number);
    } else if (flag == "--reset-after") {
      if (!parseCount(value, number)) return usageError("bad " + flag);
      answer->reset_after = static_cast<size_t>(number);
    } else if (flag == "--filler-header") {
      if (!parseCount(value, number)) return usageError("bad " + flag);
      answer->filler_header_bytes = static_cast<size_t>(number);
    } else if (flag == "--no-content-length") {
      if (value != "yes") return usageError("--no-content-length takes yes");
      answer->no_content_length = true;
    } else if (flag == "--never-answer") {
      if (value != "yes") return usageError("--never-answer takes yes");
      answer->never_answer = true;
    } else if (flag == "--trickle") {
      // "512,20" gives pieces of 512 bytes and a pause of 20 ms. A piece needs at least one byte,
      // while the pause may be 0. The test for a missing comma must come first, since npos + 1
      // wraps to 0.
      const size_t comma = value.find(',');
      long long pause = 0;
      if (comma == std::string::npos ||
          !parseCount(std::string_view(value).substr(0, comma), number) ||
          number < 1 ||
          !parseCount(std::string_view(value).substr(comma + 1), pause)) {
        return usageError("--trickle takes BYTES,MILLISECONDS");
      }
      answer->trickle = CannedAnswer::Trickle{static_cast<size_t>(number),
                                              std::chrono::milliseconds(pause)};
    } else if (flag == "--path") {
      // A new target starts from CannedAnswer's own defaults, not from answer options given
      // earlier; naming a target again resumes its answer. Nothing points back to the default
      // answer, so its options must precede the first --path.
      answer = &options.answers[value];
    } else {
      return usageError("unknown option " + flag);
    }
  }

  if (!record_path.empty()) {
    // Emptied before the server starts, so no request can be lost to the truncation and an
    // unwritable path is reported at once.
    std::ofstream create(record_path, std::ios::binary | std::ios::trunc);
    if (!create) return usageError("cannot write " + record_path);
    // Holds its own copy of the path. Opening and closing the file for each request means its
    // record is written out when the callback returns, so a test can read it while the server
    // runs.
    options.on_request = [record_path](const ReceivedRequest& request) {
      std::ofstream out(record_path, std::ios::binary | std::ios::app);
      out << request.request_line << '\n';
      for (const std::string& line : request.header_lines) out << line << '\n';
      out << '\n';
    };
  }

  auto server = TestServer::Start(std::move(options));
  if (!server.ok()) {
    std::cerr << "mxarc_test_server: " << server.error().message() << "\n";
    return 1;
  }
  // The port comes from the server because the one asked for may be 0. Without the flush, the line
  // could sit in the buffer of a piped stdout during the wait below.
  std::cout << "listening on 127.0.0.1:" << server.value()->port() << "\n"
            << std::flush;
  // 0 means no limit, so it becomes the largest count and only the lifetime ends the wait.
  const size_t wanted = max_requests > 0 ? static_cast<size_t>(max_requests)
                                         : std::numeric_limits<size_t>::max();
  server.value()->WaitForAnswered(wanted, std::chrono::seconds(lifetime));
  return 0;
}
