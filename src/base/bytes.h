#ifndef MXARC_BASE_BYTES_H_
#define MXARC_BASE_BYTES_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Looking at several bytes at once: eight in a machine word, sixteen in a
// SIMD register. Every search that does so lives beside a plain byte loop
// that gives the same answer, and the tests hold the two together.

namespace mxarc::bytes {

// ---- Eight bytes at a time, in a word as loaded from memory.

inline constexpr uint64_t kEachByte = 0x0101010101010101;
inline constexpr uint64_t kHighBits = 0x8080808080808080;

// The eight bytes at `p`, the first in the least significant byte on a
// little-endian machine.
inline uint64_t LoadWord(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The eight bytes of `word` with the high bit set in each that is not
// printable ASCII (0x20 to 0x7E) and clear in the others, up to the first
// that is not: 0 exactly when all eight are. Adding 0x01 to a byte sets its
// high bit only from 0x7F on, and adding 0x60 sets it from 0x20 on; only a
// byte from 0xA0 on carries into the next more significant one, so on a
// little-endian machine the first byte that is not printable and every byte
// before it come out right.
constexpr uint64_t NotPrintableAsciiBytes(uint64_t word) {
  return (word | (word + kEachByte) | ~(word + 0x60 * kEachByte)) & kHighBits;
}

// How many of the eight bytes loaded into a word come before the first that
// is not printable ASCII, given `not_plain` from NotPrintableAsciiBytes (not
// 0). Where the first byte is the word's most significant, a carry runs
// towards it, so there only the first byte is taken as known, and as not
// plain.
constexpr size_t PrintableAsciiBytesBefore(uint64_t not_plain) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  return static_cast<size_t>(std::countr_zero(not_plain)) / 8;
}

// Whether one of the eight bytes in `word` is `c`: the bytes equal to `c`
// become zero, and subtracting one from a zero byte sets its high bit (a
// borrow can set more, but only above a zero byte).
constexpr bool HasByte(uint64_t word, unsigned char c) {
  const uint64_t x = word ^ (kEachByte * c);
  return ((x - kEachByte) & ~x & kHighBits) != 0;
}

// ---- Sixteen bytes at a time.

// Sixteen bytes and the operations the searches need, lane by lane, in
// plain C++: the form for targets without SSE2, and the model the SSE2 form
// is tested against.
class PortableBlock {
 public:
  static PortableBlock Load(const char* p) {
    PortableBlock b;
    std::memcpy(b.lanes_.data(), p, 16);
    return b;
  }
  static PortableBlock Splat(char c) {
    PortableBlock b;
    b.lanes_.fill(static_cast<uint8_t>(c));
    return b;
  }
  // 0xFF in each lane where the bytes are equal, else 0.
  friend PortableBlock Equal(const PortableBlock& a, const PortableBlock& b) {
    return a.each(b, [](uint8_t x, uint8_t y) { return x == y; });
  }
  // 0xFF in each lane where a's byte is below b's, both taken as signed.
  friend PortableBlock LessSigned(const PortableBlock& a,
                                  const PortableBlock& b) {
    return a.each(b, [](uint8_t x, uint8_t y) {
      return static_cast<int8_t>(x) < static_cast<int8_t>(y);
    });
  }
  // The sum of each lane, modulo 256.
  friend PortableBlock Add(const PortableBlock& a, const PortableBlock& b) {
    PortableBlock out;
    for (size_t k = 0; k < 16; ++k) {
      out.lanes_[k] = static_cast<uint8_t>(a.lanes_[k] + b.lanes_[k]);
    }
    return out;
  }
  friend PortableBlock operator|(const PortableBlock& a,
                                 const PortableBlock& b) {
    PortableBlock out;
    for (size_t k = 0; k < 16; ++k) out.lanes_[k] = a.lanes_[k] | b.lanes_[k];
    return out;
  }
  // b's bits that a does not have.
  friend PortableBlock AndNot(const PortableBlock& a, const PortableBlock& b) {
    PortableBlock out;
    for (size_t k = 0; k < 16; ++k) {
      out.lanes_[k] = static_cast<uint8_t>(~a.lanes_[k] & b.lanes_[k]);
    }
    return out;
  }
  // The high bit of each lane, lane k in bit k.
  unsigned HighBits() const {
    unsigned mask = 0;
    for (size_t k = 0; k < 16; ++k) {
      mask |= static_cast<unsigned>(lanes_[k] >> 7) << k;
    }
    return mask;
  }

 private:
  template <typename Test>
  PortableBlock each(const PortableBlock& b, Test test) const {
    PortableBlock out;
    for (size_t k = 0; k < 16; ++k) {
      out.lanes_[k] = test(lanes_[k], b.lanes_[k]) ? 0xFF : 0;
    }
    return out;
  }

  std::array<uint8_t, 16> lanes_{};
};

#if defined(__SSE2__)

// The same with SSE2, which every x86-64 processor has.
class Sse2Block {
 public:
  static Sse2Block Load(const char* p) {
    return Sse2Block(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  static Sse2Block Splat(char c) { return Sse2Block(_mm_set1_epi8(c)); }
  friend Sse2Block Equal(Sse2Block a, Sse2Block b) {
    return Sse2Block(_mm_cmpeq_epi8(a.v_, b.v_));
  }
  friend Sse2Block LessSigned(Sse2Block a, Sse2Block b) {
    return Sse2Block(_mm_cmplt_epi8(a.v_, b.v_));
  }
  friend Sse2Block Add(Sse2Block a, Sse2Block b) {
    return Sse2Block(_mm_add_epi8(a.v_, b.v_));
  }
  friend Sse2Block operator|(Sse2Block a, Sse2Block b) {
    return Sse2Block(_mm_or_si128(a.v_, b.v_));
  }
  friend Sse2Block AndNot(Sse2Block a, Sse2Block b) {
    return Sse2Block(_mm_andnot_si128(a.v_, b.v_));
  }
  unsigned HighBits() const {
    return static_cast<unsigned>(_mm_movemask_epi8(v_));
  }

 private:
  explicit Sse2Block(__m128i v) : v_(v) {}

  __m128i v_;
};

using Block = Sse2Block;

#else

using Block = PortableBlock;

#endif

// The first lane whose bit is set in `high_bits` (from HighBits), or 16.
constexpr size_t FirstLane(unsigned high_bits) {
  return high_bits == 0 ? 16 : static_cast<size_t>(std::countr_zero(high_bits));
}

}  // namespace mxarc::bytes

#endif  // MXARC_BASE_BYTES_H_
