// Decodes any bytes as a message list answer. The decoder must return an
// error or a record for every input, never crash, hang or leak.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "models/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  mxarc::models::ListMessagesResponse response;
  (void)response.FromXML(document);
  return 0;
}
