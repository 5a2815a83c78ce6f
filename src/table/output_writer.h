#ifndef MXARC_TABLE_OUTPUT_WRITER_H_
#define MXARC_TABLE_OUTPUT_WRITER_H_

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "base/bytes.h"
#include "platform/console.h"

namespace mxarc::table {

// Gathers output and writes it to standard output of a console in pieces of
// 64 KiB, so a long table or a long message costs few system calls; a
// single text longer than that goes out from where it lies, in one write. The
// writer takes its buffer when it is made, so that nothing is allocated
// once writing has begun: output that runs out of memory fails before its
// first byte. The first failed write ends the output: later bytes are
// dropped, since the stream they would go to is gone.
class OutputWriter {
 public:
  static constexpr size_t kCapacity = size_t{64} * 1024;

  // `console` must outlive the writer. Throws std::bad_alloc when there is
  // no memory for the buffer.
  explicit OutputWriter(platform::Console& console);

  [[gnu::always_inline]] void Append(std::string_view bytes) {
    if (bytes.size() <= kCapacity - used_) {
      CopyBytes(buffer_.get() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
      return;
    }
    appendSlowly(bytes);
  }
  [[gnu::always_inline]] void Append(char c) {
    if (used_ == kCapacity) Flush();
    buffer_[used_++] = c;
  }
  // `count` copies of `c`, a piece at a time.
  void AppendRepeated(char c, size_t count);

  // Room for `size` bytes straight in the buffer, for a piece made of many
  // parts: a table row costs one check. `size` is at most kCapacity.
  // Commit() then takes the bytes written.
  char* Room(size_t size) {
    if (size > kCapacity - used_) Flush();
    return buffer_.get() + used_;
  }
  void Commit(size_t size) { used_ += size; }

  // Writes what is gathered. Call it once the output is complete.
  void Flush();

 private:
  void appendSlowly(std::string_view bytes);

  platform::Console& console_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace mxarc::table

#endif  // MXARC_TABLE_OUTPUT_WRITER_H_
