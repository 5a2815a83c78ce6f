// Decodes any bytes as a message details answer, and as a message list to
// compare: the decoder must return an error or a record for every input,
// never crash, hang or leak.
//
// The two records share their `id` and `received` fields and their rules,
// and the details record only adds fields that can fail. So a list that
// fails means the details fail too, and details that decode mean the list
// decodes to the same rows. The details are also decoded from bytes the
// record keeps (texts viewed in them, changed ones copied, bodies kept as
// written), which must give the same error or the same rows, bodies
// decoded, as from a view.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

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
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  ViewMessageResponse view;
  const mxarc::Result<void> view_decoded = view.FromXML(document);
  ListMessagesResponse list;
  const mxarc::Result<void> list_decoded = list.FromXML(document);
  ViewMessageResponse kept;
  const mxarc::Result<void> kept_decoded =
      kept.FromXML(mxarc::platform::BytesInMemory(std::string(document)));

  check(kept_decoded.ok() == view_decoded.ok());
  if (!view_decoded.ok()) {
    check(kept_decoded.error().message() == view_decoded.error().message());
  } else {
    check(kept.Rows.size() == view.Rows.size());
    for (size_t i = 0; i < view.Rows.size(); ++i) {
      const ViewMessageResponseRow& a = view.Rows[i];
      const ViewMessageResponseRow& b = kept.Rows[i];
      check(a.ID == b.ID && a.From == b.From && a.To == b.To &&
            a.Subject == b.Subject &&
            mxarc::xml::Decoded(a.Body) == mxarc::xml::Decoded(b.Body) &&
            a.BodyType == b.BodyType && a.Attachments == b.Attachments &&
            a.Received == b.Received);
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
