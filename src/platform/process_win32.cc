#include "platform/process.h"

// <shellapi.h> needs the types of <windows.h>.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/wide_text_win32.h"

namespace mxarc::platform {

void PrepareProcess() {
  // The C runtime would turn every "\n" into "\r\n" in text mode; lines end
  // in a line feed alone.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::vector<std::string> Arguments(int argc, char** argv) {
  // The narrow argv of the C runtime is in the ANSI code page and loses every
  // character outside it; the wide command line has them all.
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (wide != nullptr) {
    args.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) args.push_back(Utf8FromWide(wide[i]));
    ::LocalFree(wide);
    return args;
  }
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

std::optional<std::string> EnvironmentValue(std::string_view name) {
  const std::wstring wide_name = WideFromUtf8(name);
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD got = ::GetEnvironmentVariableW(
        wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (got == 0) {
      // An empty value also answers 0, but leaves the last error alone.
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (got < value.size()) {
      value.resize(got);
      return Utf8FromWide(value);
    }
    value.resize(got);  // got counts the terminating NUL here
  }
}

void ExitProcess(int status) {
  std::fflush(nullptr);
  ::ExitProcess(static_cast<UINT>(status));
}

}  // namespace mxarc::platform
