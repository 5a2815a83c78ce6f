// The main of the tests that use the fixed test service port. Before any
// test runs, it waits until no other process on this machine holds the
// port's lock file, then holds that lock until the process ends. Every test
// that uses the port takes the same lock (the golden runner too), so two
// test runs from different build trees take turns on the port instead of
// meeting there. CTest's RESOURCE_LOCK does the same within one run only.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Opens `path`, made when missing, and waits for an exclusive flock on it:
// the descriptor that holds the lock, or -1 with errno set. The descriptor
// is closed on exec, so no program a test starts keeps the lock alive.
int holdPortLock(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    // Readable by every user, so runs of other users wait on it too; flock
    // needs no write access.
    fd = ::open(path, O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  }
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  if (errno == EWOULDBLOCK) {
    std::fprintf(stderr, "waiting for %s: another test run uses the port\n",
                 path);
    int locked = -1;
    do {
      locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) return fd;
  }
  const int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (as CTest does to find them) uses no port.
  if (!GTEST_FLAG_GET(list_tests) && holdPortLock(MXARC_TEST_PORT_LOCK) < 0) {
    std::fprintf(stderr, "cannot lock %s: %s\n", MXARC_TEST_PORT_LOCK,
                 std::strerror(errno));
    return 1;
  }
  return RUN_ALL_TESTS();
}
