#include "platform/file_system.h"

#include <windows.h>

#include <memory>
#include <string>

#include "failing_allocations_win32.h"
#include "gtest/gtest.h"
#include "platform/wide_text_win32.h"

namespace mxarc::platform {
namespace {

// Runs the tests of this file in C:\windows, which every Windows (and every
// Wine prefix) has, and puts the old current directory back afterwards.
class WindowsFileSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_.resize(MAX_PATH);
    saved_.resize(::GetCurrentDirectoryW(MAX_PATH, saved_.data()));
    ASSERT_TRUE(::SetCurrentDirectoryW(L"C:\\windows"));
  }
  void TearDown() override { ::SetCurrentDirectoryW(saved_.c_str()); }

  std::unique_ptr<FileSystem> fs_ = NewSystemFileSystem();

 private:
  std::wstring saved_;
};

TEST_F(WindowsFileSystemTest, TellsAbsolutePathsByDriveOrNetworkPrefix) {
  struct Case {
    const char* path;
    bool absolute;
  };
  const Case cases[] = {
      {"C:\\work\\x.xml", true},
      {"c:/work/x.xml", true},
      {"Z:\\", true},
      {"\\\\server\\share\\x", true},
      {"//server/share/x", true},
      {"\\\\?\\C:\\x", true},
      {"\\work\\x.xml", false},
      {"/work/x.xml", false},
      {"C:x.xml", false},
      {"C:", false},
      {"x.xml", false},
      {"", false},
      {"~/x.xml", false},
      {"~\\x.xml", false},
      {"1:\\x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.absolute, fs_->IsAbsolute(c.path));
  }
}

TEST_F(WindowsFileSystemTest, ResolvesPathsAgainstTheCurrentDirectory) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"", "C:\\windows"},
      {".", "C:\\windows"},
      {"missing.xml", "C:\\windows\\missing.xml"},
      {"a/b/c.xml", "C:\\windows\\a\\b\\c.xml"},
      {"..\\a\\.\\b", "C:\\a\\b"},
      {"..\\..\\..\\x", "C:\\x"},
      {"-", "C:\\windows\\-"},
      {"~\\saved.xml", "C:\\windows\\~\\saved.xml"},
      {"\\top.xml", "C:\\top.xml"},
      {"C:\\Users\\x/saved.xml", "C:\\Users\\x\\saved.xml"},
      {"D:\\a\\..\\b", "D:\\b"},
      {"C:\\Zürich\\日本.xml", "C:\\Zürich\\日本.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    Result<std::string> got = fs_->AbsolutePath(c.in);
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(c.out, got.value());
  }
}

TEST_F(WindowsFileSystemTest, TakesTheHomeDirectoryFromTheUserProfile) {
  wchar_t saved[1024];
  const DWORD had = ::GetEnvironmentVariableW(L"USERPROFILE", saved, 1024);
  ASSERT_TRUE(::SetEnvironmentVariableW(L"USERPROFILE",
                                        L"C:\\Users\\J\u00FCrgen \u738B"));
  std::optional<std::string> home = fs_->HomeDirectory();
  ::SetEnvironmentVariableW(L"USERPROFILE", had > 0 ? saved : nullptr);
  ASSERT_TRUE(home.has_value());
  EXPECT_EQ("C:\\Users\\Jürgen 王", *home);
}

TEST_F(WindowsFileSystemTest, ReportsAMissingEntryByTheFailedCreateFile) {
  const std::string cases[] = {
      "C:\\windows\\no-such-file.xml",
      "C:\\no-such-folder\\x.xml",
      "C:\\windows\\Grüße.xml",
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    Result<FileStatus> got = fs_->Stat(path);
    ASSERT_FALSE(got.ok());
    const std::string& message = got.error().message();
    const std::string prefix = "CreateFile " + path + ": ";
    ASSERT_GT(message.size(), prefix.size());
    EXPECT_EQ(prefix, message.substr(0, prefix.size()));
    EXPECT_EQ(std::string::npos, message.find_first_of("\r\n"));
    EXPECT_NE(' ', message.back());
  }
}

// A scratch file in the temporary folder with a name outside every ANSI code
// page, removed at the end of the test.
class ScratchFile {
 public:
  explicit ScratchFile(std::string_view contents) {
    wchar_t folder[MAX_PATH];
    const DWORD length = ::GetTempPathW(MAX_PATH, folder);
    path_ = std::wstring(folder, length) + L"mxarc-\u65E5\u672C-" +
            std::to_wstring(::GetCurrentProcessId()) + L".xml";
    const HANDLE file =
        ::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()),
                &written, nullptr);
    ::CloseHandle(file);
  }
  ~ScratchFile() { ::DeleteFileW(path_.c_str()); }

  // The path in UTF-8, as the program passes paths around.
  std::string Utf8Path() const {
    std::string utf8(path_.size() * 3, '\0');
    utf8.resize(static_cast<size_t>(::WideCharToMultiByte(
        CP_UTF8, 0, path_.data(), static_cast<int>(path_.size()), utf8.data(),
        static_cast<int>(utf8.size()), nullptr, nullptr)));
    return utf8;
  }

 private:
  std::wstring path_;
};

TEST_F(WindowsFileSystemTest, TellsFilesFromDirectories) {
  ScratchFile file("<response/>");
  struct Case {
    std::string path;
    bool directory;
  };
  const Case cases[] = {
      {"C:\\windows", true},
      {"C:\\windows\\", true},
      {"C:\\", true},
      {file.Utf8Path(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Result<FileStatus> got = fs_->Stat(c.path);
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(c.directory, got.value().is_directory);
  }
}

TEST_F(WindowsFileSystemTest, ReadsFilesByteForByte) {
  const std::string cases[] = {
      "",
      "<response>\r\n<row/>\n</response>\r\n",
      std::string("nul\0inside\x1A and after", 23),
      "Grüße \xFF\xFE not UTF-8",
      std::string(200000, 'x') + "end",
  };
  for (const std::string& contents : cases) {
    SCOPED_TRACE(contents.substr(0, 20));
    ScratchFile file(contents);
    Result<std::shared_ptr<AnswerBytes>> got = fs_->ReadFile(file.Utf8Path());
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(contents, got.value()->view());
  }
}

// A file read into memory (one too small to be mapped) that the memory
// cannot hold fails like one that cannot be read, never with an exception.
TEST_F(WindowsFileSystemTest, ReportsAFileTooLargeForTheMemoryLeft) {
  ScratchFile file(std::string(40000, 'x'));
  const std::string path = file.Utf8Path();
  const std::string want =
      "read " + path + ": " + SystemMessage(ERROR_NOT_ENOUGH_MEMORY);
  Result<std::shared_ptr<AnswerBytes>> got = Error("not read");
  {
    const FailingAllocations failing(32 * 1024);
    got = fs_->ReadFile(path);
  }
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(want, got.error().message());
}

TEST_F(WindowsFileSystemTest, ReportsAFileThatCannotBeOpened) {
  const std::string path = "C:\\windows\\no-such-file.xml";
  Result<std::shared_ptr<AnswerBytes>> got = fs_->ReadFile(path);
  ASSERT_FALSE(got.ok());
  const std::string prefix = "open " + path + ": ";
  ASSERT_GT(got.error().message().size(), prefix.size());
  EXPECT_EQ(prefix, got.error().message().substr(0, prefix.size()));
}

}  // namespace
}  // namespace mxarc::platform
