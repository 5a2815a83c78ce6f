#ifndef MXARC_TEXT_EAST_ASIAN_MODE_H_
#define MXARC_TEXT_EAST_ASIAN_MODE_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mxarc::text {

// Whether characters of ambiguous East Asian width (Greek, Cyrillic, box
// drawing, private use, ...) take two terminal columns instead of one.
enum class EastAsianMode { kOff, kOn };

// Reads one environment variable: its value, or nothing when it is unset.
using EnvironmentLookup =
    std::function<std::optional<std::string>(std::string_view name)>;

// The environment variable that forces the mode: "1" turns it on, any other
// non-empty value off. Unset or empty, it has no say.
inline constexpr std::string_view kEastAsianWidthVariable =
    "MXARC_EAST_ASIAN_WIDTH";

// Decides the mode, in this order:
// 1. MXARC_EAST_ASIAN_WIDTH, when set and not empty: on exactly when it is
//    "1".
// 2. The console output code page, when the system has one (`code_page`
//    holds a value): on for 932, 936, 949, 950 and 51932 (Japanese, Chinese
//    and Korean pages), off for any other page and for 0 (failed query).
// 3. Without a code page, the locale: the first non-empty of LC_ALL,
//    LC_CTYPE and LANG; on when its language is "ja", "ko" or "zh" (as in
//    "ja_JP.UTF-8" or "zh_TW.Big5"), off otherwise ("C" and "POSIX"
//    included) and when none is set.
// main decides it once at start-up, before anything is printed, and hands
// the value to whatever measures text for the screen.
EastAsianMode DecideEastAsianMode(const EnvironmentLookup& get_environment,
                                  std::optional<unsigned> code_page);

}  // namespace mxarc::text

#endif  // MXARC_TEXT_EAST_ASIAN_MODE_H_
