#ifndef MXARC_CLI_NAMING_H_
#define MXARC_CLI_NAMING_H_

#include <string>
#include <string_view>

namespace mxarc::cli {

// The flag name derived from a record field's name: the name is cut into
// words at changes between lower-case letters, upper-case letters, digits and
// other characters, a capital that starts a lower-case word moves to that
// word, and the words are joined with "-" in lower case. "MailboxEmail" gives
// "mailbox-email", "IDValue" "id-value", "File2Path" "file-2-path". A name
// that is not valid UTF-8 is one word.
std::string HyphenatedName(std::string_view field_name);

}  // namespace mxarc::cli

#endif  // MXARC_CLI_NAMING_H_
