#ifndef MXARC_TABLE_OUTPUT_WRITER_H_
#define MXARC_TABLE_OUTPUT_WRITER_H_

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace mxarc::table {

// Gathers output and writes it to standard output of a console in pieces of
// about 64 KiB, so a long table or a long message costs few system calls and
// never needs one string of its whole size. Without a console it keeps
// everything for Take(). The first failed write ends the output: later bytes
// are dropped, since the stream they would go to is gone.
class OutputWriter {
 public:
  // `console` may be null; when set, it must outlive the writer.
  explicit OutputWriter(platform::Console* console);

  void Append(std::string_view bytes) {
    // Most pieces are short and fit: they are copied right here.
    if (!bytes.empty() && bytes.size() <= kInlineMost &&
        capacity_ - used_ >= bytes.size()) {
      std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
      flushIfFull();
      return;
    }
    appendSlowly(bytes);
  }
  void Append(char c) {
    if (used_ < capacity_) {
      buffer_[used_++] = c;
      return;
    }
    *room(1) = c;
  }
  // Appends `size` bytes that `fill(out)` writes to `out`, straight into
  // the buffer: a piece made of many parts, such as a table row, costs one
  // room check. `fill` writes the `size` bytes and may write up to
  // kPieceSlack bytes past them, which stay unused room (so a short run of
  // spaces can be one fixed-size store). Meant for pieces of a few KiB at
  // most, since the buffer grows to hold the whole piece.
  static constexpr size_t kPieceSlack = 16;
  template <typename Fill>
  void AppendWith(size_t size, Fill fill) {
    if (capacity_ - used_ >= size + kPieceSlack) {
      fill(buffer_.get() + used_);
      used_ += size;
    } else {
      char* const at = room(size + kPieceSlack);
      used_ -= kPieceSlack;
      fill(at);
    }
    flushIfFull();
  }
  void AppendSpaces(size_t count) { AppendRepeated(' ', count); }
  // `count` copies of `c`, a piece at a time, so a column as wide as a huge
  // cell never needs a string of its width.
  void AppendRepeated(char c, size_t count) {
    if (count == 0) return;
    // A short run is written as a fixed 16 bytes, which needs no call, and
    // the bytes past the run stay unused room.
    if (count <= kShortRun && capacity_ - used_ >= kShortRun) {
      std::memset(buffer_.get() + used_, c, kShortRun);
      used_ += count;
      flushIfFull();
      return;
    }
    appendRepeatedSlowly(c, count);
  }

  // Writes what is gathered. Call it once the output is complete.
  void Flush();

  // Everything appended, for a writer without a console.
  std::string Take();

 private:
  // Pieces up to this size are copied without a call.
  static constexpr size_t kInlineMost = 4096;
  static constexpr size_t kShortRun = 16;
  static constexpr size_t kChunkSize = size_t{64} * 1024;

  void appendSlowly(std::string_view bytes);
  void appendRepeatedSlowly(char c, size_t count);
  char* room(size_t size);
  // Replaces the buffer with one of `capacity` bytes, keeping what is used.
  void grow(size_t capacity);
  void write(std::string_view bytes);
  void flushIfFull() {
    if (console_ != nullptr && used_ >= kChunkSize) Flush();
  }

  platform::Console* console_;
  // Bytes up to used_ are output, the rest is room. The room is never
  // cleared, so a short output touches only the pages it writes.
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;
  size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace mxarc::table

#endif  // MXARC_TABLE_OUTPUT_WRITER_H_
