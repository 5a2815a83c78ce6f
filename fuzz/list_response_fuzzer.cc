// Decodes any bytes as a message list answer, as the program does: the
// decoder must return an error or a record for every input, never crash,
// hang or leak.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "models/messages.h"
#include "platform/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mxarc::models::ListMessagesResponse response;
  const mxarc::Result<void> decoded =
      response.FromXML(mxarc::platform::AnswerBytes::Copy(
          std::string_view(reinterpret_cast<const char*>(data), size)));
  static_cast<void>(decoded);
  return 0;
}
