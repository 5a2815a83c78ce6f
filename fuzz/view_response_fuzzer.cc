// Decodes any bytes as a message details answer, and as a message list to
// compare, as the program does: the decoder must return an error or a
// record for every input, never crash, hang or leak.
//
// The two records share their `id` and `received` fields and their rules,
// and the details record only adds fields that can fail. So a list that
// fails means the details fail too, and details that decode mean the list
// decodes to the same rows. A text decoded where it stands never grows
// past the bytes it was read from, so every text lies inside the answer.
// Each row names the fields that the notes name for it. Without the bodies, the
// details decode to the same verdict and the same rows, each with an empty
// body, and the same notes but those on bodies.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "models/messages.h"
#include "platform/memory.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mxarc::models;
  // Each decoding writes decoded texts over its own copy of the answer.
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  const std::shared_ptr<mxarc::platform::AnswerBytes> bytes =
      mxarc::platform::AnswerBytes::Copy(document);
  ViewMessageResponse view;
  const mxarc::Result<void> view_decoded = view.FromXML(bytes);
  ListMessagesResponse list;
  const mxarc::Result<void> list_decoded =
      list.FromXML(mxarc::platform::AnswerBytes::Copy(document));
  if (view_decoded.ok()) {
    // Each row names the fields that the notes name for it.
    std::vector<uint8_t> noted(view.Rows.size());
    for (const TextNote& note : view.Notes) {
      noted[note.row] =
          static_cast<uint8_t>(noted[note.row] | 1u << note.field);
    }
    for (size_t i = 0; i < view.Rows.size(); ++i) {
      check(view.Rows[i].Noted == noted[i]);
    }
    const std::string_view all = bytes->view();
    for (const ViewMessageResponseRow& row : view.Rows) {
      for (const std::string_view text :
           {row.From, row.To, row.Subject, row.Body, row.BodyType,
            row.Received}) {
        check(text.empty() ||
              (text.data() >= all.data() &&
               text.data() + text.size() <= all.data() + all.size()));
      }
    }
  }

  ViewMessageResponse bodiless;
  const mxarc::Result<void> bodiless_decoded = bodiless.FromXML(
      mxarc::platform::AnswerBytes::Copy(document), Bodies::kLeftOut);
  check(bodiless_decoded.ok() == view_decoded.ok());
  if (!view_decoded.ok()) {
    check(bodiless_decoded.error().message() == view_decoded.error().message());
  } else {
    check(bodiless.Rows.size() == view.Rows.size());
    for (size_t i = 0; i < view.Rows.size(); ++i) {
      const ViewMessageResponseRow& a = view.Rows[i];
      const ViewMessageResponseRow& b = bodiless.Rows[i];
      check(a.ID == b.ID && a.Attachments == b.Attachments &&
            a.From == b.From && a.To == b.To && a.Subject == b.Subject &&
            b.Body.empty() && a.BodyType == b.BodyType &&
            a.Received == b.Received);
    }
    size_t kept = 0;
    for (const TextNote& note : view.Notes) {
      if (note.field == static_cast<uint8_t>(ViewTextField::kBody)) continue;
      check(kept < bodiless.Notes.size() &&
            bodiless.Notes[kept].row == note.row &&
            bodiless.Notes[kept].field == note.field);
      ++kept;
    }
    check(kept == bodiless.Notes.size());
  }

  if (!list_decoded.ok()) check(!view_decoded.ok());
  if (!view_decoded.ok()) return 0;
  check(list.XMLResponse.Prefix == view.XMLResponse.Prefix);
  check(list.XMLResponse.Local == view.XMLResponse.Local);
  check(list.Rows.size() == view.Rows.size());
  for (size_t i = 0; i < list.Rows.size(); ++i) {
    check(list.Rows[i].ID == view.Rows[i].ID);
    check(std::string_view(list.Rows[i].Received) == view.Rows[i].Received);
  }
  return 0;
}
