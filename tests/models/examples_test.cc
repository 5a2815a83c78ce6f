/*
 * Decodes the example answers kept in the source tree, which ties the documented samples to the
 * decoder: a change to either that breaks the other fails here. Each test reads a file as raw
 * bytes, hands a copy to FromXML and compares chosen fields.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "models/messages.h"
#include "platform/memory.h"

namespace mxarc::models {
namespace {

// A missing file yields an empty text, which then shows up as a decoding error in the ASSERT and
// not as a crash.
std::string readExample(const std::string& name) {
  std::ifstream in(std::string(MXARC_TEST_DATA_DIR) + "/../../examples/" + name,
                   std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(Examples, ListAnswerDecodes) {
  ListMessagesResponse response;
  Result<void> result =
      response.FromXML(platform::AnswerBytes::Copy(readExample("list.xml")));
  ASSERT_TRUE(result.ok()) << result.error().message();
  // Asserted, not just expected, because the rows are indexed below. Checking the first and the
  // last row also fixes their order.
  ASSERT_EQ(12u, response.Rows.size());
  EXPECT_EQ(100231, response.Rows[0].ID);
  EXPECT_EQ("2021-10-04 09:15:00", std::string_view(response.Rows[0].Received));
  EXPECT_EQ(100340, response.Rows[11].ID);
}

TEST(Examples, ViewAnswerDecodes) {
  ViewMessageResponse response;
  Result<void> result =
      response.FromXML(platform::AnswerBytes::Copy(readExample("view.xml")));
  ASSERT_TRUE(result.ok()) << result.error().message();
  ASSERT_EQ(2u, response.Rows.size());
  EXPECT_EQ("jürgen.weiß@example.de", response.Rows[0].From);
  EXPECT_TRUE(response.Rows[0].Attachments);
  // The file has to write these signs as references or CDATA; the decoded text holds them plain.
  EXPECT_EQ("Invoice <INV-2021-0931> & payment terms",
            response.Rows[1].Subject);
  EXPECT_EQ("<p>Dear customer,</p>\n<p>your invoice is due on 2021-11-03.</p>",
            response.Rows[1].Body);
  EXPECT_FALSE(response.Rows[1].Attachments);
}

}  // namespace
}  // namespace mxarc::models
