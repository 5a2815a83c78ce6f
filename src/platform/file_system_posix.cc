#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/memory.h"

namespace mxarc::platform {
namespace {

std::string systemMessage(int error) { return std::strerror(error); }

// Removes ".", ".." and repeated "/" from an absolute path without looking at
// the file system, the way Windows resolves paths; ".." at the root stays at
// the root.
std::string normalise(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == ".") {
      // skipped
    } else if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(part);
    }
    start = end + 1;
  }
  if (parts.empty()) return "/";
  std::string out;
  for (const std::string_view part : parts) {
    out += '/';
    out += part;
  }
  return out;
}

class PosixFileSystem : public FileSystem {
 public:
  bool IsAbsolute(std::string_view path) override {
    return !path.empty() && path.front() == '/';
  }

  Result<std::string> AbsolutePath(std::string_view path) override {
    if (IsAbsolute(path)) return normalise(path);
    std::string cwd(256, '\0');
    while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
      if (errno != ERANGE) {
        return Error("getwd: " + systemMessage(errno));
      }
      cwd.resize(cwd.size() * 2);
    }
    cwd.resize(std::strlen(cwd.c_str()));
    cwd += '/';
    cwd.append(path);
    return normalise(cwd);
  }

  std::optional<std::string> HomeDirectory() override {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return std::nullopt;
    return std::string(home);
  }

  Result<FileStatus> Stat(const std::string& path) override {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
      return Error("stat " + path + ": " + systemMessage(errno));
    }
    return FileStatus{.is_directory = S_ISDIR(info.st_mode)};
  }

  Result<std::shared_ptr<AnswerBytes>> ReadFile(
      const std::string& path) override {
    int fd;
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Error("open " + path + ": " + systemMessage(errno));
    struct stat info;
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // The file is read rather than mapped: its copy lies in huge pages (see
    // GrowingMemory), which fill far faster than the 4 KiB pages of a
    // mapping; the decoder writes decoded texts over it; and a file cut
    // short by another program while we work cannot pull the bytes away
    // under us. The reported size is only a first guess for the buffer (one
    // byte more, so that the read which finds the end needs no room of its
    // own); the read goes on until the end of the file, so a FIFO or a
    // growing file is read whole.
    size_t guess = size_t{16} * 1024;
    if (regular && info.st_size > 0 &&
        static_cast<uintmax_t>(info.st_size) < SIZE_MAX) {
      guess = static_cast<size_t>(info.st_size) + 1;
    }
    // A file too large for the memory left (a sparse file of a terabyte,
    // endless input) fails like one that cannot be read.
    const auto out_of_memory = [&] {
      ::close(fd);
      return Error("read " + path + ": " + systemMessage(ENOMEM));
    };
    std::shared_ptr<AnswerBytes> bytes(new (std::nothrow) AnswerBytes);
    if (bytes == nullptr || !bytes->Reserve(guess)) return out_of_memory();
    for (;;) {
      if (bytes->RoomLeft() == 0 && !bytes->Extend()) return out_of_memory();
      const ssize_t got = ::read(fd, bytes->Room(), bytes->RoomLeft());
      if (got < 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        return Error("read " + path + ": " + systemMessage(error));
      }
      if (got == 0) break;
      bytes->Grow(static_cast<size_t>(got));
    }
    ::close(fd);
    return bytes;
  }
};

}  // namespace

std::unique_ptr<FileSystem> NewSystemFileSystem() {
  return std::make_unique<PosixFileSystem>();
}

}  // namespace mxarc::platform
