/*
 * Hands bytes straight to the standard output and error descriptors, looping until the system has
 * taken them all or reports an error.
 */
#include "platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace mxarc::platform {
namespace {

class PosixConsole : public Console {
 public:
  Result<void> Write(Stream stream, std::string_view bytes) override {
    const int fd = stream == Stream::kOut ? STDOUT_FILENO : STDERR_FILENO;
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd, bytes.data(), bytes.size());
      if (written < 0) {
        // A signal came before any byte was taken, so the same bytes are tried again.
        if (errno == EINTR) continue;
        return Error(std::string(stream == Stream::kOut ? "write stdout: "
                                                        : "write stderr: ") +
                     std::strerror(errno));
      }
      // If 4096 of 10000 bytes were taken, the next turn writes the remaining 5904.
      bytes.remove_prefix(static_cast<size_t>(written));
    }
    return {};
  }

  std::optional<unsigned> OutputCodePage() override { return std::nullopt; }

  void EnableVirtualTerminal() override {}
};

}  // namespace

std::unique_ptr<Console> NewSystemConsole() {
  return std::make_unique<PosixConsole>();
}

}  // namespace mxarc::platform
