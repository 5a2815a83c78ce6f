/*
 * Hands out macros set by the build as string views, unchanged.
 */
#include "base/build_settings.h"

namespace mxarc {

std::string_view ServiceHost() { return MXARC_SERVICE_HOST; }

std::string_view DocsHost() { return MXARC_DOCS_HOST; }

std::string_view ExtraCaFile() { return MXARC_CA_FILE; }

}  // namespace mxarc
