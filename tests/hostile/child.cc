/*
 * Starts a program as a child process with chosen arguments, environment, output sinks and limits,
 * then collects what it writes and how it ends. Child::Start sets up the descriptors and forks;
 * Wait drains the outputs, reaps the process and fills a ChildResult; the destructor kills and
 * reaps a child nobody waited for. RunChild joins these steps for a run of up to one minute.
 * TempDir supplies a folder for a run's files and removes it with its contents when it goes out of
 * scope.
 */
#include "child.h"

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "gtest/gtest.h"

namespace mxarc::hostile {
namespace {

// Variables the child keeps, so sanitizer builds keep their settings.
constexpr const char* kPassedThrough[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS",
                                          "LSAN_OPTIONS"};

// Setting the variable to -1 makes a second call harmless; closing the same number twice could hit
// a descriptor opened in between.
void closeIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Both ends of a new pipe that the child does not inherit by accident.
bool newPipe(int ends[2]) { return ::pipe2(ends, O_CLOEXEC) == 0; }

// Callback for nftw, which stops the walk when this returns non-zero, as remove does on failure.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path);
}

}  // namespace

std::string MxarcPath() { return MXARC_BINARY; }
std::string TestBuildPath() { return MXARC_TESTBUILD_BINARY; }
int TestServicePort() { return MXARC_TEST_SERVICE_PORT; }

std::string Banner() {
  return "\n\n*******************\n"
         "Ordwick Compliance Archive Command Line Interface (CLI) is designed "
         "for cross-platform access of Compliance Archive data.\n"
         "Exported/saved messages automatically lose compliance status and "
         "cannot be used for migrations.\n"
         "https://" MXARC_DOCS_HOST
         "/docs/compliance-archive-download-process\n"
         "*******************\n\n\t";
}

std::unique_ptr<Child> Child::Start(const ChildOptions& options) {
  // Everything the child needs is prepared before fork: between fork and
  // exec only plain system calls are safe.
  std::vector<std::string> arg_texts = {options.argv0};
  arg_texts.insert(arg_texts.end(), options.args.begin(), options.args.end());
  // These pointers refer into arg_texts, so they are taken only once that vector is complete; a
  // later insert could move the strings. exec finds the end of the list by the null pointer.
  std::vector<char*> argv;
  for (std::string& text : arg_texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  // The environment is built from nothing, so the runner's own variables reach the child only
  // through kPassedThrough or options.env.
  std::vector<std::string> env_texts = {"LANG=C", "LC_ALL=C", "LC_CTYPE=C"};
  env_texts.push_back("HOME=" + (options.dir.empty()
                                     ? std::string("/nonexistent")
                                     : options.dir));
  for (const char* name : kPassedThrough) {
    if (const char* value = std::getenv(name)) {
      env_texts.push_back(std::string(name) + "=" + value);
    }
  }
  env_texts.insert(env_texts.end(), options.env.begin(), options.env.end());
  std::vector<char*> envp;
  for (std::string& text : env_texts) envp.push_back(text.data());
  envp.push_back(nullptr);

  const int null_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int null_out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  int broken_pipe[2] = {-1, -1};
  bool ok = null_in >= 0 && null_out >= 0;
  if (ok && options.out == Sink::kPipe) ok = newPipe(out_pipe);
  if (ok && options.err == Sink::kPipe) ok = newPipe(err_pipe);
  if (ok &&
      (options.out == Sink::kBrokenPipe || options.err == Sink::kBrokenPipe)) {
    // The reading end is gone before the child exists, so every write the
    // child makes fails, not only those after some reader gave up.
    ok = newPipe(broken_pipe);
    if (ok) closeIfOpen(broken_pipe[0]);
  }
  // Gives the descriptor to put in place of a standard stream, or -1 when the child is to close
  // that stream.
  const auto target = [&](Sink sink, int pipe_write) {
    switch (sink) {
      case Sink::kPipe:
        return pipe_write;
      case Sink::kBrokenPipe:
        return broken_pipe[1];
      case Sink::kDevNull:
        return null_out;
      case Sink::kClosed:
        return -1;
    }
    return -1;
  };
  const int out_target = target(options.out, out_pipe[1]);
  const int err_target = target(options.err, err_pipe[1]);

  // pid stays -1 when an earlier step failed, so one branch below handles both that and a failed
  // fork.
  pid_t pid = -1;
  if (ok) pid = ::fork();
  if (pid == 0) {
    // A test runner may ignore or block signals; the program must meet them
    // the way a shell hands them over.
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    // The mask of blocked signals survives exec, so it has to be emptied here.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::dup2(null_in, 0);
    // The copy made by dup2 does not inherit close-on-exec, so it stays open in the program while
    // the original pipe end closes at exec.
    if (out_target >= 0) {
      ::dup2(out_target, 1);
    } else {
      ::close(1);
    }
    if (err_target >= 0) {
      ::dup2(err_target, 2);
    } else {
      ::close(2);
    }
    // This comes after the standard streams are set, so a pair aimed at 0, 1 or 2 replaces what
    // was put there.
    for (const auto& [from, to] : options.pass_fds) ::dup2(from, to);
    if (options.address_space_limit != 0) {
      const rlimit limit{options.address_space_limit,
                         options.address_space_limit};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    }
    if (!options.dir.empty() && ::chdir(options.dir.c_str()) != 0) _exit(126);
    ::execve(options.program.c_str(), argv.data(), envp.data());
    // Statuses 125, 126 and 127 tell a failed limit, a failed change of folder and a failed exec
    // apart. _exit skips exit handlers and stdio buffers copied from the parent.
    _exit(127);
  }

  int null_in_copy = null_in;
  int null_out_copy = null_out;
  closeIfOpen(null_in_copy);
  closeIfOpen(null_out_copy);
  // The parent must drop its writing ends: while one is open, reading never meets end of file and
  // Wait would run to its deadline.
  closeIfOpen(out_pipe[1]);
  closeIfOpen(err_pipe[1]);
  closeIfOpen(broken_pipe[1]);
  if (pid < 0) {
    closeIfOpen(out_pipe[0]);
    closeIfOpen(err_pipe[0]);
    ADD_FAILURE() << "cannot start " << options.program << ": "
                  << std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<Child>(
      new Child(pid, out_pipe[0], err_pipe[0], options.keep_out));
}

Child::Child(pid_t pid, int out_fd, int err_fd, size_t keep_out)
    : pid_(pid), out_fd_(out_fd), err_fd_(err_fd), keep_out_(keep_out) {}

Child::~Child() {
  // Once reaped, the pid may belong to another process, so it must not be signalled again.
  if (!reaped_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  closeIfOpen(out_fd_);
  closeIfOpen(err_fd_);
}

bool Child::Running() const {
  if (reaped_) return false;
  // WNOWAIT leaves the child to be reaped by Wait. With WNOHANG, a child still running gives
  // success and si_pid 0, hence the zeroed struct.
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info,
               WEXITED | WNOHANG | WNOWAIT) != 0) {
    return false;
  }
  return info.si_pid == 0;
}

// Reads both streams in one loop, so a child that fills one pipe is not stuck while the parent
// waits on the other. One deadline covers the reading and the child's end.
ChildResult Child::Wait(std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + limit;
  // Clamped at 0 because poll takes a negative timeout as waiting without end.
  const auto remaining_ms = [&] {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - Clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
  };
  ChildResult result;
  char buffer[1 << 16];
  while ((out_fd_ >= 0 || err_fd_ >= 0) && remaining_ms() > 0) {
    // poll ignores negative descriptors, so a stream already closed can keep its place in the
    // array.
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (::poll(fds, 2, std::min(remaining_ms(), 100)) < 0 && errno != EINTR) {
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A hangup is reported without being asked for, so a closed writer also leads to the read
      // below, which then returns 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got <= 0) {
        closeIfOpen(i == 0 ? out_fd_ : err_fd_);
        continue;
      }
      const size_t size = static_cast<size_t>(got);
      if (i == 0) {
        result.out_bytes += size;
        // out_bytes counts everything, while out stops at keep_out_: with a cap of 10 and 8 bytes
        // held, a read of 5 adds 2. Reading goes on past the cap so the child does not block on a
        // full pipe.
        if (result.out.size() < keep_out_) {
          result.out.append(buffer,
                            std::min(size, keep_out_ - result.out.size()));
        }
      } else {
        result.err.append(buffer, size);
      }
    }
  }

  int status = 0;
  rusage usage{};
  // A child can close its outputs and run on, so its end is checked separately, every 5 ms. wait4
  // also delivers the resource usage of this one child.
  for (;;) {
    const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) {
      result.finished = true;
      break;
    }
    if (done < 0 && errno != EINTR) break;
    // finished is not set on this path, which tells a kill at the deadline from a child that ended
    // by itself.
    if (remaining_ms() == 0) {
      ::kill(pid_, SIGKILL);
      ::wait4(pid_, &status, 0, &usage);
      break;
    }
    ::usleep(5000);
  }
  reaped_ = true;
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.max_rss_kib = usage.ru_maxrss;
  return result;
}

ChildOptions Options(std::string program, std::vector<std::string> args,
                     std::string dir) {
  ChildOptions options;
  options.program = std::move(program);
  options.args = std::move(args);
  options.dir = std::move(dir);
  return options;
}

ChildResult RunChild(const ChildOptions& options) {
  std::unique_ptr<Child> child = Child::Start(options);
  // Start has already recorded the test failure, so an untouched result is enough.
  if (!child) return ChildResult{};
  return child->Wait(std::chrono::minutes(1));
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // mkdtemp replaces the six X in place, so pattern afterwards holds the real path.
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
      "/mxarc-hostile-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  }
  path_ = pattern;
}

// FTW_DEPTH visits a folder after its contents, since remove needs it empty. FTW_PHYS does not
// follow symbolic links, so their targets outside the folder stay.
TempDir::~TempDir() {
  ::nftw(path_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string TempDir::File(const std::string& name) const {
  return path_ + "/" + name;
}

std::string TempDir::Write(const std::string& name,
                           const std::string& contents) const {
  const std::string path = File(name);
  std::ofstream out(path, std::ios::binary);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
  return path;
}

std::string Repeat(const std::string& unit, size_t count) {
  std::string out;
  // Reserving the full size first avoids repeated reallocation: a 4-byte unit 1000 times takes
  // 4000 bytes at once.
  out.reserve(unit.size() * count);
  for (size_t i = 0; i < count; ++i) out += unit;
  return out;
}

}  // namespace mxarc::hostile
