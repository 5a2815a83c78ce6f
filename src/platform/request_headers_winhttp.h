#ifndef MXARC_PLATFORM_REQUEST_HEADERS_WINHTTP_H_
#define MXARC_PLATFORM_REQUEST_HEADERS_WINHTTP_H_

// How the WinHTTP client hands a request's headers to WinHTTP so that their
// bytes leave unchanged. Included only by *_winhttp.cc files.

#include "base/error.h"
#include "platform/http_client.h"

// <winhttp.h> needs the types of <windows.h>.
// clang-format off
#include <windows.h>
#include <winhttp.h>
// clang-format on

namespace mxarc::platform {

// How the header bytes reach WinHTTP so that they leave unchanged.
enum class HeaderForm {
  // WinHttpAddRequestHeadersEx with narrow strings (Windows 11 and Server
  // 2022 on): the bytes as they are.
  kBytes,
  // Older Windows narrows the wide header text one character to one byte
  // (ISO-8859-1), so each byte is widened to the character of the same
  // number; a plain UTF-8 to UTF-16 conversion would reach the server as
  // different bytes.
  kLatin1,
  // Wine narrows the wide header text to UTF-8, so UTF-8 text is widened as
  // UTF-8; bytes that are not UTF-8 cannot be sent unchanged there.
  kUtf8,
};

// WinHttpAddRequestHeadersEx and its header record, which older SDK headers
// lack; a record of two narrow strings when the UNICODE flag is not given.
struct ExtendedHeader {
  const char* name;
  const char* value;
};
using AddRequestHeadersEx = DWORD(WINAPI*)(HINTERNET, DWORD, ULONGLONG,
                                           ULONGLONG, DWORD, ExtendedHeader*);

struct HeaderApi {
  HeaderForm form = HeaderForm::kLatin1;
  AddRequestHeadersEx add_ex = nullptr;
};

// The header API this system offers and the form its header text takes.
HeaderApi FindHeaderApi();

// Adds every header of `message` to the WinHTTP `request`. Under Wine, a
// value that is not UTF-8 is refused.
Result<void> AddRequestHeaders(const HeaderApi& api, HINTERNET request,
                               const HttpRequest& message);

}  // namespace mxarc::platform

#endif  // MXARC_PLATFORM_REQUEST_HEADERS_WINHTTP_H_
