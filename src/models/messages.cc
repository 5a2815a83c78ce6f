#include "models/messages.h"

namespace mxarc::models {

// Placeholder until the decoder lands.
Result<void> ListMessagesResponse::FromXML(std::string_view) {
  return Error("EOF");
}

Result<void> ViewMessageResponse::FromXML(std::string_view) {
  return Error("EOF");
}

}  // namespace mxarc::models
