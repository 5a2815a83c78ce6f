#include "platform/process.h"

#include <sys/prctl.h>

#include <csignal>
#include <cstdlib>

namespace mxarc::platform {

void PrepareProcess() {
  std::signal(SIGPIPE, SIG_IGN);
  // The process holds the domain password (and a proxy's) in memory: a crash
  // must not write it to disk in a core file, nor may another process of
  // the same user read it through ptrace or /proc.
  (void)::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> args;
  args.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

std::optional<std::string> EnvironmentValue(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void ExitProcess(int status) { std::exit(status); }

}  // namespace mxarc::platform
