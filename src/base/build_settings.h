#ifndef MXARC_BASE_BUILD_SETTINGS_H_
#define MXARC_BASE_BUILD_SETTINGS_H_

#include <string_view>

namespace mxarc {

// Settings fixed when the program is built (CMake cache variables). They are
// defined in build_settings.cc, which is compiled once for the program and
// once more with the test values for the test build, so the libraries
// themselves stay the same in both.

// Host of the archive service, optionally with ":port".
std::string_view ServiceHost();

// Host of the documentation address shown in the banner.
std::string_view DocsHost();

// An extra CA file to trust for the service; empty means the system trust
// store only.
std::string_view ExtraCaFile();

}  // namespace mxarc

#endif  // MXARC_BASE_BUILD_SETTINGS_H_
