#include "platform/wide_text_win32.h"

#include <windows.h>

#include <string>

#include "gtest/gtest.h"

namespace mxarc::platform {
namespace {

TEST(WideText, ConvertsBetweenUtf8AndUtf16) {
  struct Case {
    std::string utf8;
    std::wstring wide;
  };
  const Case cases[] = {
      {"", L""},
      {"mxarc.exe", L"mxarc.exe"},
      {"C:\\Zürich", L"C:\\Z\u00FCrich"},
      {"日本", L"\u65E5\u672C"},
      {"😀", L"\xD83D\xDE00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(c.wide, WideFromUtf8(c.utf8));
    EXPECT_EQ(c.utf8, Utf8FromWide(c.wide));
  }
}

TEST(WideText, ReplacesWhatCannotBeConverted) {
  EXPECT_EQ(L"a\uFFFDb", WideFromUtf8("a\xFF"
                                      "b"));
  EXPECT_EQ(
      "a\xEF\xBF\xBD"
      "b",
      Utf8FromWide(L"a\xD800"
                   L"b"));
}

TEST(WideText, FindsTheUnfinishedSequenceAtTheEnd) {
  struct Case {
    std::string bytes;
    size_t tail;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 0},
      {"\xC3", 1},
      {"ab\xC3", 1},
      {"\xC3\xA9", 0},
      {"\xE6\x97", 2},
      {"\xE6", 1},
      {"\xE6\x97\xA5", 0},
      {"\xF0\x9F\x98", 3},
      {"\xF0\x9F", 2},
      {"\xF0\x9F\x98\x80", 0},
      {"x\x80", 0},  // a stray continuation byte waits for nothing
      {"\x9F\x98\x80", 0},
      {"\xFF", 0},  // not UTF-8 at all
      {"\xC3\xA9\xE2", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(c.tail, UnfinishedUtf8Tail(c.bytes));
  }
}

TEST(WideText, GivesTheSystemMessageWithoutItsLineBreak) {
  const DWORD errors[] = {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
                          ERROR_ACCESS_DENIED, ERROR_NO_DATA};
  for (const DWORD error : errors) {
    SCOPED_TRACE(error);
    const std::string message = SystemMessage(error);
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(std::string::npos, message.find_first_of("\r\n"));
  }
}

}  // namespace
}  // namespace mxarc::platform
