#include "platform/file_system.h"

#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

// The shell headers need the types of <windows.h>.
// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
// clang-format on

#include "platform/memory.h"
#include "platform/wide_text_win32.h"

namespace mxarc::platform {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Closes a file handle when it goes out of scope.
class HandleCloser {
 public:
  explicit HandleCloser(HANDLE handle) : handle_(handle) {}
  HandleCloser(const HandleCloser&) = delete;
  HandleCloser& operator=(const HandleCloser&) = delete;
  ~HandleCloser() { ::CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

std::optional<std::string> profileFolder() {
  wchar_t* folder = nullptr;
  std::optional<std::string> result;
  if (SUCCEEDED(
          ::SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &folder)) &&
      folder != nullptr && *folder != L'\0') {
    result = Utf8FromWide(folder);
  }
  ::CoTaskMemFree(folder);
  return result;
}

class WindowsFileSystem : public FileSystem {
 public:
  // A drive letter with its colon and a separator ("C:\x"), or a path
  // beginning with two separators (a network path "\\server\share\x" or a
  // device path "\\?\C:\x"). "\x" and "C:x" depend on the current drive and
  // its directory, so they are relative.
  bool IsAbsolute(std::string_view path) override {
    if (path.size() >= 3 && isDriveLetter(path[0]) && path[1] == ':' &&
        isSeparator(path[2])) {
      return true;
    }
    return path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]);
  }

  // The system's own rule: the current directory (of the drive named, if
  // any) joined in front, "/" turned into "\", "." and ".." resolved.
  Result<std::string> AbsolutePath(std::string_view path) override {
    const std::wstring wide = WideFromUtf8(path.empty() ? "." : path);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
      const DWORD got = ::GetFullPathNameW(
          wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
      if (got == 0) {
        return Error("GetFullPathName " + std::string(path) + ": " +
                     SystemMessage(::GetLastError()));
      }
      if (got < full.size()) {
        full.resize(got);
        return Utf8FromWide(full);
      }
      full.resize(got);  // got counts the terminating NUL here
    }
  }

  std::optional<std::string> HomeDirectory() override {
    const DWORD needed = ::GetEnvironmentVariableW(L"USERPROFILE", nullptr, 0);
    if (needed > 1) {
      std::wstring home(needed, L'\0');
      const DWORD got =
          ::GetEnvironmentVariableW(L"USERPROFILE", home.data(), needed);
      if (got > 0 && got < needed) {
        home.resize(got);
        return Utf8FromWide(home);
      }
    }
    return profileFolder();
  }

  // Opens the entry itself, without access rights, so directories and files
  // that are locked for reading report their status too.
  Result<FileStatus> Stat(const std::string& path) override {
    const HANDLE file = ::CreateFileW(
        WideFromUtf8(path).c_str(), 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      return Error("CreateFile " + path + ": " +
                   SystemMessage(::GetLastError()));
    }
    HandleCloser closer(file);
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(file, &info)) {
      // Character devices such as NUL and CON have no file information; they
      // are no directories.
      return FileStatus{.is_directory = false};
    }
    return FileStatus{.is_directory = (info.dwFileAttributes &
                                       FILE_ATTRIBUTE_DIRECTORY) != 0};
  }

  Result<std::shared_ptr<AnswerBytes>> ReadFile(
      const std::string& path) override {
    const HANDLE file =
        ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      return Error("open " + path + ": " + SystemMessage(::GetLastError()));
    }
    HandleCloser closer(file);
    LARGE_INTEGER size;
    const bool sized = ::GetFileType(file) == FILE_TYPE_DISK &&
                       ::GetFileSizeEx(file, &size) && size.QuadPart > 0 &&
                       size.QuadPart < (1LL << 40);
    // The file is read rather than mapped, since the decoder writes decoded
    // texts over it. The reported size is only a first guess for the buffer
    // (one byte more, so that the read which finds the end needs no room of
    // its own); the read goes on until the end, so a pipe or a growing file
    // is read whole, growing without copying (GrowingMemory). A file too
    // large for the memory left fails like one that cannot be read.
    const auto out_of_memory = [&path] {
      return Error("read " + path + ": " +
                   SystemMessage(ERROR_NOT_ENOUGH_MEMORY));
    };
    std::shared_ptr<AnswerBytes> bytes(new (std::nothrow) AnswerBytes);
    if (bytes == nullptr ||
        (sized && !bytes->Reserve(static_cast<size_t>(size.QuadPart) + 1))) {
      return out_of_memory();
    }
    for (;;) {
      if (bytes->RoomLeft() == 0 && !bytes->Extend()) return out_of_memory();
      const size_t room = bytes->RoomLeft();
      DWORD got = 0;
      if (!::ReadFile(file, bytes->Room(),
                      static_cast<DWORD>(room < (1u << 30) ? room : 1u << 30),
                      &got, nullptr)) {
        const DWORD error = ::GetLastError();
        // The writing end of a pipe closed: that is its end.
        if (error == ERROR_BROKEN_PIPE) break;
        return Error("read " + path + ": " + SystemMessage(error));
      }
      if (got == 0) break;
      bytes->Grow(got);
    }
    return bytes;
  }
};

}  // namespace

std::unique_ptr<FileSystem> NewSystemFileSystem() {
  return std::make_unique<WindowsFileSystem>();
}

}  // namespace mxarc::platform
