/*
 * Hands the gathered bytes to the console when room runs out or the caller flushes, and after a
 * failed write keeps accepting bytes but discards them.
 */
#include "table/output_writer.h"

#include <algorithm>

namespace mxarc::table {

OutputWriter::OutputWriter(platform::Console& console)
    : console_(console),
      buffer_(std::make_unique_for_overwrite<char[]>(kCapacity)) {}

void OutputWriter::appendSlowly(std::string_view bytes) {
  // Earlier bytes must go out first to keep the order.
  Flush();
  if (bytes.size() >= kCapacity) {
    // A text longer than the buffer goes out from where it lies.
    if (!failed_ && !console_.Write(platform::Stream::kOut, bytes).ok()) {
      failed_ = true;
    }
    return;
  }
  std::memcpy(buffer_.get(), bytes.data(), bytes.size());
  used_ = bytes.size();
}

void OutputWriter::AppendRepeated(char c, size_t count) {
  while (count > 0) {
    if (used_ == kCapacity) Flush();
    // Never zero after the flush above: with 65530 bytes used, a count of 10 goes as 6, then 4.
    const size_t piece = std::min(count, kCapacity - used_);
    std::memset(buffer_.get() + used_, c, piece);
    used_ += piece;
    count -= piece;
  }
}

void OutputWriter::Flush() {
  if (used_ == 0) return;
  if (!failed_ &&
      !console_.Write(platform::Stream::kOut, {buffer_.get(), used_}).ok()) {
    failed_ = true;
  }
  // Emptied even after a failure, so appends still find room.
  used_ = 0;
}

}  // namespace mxarc::table
