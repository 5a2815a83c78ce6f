#ifndef MXARC_PLATFORM_WIDE_TEXT_WIN32_H_
#define MXARC_PLATFORM_WIDE_TEXT_WIN32_H_

// Helpers shared by the Windows implementations of the platform interfaces;
// included only by *_win32.cc and *_winhttp.cc files.

#include <cstddef>
#include <string>
#include <string_view>

namespace mxarc::platform {

// UTF-8 to UTF-16 for the wide-character APIs. Bytes that are not UTF-8
// become U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);

// UTF-16 from the system to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);

// How many bytes at the end of `bytes` begin a UTF-8 sequence that `bytes`
// does not finish (0 to 3): a console writer keeps them for the next write,
// so a character split between two writes still shows as one.
size_t UnfinishedUtf8Tail(std::string_view bytes);

// The system's text for a Windows error code, in English where the system
// has it, without the line break that ends it.
std::string SystemMessage(unsigned long error);

}  // namespace mxarc::platform

#endif  // MXARC_PLATFORM_WIDE_TEXT_WIN32_H_
