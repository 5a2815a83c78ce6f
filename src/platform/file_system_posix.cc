#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/memory.h"

namespace mxarc::platform {
namespace {

std::string systemMessage(int error) { return std::strerror(error); }

// A regular file mapped whole, read-only.
class MappedBytes : public FileBytes {
 public:
  MappedBytes(void* data, size_t size) {
    data_ = static_cast<const char*>(data);
    size_ = size;
  }
  ~MappedBytes() override { ::munmap(const_cast<char*>(data_), size_); }
};

// Files from this size on are mapped rather than read: the pages the system
// already holds for the file are then used as they are, without a copy and
// without a fault per fresh page of a buffer (which on some machines costs
// more than the copy). Below it, a read costs less than setting up a mapping.
constexpr off_t kMapFrom = off_t{64} * 1024;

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

  Result<std::shared_ptr<FileBytes>> ReadFile(
      const std::string& path) override {
    int fd;
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Error("open " + path + ": " + systemMessage(errno));
    struct stat info;
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (regular && info.st_size >= kMapFrom &&
        static_cast<uintmax_t>(info.st_size) <= SIZE_MAX) {
      // A regular file is taken at the size it has now. The pages are mapped
      // at once (MAP_POPULATE), in as few steps as the system can.
      const size_t size = static_cast<size_t>(info.st_size);
      void* data =
          ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      if (data != MAP_FAILED) {
        ::close(fd);
        return std::shared_ptr<FileBytes>(
            std::make_shared<MappedBytes>(data, size));
      }
      // A file that cannot be mapped is read instead.
    }
    std::string contents;
    // The reported size is only a first guess for the buffer (one byte more,
    // so that the read which finds the end needs no room of its own); the
    // read goes on until the end of the file, so a FIFO or a growing file is
    // read whole.
    size_t guess = 65536;
    if (regular && info.st_size > 0) {
      guess = static_cast<size_t>(info.st_size) + 1;
    }
    // Reserving first leaves the memory untouched, so the advice comes before
    // the first fault.
    contents.reserve(guess);
    AdviseHugePages(contents.data(), contents.capacity());
    contents.resize(guess);
    size_t used = 0;
    for (;;) {
      if (used == contents.size()) contents.resize(contents.size() * 2);
      const ssize_t got =
          ::read(fd, contents.data() + used, contents.size() - used);
      if (got < 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        return Error("read " + path + ": " + systemMessage(error));
      }
      if (got == 0) break;
      used += static_cast<size_t>(got);
    }
    ::close(fd);
    contents.resize(used);
    return BytesInMemory(std::move(contents));
  }
};

}  // namespace

std::unique_ptr<FileSystem> NewSystemFileSystem() {
  return std::make_unique<PosixFileSystem>();
}

}  // namespace mxarc::platform
