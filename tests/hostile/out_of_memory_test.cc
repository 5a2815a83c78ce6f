// Running out of memory for a saved answer, under a lowered address-space
// limit: a failure like any other, the response-file hard stop, never an
// abort.

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "gtest/gtest.h"

namespace mxarc::hostile {
namespace {

// Room for the program itself, far below what the answers below need.
constexpr size_t kLimit = size_t{256} << 20;

// The hard stop for `path`, and nothing else on standard output.
void expectUnableToRead(const ChildResult& run, const std::string& path) {
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(0, run.signal);
  EXPECT_EQ(2, run.status);
  EXPECT_EQ(Banner(), run.out);
  EXPECT_EQ("Unable to read file " + path + "\n", run.err);
}

const std::vector<std::vector<std::string>> kCommands = {
    {"list"}, {"view", "--include-body"}};

// Every command on the response file `path`, under the lowered limit,
// stops with "Unable to read file".
void expectEveryCommandUnableToRead(const std::string& path,
                                    const std::string& work_dir) {
  for (std::vector<std::string> args : kCommands) {
    SCOPED_TRACE(args.front());
    args.insert(args.end(), {"-F", path});
    ChildOptions options = Options(MxarcPath(), args, work_dir);
    options.address_space_limit = kLimit;
    expectUnableToRead(RunChild(options), path);
  }
}

TEST(OutOfMemory, ASparseFileOfATerabyteIsUnreadable) {
#ifdef MXARC_HOSTILE_SANITIZED
  GTEST_SKIP() << "the sanitizers need more address space than the limit";
#endif
  TempDir dir;
  const std::string path = dir.File("terabyte.xml");
  { std::ofstream create(path); }
  ASSERT_EQ(0, ::truncate(path.c_str(), off_t{1} << 40));
  expectEveryCommandUnableToRead(path, dir.path());
}

TEST(OutOfMemory, RowsThatDoNotFitMakeTheFileUnreadable) {
#ifdef MXARC_HOSTILE_SANITIZED
  GTEST_SKIP() << "the sanitizers need more address space than the limit";
#endif
  // 96 MiB of empty rows: the file fits, its sixteen million records do
  // not.
  TempDir dir;
  const std::string path = dir.File("rows.xml");
  {
    std::ofstream out(path, std::ios::binary);
    out << "<response>";
    const std::string piece = Repeat("<row/>", 1 << 16);
    for (size_t i = 0; i < 256; ++i) out << piece;
    out << "</response>";
    ASSERT_TRUE(out.good());
  }
  expectEveryCommandUnableToRead(path, dir.path());
}

TEST(OutOfMemory, EndlessStandardInputIsUnreadable) {
#ifdef MXARC_HOSTILE_SANITIZED
  GTEST_SKIP() << "the sanitizers need more address space than the limit";
#endif
  for (std::vector<std::string> args : kCommands) {
    SCOPED_TRACE(args.front());
    int pipe_fds[2];
    ASSERT_EQ(0, ::pipe2(pipe_fds, O_CLOEXEC));
    // Writes until the program is gone and the pipe breaks.
    std::thread writer([fd = pipe_fds[1]] {
      sigset_t pipe_signal;
      sigemptyset(&pipe_signal);
      sigaddset(&pipe_signal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
      const std::string piece =
          "<response>" + Repeat("<row><id>1</id></row>", 1 << 14);
      while (::write(fd, piece.data(), piece.size()) > 0) {
      }
      ::close(fd);
    });
    args.insert(args.end(), {"-F", "/dev/stdin"});
    ChildOptions options = Options(MxarcPath(), args, "");
    options.address_space_limit = kLimit;
    options.pass_fds = {{pipe_fds[0], 0}};
    const ChildResult run = RunChild(options);
    ::close(pipe_fds[0]);
    writer.join();
    expectUnableToRead(run, "/dev/stdin");
  }
}

}  // namespace
}  // namespace mxarc::hostile
