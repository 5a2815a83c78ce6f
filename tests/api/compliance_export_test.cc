/*
 * Runs ListMessages and ViewMessage from their parameters to decoded rows, with a FakeHttpClient
 * in place of the network. A test presets the fake's answer or error, makes the call, and then
 * checks the recorded request, the decoded response or the error message. The fixture supplies a
 * fake and a client wired to it; tests that need other credentials or a separate request record
 * build their own. ServiceUrlOf is checked on its own, without the fixture.
 */
#include "api/compliance_export.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fakes/http_client_fake.h"
#include "gtest/gtest.h"

namespace mxarc::api {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Has a declaration, line breaks and indentation between elements, all of which decoding must step
// over. The two rows differ in both fields, so a swapped or repeated row shows.
constexpr const char* kListAnswer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<response>\n"
    "  <row><id>41</id><received>2024-03-01 09:15:00</received></row>\n"
    "  <row><id>42</id><received>2024-03-02 10:00:00</received></row>\n"
    "</response>\n";

// Written without a declaration or white space between elements, unlike kListAnswer. Each field
// has its own value, so a decoder that mixes up two fields fails.
constexpr const char* kViewAnswer =
    "<response><row>"
    "<id>17</id><from>a@example.com</from><to>b@example.com</to>"
    "<subject>Hello</subject><body>Hi there</body><bodytype>text/plain"
    "</bodytype><attachments>true</attachments>"
    "<received>2024-03-01 09:15:00</received>"
    "</row></response>";

// GoogleTest builds a new fixture object for each TEST_F, so an answer or error preset in one test
// does not reach the next.
class ComplianceExportClientTest : public ::testing::Test {
 protected:
  // Declared before client_, which keeps a pointer to it: members are built in this order and
  // destroyed in reverse.
  fakes::FakeHttpClient http_;
  ComplianceExportClient client_{
      .Authentication = {.Username = "example.com", .Password = "s3cret"},
      .Client = &http_,
      .ServiceUrl = "https://archive.example.test:8443/download/"};
};

TEST(ServiceUrlOf, NamesTheDownloadEndpointOfTheHost) {
  EXPECT_EQ("https://archive.example.test/download/",
            ServiceUrlOf("archive.example.test"));
  EXPECT_EQ("https://127.0.0.1:47443/download/",
            ServiceUrlOf("127.0.0.1:47443"));
}

TEST_F(ComplianceExportClientTest, ListAsksForTheMailboxWithoutAMessageId) {
  http_.SetResponse(200, kListAnswer);
  Result<models::ListMessagesResponse> got =
      client_.ListMessages({.MailboxEmail = "user@example.com"});
  ASSERT_TRUE(got.ok()) << got.error().message();
  // Guards the [0] below and shows that one list call sends exactly one request.
  ASSERT_EQ(1u, http_.requests().size());
  const platform::HttpRequest& request = http_.requests()[0];
  EXPECT_EQ("GET", request.method);
  EXPECT_EQ("https://archive.example.test:8443/download/", request.url);
  const Headers headers = {{"X-Action", "list"},
                           {"X-Auth-User", "example.com"},
                           {"X-Auth-Password", "s3cret"},
                           {"X-Target-User", "user@example.com"}};
  EXPECT_EQ(headers, request.headers);
}

// Received is compared through a string_view of its text, which must read just as the answer wrote
// it.
TEST_F(ComplianceExportClientTest, ListDecodesTheRowsInOrder) {
  http_.SetResponse(200, kListAnswer);
  Result<models::ListMessagesResponse> got =
      client_.ListMessages({.MailboxEmail = "user@example.com"});
  ASSERT_TRUE(got.ok()) << got.error().message();
  const models::ListMessagesResponse& response = got.value();
  ASSERT_EQ(2u, response.Rows.size());
  EXPECT_EQ(41, response.Rows[0].ID);
  EXPECT_EQ("2024-03-01 09:15:00", std::string_view(response.Rows[0].Received));
  EXPECT_EQ(42, response.Rows[1].ID);
  EXPECT_EQ("2024-03-02 10:00:00", std::string_view(response.Rows[1].Received));
}

// Shows that ViewMessage hands its MessageId down to the header, and that 0 or a negative id is no
// error: the request still goes out, without the id header, and the answer is decoded.
TEST_F(ComplianceExportClientTest, ViewSendsTheMessageIdOnlyAboveZero) {
  struct Case {
    int64_t message_id;
    Headers headers;
  };
  const Case cases[] = {
      {17,
       {{"X-Action", "view"},
        {"X-Auth-User", "example.com"},
        {"X-Auth-Password", "s3cret"},
        {"X-Target-User", "user@example.com"},
        {"X-Target-User-Message-Id", "17"}}},
      {0,
       {{"X-Action", "view"},
        {"X-Auth-User", "example.com"},
        {"X-Auth-Password", "s3cret"},
        {"X-Target-User", "user@example.com"}}},
      {-4,
       {{"X-Action", "view"},
        {"X-Auth-User", "example.com"},
        {"X-Auth-Password", "s3cret"},
        {"X-Target-User", "user@example.com"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message_id);
    // A fake of its own for each case, so requests() holds just this case's request and index 0 is
    // the right one.
    fakes::FakeHttpClient http;
    http.SetResponse(200, kViewAnswer);
    const ComplianceExportClient client{
        .Authentication = {.Username = "example.com", .Password = "s3cret"},
        .Client = &http,
        .ServiceUrl = "https://archive.example.test:8443/download/"};
    Result<models::ViewMessageResponse> got = client.ViewMessage(
        {.MessageId = c.message_id, .MailboxEmail = "user@example.com"});
    ASSERT_TRUE(got.ok()) << got.error().message();
    ASSERT_EQ(1u, http.requests().size());
    EXPECT_EQ(c.headers, http.requests()[0].headers);
  }
}

// The mailbox is empty here and the call still succeeds. The text "true" in the answer must become
// a boolean, and the id text "17" a number.
TEST_F(ComplianceExportClientTest, ViewDecodesEveryField) {
  http_.SetResponse(200, kViewAnswer);
  Result<models::ViewMessageResponse> got =
      client_.ViewMessage({.MessageId = 17, .MailboxEmail = ""});
  ASSERT_TRUE(got.ok()) << got.error().message();
  ASSERT_EQ(1u, got.value().Rows.size());
  const models::ViewMessageResponseRow& row = got.value().Rows[0];
  EXPECT_EQ(17, row.ID);
  EXPECT_EQ("a@example.com", row.From);
  EXPECT_EQ("b@example.com", row.To);
  EXPECT_EQ("Hello", row.Subject);
  EXPECT_EQ("Hi there", row.Body);
  EXPECT_EQ("text/plain", row.BodyType);
  EXPECT_TRUE(row.Attachments);
  EXPECT_EQ("2024-03-01 09:15:00", std::string_view(row.Received));
}

// Checks through the public call that a status such as 302 or 399 still leads to decoding, down to
// the id of the second row.
TEST_F(ComplianceExportClientTest, DecodesTheBodyOfEveryStatusBelow400) {
  const int statuses[] = {200, 203, 302, 304, 399};
  for (const int status : statuses) {
    SCOPED_TRACE(status);
    http_.SetResponse(status, kListAnswer);
    Result<models::ListMessagesResponse> got =
        client_.ListMessages({.MailboxEmail = "user@example.com"});
    ASSERT_TRUE(got.ok()) << got.error().message();
    ASSERT_EQ(2u, got.value().Rows.size());
    EXPECT_EQ(42, got.value().Rows[1].ID);
  }
}

TEST_F(ComplianceExportClientTest, ReportsWhatFailsAsTheUserWillSeeIt) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    const char* error;
  };
  const Case cases[] = {
      {"204 without a body", 204, "", "EOF"},
      {"200 with an empty body", 200, "", "EOF"},
      {"302 with an empty body", 302, "", "EOF"},
      {"only a declaration", 200, "<?xml version=\"1.0\"?>\n", "EOF"},
      {"body cut off in a row", 200, "<response>\n<row><id>4",
       "XML syntax error on line 2: unexpected EOF"},
      {"401 with a valid body", 401, kListAnswer,
       "The request failed to complete. Status code 401"},
      {"500 with a broken body", 500, "<resp",
       "The request failed to complete. Status code 500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This one preset answers both calls below, so list and view must report the same message for
    // the same answer.
    http_.SetResponse(c.status, c.body);
    Result<models::ListMessagesResponse> list =
        client_.ListMessages({.MailboxEmail = "user@example.com"});
    ASSERT_FALSE(list.ok());
    EXPECT_EQ(c.error, list.error().message());
    Result<models::ViewMessageResponse> view =
        client_.ViewMessage({.MessageId = 5, .MailboxEmail = "u@example.com"});
    ASSERT_FALSE(view.ok());
    EXPECT_EQ(c.error, view.error().message());
  }
}

// The client's text must pass through both the request step and the decoding step without gaining
// a prefix.
TEST_F(ComplianceExportClientTest, PassesTheHttpClientsErrorOnUnchanged) {
  http_.SetError("Couldn't connect to server: Failed to connect");
  Result<models::ListMessagesResponse> got =
      client_.ListMessages({.MailboxEmail = "user@example.com"});
  ASSERT_FALSE(got.ok());
  EXPECT_EQ("Couldn't connect to server: Failed to connect",
            got.error().message());
}

// Credentials come from the client, not from the call's parameters, so the bad password needs a
// client of its own. It still points at http_, whose empty request list shows that the refusal
// comes before sending.
TEST_F(ComplianceExportClientTest,
       RefusesALineBreakInAPasswordAndSendsNothing) {
  const ComplianceExportClient client{
      .Authentication = {.Username = "example.com",
                         .Password = "s3cret\r\nX-Admin: yes"},
      .Client = &http_,
      .ServiceUrl = "https://archive.example.test:8443/download/"};
  Result<models::ViewMessageResponse> got =
      client.ViewMessage({.MessageId = 5, .MailboxEmail = "u@example.com"});
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(
      "cannot send header \"X-Auth-Password\": its value holds a CR, LF or "
      "NUL character",
      got.error().message());
  EXPECT_TRUE(http_.requests().empty());
}

}  // namespace
}  // namespace mxarc::api
