// Decodes any bytes as a message details answer, and as a message list to
// compare, as the program does: the decoder must return an error or a
// record for every input, never crash, hang or leak.
//
// The two records share their `id` and `received` fields and their rules,
// and the details record only adds fields that can fail. So a list that
// fails means the details fail too, and details that decode mean the list
// decodes to the same rows. Every body decodes (the bytes kept as written
// hold only well-formed references).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "models/messages.h"
#include "platform/file_bytes.h"
#include "xml/markup.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mxarc::models;
  const std::shared_ptr<mxarc::platform::FileBytes> document =
      mxarc::platform::BytesInMemory(std::string(data, data + size));
  ViewMessageResponse view;
  const mxarc::Result<void> view_decoded = view.FromXML(document);
  ListMessagesResponse list;
  const mxarc::Result<void> list_decoded = list.FromXML(document);
  if (view_decoded.ok()) {
    for (const ViewMessageResponseRow& row : view.Rows) {
      check(mxarc::xml::Decoded(row.Body).size() <= row.Body.bytes().size());
    }
  }

  if (!list_decoded.ok()) check(!view_decoded.ok());
  if (!view_decoded.ok()) return 0;
  check(list.XMLResponse.Prefix == view.XMLResponse.Prefix);
  check(list.XMLResponse.Local == view.XMLResponse.Local);
  check(list.Rows.size() == view.Rows.size());
  for (size_t i = 0; i < list.Rows.size(); ++i) {
    check(list.Rows[i].ID == view.Rows[i].ID);
    check(list.Rows[i].Received == view.Rows[i].Received);
  }
  return 0;
}
