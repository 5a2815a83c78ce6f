#ifndef MXARC_TESTS_HOSTILE_CHILD_H_
#define MXARC_TESTS_HOSTILE_CHILD_H_

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mxarc::hostile {

// The built programs under test and the documentation host they show.
std::string MxarcPath();
std::string TestBuildPath();
int TestServicePort();

// The start-up banner every run writes first, exactly.
std::string Banner();

// Where a standard stream of the child goes.
enum class Sink {
  kPipe,        // captured by the test
  kClosed,      // closed before the program starts (as with ">&-")
  kBrokenPipe,  // a pipe whose reading end is already closed
  kDevNull,     // /dev/null
};

struct ChildOptions {
  std::string program;
  // The arguments after the program's name.
  std::vector<std::string> args;
  std::string argv0 = "mxarc";
  Sink out = Sink::kPipe;
  Sink err = Sink::kPipe;
  // The child's working and home directory; empty keeps the test's.
  std::string dir;
  // At most this many bytes of standard output are kept; all are counted.
  size_t keep_out = 1 << 20;
  // Descriptors of the test handed to the child under another number:
  // {test's descriptor, child's descriptor}.
  std::vector<std::pair<int, int>> pass_fds;
  // When not 0, the child's address space is held to this many bytes
  // (RLIMIT_AS), so that it runs out of memory early.
  size_t address_space_limit = 0;
  // Further environment variables of the child, "NAME=VALUE" each; the
  // child gets only these beside the locale, HOME and sanitizer settings.
  std::vector<std::string> env;
};

struct ChildResult {
  // False when the child was still running at the limit and was killed.
  bool finished = false;
  // Exit status, or -1 when a signal ended the child.
  int status = -1;
  // The signal that ended the child, or 0.
  int signal = 0;
  std::string out;
  std::string err;
  // Every byte the child wrote to a captured standard output.
  size_t out_bytes = 0;
  // The child's peak resident memory in KiB.
  long max_rss_kib = 0;
};

// A started child process. Destroying it kills and reaps the child if it
// is still running.
class Child {
 public:
  // Starts `options.program`; a failure to start fails the current test and
  // yields nothing.
  static std::unique_ptr<Child> Start(const ChildOptions& options);
  ~Child();

  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

  // True while the child has not ended; does not reap it.
  bool Running() const;

  // Collects output until the child ends or `limit` has passed; then kills
  // it if still running.
  ChildResult Wait(std::chrono::milliseconds limit);

 private:
  Child(pid_t pid, int out_fd, int err_fd, size_t keep_out);

  pid_t pid_;
  int out_fd_;
  int err_fd_;
  size_t keep_out_;
  bool reaped_ = false;
};

// Options for `program` with `args`, run in `dir` (empty: the test's own).
ChildOptions Options(std::string program, std::vector<std::string> args,
                     std::string dir);

// Starts the child and waits at most a minute for it.
ChildResult RunChild(const ChildOptions& options);

// A folder of the test's own under the system's temporary directory,
// removed with everything in it when destroyed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // `name` inside the folder.
  std::string File(const std::string& name) const;
  // Writes `contents` to the file `name` inside the folder; its path.
  std::string Write(const std::string& name, const std::string& contents) const;

 private:
  std::string path_;
};

// `unit` repeated `count` times.
std::string Repeat(const std::string& unit, size_t count);

}  // namespace mxarc::hostile

#endif  // MXARC_TESTS_HOSTILE_CHILD_H_
