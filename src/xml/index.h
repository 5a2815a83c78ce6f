#ifndef MXARC_XML_INDEX_H_
#define MXARC_XML_INDEX_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "xml/char_classes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mxarc::xml {

// Where the run of plain name bytes (ASCII letters, digits, '-', '.', '_')
// that begins at p[i] ends, in p[0, n): for the second stage, which reads
// names where it meets them.
inline size_t PlainNameEnd(const char* p, size_t i, size_t n) {
  while (i < n && internal::kPlainNameByte[static_cast<unsigned char>(p[i])]) {
    ++i;
  }
  return i;
}

// The first position from `i` on in p[0, n) that holds the byte `a` or the
// byte `b`, or n: for texts that are read again after the first stage, when
// they are decoded. Sixteen bytes at a time where SSE2 is there.
inline size_t FindEither(const char* p, size_t i, size_t n, char a, char b) {
#if defined(__SSE2__)
  const __m128i wanted_a = _mm_set1_epi8(a);
  const __m128i wanted_b = _mm_set1_epi8(b);
  while (n - i >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(v, wanted_a), _mm_cmpeq_epi8(v, wanted_b))));
    if (found != 0) return i + static_cast<size_t>(std::countr_zero(found));
    i += 16;
  }
  if (i < n && n >= 16) {
    // The last sixteen bytes, of which those before `i` are dropped.
    const __m128i v =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
    const unsigned found =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
            _mm_cmpeq_epi8(v, wanted_a), _mm_cmpeq_epi8(v, wanted_b)))) >>
        (16 - (n - i));
    return found != 0 ? i + static_cast<size_t>(std::countr_zero(found)) : n;
  }
#endif
  while (i < n && p[i] != a && p[i] != b) ++i;
  return i;
}

namespace index_internal {
struct Bits;
}  // namespace index_internal

// The first of the reader's two stages: one pass over the document, a block
// of 64 bytes at a time, that checks the encoding and finds every byte the
// second stage must look at, so that the second stage never walks a text.
// For each block it writes two bit sets, a bit per byte:
// - the marks: every '<', '&', ']' and carriage return, the bytes where a
//   text ends or reads other than it is written;
// - the bytes that are not printable ASCII (controls, tab, line feed,
//   carriage return, DEL and everything from 0x80 on), so that a text
//   without them is known to be as wide as it is long.
// It also checks that the document is valid UTF-8 of XML characters (no
// control other than tab, line feed and carriage return, no U+FFFE or
// U+FFFF). The first character that is not is the "bad" position; it is a
// mark too, and nothing after it is indexed, since reading must stop there
// at the latest.
//
// The document is indexed a chunk of 64 KiB at a time, as the second stage
// asks for marks further on, so the bit sets stay small and in the cache
// while they are read. A document must outlive its index.
class Index {
 public:
  // How blocks are looked at: a byte at a time, 16 bytes at a time (SSE2,
  // which every x86-64 processor has), or 32 (AVX2, where the processor has
  // it). All give the same answer.
  enum class Kernel { kPlain, kSse2, kAvx2 };

  // The fastest kernel this build and processor run.
  static Kernel Best();

  explicit Index(std::string_view document, Kernel kernel = Best());
  ~Index();
  Index(const Index&) = delete;
  Index& operator=(const Index&) = delete;

  // The first mark at or after `from`: the position of a '<', '&', ']' or
  // carriage return, or of the bad character, or the document's size when
  // none follows. `from` never moves back from one call to the next, and
  // never passes the bad position; it may lie in a chunk indexed before the
  // current one when the marks between were asked for already.
  size_t Next(size_t from) {
    const size_t mark = window().NextInChunk(from);
    return mark != std::string_view::npos ? mark : nextFar(from);
  }

  // The bad position when it lies before `end`, else npos: indexes as far
  // as `end` first. For the second stage where it steps over a text whose
  // marks mean nothing (a comment, say) but whose characters must be valid.
  size_t BadBefore(size_t end);

  // The chunk indexed last, as plain values, with the fast paths of Next
  // and Printable: a reader keeps a copy where the compiler can hold
  // it in registers, asks it first, and takes a fresh copy whenever it has
  // asked the index itself (which may move on to another chunk).
  struct Window {
    // The chunk's two bit sets, one after another (see bits_), so that
    // one register holds both; the chunk is [begin, begin + size).
    const uint64_t* bits;
    size_t begin;
    size_t size;

    uint64_t marks(size_t word) const { return bits[word]; }
    uint64_t notPrintable(size_t word) const { return bits[kWords + word]; }

    // The mark at or after `from` in this chunk, however many blocks
    // away, or npos when the index must be asked.
    size_t NextInChunk(size_t from) const {
      const size_t at = from - begin;
      if (at >= size) return std::string_view::npos;
      size_t word = at / 64;
      uint64_t found = marks(word) & (~uint64_t{0} << (at % 64));
      while (found == 0) {
        if (64 * ++word >= size) return std::string_view::npos;
        found = marks(word);
      }
      return begin + 64 * word + static_cast<size_t>(std::countr_zero(found));
    }
    // The mark at or after `from`, as NextInChunk finds it, and whether
    // the bytes from `from` up to it are printable ASCII (false where it
    // is not in this chunk): both in one pass over the words between.
    size_t NextMark(size_t from, bool* printable) const {
      *printable = false;
      const size_t at = from - begin;
      if (at >= size) return std::string_view::npos;
      size_t word = at / 64;
      const uint64_t from_here = ~uint64_t{0} << (at % 64);
      uint64_t found = marks(word) & from_here;
      uint64_t other = notPrintable(word) & from_here;
      bool clean = true;
      while (found == 0) {
        clean = clean && other == 0;
        if (64 * ++word >= size) return std::string_view::npos;
        found = marks(word);
        other = notPrintable(word);
      }
      // The bytes of its word before the mark.
      *printable = clean && (other & ((found & (0 - found)) - 1)) == 0;
      return begin + 64 * word + static_cast<size_t>(std::countr_zero(found));
    }
    // Whether [from, to) is known to be printable ASCII: within two words
    // of this chunk; false where that is not known.
    bool Printable(size_t from, size_t to) const {
      const size_t at = from - begin;
      const size_t length = to - from;
      if (length == 0) return true;
      if (at >= size || length > size - at || at % 64 + length > 128) {
        return false;
      }
      const size_t shift = at % 64;
      const uint64_t first = notPrintable(at / 64) >> shift;
      if (shift + length <= 64) {
        return (first & (~uint64_t{0} >> (64 - length))) == 0;
      }
      return first == 0 && (notPrintable(at / 64 + 1) &
                            (~uint64_t{0} >> (128 - shift - length))) == 0;
    }
  };
  Window window() const {
    return {bits_.get(), chunk_begin_, chunk_end_ - chunk_begin_};
  }

  // Whether [begin, end) is known to hold printable ASCII only: false when
  // it holds another byte, and when the range lies outside the chunk
  // indexed last, where it is not known any more.
  bool Printable(size_t begin, size_t end) const {
    // Unsigned: a range that begins before the chunk comes out too large.
    const size_t at = begin - chunk_begin_;
    const size_t size = end - begin;
    if (at > chunk_end_ - chunk_begin_ || size > chunk_end_ - begin) {
      return false;
    }
    if (size == 0) return true;
    const size_t shift = at % 64;
    if (shift + size <= 64) {
      return ((not_printable_[at / 64] >> shift) &
              (~uint64_t{0} >> (64 - size))) == 0;
    }
    return printableAcross(at, at + size - 1);
  }

 private:
  static constexpr size_t kChunk = size_t{64} * 1024;
  static constexpr size_t kWords = kChunk / 64;

  index_internal::Bits bitsAt(size_t word);
  size_t nextFar(size_t from);
  bool printableAcross(size_t first, size_t last) const;
  // Indexes the chunk after the current one; false when there is none.
  bool indexNextChunk();
  // Finds the bad position in or just before the chunk just indexed, whose
  // kernel found a fault, and forgets the marks after it.
  void locateBad();

  const char* document_;
  size_t size_;
  Kernel kernel_;
  // The chunk indexed last: [chunk_begin_, chunk_end_) of the document, its
  // bits in marks_ and not_printable_ (word k covers
  // chunk_begin_ + 64 k).
  size_t chunk_begin_ = 0;
  size_t chunk_end_ = 0;
  size_t words_ = 0;       // the chunk's blocks
  size_t next_block_ = 0;  // the first block of the next chunk
  bool done_ = false;      // no chunk is left to index
  size_t bad_;
  // The chunk's two bit sets, kWords words each, one after another: the
  // marks and the bytes not printable.
  std::unique_ptr<uint64_t[]> bits_;
  uint64_t* marks_;
  uint64_t* not_printable_;
};

namespace index_internal {

// One kernel's work: reads `blocks` blocks of 64 bytes from `p`, and the
// three bytes before `p` for the UTF-8 check of characters that begin
// there, and writes the bit sets of block k to bits.marks[k],
// bits.not_printable[k]. Returns whether any of the
// blocks holds a character that is not valid UTF-8 or not an XML
// character; one at the end of the last block whose fault shows only with
// the bytes after it (a character cut off there, say) may be left to the
// next block's check. Declared here for the tests, which
// hold the kernels to a plain byte loop of their own.
struct Bits {
  uint64_t* marks;
  uint64_t* not_printable;
};
using Kernel = bool (*)(const char* p, size_t blocks, Bits bits);
bool IndexBlocksPlain(const char* p, size_t blocks, Bits bits);
bool IndexBlocksSse2(const char* p, size_t blocks, Bits bits);
bool IndexBlocksAvx2(const char* p, size_t blocks, Bits bits);

// Whether the kernel runs here (the build has it and the processor can).
bool Runs(Index::Kernel kernel);
Kernel KernelFor(Index::Kernel kernel);

// Whether [p, p + size) holds a character that is not valid UTF-8 or not
// an XML character, a character that begins in the three bytes before `p`
// included; one cut off at p + size is not one. The plain check of blocks
// that hold bytes past ASCII, for the kernels that have no SIMD check.
bool Utf8Faulty(const char* p, size_t size);

}  // namespace index_internal

}  // namespace mxarc::xml

#endif  // MXARC_XML_INDEX_H_
