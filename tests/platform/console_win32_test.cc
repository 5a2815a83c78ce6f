#include <windows.h>

#include <string>

#include "gtest/gtest.h"
#include "platform/console.h"

namespace mxarc::platform {
namespace {

// Points one standard handle at a fresh pipe for the length of a test.
class RedirectedStream {
 public:
  explicit RedirectedStream(DWORD which) : which_(which) {
    saved_ = ::GetStdHandle(which);
    ::CreatePipe(&read_, &write_, nullptr, 1 << 20);
    ::SetStdHandle(which, write_);
  }
  ~RedirectedStream() {
    ::SetStdHandle(which_, saved_);
    if (read_ != nullptr) ::CloseHandle(read_);
    if (write_ != nullptr) ::CloseHandle(write_);
  }

  // Everything written so far; closes the writing end.
  std::string Drain() {
    ::CloseHandle(write_);
    write_ = nullptr;
    std::string got;
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(read_, buffer, sizeof buffer, &n, nullptr) && n > 0) {
      got.append(buffer, n);
    }
    return got;
  }

  // Makes every further write fail.
  void CloseReadingEnd() {
    ::CloseHandle(read_);
    read_ = nullptr;
  }

 private:
  DWORD which_;
  HANDLE saved_ = nullptr;
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
};

TEST(WindowsConsole, WritesBytesUnchangedWhenNotAConsole) {
  struct Case {
    Stream stream;
    DWORD which;
  };
  const Case cases[] = {{Stream::kOut, STD_OUTPUT_HANDLE},
                        {Stream::kErr, STD_ERROR_HANDLE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.which);
    RedirectedStream pipe(c.which);
    auto console = NewSystemConsole();
    // A line feed stays one byte, and a UTF-8 sequence split between two
    // writes reaches a file or pipe as the same bytes.
    ASSERT_TRUE(console->Write(c.stream, "\n\nline\n\t").ok());
    ASSERT_TRUE(console->Write(c.stream, "Z\xC3").ok());
    ASSERT_TRUE(console->Write(c.stream, "\xBCrich \xFF\r\n").ok());
    EXPECT_EQ("\n\nline\n\tZ\xC3\xBCrich \xFF\r\n", pipe.Drain());
  }
}

TEST(WindowsConsole, NamesTheStreamWhenAWriteFails) {
  struct Case {
    Stream stream;
    DWORD which;
    const char* prefix;
  };
  const Case cases[] = {{Stream::kOut, STD_OUTPUT_HANDLE, "write stdout: "},
                        {Stream::kErr, STD_ERROR_HANDLE, "write stderr: "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    RedirectedStream pipe(c.which);
    pipe.CloseReadingEnd();
    auto console = NewSystemConsole();
    Result<void> got = console->Write(c.stream, "text\n");
    ASSERT_FALSE(got.ok());
    const std::string& message = got.error().message();
    ASSERT_GT(message.size(), std::string(c.prefix).size());
    EXPECT_EQ(c.prefix, message.substr(0, std::string(c.prefix).size()));
    EXPECT_EQ(std::string::npos, message.find_first_of("\r\n"));
  }
}

}  // namespace
}  // namespace mxarc::platform
