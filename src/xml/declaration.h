#ifndef MXARC_XML_DECLARATION_H_
#define MXARC_XML_DECLARATION_H_

#include <string_view>

#include "base/error.h"

namespace mxarc::xml {

// Checks the body of an XML declaration (what lies between "<?xml" and
// "?>"): a version must be "1.0" and an encoding "UTF-8" in any case. Fails
// with the first of UnsupportedVersionError and UnsupportedEncodingError
// that applies. Anything the pseudo-attributes do not parse as is left alone.
Result<void> CheckDeclaration(std::string_view body);

}  // namespace mxarc::xml

#endif  // MXARC_XML_DECLARATION_H_
