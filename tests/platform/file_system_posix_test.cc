#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"

namespace mxarc::platform {
namespace {

TEST(PosixFileSystem, NormalisesAbsolutePathsLexically) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"/", "/"},           {"/a/b", "/a/b"},       {"//a///b//", "/a/b"},
      {"/a/./b/.", "/a/b"}, {"/a/b/../c", "/a/c"},  {"/../..", "/"},
      {"/a/../../b", "/b"}, {"/a/b\\c", "/a/b\\c"},
  };
  auto fs = NewSystemFileSystem();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    Result<std::string> got = fs->AbsolutePath(c.in);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(c.out, got.value());
  }
}

TEST(PosixFileSystem, JoinsRelativePathsToTheCurrentDirectory) {
  char* saved = ::getcwd(nullptr, 0);
  ASSERT_NE(nullptr, saved);
  ASSERT_EQ(0, ::chdir("/tmp"));
  auto fs = NewSystemFileSystem();
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"", "/tmp"},    {".", "/tmp"},          {"x.xml", "/tmp/x.xml"},
      {"-", "/tmp/-"}, {"../etc/x", "/etc/x"}, {"~\\a", "/tmp/~\\a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    Result<std::string> got = fs->AbsolutePath(c.in);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(c.out, got.value());
  }
  ASSERT_EQ(0, ::chdir(saved));
  std::free(saved);
}

TEST(PosixFileSystem, ReportsAMissingPathWithTheSystemMessage) {
  auto fs = NewSystemFileSystem();
  Result<FileStatus> got = fs->Stat("/nonexistent-mxarc/missing.xml");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ("stat /nonexistent-mxarc/missing.xml: No such file or directory",
            got.error().message());
}

TEST(PosixFileSystem, TellsDirectoriesFromFiles) {
  auto fs = NewSystemFileSystem();
  Result<FileStatus> dir = fs->Stat("/tmp");
  ASSERT_TRUE(dir.ok());
  EXPECT_TRUE(dir.value().is_directory);
}

TEST(PosixFileSystem, ReadsALargeFifoToItsEnd) {
  const std::string path =
      "/tmp/mxarc-fifo-" + std::to_string(static_cast<long>(::getpid()));
  ::unlink(path.c_str());
  ASSERT_EQ(0, ::mkfifo(path.c_str(), 0600));
  // Far past the first guess of the buffer, so that it grows several times
  // and the bytes must survive each move.
  std::string payload(9000007, '\0');
  for (size_t i = 0; i < payload.size(); ++i) {
    payload[i] = static_cast<char>('a' + i % 23);
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    size_t done = 0;
    while (done < payload.size()) {
      const ssize_t n =
          ::write(fd, payload.data() + done, payload.size() - done);
      if (n <= 0) ::_exit(1);
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  auto fs = NewSystemFileSystem();
  Result<std::shared_ptr<AnswerBytes>> got = fs->ReadFile(path);
  ::unlink(path.c_str());
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(payload, got.value()->view());
}

// `size` bytes of letters repeating every `period`.
std::string patternOf(size_t size, size_t period) {
  std::string contents(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    contents[i] = static_cast<char>('a' + i % period);
  }
  return contents;
}

// Makes the file at `path` hold exactly `contents`.
bool writeWhole(const std::string& path, std::string_view contents) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  const bool written = ::write(fd, contents.data(), contents.size()) ==
                       static_cast<ssize_t>(contents.size());
  ::close(fd);
  return written;
}

// Files below and above 64 KiB (from where their bytes lie in huge pages)
// and past a whole huge page (whose tail takes small pages) are read whole, and
// the bytes stay readable after the file system object and the file itself are
// gone.
TEST(PosixFileSystem, ReadsRegularFilesOfEverySizeWhole) {
  const std::string path =
      "/tmp/mxarc-read-" + std::to_string(static_cast<long>(::getpid()));
  for (const size_t size :
       {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{65537},
        size_t{300001}, size_t{2 * 1024 * 1024 + 12345}}) {
    SCOPED_TRACE(size);
    const std::string contents = patternOf(size, 23);
    ASSERT_TRUE(writeWhole(path, contents));
    Result<std::shared_ptr<AnswerBytes>> got =
        NewSystemFileSystem()->ReadFile(path);
    ::unlink(path.c_str());
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(contents, got.value()->view());
  }
}

TEST(PosixFileSystem, FailsToReadAMissingFile) {
  auto fs = NewSystemFileSystem();
  Result<std::shared_ptr<AnswerBytes>> got =
      fs->ReadFile("/nonexistent-mxarc/x");
  ASSERT_FALSE(got.ok());
  EXPECT_NE(std::string::npos, got.error().message().find("No such file"));
}

}  // namespace
}  // namespace mxarc::platform
