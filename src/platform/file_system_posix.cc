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

// A regular file mapped whole and private: its pages are the file's until
// one is written, which then gets a copy of its own.
class MappedBytes : public FileBytes {
 public:
  MappedBytes(void* data, size_t size) {
    data_ = static_cast<char*>(data);
    size_ = size;
  }
  ~MappedBytes() override { ::munmap(data_, size_); }

 private:
  // Writing into the file's pages would copy them one fault at a time, which
  // costs far more than the copy. Instead each stretch of up to 2 MiB (cut
  // at 2 MiB boundaries) is copied into fresh memory, backed by a huge page
  // where it can be, which then takes the stretch's place at the same
  // address, so views into the bytes stay valid.
  bool makeWritable() override {
    constexpr uintptr_t kStretch = kHugePageSize;
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(data_);
    const uintptr_t stop = start + size_;
    for (uintptr_t at = start; at < stop;) {
      const uintptr_t next = std::min((at & ~(kStretch - 1)) + kStretch, stop);
      const size_t length = ((next - at) + page - 1) & ~(page - 1);
      // Fresh memory at the same offset from a 2 MiB boundary as `at`, so
      // that a whole stretch lies in one huge page and stays one when moved.
      // Up to one stretch is cut off before the boundary and up to one more
      // lies between the boundary and `fresh`.
      const size_t room = length + 2 * kStretch;
      void* area = ::mmap(nullptr, room, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (area == MAP_FAILED) return false;
      const uintptr_t base = reinterpret_cast<uintptr_t>(area);
      const uintptr_t fresh =
          ((base + kStretch - 1) & ~(kStretch - 1)) + (at & (kStretch - 1));
      if (fresh > base) ::munmap(area, fresh - base);
      if (base + room > fresh + length) {
        ::munmap(reinterpret_cast<void*>(fresh + length),
                 base + room - fresh - length);
      }
      AdviseHugePages(reinterpret_cast<void*>(fresh), length);
      std::memcpy(reinterpret_cast<void*>(fresh),
                  reinterpret_cast<const void*>(at), next - at);
      if (::mremap(reinterpret_cast<void*>(fresh), length, length,
                   MREMAP_MAYMOVE | MREMAP_FIXED,
                   reinterpret_cast<void*>(at)) == MAP_FAILED) {
        ::munmap(reinterpret_cast<void*>(fresh), length);
        return false;
      }
      at = next;
    }
    return true;
  }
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
