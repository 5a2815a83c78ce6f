#ifndef MXARC_CLI_PARSER_H_
#define MXARC_CLI_PARSER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "cli/model.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace mxarc::cli {

// What a successful parse selected.
struct Selection {
  // The commands entered below the application, in order; the last one is
  // the selected command.
  std::vector<const Node*> Commands;
  // The help flag occurred. The fields are then reset but not applied and
  // nothing was validated; the caller shows the help screen.
  bool HelpRequested = false;
};

// Walks `args` (the arguments after the program name) against the tree under
// `app`, decodes every value, resets every field of the tree to its zero
// value, then, unless the help flag occurred, applies the values to their
// fields, calls the entered commands' Validate hooks and fails when no
// command was entered. Targets must point to live fields.
Result<Selection> Parse(const Node& app, const std::vector<std::string>& args,
                        platform::FileSystem& files);

// Parse, ending the process on anything but a command to run: an error goes
// to the fatal error exit (status 1); a help request writes the help screen
// and ends with status 0, or with the fatal error exit when the write fails.
Selection ParseOrExit(const Node& app, const std::vector<std::string>& args,
                      platform::FileSystem& files, platform::Console& console);

}  // namespace mxarc::cli

#endif  // MXARC_CLI_PARSER_H_
