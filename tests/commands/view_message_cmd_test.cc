/*
 * Checks which option sets the view command's Validate accepts, and the exact error text for the
 * others. Each table row fills a fresh command, so no setting carries over to the next row.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/commands.h"

namespace mxarc::commands {
namespace {

// Success becomes the word ok, so one string comparison covers both the verdict and the message.
std::string outcome(const Result<void>& result) {
  return result.ok() ? "ok" : result.error().message();
}

TEST(ViewMessageCmdValidate, ChecksInOrder) {
  struct Case {
    std::string_view name;
    std::string file;
    std::string user;
    std::string password;
    int64_t message_id;
    std::string_view outcome;
  };
  // A file excludes a user or a password, and without a file both are needed. Message id -5
  // passes, so Validate must not check its range, and a lone - counts as a file.
  const Case cases[] = {
      {"credentials", "", "d", "p", 0, "ok"},
      {"any message id", "", "d", "p", -5, "ok"},
      {"file alone", "-", "", "", 0, "ok"},
      {"file with user", "/f", "d", "", 0,
       "--response-file cannot be combined with authentication information. "
       "Run mxarc view --help"},
      {"file with password", "/f", "", "p", 0,
       "--response-file cannot be combined with authentication information. "
       "Run mxarc view --help"},
      {"nothing", "", "", "", 0,
       "--username and --password must be provided. Run mxarc view --help"},
      {"user only", "", "d", "", 0,
       "--username and --password must be provided. Run mxarc view --help"},
      {"password only", "", "", "p", 0,
       "--username and --password must be provided. Run mxarc view --help"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewMessageCmd cmd;
    cmd.ReadFromFilePath = c.file;
    cmd.Username = c.user;
    cmd.Password = c.password;
    cmd.MessageId = c.message_id;
    EXPECT_EQ(c.outcome, outcome(cmd.Validate()));
  }
}

}  // namespace
}  // namespace mxarc::commands
