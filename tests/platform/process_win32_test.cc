#include "platform/process.h"

#include <windows.h>

#include <optional>
#include <string>

#include "gtest/gtest.h"

namespace mxarc::platform {
namespace {

TEST(WindowsProcess, ReadsEnvironmentVariablesAsUtf8) {
  struct Case {
    const wchar_t* value;  // nullptr: unset
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {L"1", "1"},
      {L"", ""},
      {nullptr, std::nullopt},
      {L"Gr\u00FC\u00DFe \u65E5\u672C", "Grüße 日本"},
      {L"\U0001F600", "😀"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want.value_or("(unset)"));
    ASSERT_TRUE(::SetEnvironmentVariableW(L"MXARC_TEST_VARIABLE", c.value));
    EXPECT_EQ(c.want, EnvironmentValue("MXARC_TEST_VARIABLE"));
  }
  ::SetEnvironmentVariableW(L"MXARC_TEST_VARIABLE", nullptr);
}

TEST(WindowsProcess, ReadsLongEnvironmentValuesWhole) {
  const std::wstring value(5000, L'\u00E9');
  ASSERT_TRUE(::SetEnvironmentVariableW(L"MXARC_TEST_LONG", value.c_str()));
  std::optional<std::string> got = EnvironmentValue("MXARC_TEST_LONG");
  ::SetEnvironmentVariableW(L"MXARC_TEST_LONG", nullptr);
  std::string want;
  for (int i = 0; i < 5000; ++i) want += "é";
  EXPECT_EQ(want, got);
}

TEST(WindowsProcess, TakesArgumentsFromTheWideCommandLine) {
  // The narrow vector handed in is ignored when the wide command line can be
  // read; the test binary's own command line starts with its path.
  char name[] = "ignored";
  char* argv[] = {name, nullptr};
  const std::vector<std::string> args = Arguments(1, argv);
  ASSERT_FALSE(args.empty());
  EXPECT_NE("ignored", args[0]);
  EXPECT_NE(std::string::npos, args[0].find("mxarc_platform_tests"));
}

}  // namespace
}  // namespace mxarc::platform
