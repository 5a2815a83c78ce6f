/*
 * Compares HyphenatedName's whole result for a table of field names and for one name that holds an
 * invalid byte.
 */
#include "cli/naming.h"

#include <gtest/gtest.h>

#include <string_view>

namespace mxarc::cli {
namespace {

TEST(HyphenatedName, DerivesFlagNamesFromFieldNames) {
  struct Case {
    std::string_view field;
    std::string_view name;
  };
  // A new word starts at a capital after lower case, at a change between letters and digits, and
  // at the last capital of a run before lower case: ABCd splits into AB and Cd.
  const Case cases[] = {
      {"Debug", "debug"},
      {"Limit", "limit"},
      {"IncludeBody", "include-body"},
      {"MessageId", "message-id"},
      {"MailboxEmail", "mailbox-email"},
      {"Username", "username"},
      {"IDValue", "id-value"},
      {"File2Path", "file-2-path"},
      {"ID", "id"},
      {"A", "a"},
      {"", ""},
      {"lowerCase", "lower-case"},
      {"HTTPServerURL", "http-server-url"},
      {"Int64", "int-64"},
      {"Under_Score", "under-_-score"},
      {"ABCd", "ab-cd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(c.name, HyphenatedName(c.field));
  }
}

TEST(HyphenatedName, KeepsInvalidUtf8AsOneWord) {
  EXPECT_EQ(
      "bad\xff"
      "name",
      HyphenatedName("Bad\xff"
                     "Name"));
}

}  // namespace
}  // namespace mxarc::cli
