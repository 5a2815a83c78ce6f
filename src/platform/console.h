#ifndef MXARC_PLATFORM_CONSOLE_H_
#define MXARC_PLATFORM_CONSOLE_H_

#include <memory>
#include <optional>
#include <string_view>

#include "base/error.h"

namespace mxarc::platform {

enum class Stream { kOut, kErr };

// Standard output and standard error, written directly with no buffer in
// between, so bytes reach the stream in program order.
class Console {
 public:
  virtual ~Console() = default;

  // Writes all of `bytes` to `stream`, continuing short writes. On failure the
  // error reads "write stdout: " (or "write stderr: ") and the system's
  // message.
  virtual Result<void> Write(Stream stream, std::string_view bytes) = 0;

  // The console output code page: nothing on systems without code pages,
  // 0 when the query fails.
  virtual std::optional<unsigned> OutputCodePage() = 0;

  // Switches on virtual-terminal processing for standard output when it is a
  // console that lacks it. Failures are ignored; a no-op off Windows.
  virtual void EnableVirtualTerminal() = 0;
};

// The process's own standard streams.
std::unique_ptr<Console> NewSystemConsole();

}  // namespace mxarc::platform

#endif  // MXARC_PLATFORM_CONSOLE_H_
