/*
 * Decodes one XML document with both the program's record types and the reference reader, and
 * describes in text where the results differ. DifferenceFromReference puts the document through a
 * list pass and a view pass and joins their texts. Each pass compares the two outcomes first, then
 * the header and row count, then the rows in pairs, writing into a Comparison of its own. Empty
 * text means agreement, so a document that both sides reject with the same message passes too.
 */
#include "reference/same_answer.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "models/messages.h"
#include "platform/memory.h"
#include "reference/reference_reader.h"
#include "text/quote.h"

namespace mxarc::reference {
namespace {

// Collects the differences between one record of the program and the
// reference's, field by field.
class Comparison {
 public:
  explicit Comparison(std::string_view kind) : kind_(kind) {}

  // Both values must have the same type T, so callers turn the program's text fields into
  // std::string first. Equal values add nothing and each unequal pair adds one line, so the text
  // can hold several differences.
  template <typename T>
  void Field(std::string_view where, const T& program, const T& reference) {
    if (program == reference) return;
    out_ << kind_ << ' ' << where << ": program " << show(program)
         << ", reference " << show(reference) << '\n';
  }

  std::string Text() const { return out_.str(); }

 private:
  static std::string show(std::string_view text) { return text::Quote(text); }
  static std::string show(const std::string& text) { return text::Quote(text); }
  static std::string show(int32_t value) { return std::to_string(value); }
  static std::string show(size_t value) { return std::to_string(value); }
  // Without this overload a bool would promote to int32_t and print as 1 or 0.
  static std::string show(bool value) { return value ? "true" : "false"; }

  std::string kind_;
  std::ostringstream out_;
};

// Rows count from 0: rowName(0, "ID") gives "row 0 ID".
std::string rowName(size_t i, std::string_view field) {
  return "row " + std::to_string(i) + " " + std::string(field);
}

// Success is compared as the text "ok" and failure as its message, so one comparison covers
// success against failure as well as two different errors. Returns true only when both sides
// succeeded; callers must stop otherwise, because they go on to use reference.value().
template <typename Reference>
bool compareOutcome(Comparison& comparison, const Result<void>& decoded,
                    const Result<Reference>& reference) {
  comparison.Field(
      "outcome", decoded.ok() ? std::string("ok") : decoded.error().message(),
      reference.ok() ? std::string("ok") : reference.error().message());
  return decoded.ok() && reference.ok();
}

template <typename Record, typename Answer>
void compareHeader(Comparison& comparison, const Record& record,
                   const Answer& answer) {
  comparison.Field("XMLResponse prefix", record.XMLResponse.Prefix,
                   answer.XMLResponse.Prefix);
  comparison.Field("XMLResponse local", record.XMLResponse.Local,
                   answer.XMLResponse.Local);
  // A count mismatch is reported once, here. With 3 rows against 2, the callers' loops still
  // compare rows 0 and 1 and leave out the third.
  comparison.Field("rows", record.Rows.size(), answer.Rows.size());
}

std::string listDifference(std::string_view document) {
  models::ListMessagesResponse record;
  const Result<void> decoded =
      record.FromXML(platform::AnswerBytes::Copy(document));
  const Result<ListAnswer> reference = ReadListAnswer(document);
  Comparison comparison("list");
  if (!compareOutcome(comparison, decoded, reference)) {
    return comparison.Text();
  }
  const ListAnswer& answer = reference.value();
  compareHeader(comparison, record, answer);
  for (size_t i = 0; i < record.Rows.size() && i < answer.Rows.size(); ++i) {
    const models::ListMessagesResponseRow& a = record.Rows[i];
    const ListRow& b = answer.Rows[i];
    comparison.Field(rowName(i, "ID"), a.ID, b.ID);
    comparison.Field(rowName(i, "Received"), std::string(a.Received),
                     b.Received);
  }
  return comparison.Text();
}

std::string viewDifference(std::string_view document) {
  models::ViewMessageResponse record;
  const Result<void> decoded =
      record.FromXML(platform::AnswerBytes::Copy(document));
  const Result<ViewAnswer> reference = ReadViewAnswer(document);
  Comparison comparison("view");
  if (!compareOutcome(comparison, decoded, reference)) {
    return comparison.Text();
  }
  const ViewAnswer& answer = reference.value();
  compareHeader(comparison, record, answer);
  for (size_t i = 0; i < record.Rows.size() && i < answer.Rows.size(); ++i) {
    const models::ViewMessageResponseRow& a = record.Rows[i];
    const ViewRow& b = answer.Rows[i];
    comparison.Field(rowName(i, "ID"), a.ID, b.ID);
    comparison.Field(rowName(i, "From"), std::string(a.From), b.From);
    comparison.Field(rowName(i, "To"), std::string(a.To), b.To);
    comparison.Field(rowName(i, "Subject"), std::string(a.Subject), b.Subject);
    comparison.Field(rowName(i, "Body"), std::string(a.Body), b.Body);
    comparison.Field(rowName(i, "BodyType"), std::string(a.BodyType),
                     b.BodyType);
    comparison.Field(rowName(i, "Attachments"), a.Attachments, b.Attachments);
    comparison.Field(rowName(i, "Received"), std::string(a.Received),
                     b.Received);
  }
  return comparison.Text();
}

}  // namespace

// Both passes run whatever the document holds, so a message list must also give matching results
// when read as message details.
std::string DifferenceFromReference(std::string_view document) {
  return listDifference(document) + viewDifference(document);
}

}  // namespace mxarc::reference
