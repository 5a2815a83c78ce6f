/*
 * Checks how the East Asian width mode is chosen from three sources: an environment variable, a
 * code page and the locale variables. Each row of one table holds a small made-up environment, an
 * optional code page and the expected mode. A lambda over the row's map takes the place of the
 * process environment, so the settings of the machine running the tests have no effect. Rows share
 * no state, so their order does not matter.
 */
#include "text/east_asian_mode.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace mxarc::text {
namespace {

using Environment = std::map<std::string, std::string, std::less<>>;

struct ModeCase {
  std::string_view name;
  // A missing key and a key with an empty value are different inputs here; both reach the code
  // under test as they are.
  Environment environment;
  // nullopt means there is no code page to ask about, while 0 is a failed query and still settles
  // the answer. With LANG=ja_JP.UTF-8, nullopt goes on to the locale and gives kOn, but page 850
  // gives kOff.
  std::optional<unsigned> code_page;
  EastAsianMode expected;
};

constexpr EastAsianMode kOn = EastAsianMode::kOn;
constexpr EastAsianMode kOff = EastAsianMode::kOff;

TEST(DecideEastAsianMode, FollowsVariableThenCodePageThenLocale) {
  // Locale rows pin the language as a whole word ending at "_", ".", "@" or the end of the string:
  // "ja@cjknarrow" is on, while "kok_IN" and "jam_JM" are off although they begin with "ko" and
  // "ja". The first non-empty variable decides even when its answer is off, so LC_ALL=C beats a
  // Japanese LC_CTYPE.
  const ModeCase cases[] = {
      // The variable decides whatever the code page or locale say.
      {"variable 1, page 850", {{"MXARC_EAST_ASIAN_WIDTH", "1"}}, 850, kOn},
      {"variable 1, page 0", {{"MXARC_EAST_ASIAN_WIDTH", "1"}}, 0, kOn},
      {"variable 1, C locale",
       {{"MXARC_EAST_ASIAN_WIDTH", "1"}, {"LANG", "C"}},
       std::nullopt,
       kOn},
      {"variable 0, page 932", {{"MXARC_EAST_ASIAN_WIDTH", "0"}}, 932, kOff},
      {"variable true, page 932",
       {{"MXARC_EAST_ASIAN_WIDTH", "true"}},
       932,
       kOff},
      {"variable 11", {{"MXARC_EAST_ASIAN_WIDTH", "11"}}, 932, kOff},
      {"variable ' 1'", {{"MXARC_EAST_ASIAN_WIDTH", " 1"}}, 932, kOff},
      {"variable 0, Japanese locale",
       {{"MXARC_EAST_ASIAN_WIDTH", "0"}, {"LANG", "ja_JP.UTF-8"}},
       std::nullopt,
       kOff},
      // Empty counts as unset.
      {"variable empty, page 932", {{"MXARC_EAST_ASIAN_WIDTH", ""}}, 932, kOn},
      {"variable empty, page 850", {{"MXARC_EAST_ASIAN_WIDTH", ""}}, 850, kOff},
      // Code pages.
      {"page 932", {}, 932, kOn},
      {"page 936", {}, 936, kOn},
      {"page 949", {}, 949, kOn},
      {"page 950", {}, 950, kOn},
      {"page 51932", {}, 51932, kOn},
      {"page 850", {}, 850, kOff},
      {"page 437", {}, 437, kOff},
      {"page 65001", {}, 65001, kOff},
      {"page 20932", {}, 20932, kOff},
      {"failed query", {}, 0, kOff},
      {"page wins over locale", {{"LANG", "ja_JP.UTF-8"}}, 850, kOff},
      {"failed query ignores locale", {{"LANG", "zh_CN.UTF-8"}}, 0, kOff},
      // Without a code page, the locale.
      {"nothing set", {}, std::nullopt, kOff},
      {"ja_JP.UTF-8", {{"LANG", "ja_JP.UTF-8"}}, std::nullopt, kOn},
      {"ja", {{"LANG", "ja"}}, std::nullopt, kOn},
      {"zh_TW.Big5", {{"LANG", "zh_TW.Big5"}}, std::nullopt, kOn},
      {"zh_CN.GB18030", {{"LANG", "zh_CN.GB18030"}}, std::nullopt, kOn},
      {"ko_KR.EUC-KR", {{"LANG", "ko_KR.EUC-KR"}}, std::nullopt, kOn},
      {"ja.UTF-8", {{"LANG", "ja.UTF-8"}}, std::nullopt, kOn},
      {"ja@modifier", {{"LANG", "ja@cjknarrow"}}, std::nullopt, kOn},
      {"en_US.UTF-8", {{"LANG", "en_US.UTF-8"}}, std::nullopt, kOff},
      {"C", {{"LANG", "C"}}, std::nullopt, kOff},
      {"POSIX", {{"LANG", "POSIX"}}, std::nullopt, kOff},
      {"C.UTF-8", {{"LANG", "C.UTF-8"}}, std::nullopt, kOff},
      {"kok_IN", {{"LANG", "kok_IN"}}, std::nullopt, kOff},
      {"jam_JM", {{"LANG", "jam_JM"}}, std::nullopt, kOff},
      {"zu_ZA", {{"LANG", "zu_ZA"}}, std::nullopt, kOff},
      {"LC_ALL first",
       {{"LC_ALL", "C"}, {"LC_CTYPE", "ja_JP.UTF-8"}, {"LANG", "ja_JP"}},
       std::nullopt,
       kOff},
      {"LC_ALL Japanese",
       {{"LC_ALL", "ja_JP.UTF-8"}, {"LANG", "en_US.UTF-8"}},
       std::nullopt,
       kOn},
      {"LC_CTYPE before LANG",
       {{"LC_ALL", ""}, {"LC_CTYPE", "ko_KR.UTF-8"}, {"LANG", "en_GB"}},
       std::nullopt,
       kOn},
      {"LC_CTYPE English",
       {{"LC_CTYPE", "en_US.UTF-8"}, {"LANG", "ja_JP.UTF-8"}},
       std::nullopt,
       kOff},
      {"empty ones skipped",
       {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "zh_HK.UTF-8"}},
       std::nullopt,
       kOn},
      {"other variables ignored",
       {{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANGUAGE", "ja"}},
       std::nullopt,
       kOff},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const auto lookup =
        [&c](std::string_view name) -> std::optional<std::string> {
      // The map's transparent comparator lets find take the string_view without building a
      // std::string key.
      const auto it = c.environment.find(name);
      if (it == c.environment.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(c.expected, DecideEastAsianMode(lookup, c.code_page));
  }
}

}  // namespace
}  // namespace mxarc::text
