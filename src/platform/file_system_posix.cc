#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace mxarc::platform {
namespace {

std::string systemMessage(int error) { return std::strerror(error); }

// Asks the kernel to back the whole 2 MiB pages inside [data, data + size)
// with huge pages. A large answer is read into fresh memory, and faulting it
// in 4 KiB pages costs more than copying the bytes; with huge pages a 70 MB
// file takes a few dozen faults instead of 17,000. Only advice: without
// transparent huge pages nothing changes.
void adviseHugePages(char* data, size_t size) {
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  if (size < 2 * kHugePage) return;
  const uintptr_t begin =
      (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end =
      (reinterpret_cast<uintptr_t>(data) + size) & ~(kHugePage - 1);
  if (end > begin) {
    (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
}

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

  Result<std::string> ReadFile(const std::string& path) override {
    int fd;
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Error("open " + path + ": " + systemMessage(errno));
    std::string contents;
    // The reported size is only a first guess for the buffer (one byte more,
    // so that the read which finds the end needs no room of its own); the
    // read goes on until the end of the file, so a FIFO or a growing file is
    // read whole.
    struct stat info;
    size_t guess = 65536;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
      guess = static_cast<size_t>(info.st_size) + 1;
    }
    // Reserving first leaves the memory untouched, so the advice comes before
    // the first fault.
    contents.reserve(guess);
    adviseHugePages(contents.data(), contents.capacity());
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
    return contents;
  }
};

}  // namespace

std::unique_ptr<FileSystem> NewSystemFileSystem() {
  return std::make_unique<PosixFileSystem>();
}

}  // namespace mxarc::platform
