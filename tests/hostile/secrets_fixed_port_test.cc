// The password given with --password never shows: not in any error text,
// not on standard output, not in the debug line, whichever way a run fails.

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child.h"
#include "gtest/gtest.h"
#include "one_row_answer.h"
#include "test_server.h"

namespace mxarc::hostile {
namespace {

using support::CannedAnswer;

// Must stay above kFragments: objects at namespace scope in one file are initialized from top to
// bottom, and the array copies this string while it is built.
const std::string kPassword = "Qz7-SECRET-pw-4711";
// Parts of it, so a password cut short or split over lines still shows up.
const std::string kFragments[] = {kPassword, "Qz7-SECRET", "SECRET-pw-4711"};

// Chooses the binary in expectNoPassword. Cases about arguments run kMxarc and start no server;
// cases about the service run kTestBuild.
enum class Program { kMxarc, kTestBuild };

// The members with defaults come last, so a case about arguments can stop after `status`. It then
// has no answer, and no server is started for it.
struct Case {
  const char* name;
  Program program;
  std::vector<std::string> args;
  // The exit status the run must end with. The service failures below expect 0, the argument
  // errors 1, and the help request 0.
  int status;
  // The service's answer; without one, nothing listens on the test port.
  std::optional<CannedAnswer> answer = std::nullopt;
  // The test certificate the service presents (default: the right one).
  std::string certificate = "";
  // Whether the request reaches the service, password and all.
  bool reaches_service = false;
};

// Copies the body, because a caller may pass a view of a temporary such as "bad password " + pw,
// which is gone once the case table is built.
CannedAnswer answer(int status, std::string_view body) {
  CannedAnswer out;
  out.status = status;
  out.body = std::string(body);
  return out;
}

// Runs the cases one after another, each with a server of its own or none. A failed ASSERT returns
// from this helper and skips the remaining cases, while a failed EXPECT lets them go on.
void expectNoPassword(const std::vector<Case>& cases, const TempDir& dir) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<support::TestServer> server;
    if (c.answer) {
      support::ServerOptions options;
      // The port is the same for each case, so servers must not overlap. `server` is scoped to the
      // loop body, which destroys the previous one before the next is started.
      options.port = TestServicePort();
      options.default_answer = *c.answer;
      // An empty name leaves the certificate options at their defaults. "other_host" selects
      // other_host.pem and other_host.key, which must be given as a pair.
      if (!c.certificate.empty()) {
        options.certificate_file =
            support::CertsDir() + "/" + c.certificate + ".pem";
        options.key_file = support::CertsDir() + "/" + c.certificate + ".key";
      }
      Result<std::unique_ptr<support::TestServer>> started =
          support::TestServer::Start(options);
      ASSERT_TRUE(started.ok()) << started.error().message();
      server = std::move(started).value();
    }
    const ChildResult run = RunChild(
        Options(c.program == Program::kMxarc ? MxarcPath() : TestBuildPath(),
                c.args, dir.path()));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0, run.signal);
    EXPECT_EQ(c.status, run.status);
    EXPECT_TRUE(run.out.starts_with(Banner()));
    // Without this check a run that printed just the banner would pass the searches below without
    // having reported anything.
    EXPECT_GT(run.out.size() + run.err.size(), Banner().size())
        << "the run said nothing";
    // Both streams are searched for each fragment. Output cut to "Qz7-SECRET-p" lacks the whole
    // password but still matches "Qz7-SECRET".
    for (const std::string& fragment : kFragments) {
      EXPECT_EQ(std::string::npos, run.out.find(fragment)) << run.out;
      EXPECT_EQ(std::string::npos, run.err.find(fragment)) << run.err;
    }
    if (server) {
      // The password did travel, so its absence above means something.
      const std::vector<support::ReceivedRequest> requests = server->Requests();
      bool sent = false;
      for (const auto& request : requests) {
        for (const std::string& line : request.header_lines) {
          // Compares the whole line. If the password with a line feed were sent and split at the
          // feed, its first half would equal this line and `sent` would turn true, against the
          // case's expectation.
          sent = sent || line == "X-Auth-Password: " + kPassword;
        }
      }
      // Checked in both directions: where the case says false, as with the certificate for another
      // host, a password that arrives is a failure too.
      EXPECT_EQ(c.reaches_service, sent);
    }
  }
}

TEST(Secrets, ThePasswordStaysOutOfArgumentErrors) {
  TempDir dir;
  const std::string answer_file =
      dir.Write("answer.xml", std::string(kOneRowDocument));
  const std::string folder = dir.File("folder");
  // The directory has to exist, or its case would merely repeat the one with a missing response
  // file.
  ASSERT_EQ(0, ::mkdir(folder.c_str(), 0755));
  const std::string& pw = kPassword;
  // The password appears as a separate word, glued to -p and after =. In several cases the faulty
  // argument follows it, so the password has already been given when the fault is met.
  const std::vector<Case> cases = {
      {"list without a user", Program::kMxarc, {"list", "-p", pw}, 1},
      {"view without a user", Program::kMxarc, {"view", "--password", pw}, 1},
      {"glued to the short flag", Program::kMxarc, {"list", "-p" + pw}, 1},
      {"after =", Program::kMxarc, {"list", "--password=" + pw}, 1},
      {"with a response file",
       Program::kMxarc,
       {"list", "-F", answer_file, "-p", pw},
       1},
      {"with a response file and a user",
       Program::kMxarc,
       {"--debug", "view", "-u", "d", "--password=" + pw, "-F", answer_file},
       1},
      {"with a negative limit",
       Program::kMxarc,
       {"list", "-u", "d", "-p", pw, "--limit=-1"},
       1},
      {"before a bad limit",
       Program::kMxarc,
       {"list", "-u", "d", "-p", pw, "-L", "abc"},
       1},
      {"before an unknown flag",
       Program::kMxarc,
       {"list", "-u", "d", "-p", pw, "--bogus"},
       1},
      {"before a stray word",
       Program::kMxarc,
       {"list", "-u", "d", "-p", pw, "extra"},
       1},
      {"before a bad switch value",
       Program::kMxarc,
       {"view", "-u", "d", "-p", pw, "--include-body=maybe"},
       1},
      {"with a missing response file",
       Program::kMxarc,
       {"list", "-p", pw, "-F", "missing.xml"},
       1},
      {"with a directory as response file",
       Program::kMxarc,
       {"view", "-p", pw, "-F", folder},
       1},
      {"before the command", Program::kMxarc, {"-p", pw, "list"}, 1},
      {"with a help request", Program::kMxarc, {"list", "-p", pw, "-h"}, 0},
  };
  expectNoPassword(cases, dir);
}

TEST(Secrets, ThePasswordStaysOutOfServiceErrors) {
  TempDir dir;
  const std::string& pw = kPassword;
  const std::vector<std::string> list = {"list", "-u", "example.com",     "-p",
                                         pw,     "-m", "user@example.com"};
  std::vector<std::string> debug_list = list;
  // The flag goes in front of the command word, giving "--debug list -u ...", with the rest the
  // same as in `list`.
  debug_list.insert(debug_list.begin(), "--debug");
  const std::vector<std::string> view = {
      "view", "-u", "example.com", "--password",
      pw,     "-i", "7",           "--include-body"};
  CannedAnswer reset = answer(200, kOneRowDocument);
  reset.reset_after = 20;
  CannedAnswer huge_header = answer(200, kOneRowDocument);
  // 1 << 20 is 1,048,576 bytes of filler, while the body stays the ordinary one-row document.
  huge_header.filler_header_bytes = 1 << 20;
  CannedAnswer redirect = answer(302, "moved");
  redirect.headers = {{"Location", "http://localhost:1/download/"}};
  // The first answer repeats the password in its body, so a message that quoted the service's text
  // would be caught. "nothing listening" ends after the status, which leaves `answer` empty and
  // starts no server.
  const std::vector<Case> cases = {
      {"refused credentials", Program::kTestBuild, list, 0,
       answer(401, "bad password " + pw), "", true},
      {"refused credentials with --debug", Program::kTestBuild, debug_list, 0,
       answer(401, ""), "", true},
      {"a server error on view", Program::kTestBuild, view, 0, answer(500, ""),
       "", true},
      {"an empty answer", Program::kTestBuild, list, 0, answer(200, ""), "",
       true},
      {"a malformed answer", Program::kTestBuild, view, 0,
       answer(200, "<response><row>"), "", true},
      {"a reset mid-body", Program::kTestBuild, list, 0, reset, "", true},
      {"a gigantic header", Program::kTestBuild, list, 0, huge_header, "",
       true},
      {"a redirect elsewhere", Program::kTestBuild, view, 0, redirect, "",
       true},
      {"a certificate for another host", Program::kTestBuild, list, 0,
       answer(200, kOneRowDocument), "other_host", false},
      {"nothing listening", Program::kTestBuild, debug_list, 0},
      {"a line feed in the password",
       Program::kTestBuild,
       {"list", "-u", "example.com", "-p", pw + "\nX-Evil: 1"},
       0,
       answer(200, kOneRowDocument),
       "",
       false},
  };
  expectNoPassword(cases, dir);
}

}  // namespace
}  // namespace mxarc::hostile
