#include "platform/winhttp_support_winhttp.h"

#include <string>

#include "platform/http_policy.h"
#include "platform/wide_text_win32.h"

namespace mxarc::platform {

// WinHTTP's own error codes (12001 to 12192) have their texts in
// winhttp.dll, not in the system's message table.
std::string WinHttpMessage(DWORD error) {
  if (error >= WINHTTP_ERROR_BASE && error <= WINHTTP_ERROR_LAST) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
            FORMAT_MESSAGE_IGNORE_INSERTS,
        ::GetModuleHandleW(L"winhttp.dll"), error,
        MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length > 0 && buffer != nullptr) {
      std::string message = OneLine(Utf8FromWide({buffer, length}));
      ::LocalFree(buffer);
      if (!message.empty()) return message;
    }
    // Wine's winhttp.dll has no message texts; these are Windows' own for the
    // failures a user meets most.
    switch (error) {
      case ERROR_WINHTTP_TIMEOUT:
        return "The operation timed out";
      case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        return "The server name or address could not be resolved";
      case ERROR_WINHTTP_CANNOT_CONNECT:
        return "A connection with the server could not be established";
      case ERROR_WINHTTP_CONNECTION_ERROR:
        return "The connection with the server was reset or terminated, or "
               "an incompatible TLS protocol was encountered";
      case ERROR_WINHTTP_SECURE_FAILURE:
        return "A security error occurred";
      case ERROR_WINHTTP_SECURE_INVALID_CA:
        return "A certificate chain could not be built to a trusted root "
               "authority";
      case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        return "The certificate's CN name does not match the passed value";
      default:
        return "WinHTTP error " + std::to_string(error);
    }
  }
  return OneLine(SystemMessage(error));
}

Error LastWinHttpError() { return Error(WinHttpMessage(::GetLastError())); }

bool RunningUnderWine() {
  return ModuleProcedure<void*>(L"ntdll.dll", "wine_get_version") != nullptr;
}

}  // namespace mxarc::platform
