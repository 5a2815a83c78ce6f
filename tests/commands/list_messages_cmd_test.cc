/*
 * Checks two parts of the list command without network or disk: which option sets Validate
 * accepts, and how LoadFromPath turns a saved answer into rows. The first test walks a table and
 * compares the exact text of each verdict. The second serves an XML document from an in-memory
 * file system and confirms that both rows arrive and that nothing is printed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/commands.h"
#include "fakes/console_fake.h"
#include "fakes/file_system_fake.h"
#include "models/messages.h"

namespace mxarc::commands {
namespace {

// Folds a result into one string, so a table row can hold either success or the exact error text.
std::string outcome(const Result<void>& result) {
  return result.ok() ? "ok" : result.error().message();
}

TEST(ListMessagesCmdValidate, ChecksInOrder) {
  struct Case {
    std::string_view name;
    std::string file;
    std::string user;
    std::string password;
    int64_t limit;
    int64_t skip;
    std::string_view outcome;
  };
  // Rows with two faults at once pin the order of the checks: a file with credentials and limit -1
  // must report the clash with the file, and missing credentials with limit -1 must report the
  // credentials. With a file alone, limit -1 and skip -2 pass.
  const Case cases[] = {
      {"credentials", "", "d", "p", 0, 0, "ok"},
      {"limit and skip", "", "d", "p", 5, 3, "ok"},
      {"file alone", "/f", "", "", 0, 0, "ok"},
      {"file ignores negatives", "/f", "", "", -1, -2, "ok"},
      {"file with user", "/f", "d", "", 0, 0,
       "--response-file cannot be combined with authentication information. "
       "Run mxarc list --help"},
      {"file with password", "/f", "", "p", 0, 0,
       "--response-file cannot be combined with authentication information. "
       "Run mxarc list --help"},
      {"file with both and a negative limit", "/f", "d", "p", -1, 0,
       "--response-file cannot be combined with authentication information. "
       "Run mxarc list --help"},
      {"nothing", "", "", "", 0, 0,
       "--username and --password must be provided. Run mxarc list --help"},
      {"user only", "", "d", "", 0, 0,
       "--username and --password must be provided. Run mxarc list --help"},
      {"password only", "", "", "p", 0, 0,
       "--username and --password must be provided. Run mxarc list --help"},
      {"missing credentials before a negative limit", "", "", "", -1, 0,
       "--username and --password must be provided. Run mxarc list --help"},
      {"negative limit", "", "d", "p", -1, 0,
       "--limit and --skip must be greater or equal to 0. Run mxarc list "
       "--help"},
      {"negative skip", "", "d", "p", 0, INT64_MIN,
       "--limit and --skip must be greater or equal to 0. Run mxarc list "
       "--help"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListMessagesCmd cmd;
    cmd.ReadFromFilePath = c.file;
    cmd.Username = c.user;
    cmd.Password = c.password;
    cmd.Limit = c.limit;
    cmd.Skip = c.skip;
    EXPECT_EQ(c.outcome, outcome(cmd.Validate()));
  }
}

TEST(ListMessagesCmdLoadFromPath, ReturnsTheRecordWhenLoadingSucceeds) {
  fakes::FakeFileSystem files;
  // The relative name list.xml is joined to this folder, so the file below has to be stored as
  // /work/dir/list.xml to be found.
  files.cwd = "/work/dir";
  files.AddFile(
      "/work/dir/list.xml",
      "<response>\n"
      "  <row><id>3</id><received>2021-10-04 09:15:00</received></row>\n"
      "  <row><id>4</id><received>2021-10-04 10:02:13</received></row>\n"
      "</response>\n");
  fakes::CapturingConsole console;
  // The HTTP client factory is left empty, so loading from a path has to manage without a request.
  Runtime runtime{.console = console,
                  .files = files,
                  .new_http_client = {},
                  .service_url = ""};
  const models::ListMessagesResponse list =
      ListMessagesCmd().LoadFromPath("list.xml", runtime);
  // Ends the test when the count is off, because the next line indexes Rows[1].
  ASSERT_EQ(2u, list.Rows.size());
  EXPECT_EQ(4, list.Rows[1].ID);
  EXPECT_EQ("", console.out());
  EXPECT_EQ("", console.err());
}

}  // namespace
}  // namespace mxarc::commands
