#ifndef MXARC_PLATFORM_WINHTTP_SUPPORT_WINHTTP_H_
#define MXARC_PLATFORM_WINHTTP_SUPPORT_WINHTTP_H_

// What the parts of the WinHTTP client share: the handle owner, WinHTTP's
// error texts, and the functions looked up at run time. Included only by
// *_winhttp.cc files.

#include <string>

#include "base/error.h"

// <winhttp.h> needs the types of <windows.h>.
// clang-format off
#include <windows.h>
#include <winhttp.h>
// clang-format on

namespace mxarc::platform {

// Closes a WinHTTP handle when it goes out of scope.
class Handle {
 public:
  explicit Handle(HINTERNET handle = nullptr) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (handle_ != nullptr) ::WinHttpCloseHandle(handle_);
  }
  HINTERNET get() const { return handle_; }
  void reset(HINTERNET handle) {
    if (handle_ != nullptr) ::WinHttpCloseHandle(handle_);
    handle_ = handle;
  }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HINTERNET handle_;
};

// The text for a WinHTTP or system error code, on one line.
std::string WinHttpMessage(DWORD error);

// The error of the WinHTTP call that just failed.
Error LastWinHttpError();

// The function `name` of the loaded `module`, or nullptr when either is
// missing.
template <typename F>
F ModuleProcedure(const wchar_t* module, const char* name) {
  const HMODULE handle = ::GetModuleHandleW(module);
  if (handle == nullptr) return nullptr;
  return reinterpret_cast<F>(
      reinterpret_cast<void*>(::GetProcAddress(handle, name)));
}

// True when the program runs under Wine, whose WinHTTP differs from
// Windows' own in ways the client must work around.
bool RunningUnderWine();

}  // namespace mxarc::platform

#endif  // MXARC_PLATFORM_WINHTTP_SUPPORT_WINHTTP_H_
