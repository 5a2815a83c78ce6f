// Running out of memory for the service's answer, or for libcurl itself,
// under a lowered address-space limit: one line on standard output and
// status 0, like any other failed call, never an abort (and no exception
// through libcurl).

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "child.h"
#include "gtest/gtest.h"
#include "test_server.h"

namespace mxarc::hostile {
namespace {

TEST(OutOfMemory, AnAnswerTooLargeForMemoryIsOneLine) {
#ifdef MXARC_HOSTILE_SANITIZED
  GTEST_SKIP() << "the sanitizers need more address space than the limit";
#endif
  struct Case {
    const char* name;
    bool content_length;
  };
  const Case cases[] = {
      {"without Content-Length", false},
      {"with a Content-Length of 4 GiB", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::ServerOptions server_options;
    server_options.port = TestServicePort();
    // 4 GiB, of which the program takes what fits before it gives up.
    server_options.default_answer.body =
        "<response><row><id>1</id><body>" + Repeat("a", (1 << 20) - 31);
    server_options.default_answer.body_repeats = 4096;
    server_options.default_answer.no_content_length = !c.content_length;
    Result<std::unique_ptr<support::TestServer>> server =
        support::TestServer::Start(server_options);
    ASSERT_TRUE(server.ok()) << server.error().message();

    ChildOptions options =
        Options(TestBuildPath(),
                {"view", "-u", "d", "-p", "x", "-m", "a@b", "-i", "1"}, "");
    options.address_space_limit = size_t{512} << 20;
    const ChildResult run = RunChild(options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0, run.signal);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(Banner() + "The answer is too large to hold in memory\n",
              run.out);
    EXPECT_EQ("", run.err);
  }
}

TEST(OutOfMemory, LibcurlThatCannotBeMappedIsNotCalledMissing) {
#ifdef MXARC_HOSTILE_SANITIZED
  GTEST_SKIP() << "the sanitizers need more address space than the limit";
#endif
  // Room for the program, not for libcurl and its TLS libraries: the loader
  // fails on one of them, and the line tells why rather than asking for a
  // package that is there.
  ChildOptions options =
      Options(TestBuildPath(), {"list", "-u", "d", "-p", "x"}, "");
  options.address_space_limit = size_t{12} << 20;
  const ChildResult run = RunChild(options);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(0, run.signal);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", run.err);
  ASSERT_TRUE(run.out.starts_with(Banner())) << run.out;
  const std::string line = run.out.substr(Banner().size());
  EXPECT_TRUE(line.starts_with("cannot load libcurl.so.4: ")) << line;
  EXPECT_TRUE(line.ends_with(": failed to map segment from shared object\n"))
      << line;
  EXPECT_EQ(std::string::npos, line.find("install")) << line;
}

// The same for output that expands: a row whose cells are tabs, under a
// series of address-space limits. Each run prints the whole table or one
// line of failure after the banner, never part of the table.
TEST(OutOfMemory, AnAnswerOfTabsPrintsWholeOrFailsInOneLine) {
#ifdef MXARC_HOSTILE_SANITIZED
  GTEST_SKIP() << "the sanitizers need more address space than the limits";
#endif
  const std::string cell = Repeat("\t", 50000);
  support::ServerOptions server_options;
  server_options.port = TestServicePort();
  server_options.default_answer.body =
      "<response><row><id>7</id><from>" + cell + "</from><to>" + cell +
      "</to><subject>" + cell + "</subject></row></response>";
  Result<std::unique_ptr<support::TestServer>> server =
      support::TestServer::Start(server_options);
  ASSERT_TRUE(server.ok()) << server.error().message();
  ChildOptions options =
      Options(TestBuildPath(),
              {"view", "-u", "d", "-p", "x", "-m", "a@b", "-i", "1"}, "");
  options.keep_out = size_t{64} << 20;
  const ChildResult whole = RunChild(options);
  ASSERT_TRUE(whole.finished);
  ASSERT_EQ(0, whole.status);
  ASSERT_EQ('+', whole.out[Banner().size()]) << whole.out.substr(0, 400);
  size_t printed = 0;
  size_t failed = 0;
  size_t in_a_row = 0;
  for (size_t limit = size_t{1} << 20;
       in_a_row < 4 && limit < (size_t{1} << 30); limit += size_t{1} << 19) {
    SCOPED_TRACE(limit);
    options.address_space_limit = limit;
    const ChildResult run = RunChild(options);
    ASSERT_TRUE(run.finished);
    // Below some limit the system's loader cannot start the program (it may
    // even crash); nothing is written then.
    if (printed + failed == 0 && run.out.empty()) continue;
    ASSERT_EQ(0, run.signal);
    ASSERT_EQ(0, run.status);
    if (run.out == whole.out) {
      ++printed;
      ++in_a_row;
      continue;
    }
    in_a_row = 0;
    ++failed;
    ASSERT_EQ(Banner(), run.out.substr(0, Banner().size()));
    const std::string line = run.out.substr(Banner().size());
    ASSERT_FALSE(line.empty());
    EXPECT_NE('+', line.front());
    EXPECT_EQ(line.size() - 1, line.find('\n')) << line;
  }
  EXPECT_NE(0u, printed);
  EXPECT_NE(0u, failed);
}

}  // namespace
}  // namespace mxarc::hostile
