/*
 * Runs CheckDeclaration on the text that follows "<?xml" and compares either plain success or the
 * whole error message. Version 1.0 and UTF-8 in any case pass, and so does an empty body.
 */
#include "xml/declaration.h"

#include <gtest/gtest.h>

#include <string_view>

namespace mxarc::xml {
namespace {

TEST(XmlDeclaration, AcceptsVersionOneAndUtf8InAnyCase) {
  const std::string_view accepted[] = {
      "",
      " version=\"1.0\"",
      " version='1.0' encoding='utf-8'",
      " version = \"1.0\"\tencoding=\"UtF-8\" standalone=\"yes\"",
      // What the pseudo-attributes do not parse as is left alone.
      " version",
      " version=1.1",
      " version=\"1.1",
  };
  for (const std::string_view body : accepted) {
    SCOPED_TRACE(body);
    EXPECT_TRUE(CheckDeclaration(body).ok());
  }
}

TEST(XmlDeclaration, RefusesOtherVersionsAndEncodings) {
  struct Case {
    std::string_view body;
    std::string_view error;
  };
  // The messages quote the refused value as written but in double quotes: 'latin1' comes back as
  // "latin1".
  const Case cases[] = {
      {" version=\"1.1\"",
       "xml: unsupported version \"1.1\"; only version 1.0 is supported"},
      {" version=\"1.0\" encoding=\"ISO-8859-1\"",
       "xml: unsupported encoding \"ISO-8859-1\"; only UTF-8 is supported"},
      // The first problem is the one reported.
      {" encoding='latin1' version='2.0'",
       "xml: unsupported encoding \"latin1\"; only UTF-8 is supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Result<void> checked = CheckDeclaration(c.body);
    // ASSERT leaves the test at an unexpected success, before error() is asked of a result that
    // holds none.
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(c.error, checked.error().message());
  }
}

}  // namespace
}  // namespace mxarc::xml
