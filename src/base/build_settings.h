#ifndef MXARC_BASE_BUILD_SETTINGS_H_
#define MXARC_BASE_BUILD_SETTINGS_H_

#include <string_view>

namespace mxarc {

// Settings fixed when the program is built (CMake cache variables).
// build_settings.cc is compiled into each executable with its own values (the
// program's, or the test build's). Only main.cc reads them; it hands them to
// the layers below as values, so no library depends on them.

// Host of the archive service, optionally with ":port".
std::string_view ServiceHost();

// Host of the documentation address shown in the banner.
std::string_view DocsHost();

// An extra CA file to trust for the service; empty means the system trust
// store only.
std::string_view ExtraCaFile();

}  // namespace mxarc

#endif  // MXARC_BASE_BUILD_SETTINGS_H_
