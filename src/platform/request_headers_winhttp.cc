#include "platform/request_headers_winhttp.h"

#include <string>
#include <string_view>

#include "platform/wide_text_win32.h"
#include "platform/winhttp_support_winhttp.h"

namespace mxarc::platform {
namespace {

bool isUtf8(std::string_view text) {
  return text.empty() ||
         ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                               static_cast<int>(text.size()), nullptr, 0) > 0;
}

// One header line for WinHttpAddRequestHeaders.
std::wstring headerLine(HeaderForm form, const std::string& name,
                        const std::string& value) {
  std::wstring line;
  for (const char c : name) line += static_cast<wchar_t>(c);
  line += L": ";
  if (form == HeaderForm::kUtf8) {
    line += WideFromUtf8(value);
  } else {
    for (const char c : value) {
      line += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
  }
  line += L"\r\n";
  return line;
}

}  // namespace

HeaderApi FindHeaderApi() {
  HeaderApi api;
  api.add_ex = ModuleProcedure<AddRequestHeadersEx>(
      L"winhttp.dll", "WinHttpAddRequestHeadersEx");
  if (api.add_ex != nullptr) {
    api.form = HeaderForm::kBytes;
  } else if (RunningUnderWine()) {
    api.form = HeaderForm::kUtf8;
  }
  return api;
}

Result<void> AddRequestHeaders(const HeaderApi& api, HINTERNET request,
                               const HttpRequest& message) {
  for (const auto& [name, value] : message.headers) {
    if (api.form == HeaderForm::kBytes) {
      ExtendedHeader header{name.c_str(), value.c_str()};
      const DWORD error =
          api.add_ex(request, WINHTTP_ADDREQ_FLAG_ADD, 0, 0, 1, &header);
      if (error != ERROR_SUCCESS) return Error(WinHttpMessage(error));
      continue;
    }
    if (api.form == HeaderForm::kUtf8 && !isUtf8(value)) {
      return Error("cannot send header \"" + name +
                   "\": its value is not UTF-8 text");
    }
    const std::wstring line = headerLine(api.form, name, value);
    if (!::WinHttpAddRequestHeaders(request, line.c_str(),
                                    static_cast<DWORD>(line.size()),
                                    WINHTTP_ADDREQ_FLAG_ADD)) {
      return LastWinHttpError();
    }
  }
  return {};
}

}  // namespace mxarc::platform
