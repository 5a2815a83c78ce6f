#include "platform/console.h"

#include <windows.h>

#include <string>

#include "gtest/gtest.h"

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

// Gives the process a console of its own with standard output on it for the
// length of a test; the console's screen shows what reached it.
class ConsoleScreen {
 public:
  ConsoleScreen() {
    saved_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::FreeConsole();
    if (!::AllocConsole()) return;
    screen_ = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    ::SetStdHandle(STD_OUTPUT_HANDLE, screen_);
  }
  ~ConsoleScreen() {
    ::SetStdHandle(STD_OUTPUT_HANDLE, saved_);
    if (screen_ != INVALID_HANDLE_VALUE) ::CloseHandle(screen_);
    ::FreeConsole();
  }

  // Wine without a display gives a console whose screen cannot be used.
  bool ok() const {
    DWORD mode = 0;
    return screen_ != INVALID_HANDLE_VALUE && ::GetConsoleMode(screen_, &mode);
  }

  // The first `count` characters of the top line.
  std::wstring TopLine(DWORD count) const {
    std::wstring text(count, L'\0');
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(screen_, text.data(), count, COORD{0, 0},
                                  &read);
    text.resize(read);
    return text;
  }

  DWORD Mode() const {
    DWORD mode = 0;
    ::GetConsoleMode(screen_, &mode);
    return mode;
  }

 private:
  HANDLE saved_ = nullptr;
  HANDLE screen_ = INVALID_HANDLE_VALUE;
};

TEST(WindowsConsole, ShowsUtf8TextSplitBetweenWrites) {
  ConsoleScreen screen;
  if (!screen.ok()) GTEST_SKIP() << "no usable console here";
  auto console = NewSystemConsole();
  // "Zürich 日本 😀": the ü, the 日 and the emoji are each cut in two.
  const char* pieces[] = {"Z\xC3", "\xBCrich \xE6",
                          "\x97\xA5\xE6\x9C\xAC \xF0\x9F", "\x98\x80!"};
  for (const char* piece : pieces) {
    Result<void> written = console->Write(Stream::kOut, piece);
    ASSERT_TRUE(written.ok()) << written.error().message();
  }
  EXPECT_EQ(L"Z\u00FCrich \u65E5\u672C \U0001F600!", screen.TopLine(14));
}

TEST(WindowsConsole, SwitchesOnVirtualTerminalProcessing) {
  ConsoleScreen screen;
  if (!screen.ok()) GTEST_SKIP() << "no usable console here";
  const DWORD before = screen.Mode();
  ::SetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), before & ~DWORD{4});
  NewSystemConsole()->EnableVirtualTerminal();
  EXPECT_EQ(DWORD{4}, screen.Mode() & 4);
  // The other mode bits stay as they were.
  EXPECT_EQ(before & ~DWORD{4}, screen.Mode() & ~DWORD{4});
}

}  // namespace
}  // namespace mxarc::platform
