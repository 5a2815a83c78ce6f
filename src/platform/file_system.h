#ifndef MXARC_PLATFORM_FILE_SYSTEM_H_
#define MXARC_PLATFORM_FILE_SYSTEM_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/memory.h"

namespace mxarc::platform {

struct FileStatus {
  bool is_directory = false;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // True when `path` is absolute by the platform's rule.
  virtual bool IsAbsolute(std::string_view path) = 0;

  // Joins a relative `path` to the current directory and removes ".", ".."
  // and repeated separators lexically; the empty path names the current
  // directory. An absolute path is only normalised. Fails when the current
  // directory cannot be determined.
  virtual Result<std::string> AbsolutePath(std::string_view path) = 0;

  // The current user's home directory, or nothing when it is unknown.
  virtual std::optional<std::string> HomeDirectory() = 0;

  // The status of `path`. The error reads like "stat /tmp/x: No such file or
  // directory" (the operation, the path, ": ", the system's message).
  virtual Result<FileStatus> Stat(const std::string& path) = 0;

  // The whole contents of the file at `path`, read until its end (not by
  // the size its status reports, so a FIFO is read whole). The error carries
  // the system's message; a file too large for the memory left fails like
  // one that cannot be read.
  virtual Result<std::shared_ptr<AnswerBytes>> ReadFile(
      const std::string& path) = 0;
};

// The real file system of this platform.
std::unique_ptr<FileSystem> NewSystemFileSystem();

}  // namespace mxarc::platform

#endif  // MXARC_PLATFORM_FILE_SYSTEM_H_
