/*
 * Settles the width mode by trying three sources in turn: the forcing variable, the code page,
 * then the locale variables. The first source with an answer ends the search, and each call reads
 * the environment afresh through the callback.
 */
#include "text/east_asian_mode.h"

namespace mxarc::text {
namespace {

bool isEastAsianCodePage(unsigned code_page) {
  switch (code_page) {
    case 932:    // Japanese, Shift JIS
    case 936:    // Simplified Chinese, GBK
    case 949:    // Korean, Unified Hangul
    case 950:    // Traditional Chinese, Big5
    case 51932:  // Japanese, EUC-JP
      return true;
    default:
      return false;
  }
}

// A locale name reads language[_territory][.codeset][@modifier].
bool isEastAsianLocale(std::string_view locale) {
  // Without a separator find_first_of gives npos and substr keeps the whole name, so "ja" passes
  // just as "ja_JP.UTF-8" does.
  const std::string_view language =
      locale.substr(0, locale.find_first_of("_.@"));
  return language == "ja" || language == "ko" || language == "zh";
}

}  // namespace

EastAsianMode DecideEastAsianMode(const EnvironmentLookup& get_environment,
                                  std::optional<unsigned> code_page) {
  const std::optional<std::string> forced =
      get_environment(kEastAsianWidthVariable);
  if (forced.has_value() && !forced->empty()) {
    return *forced == "1" ? EastAsianMode::kOn : EastAsianMode::kOff;
  }
  if (code_page.has_value()) {
    return isEastAsianCodePage(*code_page) ? EastAsianMode::kOn
                                           : EastAsianMode::kOff;
  }
  for (const std::string_view name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const std::optional<std::string> locale = get_environment(name);
    // Empty values are skipped, but a non-empty one is final: LC_ALL "C" with LANG "ja_JP" gives
    // off.
    if (locale.has_value() && !locale->empty()) {
      return isEastAsianLocale(*locale) ? EastAsianMode::kOn
                                        : EastAsianMode::kOff;
    }
  }
  return EastAsianMode::kOff;
}

}  // namespace mxarc::text
