// The response-file hard stop, as both commands' LoadFromPath meet it.
// Loading and its error texts are tested in tests/models/response_file_test.cc.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "commands/commands.h"
#include "fakes/file_system_fake.h"
#include "platform/console.h"

namespace mxarc::commands {
namespace {

// Standard error goes straight to the process's standard error, so a death
// test can match it; anything written to standard output shows up there too,
// after a marker, so that a stray write fails the match.
class StderrConsole : public platform::Console {
 public:
  Result<void> Write(platform::Stream stream, std::string_view bytes) override {
    if (stream == platform::Stream::kOut) writeAll("[stdout]");
    writeAll(bytes);
    return {};
  }
  std::optional<unsigned> OutputCodePage() override { return std::nullopt; }
  void EnableVirtualTerminal() override {}

 private:
  // The C standard error stream is unbuffered, so nothing waits in a buffer
  // when the process ends.
  static void writeAll(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  }
};

constexpr std::string_view kList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<response>\n"
    "  <row><id>3</id><received>2021-10-04 09:15:00</received></row>\n"
    "  <row><id>4</id><received>2021-10-04 10:02:13</received></row>\n"
    "</response>\n";

TEST(ResponseFileStopDeathTest, EndsTheRunWithStatusTwo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  fakes::FakeFileSystem files;
  files.cwd = "/work/dir";
  files.AddFile("/work/dir/empty.xml", "");
  files.AddFile("/work/dir/bad.xml", "not xml at all <");
  files.AddFile("/work/dir/locked.xml", std::string(kList));
  files.read_errors["/work/dir/locked.xml"] = "Permission denied";
  StderrConsole console;
  Runtime runtime{.console = console,
                  .files = files,
                  .new_http_client = {},
                  .service_url = ""};
  const ListMessagesCmd list;
  const ViewMessageCmd view;
  EXPECT_EXIT(list.LoadFromPath("missing.xml", runtime),
              testing::ExitedWithCode(2),
              "^Unable to read file /work/dir/missing\\.xml\n$");
  EXPECT_EXIT(view.LoadFromPath("locked.xml", runtime),
              testing::ExitedWithCode(2),
              "^Unable to read file /work/dir/locked\\.xml\n$");
  EXPECT_EXIT(list.LoadFromPath("empty.xml", runtime),
              testing::ExitedWithCode(2),
              "^Unable to parse file /work/dir/empty\\.xml\n$");
  EXPECT_EXIT(view.LoadFromPath("bad.xml", runtime), testing::ExitedWithCode(2),
              "^Unable to parse file /work/dir/bad\\.xml\n$");
  files.cwd_error = "getcwd: No such file or directory";
  EXPECT_EXIT(list.LoadFromPath("bad.xml", runtime), testing::ExitedWithCode(2),
              "^invalid file path\n$");
}

}  // namespace
}  // namespace mxarc::commands
