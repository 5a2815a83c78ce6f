#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/compliance_export.h"
#include "base/build_settings.h"
#include "cli/fatal_error.h"
#include "cli/parser.h"
#include "cli/program_name.h"
#include "commands/application.h"
#include "commands/commands.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/http_client.h"
#include "platform/process.h"
#include "platform/proxy_settings.h"
#include "text/east_asian_mode.h"

namespace {

// The warning every run starts with, written at once. It ends with a tab and
// no line break, so whatever follows continues its last line.
void print_banner_warning(mxarc::platform::Console& console) {
  std::string banner = "\n\n*******************\n";
  banner +=
      "Ordwick Compliance Archive Command Line Interface (CLI) is designed "
      "for cross-platform access of Compliance Archive data.\n";
  banner +=
      "Exported/saved messages automatically lose compliance status and "
      "cannot be used for migrations.\n";
  banner += "https://";
  banner += mxarc::DocsHost();
  banner += "/docs/compliance-archive-download-process\n";
  banner += "*******************\n\n\t";
  // The banner is a courtesy; a closed standard output must not stop the run.
  (void)console.Write(mxarc::platform::Stream::kOut, banner);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace mxarc;
  platform::PrepareProcess();
  std::unique_ptr<platform::Console> console = platform::NewSystemConsole();
  std::unique_ptr<platform::FileSystem> files = platform::NewSystemFileSystem();

  // The environment is read here and nowhere else, and handed down as
  // values: the width mode (its own variable, or the code page, or the
  // locale variables) and the proxy variables.
  const text::EastAsianMode east_asian_mode = text::DecideEastAsianMode(
      platform::EnvironmentValue, console->OutputCodePage());
  const platform::EnvironmentProxy proxy =
      platform::ProxyFromEnvironment(platform::EnvironmentValue);
  console->EnableVirtualTerminal();
  print_banner_warning(*console);

  std::vector<std::string> args = platform::Arguments(argc, argv);
  const std::string argv0 = args.empty() ? std::string() : args.front();
  if (!args.empty()) args.erase(args.begin());

  commands::Application app;
  const cli::Node model = commands::NewCommandModel(
      app, cli::ProgramName(argv0, cli::NativePathStyle()));
  const cli::Selection selection =
      cli::ParseOrExit(model, args, *files, *console);

  const commands::Context context = commands::NewContext(app);
  commands::Runtime runtime{
      .console = *console,
      .files = *files,
      // Made only when a command asks the service, so a run on a response
      // file never loads the HTTP library.
      .new_http_client =
          [proxy] {
            return platform::NewSystemHttpClient(ExtraCaFile(), proxy);
          },
      .service_url = api::ServiceUrlOf(ServiceHost()),
      .east_asian_mode = east_asian_mode,
  };
  cli::ExitOnError(*console, model.Name,
                   commands::RunSelected(app, selection, context, runtime));
  return 0;
}
