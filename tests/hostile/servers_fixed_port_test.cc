// Hostile servers: the test build against the local HTTPS server on the
// fixed test port.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "gtest/gtest.h"
#include "one_row_answer.h"
#include "test_server.h"

namespace mxarc::hostile {
namespace {

using support::CannedAnswer;
using support::ServerOptions;
using support::TestServer;

// The list call most of these tests run. The call near the end with odd bytes shows where such
// options go: -u becomes X-Auth-User, -p X-Auth-Password and -m X-Target-User.
const std::vector<std::string> kListArgs = {
    "list", "-u", "example.com", "-p", "secret", "-m", "user@example.com"};

// The service of the test build with `answer` for every request; with
// `certificate`, that file and its .key beside it from the test certificates.
std::unique_ptr<TestServer> startService(CannedAnswer answer,
                                         const std::string& certificate = "") {
  // The test build calls one fixed port, so two of these servers cannot stand at the same time. A
  // caller has to let one go before it starts the next; the loops below do so by letting the
  // pointer go out of scope at the end of each round.
  ServerOptions options;
  options.port = TestServicePort();
  options.default_answer = std::move(answer);
  if (!certificate.empty()) {
    options.certificate_file = support::CertsDir() + "/" + certificate + ".pem";
    options.key_file = support::CertsDir() + "/" + certificate + ".key";
  }
  Result<std::unique_ptr<TestServer>> server = TestServer::Start(options);
  // The failure is recorded without leaving the caller, because ASSERT macros need a function that
  // returns void. Callers therefore check the pointer before they run the program.
  if (!server.ok()) {
    ADD_FAILURE() << server.error().message();
    return nullptr;
  }
  return std::move(server).value();
}

CannedAnswer answerWith(std::string_view body) {
  CannedAnswer answer;
  // Copied by length, not up to a terminator, so a body may hold NUL bytes; the test of
  // undecodable answers depends on that.
  answer.body = std::string(body);
  return answer;
}

// Returns the result of a finished run, so the server must already be listening when this is
// called. Tests that act while the program is still waiting use Child::Start instead.
ChildResult runTestBuild(const std::vector<std::string>& args) {
  return RunChild(Options(TestBuildPath(), args, ""));
}

// A plain TCP listener on 127.0.0.1 (a free port unless given one) that
// accepts only when asked; the system completes connections made to it
// meanwhile, which Accept() then hands over.
class SilentListener {
 public:
  explicit SilentListener(int port = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Lets the fixed port be bound again while closed connections of an earlier test still linger
    // on it in TIME_WAIT.
    const int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof address;
    // The order matters: bind settles the port, listen makes the system complete connections from
    // then on, and getsockname writes the port really bound back into address. A failure marks the
    // test as failed but does not stop it, as a constructor cannot use ASSERT.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) !=
            0) {
      ADD_FAILURE() << "cannot listen on 127.0.0.1:" << port;
    }
    // For port 0 this is the port the system picked. The non-blocking mode set next makes Accept()
    // return -1 at once when nothing is waiting, which the polling loop and Connected() rely on.
    port_ = ntohs(address.sin_port);
    ::fcntl(fd_, F_SETFL, O_NONBLOCK);
  }
  ~SilentListener() { ::close(fd_); }

  int port() const { return port_; }

  // A connection made so far, which the caller closes, or -1.
  int Accept() const { return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC); }

  // Takes the waiting connection off the queue and closes it, so each connection is reported once
  // and a second call tells only of a further one.
  bool Connected() const {
    const int connection = Accept();
    if (connection < 0) return false;
    ::close(connection);
    return true;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Sends SIGINT to the waiting `child`, which must end promptly, killed by
// the signal or by a clean exit, having printed nothing but the banner.
void expectEndsOnInterrupt(Child& child) {
  // A failed ASSERT in this helper leaves the helper alone, not the test that called it, so the
  // caller's clean-up after the call still runs.
  ASSERT_EQ(0, ::kill(child.pid(), SIGINT));
  const ChildResult run = child.Wait(std::chrono::seconds(10));
  ASSERT_TRUE(run.finished) << "Ctrl-C did not end the waiting program";
  // Three endings count as prompt: death by the signal itself, a normal exit with 0, and 130,
  // which is the shell convention of 128 plus signal number 2.
  EXPECT_TRUE(run.signal == SIGINT || run.status == 0 || run.status == 130)
      << "status " << run.status << ", signal " << run.signal;
  // No row and no error text may follow the banner: an answer cut off by the user must not be
  // reported as a broken one.
  EXPECT_EQ(Banner(), run.out);
  EXPECT_EQ("", run.err);
}

TEST(HostileServers, ARequestNeverAnsweredWaitsUntilInterrupted) {
  CannedAnswer silent;
  silent.never_answer = true;
  std::unique_ptr<TestServer> server = startService(silent);
  ASSERT_TRUE(server);
  std::unique_ptr<Child> child =
      Child::Start(Options(TestBuildPath(), kListArgs, ""));
  ASSERT_TRUE(child);
  // Polls for up to 2000 times 10 ms, about 20 seconds, and stops as soon as the request is
  // recorded. Interrupting earlier could hit the program before it has sent anything, which would
  // test another state.
  for (int round = 0; round < 2000 && server->Requests().empty(); ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(1u, server->Requests().size()) << "the request never arrived";
  // The connection stands, so no connect time-out applies: the request
  // waits for its answer.
  EXPECT_TRUE(child->Running());

  expectEndsOnInterrupt(*child);
}

TEST(HostileServers, AServerSilentBeforeTheHandshakeIsInterruptedToo) {
  // Listens before the child starts, so the connection cannot be refused. Nothing here ever reads
  // or writes TLS, which leaves the client waiting for the first handshake reply.
  SilentListener service(TestServicePort());
  std::unique_ptr<Child> child =
      Child::Start(Options(TestBuildPath(), kListArgs, ""));
  ASSERT_TRUE(child);
  // Held open until the child has ended. Closing it sooner would show the client an end of the
  // connection, and it could then stop for that reason instead of the signal.
  int held = -1;
  for (int round = 0; round < 2000 && held < 0; ++round) {
    held = service.Accept();
    if (held < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(held, 0) << "the program never connected";
  // Waiting for the handshake, within the connect time-out.
  EXPECT_TRUE(child->Running());
  expectEndsOnInterrupt(*child);
  ::close(held);
}

TEST(HostileServers, AnAnswerTrickledInSmallPiecesPrintsWhatAFastOnePrints) {
  std::string rows;
  for (int id = 1; id <= 40; ++id) {
    rows += "<row><id>" + std::to_string(id) +
            "</id><received>2021-10-04 11:02:38</received></row>\n";
  }
  // Pieces of 7 bytes split the two- and three-byte characters of the body.
  const std::string view_document =
      "<response>\n<row><id>17</id><from>j\xC3\xBCrgen@example.de</from>"
      "<subject>Q3 \xE2\x80\x93 final</subject><body>Revenue: 1 240 000 "
      "\xE2\x82\xAC\nTokyo: \xE5\xB1\xB1\xE7\x94\xB0</body>"
      "<bodytype>text/plain</bodytype><received>now</received></row>\n"
      "</response>\n";
  // Each case is run twice with the same arguments and document, first sent whole and then in
  // pieces, and the two outputs are compared.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string document;
    CannedAnswer::Trickle trickle;
  };
  // The list is 2534 bytes long, so pieces of 64 bytes make 40 of them and the slow run takes
  // about four seconds.
  const Case cases[] = {
      {"a list of 40 rows, 64 bytes every 100 ms",
       kListArgs,
       "<response>\n" + rows + "</response>\n",
       {64, std::chrono::milliseconds(100)}},
      {"a view with its body, 7 bytes every 20 ms",
       {"view", "-u", "example.com", "-p", "secret", "-i", "17",
        "--include-body"},
       view_document,
       {7, std::chrono::milliseconds(20)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TestServer> fast = startService(answerWith(c.document));
    ASSERT_TRUE(fast);
    const ChildResult expected = runTestBuild(c.args);
    // Frees the fixed port; the slow server started below could not bind it while this one stands.
    fast.reset();
    ASSERT_TRUE(expected.finished);
    ASSERT_EQ(0, expected.status);
    // The program exits with 0 for a decoder error as well, so the status does not show that the
    // fast run worked. Without this check, two runs failing with the same message would pass as
    // equal.
    ASSERT_TRUE(expected.out.find("XML") == std::string::npos) << expected.out;

    CannedAnswer slow = answerWith(c.document);
    slow.trickle = c.trickle;
    std::unique_ptr<TestServer> server = startService(slow);
    ASSERT_TRUE(server);
    const ChildResult run = runTestBuild(c.args);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(expected.out, run.out);
    EXPECT_EQ("", run.err);
  }
}

TEST(HostileServers, CtrlCDuringADownloadEndsTheRunAtOnce) {
  // Ten bytes every 200 ms: a quarter of an hour for the whole answer.
  CannedAnswer slow =
      answerWith("<response>\n" + Repeat("<row><id>7</id></row>\n", 2000) +
                 "</response>\n");
  slow.trickle = CannedAnswer::Trickle{10, std::chrono::milliseconds(200)};
  std::unique_ptr<TestServer> server = startService(slow);
  ASSERT_TRUE(server);
  std::unique_ptr<Child> child =
      Child::Start(Options(TestBuildPath(), kListArgs, ""));
  ASSERT_TRUE(child);
  // Waits up to about 20 seconds for the request, so that the pause below is measured from the
  // arrival of the request and not from the start of the process.
  for (int round = 0; round < 2000 && server->Requests().empty(); ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(1u, server->Requests().size()) << "the request never arrived";
  // A few pieces of the body are in by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  // After 700 ms only a few of the roughly 4400 pieces can have been sent, so a program that has
  // already ended did not wait for the whole body.
  EXPECT_TRUE(child->Running());

  expectEndsOnInterrupt(*child);
}

TEST(HostileServers, AConnectionResetInTheBodyPrintsTheDecodersError) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // Number of body bytes sent before the connection is reset. It decides the line number in the
    // expected message, since the decoder counts the line breaks it has received.
    size_t sent;
    std::string line;
  };
  std::vector<std::string> view = {
      "view", "-u", "example.com", "-p", "secret", "--include-body", "-i", "7"};
  const Case cases[] = {
      {"list, inside the first line", kListArgs, 5,
       "XML syntax error on line 1: unexpected EOF\n"},
      {"list, inside a row", kListArgs, 20,
       "XML syntax error on line 2: unexpected EOF\n"},
      {"view, before the end tag", view, 60,
       "XML syntax error on line 3: unexpected EOF\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CannedAnswer answer = answerWith(kOneRowDocument);
    answer.reset_after = c.sent;
    std::unique_ptr<TestServer> server = startService(answer);
    ASSERT_TRUE(server);
    const ChildResult run = runTestBuild(c.args);
    ASSERT_TRUE(run.finished);
    // A broken answer is still a completed run for the program: status 0, the message on standard
    // output after the banner, and nothing on standard error.
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(Banner() + c.line, run.out);
    EXPECT_EQ("", run.err);
  }
}

TEST(HostileServers, AGiganticHeaderGivesOneClearLineAndALargeOneAnAnswer) {
  {
    // Each half has its own block, so the first server is destroyed and the port is free before
    // the second one starts.
    SCOPED_TRACE("a header of a megabyte");
    CannedAnswer answer = answerWith(kOneRowDocument);
    answer.filler_header_bytes = 1 << 20;
    std::unique_ptr<TestServer> server = startService(answer);
    ASSERT_TRUE(server);
    const ChildResult run = runTestBuild(kListArgs);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.err);
    ASSERT_TRUE(run.out.starts_with(Banner()));
    const std::string line = run.out.substr(Banner().size());
    // This check also covers an empty line. With no text, size() - 1 wraps around to the same
    // value as npos, and the comparison below would hold.
    EXPECT_TRUE(line.ends_with("\n")) << line;
    // The first line break must be the last character, so the message is exactly one line: for
    // "abc\n" both sides are 3.
    EXPECT_EQ(line.size() - 1, line.find('\n')) << line;
    EXPECT_NE(std::string::npos, line.find("header")) << line;
    EXPECT_EQ(std::string::npos, line.find("aaaa")) << line;
  }
  {
    SCOPED_TRACE("a header of 60 KB");
    CannedAnswer answer = answerWith(kOneRowDocument);
    // Large but within what the client accepts, so the row has to be printed as if the extra
    // header were not there.
    answer.filler_header_bytes = 60000;
    std::unique_ptr<TestServer> server = startService(answer);
    ASSERT_TRUE(server);
    const ChildResult run = runTestBuild(kListArgs);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(Banner() + std::string(kOneRowTable), run.out);
    EXPECT_EQ("", run.err);
  }
}

TEST(HostileServers, RedirectsToAnotherOriginAreNotFollowed) {
  // Stands on a free port for the whole test and plays the other origin. It never speaks, but the
  // system completes a connection made to it, so even an attempt that goes no further is noticed.
  SilentListener elsewhere;
  const std::string port = std::to_string(elsewhere.port());
  struct Case {
    int status;
    std::string location;
  };
  // The targets differ from the service in port throughout, and between them cover five redirect
  // codes, both schemes, the host given as a name and as an address, and a location without a
  // scheme, which takes that of the request.
  const Case cases[] = {
      {302, "https://localhost:" + port + "/download/"},
      {301, "http://127.0.0.1:" + port + "/download/"},
      {307, "https://127.0.0.1:" + port + "/download/"},
      {308, "http://localhost:" + port + "/"},
      {303, "//localhost:" + port + "/download/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    CannedAnswer answer = answerWith(kOneRowDocument);
    answer.status = c.status;
    answer.headers = {{"Location", c.location}};
    std::unique_ptr<TestServer> server = startService(answer);
    ASSERT_TRUE(server);
    const ChildResult run = runTestBuild(kListArgs);
    ASSERT_TRUE(run.finished);
    // The redirect itself is the answer.
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(Banner() + std::string(kOneRowTable), run.out);
    EXPECT_EQ("", run.err);
    EXPECT_EQ(1u, server->Requests().size());
    // Asked after the program has ended, so a connection it made is already in the queue and the
    // non-blocking accept finds it without waiting.
    EXPECT_FALSE(elsewhere.Connected()) << "the credentials went elsewhere";
  }
}

TEST(HostileServers, CertificatesNotMadeForTheServiceAreRefused) {
  const char* const certificates[] = {"other_host", "untrusted"};
  for (const char* certificate : certificates) {
    SCOPED_TRACE(certificate);
    std::unique_ptr<TestServer> server =
        startService(answerWith(kOneRowDocument), certificate);
    ASSERT_TRUE(server);
    const ChildResult run = runTestBuild(kListArgs);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.err);
    ASSERT_TRUE(run.out.starts_with(Banner()));
    const std::string line = run.out.substr(Banner().size());
    // Only the start of the message is fixed; what follows it may vary, as long as it stays on the
    // same line.
    EXPECT_TRUE(
        line.starts_with("SSL peer certificate or SSH remote key was not OK"))
        << line;
    EXPECT_EQ(line.size() - 1, line.find('\n')) << line;
    // Refusal has to come during the handshake, before the request with its password headers is
    // written. A check made after the answer would print the same line but leave a request here.
    EXPECT_TRUE(server->Requests().empty()) << "a request was sent";
  }
}

TEST(HostileServers, AnswersThatAreNotUtf8XmlPrintTheDecodersError) {
  struct Case {
    const char* name;
    std::string body;
    std::string line;
  };
  // Bodies with NUL bytes are built with an explicit length, since a plain literal would end at
  // the first one. The piece up to </received> counts 49 bytes with its NUL, and the UTF-16 text
  // is a mark of 2 bytes plus 4 characters of 2 bytes.
  const Case cases[] = {
      {"a stray byte",
       "<response><row><id>7</id><received>a\xff</received></row></response>",
       "XML syntax error on line 1: invalid UTF-8\n"},
      {"a NUL byte",
       std::string("<response><row><id>7</id><received>a\0b</received>", 49) +
           "</row></response>",
       "XML syntax error on line 1: illegal character code U+0000\n"},
      {"UTF-16 with a byte-order mark", std::string("\xff\xfe<\0r\0/\0>\0", 10),
       "XML syntax error on line 1: invalid UTF-8\n"},
      {"a declared UTF-16",
       "<?xml version=\"1.0\" encoding=\"UTF-16\"?><response/>",
       "xml: unsupported encoding \"UTF-16\"; only UTF-8 is supported\n"},
      {"full-width digits",
       "<response><row><id>\xef\xbc\x91</id></row></response>",
       "invalid id \"\xef\xbc\x91\": invalid syntax\n"},
      {"only NUL bytes", std::string(4, '\0'),
       "XML syntax error on line 1: illegal character code U+0000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TestServer> server = startService(answerWith(c.body));
    ASSERT_TRUE(server);
    const ChildResult run = runTestBuild(kListArgs);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(Banner() + c.line, run.out);
    EXPECT_EQ("", run.err);
  }
}

TEST(HostileServers, ArgumentsThatAreNotUtf8GoOutUnchanged) {
  std::unique_ptr<TestServer> server =
      startService(answerWith(kOneRowDocument));
  ASSERT_TRUE(server);
  // The bytes 0xFE and 0xFF occur nowhere in UTF-8, and 0xC3 at the end of a text is a character
  // cut in half. A client that repaired or refused them would change the headers compared below.
  const ChildResult run = runTestBuild(
      {"view", "-u", "d\xfe", "-p", "pw\xc3", "-m", "us\xff@x", "-i", "7"});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", run.err);
  ASSERT_EQ(1u, server->Requests().size());
  // Kept as one copy, so that the iterators compared in the loop belong to the same vector.
  const std::vector<std::string> lines = server->Requests()[0].header_lines;
  for (const std::string expected :
       {"X-Action: view", "X-Auth-User: d\xfe", "X-Auth-Password: pw\xc3",
        "X-Target-User: us\xff@x", "X-Target-User-Message-Id: 7"}) {
    SCOPED_TRACE(expected);
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), expected));
  }
}

TEST(HostileServers, AClosedOrBrokenStandardOutputStillSendsOneRequest) {
  // The answer's status varies as well, because a failed call takes another path to its output
  // than a decoded answer.
  struct Case {
    const char* name;
    Sink out;
    int answer_status;
  };
  const Case cases[] = {
      {"closed, an answer", Sink::kClosed, 200},
      {"closed, a failed call", Sink::kClosed, 401},
      {"broken pipe, an answer", Sink::kBrokenPipe, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CannedAnswer answer = answerWith(kOneRowDocument);
    answer.status = c.answer_status;
    std::unique_ptr<TestServer> server = startService(answer);
    ASSERT_TRUE(server);
    ChildOptions options = Options(TestBuildPath(), kListArgs, "");
    options.out = c.out;
    const ChildResult run = RunChild(options);
    ASSERT_TRUE(run.finished);
    // Writing to a pipe without a reader raises SIGPIPE, which ends a process by default; signal 0
    // shows that the program did not die of it.
    EXPECT_EQ(0, run.signal);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.err);
    // Nothing meant for standard output went down the connection instead.
    ASSERT_EQ(1u, server->Requests().size());
    // With descriptor 1 closed, the next descriptor opened gets the lowest free number, which
    // could be the socket. Output for the user would then be sent to the server and garble the
    // request or add another.
    EXPECT_EQ("GET /download/ HTTP/1.1", server->Requests()[0].request_line);
  }
}

}  // namespace
}  // namespace mxarc::hostile
