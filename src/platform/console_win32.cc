/*
 * Sends bytes to the standard streams, choosing the route on each write by whether the handle is a
 * console. Files and pipes get the bytes unchanged through WriteFile, while a console gets them
 * converted to UTF-16. A character can be split between two writes, so each stream keeps its own
 * unfinished bytes, which the next console write puts in front of its text and the destructor
 * settles.
 */
#include "platform/console.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/wide_text_win32.h"

namespace mxarc::platform {
namespace {

constexpr DWORD kVirtualTerminalProcessing = 0x0004;

class WindowsConsole : public Console {
 public:
  ~WindowsConsole() override {
    // A sequence left unfinished at the end shows as one replacement
    // character, as it would have in the middle of the text.
    for (const Stream stream : {Stream::kOut, Stream::kErr}) {
      if (!pending(stream).empty()) {
        pending(stream).clear();
        const wchar_t replacement[] = {0xFFFD};
        DWORD written = 0;
        ::WriteConsoleW(handle(stream), replacement, 1, &written, nullptr);
      }
    }
  }

  Result<void> Write(Stream stream, std::string_view bytes) override {
    const HANDLE out = handle(stream);
    DWORD mode = 0;
    // The query fails for a handle that is no console, which sends files and pipes to the loop
    // below.
    if (::GetConsoleMode(out, &mode)) return writeConsole(stream, out, bytes);
    while (!bytes.empty()) {
      // WriteFile takes a 32-bit count, so a longer text goes in chunks of at most 1 GiB.
      const DWORD chunk =
          static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 30));
      DWORD written = 0;
      if (!::WriteFile(out, bytes.data(), chunk, &written, nullptr)) {
        return failure(stream, ::GetLastError());
      }
      bytes.remove_prefix(written);
    }
    return {};
  }

  std::optional<unsigned> OutputCodePage() override {
    return static_cast<unsigned>(::GetConsoleOutputCP());
  }

  void EnableVirtualTerminal() override {
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!::GetConsoleMode(out, &mode)) return;
    if ((mode & kVirtualTerminalProcessing) != 0) return;
    ::SetConsoleMode(out, mode | kVirtualTerminalProcessing);
  }

 private:
  static HANDLE handle(Stream stream) {
    return ::GetStdHandle(stream == Stream::kOut ? STD_OUTPUT_HANDLE
                                                 : STD_ERROR_HANDLE);
  }

  static Error failure(Stream stream, DWORD error) {
    return Error(std::string(stream == Stream::kOut ? "write stdout: "
                                                    : "write stderr: ") +
                 SystemMessage(error));
  }

  std::string& pending(Stream stream) {
    return stream == Stream::kOut ? pending_out_ : pending_err_;
  }

  // A console shows UTF-16, whatever its code page; the bytes are UTF-8 text.
  Result<void> writeConsole(Stream stream, HANDLE out, std::string_view bytes) {
    std::string text = pending(stream);
    text.append(bytes);
    const size_t tail = UnfinishedUtf8Tail(text);
    // If the euro sign E2 82 AC is cut after two bytes, tail is 2: E2 82 waits here, and the next
    // write that begins with AC completes it.
    pending(stream) = text.substr(text.size() - tail);
    text.resize(text.size() - tail);
    std::wstring wide = WideFromUtf8(text);
    std::wstring_view rest = wide;
    while (!rest.empty()) {
      // Large writes go in pieces; a piece never ends between the two halves
      // of a surrogate pair.
      size_t piece = std::min<size_t>(rest.size(), 8192);
      // If unit 8191 is a high surrogate, the piece shrinks to 8191 units and the pair opens the
      // next one. The last piece has nothing after it to be parted from.
      if (piece < rest.size() && rest[piece - 1] >= 0xD800 &&
          rest[piece - 1] <= 0xDBFF) {
        --piece;
      }
      DWORD written = 0;
      if (!::WriteConsoleW(out, rest.data(), static_cast<DWORD>(piece),
                           &written, nullptr)) {
        return failure(stream, ::GetLastError());
      }
      // Counting the whole piece as written keeps the loop moving when a successful call reports
      // no units.
      if (written == 0) written = static_cast<DWORD>(piece);
      rest.remove_prefix(written);
    }
    return {};
  }

  std::string pending_out_;
  std::string pending_err_;
};

}  // namespace

std::unique_ptr<Console> NewSystemConsole() {
  return std::make_unique<WindowsConsole>();
}

}  // namespace mxarc::platform
