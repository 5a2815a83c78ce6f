#include "xml/index.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string_view>

#include "text/utf8.h"
#include "xml/char_classes.h"

namespace mxarc::xml {
namespace {

constexpr size_t kNone = std::string_view::npos;

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

Index::Kernel Index::Best() {
  if (index_internal::Runs(Kernel::kAvx2)) return Kernel::kAvx2;
  if (index_internal::Runs(Kernel::kSse2)) return Kernel::kSse2;
  return Kernel::kPlain;
}

Index::Index(std::string_view document, Kernel kernel)
    : document_(document.data()),
      size_(document.size()),
      kernel_(kernel),
      bad_(kNone),
      bits_(new uint64_t[2 * kWords]),
      marks_(bits_.get()),
      not_printable_(bits_.get() + kWords) {
  assert(index_internal::Runs(kernel));
}

Index::~Index() = default;

index_internal::Bits Index::bitsAt(size_t word) {
  return {marks_ + word, not_printable_ + word};
}

bool Index::indexNextChunk() {
  if (done_) return false;
  // Block k covers [64 k, 64 k + 64); the last one, which the end of the
  // document cuts short (or leaves empty), is always indexed: its padding
  // shows a character cut off by the end.
  const size_t first = next_block_;
  const size_t last_block = size_ / 64;
  const size_t end_block = std::min(first + kWords, last_block + 1);
  const index_internal::Kernel kernel = index_internal::KernelFor(kernel_);
  // The first block of the document and the last, short one are indexed
  // from a copy padded with spaces (which are neither marks nor faults):
  // the kernels read three bytes before a block and whole blocks.
  const auto padded = [&](size_t block) {
    char copy[3 + 64];
    const size_t begin = 64 * block;
    for (size_t k = 0; k < 3; ++k) {
      copy[k] = begin >= 3 - k ? document_[begin - (3 - k)] : '\0';
    }
    const size_t bytes = std::min<size_t>(64, size_ - begin);
    // An empty answer may have no bytes at all to point to.
    if (bytes != 0) std::memcpy(copy + 3, document_ + begin, bytes);
    std::memset(copy + 3 + bytes, ' ', 64 - bytes);
    const size_t word = block - first;
    return kernel(copy + 3, 1, bitsAt(word));
  };
  bool faulty = false;
  for (size_t block = first; block < end_block;) {
    if (block == 0 || block == last_block) {
      faulty = padded(block) || faulty;
      ++block;
      continue;
    }
    const size_t run_end = std::min(end_block, last_block);
    faulty = kernel(document_ + 64 * block, run_end - block,
                    bitsAt(block - first)) ||
             faulty;
    block = run_end;
  }
  next_block_ = end_block;
  done_ = end_block == last_block + 1;
  chunk_begin_ = 64 * first;
  chunk_end_ = std::min(64 * end_block, size_);
  words_ = end_block - first;
  if (faulty) locateBad();
  return true;
}

void Index::locateBad() {
  const std::string_view document(document_, size_);
  // Everything before the chunk is known to be good but for a character
  // that begins there and ends in the chunk: the search starts at its lead.
  size_t i = chunk_begin_;
  size_t back = 0;
  while (back < 3 && i > back &&
         isContinuation(static_cast<unsigned char>(document_[i - back - 1]))) {
    ++back;
  }
  if (back < 3 && i > back) {
    const text::DecodedChar lead = text::DecodeUtf8(document, i - back - 1);
    if (!lead.valid || lead.length > back + 1) i -= back + 1;
  }
  size_t bad = kNone;
  while (i < chunk_end_) {
    const text::DecodedChar c = text::DecodeUtf8(document, i);
    if (!c.valid || !IsXmlChar(c.code_point)) {
      bad = i;
      break;
    }
    i += c.length;
  }
  assert(bad != kNone);
  if (bad == kNone) return;
  bad_ = bad;
  done_ = true;
  // Nothing after the bad character is read: its own mark is the last.
  if (bad < chunk_begin_) {
    std::fill_n(marks_, words_, 0);
    return;
  }
  const size_t at = bad - chunk_begin_;
  marks_[at / 64] &= (uint64_t{1} << (at % 64)) - 1;
  marks_[at / 64] |= uint64_t{1} << (at % 64);
  std::fill(marks_ + at / 64 + 1, marks_ + words_, 0);
}

size_t Index::nextFar(size_t from) {
  for (;;) {
    if (from < chunk_end_) {
      size_t word = from <= chunk_begin_ ? 0 : (from - chunk_begin_) / 64;
      uint64_t bits = marks_[word];
      if (from > chunk_begin_) {
        bits &= ~uint64_t{0} << ((from - chunk_begin_) % 64);
      }
      for (;;) {
        if (bits != 0) {
          return chunk_begin_ + 64 * word +
                 static_cast<size_t>(std::countr_zero(bits));
        }
        if (++word == words_) break;
        bits = marks_[word];
      }
    }
    if (bad_ != kNone) return bad_;
    if (!indexNextChunk()) return size_;
    if (bad_ < chunk_begin_) return bad_;
  }
}

size_t Index::BadBefore(size_t end) {
  // A bad character is found with the block after it at the latest, so the
  // chunk that holds `end` is indexed too.
  while (chunk_end_ <= end && indexNextChunk()) {
  }
  return bad_ < end ? bad_ : kNone;
}

// [first, last] of the chunk, over several words.
bool Index::printableAcross(size_t first, size_t last) const {
  const size_t first_word = first / 64;
  const size_t last_word = last / 64;
  if ((not_printable_[first_word] >> (first % 64)) != 0) return false;
  for (size_t w = first_word + 1; w < last_word; ++w) {
    if (not_printable_[w] != 0) return false;
  }
  return (not_printable_[last_word] & (~uint64_t{0} >> (63 - last % 64))) == 0;
}

}  // namespace mxarc::xml
