// Runs one command line through the argument walk, value decoding,
// suggestions, validation, the help screens and the selected command, the
// way main does, but against in-memory fakes: nothing touches the disk or
// the network, and no path can end the process.
//
// The input is the argument vector with NUL bytes between the elements; the
// first element is the name the program was started by.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/fatal_error.h"
#include "cli/help.h"
#include "cli/parser.h"
#include "cli/program_name.h"
#include "commands/application.h"
#include "commands/commands.h"
#include "fakes/console_fake.h"
#include "fakes/file_system_fake.h"
#include "fakes/http_client_fake.h"

namespace {

// One saved answer that decodes as a list and as a message, so a response
// file named on the line can always be read and the command runs through.
constexpr std::string_view kSavedAnswer =
    "<response><row><id>7</id><from>a@example.com</from>"
    "<to>b@example.com</to><subject>Hi</subject><body>Hello\nthere</body>"
    "<bodytype>text/plain</bodytype><attachments>true</attachments>"
    "<received>2021-10-04 09:15:00</received></row>"
    "<row><id>8</id><received>2021-10-05 10:00:00</received></row>"
    "</response>";

std::vector<std::string> splitAtNul(std::string_view input) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t end = input.find('\0', start);
    if (end == std::string_view::npos) {
      parts.emplace_back(input.substr(start));
      return parts;
    }
    parts.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
}

mxarc::fakes::FakeFileSystem newFileSystem() {
  mxarc::fakes::FakeFileSystem files;
  files.cwd = "/work";
  files.home = "/home/user";
  files.AddDirectory("/work");
  files.AddDirectory("/work/dir");
  files.AddDirectory("/home");
  files.AddDirectory("/home/user");
  files.AddFile("/work/saved.xml", std::string(kSavedAnswer));
  files.AddFile("/home/user/saved.xml", std::string(kSavedAnswer));
  files.stat_errors["/work/locked.xml"] = "Permission denied";
  return files;
}

// A broken invariant is a finding: abort so the fuzzer keeps the input.
void check(bool condition) {
  if (!condition) std::abort();
}

bool sameRecords(const mxarc::commands::Application& a,
                 const mxarc::commands::Application& b) {
  const auto& la = a.ListMessages;
  const auto& lb = b.ListMessages;
  const auto& va = a.ViewMessage;
  const auto& vb = b.ViewMessage;
  return a.Debug == b.Debug && la.Username == lb.Username &&
         la.Password == lb.Password && la.MailboxEmail == lb.MailboxEmail &&
         la.Limit == lb.Limit && la.Skip == lb.Skip &&
         la.ReadFromFilePath == lb.ReadFromFilePath &&
         va.Username == vb.Username && va.Password == vb.Password &&
         va.MessageId == vb.MessageId && va.MailboxEmail == vb.MailboxEmail &&
         va.IncludeBody == vb.IncludeBody &&
         va.ReadFromFilePath == vb.ReadFromFilePath;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mxarc;
  std::vector<std::string> args =
      splitAtNul(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string argv0 = args.front();
  args.erase(args.begin());

  // Both path rules must name the program without failing.
  const std::string windows_name =
      cli::ProgramName(argv0, cli::PathStyle::kWindows);
  const std::string program = cli::ProgramName(argv0, cli::PathStyle::kPosix);
  check(!windows_name.empty() && !program.empty());

  fakes::FakeFileSystem files = newFileSystem();
  fakes::CapturingConsole console;
  commands::Application app;
  const cli::Node model = commands::NewCommandModel(app, program);

  Result<cli::Selection> parsed = cli::Parse(model, args, files);

  // A second parse of the same line over the same records must come to the
  // same end: every field is reset before values are applied.
  {
    const commands::Application first = app;
    Result<cli::Selection> again = cli::Parse(model, args, files);
    check(again.ok() == parsed.ok());
    if (parsed.ok()) {
      check(again.value().Commands == parsed.value().Commands);
      check(again.value().HelpRequested == parsed.value().HelpRequested);
      check(sameRecords(app, first));
    } else {
      check(again.error().message() == parsed.error().message());
    }
  }

  if (!parsed.ok()) {
    const std::string text =
        cli::FatalErrorText(model.Name, parsed.error().message());
    check(!text.empty() && text.back() == '\n');
    return 0;
  }
  const cli::Selection& selection = parsed.value();
  if (selection.HelpRequested) {
    (void)cli::WriteLines(console, cli::HelpScreen(model, selection.Commands));
    return 0;
  }
  check(!selection.Commands.empty());

  // A response file ends the process when it cannot be read, and "-" is
  // stored without a look at the file system; everything else named on the
  // line exists and holds the saved answer.
  const commands::Context context = commands::NewContext(app);
  const std::string& last = selection.Commands.back()->Name;
  const std::string& response_file = last == "list"
                                         ? app.ListMessages.ReadFromFilePath
                                         : app.ViewMessage.ReadFromFilePath;
  if (response_file == "-") return 0;
  commands::Runtime runtime{
      .console = console,
      .files = files,
      .new_http_client =
          [] {
            auto http = std::make_unique<fakes::FakeHttpClient>();
            http->SetResponse(200, std::string(kSavedAnswer));
            return http;
          },
      .service_url = "https://archive.example.test/download/",
  };
  const Result<void> ran =
      commands::RunSelected(app, selection, context, runtime);
  check(ran.ok());
  return 0;
}
