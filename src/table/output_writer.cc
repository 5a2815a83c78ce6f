#include "table/output_writer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace mxarc::table {

// Bytes go into the buffer by memcpy and memset at a position of its own
// (the buffer is only replaced when full), which costs less per piece than
// appending to a std::string.
OutputWriter::OutputWriter(platform::Console* console) : console_(console) {
  if (console_ != nullptr) grow(kChunkSize + 4096);
}

void OutputWriter::appendSlowly(std::string_view bytes) {
  if (console_ != nullptr && bytes.size() >= kChunkSize) {
    // A text longer than a chunk goes out from where it lies, since a copy
    // would double the memory the text already takes.
    Flush();
    write(bytes);
    return;
  }
  // An empty text may have no bytes at all (a null data pointer), which
  // memcpy must not be given even for a length of 0.
  if (!bytes.empty()) {
    std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
  }
  flushIfFull();
}

void OutputWriter::appendRepeatedSlowly(char c, size_t count) {
  while (count > 0) {
    const size_t piece =
        console_ != nullptr ? std::min(count, kChunkSize) : count;
    std::memset(room(piece), c, piece);
    count -= piece;
    flushIfFull();
  }
}

void OutputWriter::Flush() {
  if (console_ == nullptr || used_ == 0) return;
  write(std::string_view(buffer_.get(), used_));
  used_ = 0;
}

std::string OutputWriter::Take() {
  if (used_ == 0) return {};
  std::string bytes(buffer_.get(), used_);
  used_ = 0;
  return bytes;
}

char* OutputWriter::room(size_t size) {
  if (capacity_ - used_ < size) grow(std::max(2 * capacity_, used_ + size));
  char* const at = buffer_.get() + used_;
  used_ += size;
  return at;
}

void OutputWriter::grow(size_t capacity) {
  auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
  if (used_ > 0) std::memcpy(bigger.get(), buffer_.get(), used_);
  buffer_ = std::move(bigger);
  capacity_ = capacity;
}

void OutputWriter::write(std::string_view bytes) {
  if (!failed_ && !console_->Write(platform::Stream::kOut, bytes).ok()) {
    failed_ = true;
  }
}

}  // namespace mxarc::table
