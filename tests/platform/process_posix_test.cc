#include "platform/process.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "gtest/gtest.h"

namespace mxarc::platform {
namespace {

// The set-up changes the whole process, so it runs in a child of its own.
TEST(PrepareProcess, MakesTheProcessNonDumpableAndIgnoresSigpipe) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 1) _exit(2);
    PrepareProcess();
    if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) _exit(3);
    struct sigaction action {};
    if (::sigaction(SIGPIPE, nullptr, &action) != 0 ||
        action.sa_handler != SIG_IGN) {
      _exit(4);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status))
      << "2: dumpable before, 3: still dumpable, 4: SIGPIPE not ignored";
}

}  // namespace
}  // namespace mxarc::platform
