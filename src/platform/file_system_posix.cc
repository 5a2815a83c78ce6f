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

// A file's bytes read into memory of their own: whole huge pages from 64 KiB
// on (see HugePageAllocator), else the usual heap.
class ReadBytes : public FileBytes {
 public:
  ReadBytes() = default;
  ~ReadBytes() override { release(); }

  // Room for `capacity` bytes, keeping those read so far; false, with
  // nothing changed, when there is not enough memory for it.
  [[nodiscard]] bool Reserve(size_t capacity) {
    char* bigger = HugePageAllocator<char>::TryAllocate(capacity);
    if (bigger == nullptr) return false;
    // The file fills only part of its last huge page: that part takes small
    // pages, so that the copy takes no more memory than the file's size.
    const size_t whole = capacity & ~(kHugePageSize - 1);
    if (whole != 0 && whole != capacity &&
        reinterpret_cast<uintptr_t>(bigger) % kHugePageSize == 0) {
      KeepSmallPages(bigger + whole,
                     ((capacity - whole) + 4095) & ~size_t{4095});
    }
    if (size_ > 0) std::memcpy(bigger, data_, size_);
    release();
    data_ = buffer_ = bigger;
    capacity_ = capacity;
    return true;
  }
  // More room for input whose size is not known ahead (a pipe, a file that
  // grew while read): a quarter more, at least 1 MiB. The bytes move with
  // their pages (mremap) instead of being copied, so the old and the new
  // block never stand side by side and the address space stays within a
  // quarter of the bytes read; growing by doubling and copying took three
  // times. False, with nothing changed, when there is not enough memory.
  [[nodiscard]] bool Extend() {
    constexpr size_t kPage = 4096;
    constexpr size_t kLeast = size_t{1} << 20;
    if (capacity_ > SIZE_MAX / 2) return false;
    const size_t wanted = capacity_ + std::max(capacity_ / 4, kLeast);
    const size_t capacity = (wanted + kPage - 1) & ~(kPage - 1);
    void* block = nullptr;
    if (mapped_) {
      block = ::mremap(buffer_, capacity_, capacity, MREMAP_MAYMOVE);
      if (block == MAP_FAILED) return false;
    } else {
      // Once only, while the block is small: from the heap to a mapping of
      // its own, which mremap can grow.
      block = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (block == MAP_FAILED) return false;
      AdviseHugePages(block, capacity);
      if (size_ > 0) std::memcpy(block, data_, size_);
      release();
      mapped_ = true;
    }
    data_ = buffer_ = static_cast<char*>(block);
    capacity_ = capacity;
    return true;
  }
  char* Room() { return buffer_ + size_; }
  size_t RoomLeft() const { return capacity_ - size_; }
  void Grow(size_t read) { size_ += read; }

 private:
  void release() {
    if (buffer_ == nullptr) return;
    if (mapped_) {
      ::munmap(buffer_, capacity_);
    } else {
      HugePageAllocator<char>().deallocate(buffer_, capacity_);
    }
  }

  char* buffer_ = nullptr;
  size_t capacity_ = 0;
  // Whether buffer_ is a mapping of its own (see Extend) rather than a
  // block of HugePageAllocator.
  bool mapped_ = false;
};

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
    // The file is read rather than mapped. Its copy lies in whole huge
    // pages, which the system fills far faster than the 4 KiB pages of a
    // mapping, and which the reader then runs through with few misses of the
    // address cache; reading it also means that a file cut short by another
    // program while we work cannot pull the bytes away under us.
    // The reported size is only a first guess for the buffer (one byte more,
    // so that the read which finds the end needs no room of its own); the
    // read goes on until the end of the file, so a FIFO or a growing file is
    // read whole.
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
    auto bytes = std::make_shared<ReadBytes>();
    if (!bytes->Reserve(guess)) return out_of_memory();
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
    return std::shared_ptr<FileBytes>(std::move(bytes));
  }
};

}  // namespace

std::unique_ptr<FileSystem> NewSystemFileSystem() {
  return std::make_unique<PosixFileSystem>();
}

}  // namespace mxarc::platform
