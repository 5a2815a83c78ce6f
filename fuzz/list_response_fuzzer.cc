// Decodes any bytes as a message list answer, twice: from a view of the
// bytes (texts copied) and from bytes the record keeps (texts viewed in
// them, changed ones copied). The decoder must return an error
// or a record for every input, never crash, hang or leak, and both ways must
// give the same error or the same rows.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "models/messages.h"
#include "platform/file_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mxarc::models;
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  ListMessagesResponse copied;
  const mxarc::Result<void> from_view = copied.FromXML(document);
  ListMessagesResponse kept;
  const mxarc::Result<void> from_bytes =
      kept.FromXML(mxarc::platform::BytesInMemory(std::string(document)));
  if (from_view.ok() != from_bytes.ok()) std::abort();
  if (!from_view.ok()) {
    if (from_view.error().message() != from_bytes.error().message()) {
      std::abort();
    }
    return 0;
  }
  if (copied.Rows.size() != kept.Rows.size()) std::abort();
  for (size_t i = 0; i < copied.Rows.size(); ++i) {
    if (copied.Rows[i].ID != kept.Rows[i].ID ||
        copied.Rows[i].Received != kept.Rows[i].Received) {
      std::abort();
    }
  }
  return 0;
}
