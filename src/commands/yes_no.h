#ifndef MXARC_COMMANDS_YES_NO_H_
#define MXARC_COMMANDS_YES_NO_H_

#include <string_view>

namespace mxarc::commands {

// How the view shows the attachments flag, in the table and in the blocks.
inline std::string_view YesNo(bool value) { return value ? "Yes" : "No"; }

}  // namespace mxarc::commands

#endif  // MXARC_COMMANDS_YES_NO_H_
