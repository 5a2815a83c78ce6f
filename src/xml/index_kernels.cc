// The kernels of the first stage (see index.h): the one home of the
// program's SIMD code. Each kernel comes in a plain form; the SSE2 form runs
// on every x86-64 processor, the AVX2 form only where the processor says it
// can (Runs). The tests hold every form to a plain byte loop of their own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/utf8.h"
#include "xml/char_classes.h"
#include "xml/index.h"

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
#include <immintrin.h>
#define MXARC_X86 1
#endif

namespace mxarc::xml::index_internal {
namespace {

// What each byte is to the first stage, in three bits.
constexpr uint8_t kMark = 1;          // '<', '&', ']', carriage return
constexpr uint8_t kNotPrintable = 2;  // below 0x20, DEL, from 0x80 on
constexpr uint8_t kControl = 4;       // below 0x20, but tab, LF and CR

constexpr std::array<uint8_t, 256> makeClasses() {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    uint8_t bits = 0;
    if (c == '<' || c == '&' || c == ']' || c == '\r') bits |= kMark;
    if (c < 0x20 || c >= 0x7F) bits |= kNotPrintable;
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') bits |= kControl;
    classes[static_cast<size_t>(c)] = bits;
  }
  return classes;
}
constexpr std::array<uint8_t, 256> kClasses = makeClasses();

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the character that the lead byte `c` begins, or 0 for a
// byte that begins none.
size_t sequenceLength(unsigned char c) {
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

// Whether bytes [at, end) could begin the character whose lead is at[0]: a
// sequence that the block's end cuts off, to be checked whole with the next
// block.
bool validPrefix(const unsigned char* at, const unsigned char* end) {
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (at[0] == 0xE0) lo = 0xA0;
  if (at[0] == 0xED) hi = 0x9F;
  if (at[0] == 0xF0) lo = 0x90;
  if (at[0] == 0xF4) hi = 0x8F;
  for (const unsigned char* b = at + 1; b < end; ++b) {
    if (*b < lo || *b > hi) return false;
    lo = 0x80;
    hi = 0xBF;
  }
  return true;
}

}  // namespace

bool Utf8Faulty(const char* p, size_t size) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(p);
  // A character that begins before the block and ends in it is checked
  // whole: the continuation bytes right before the block lead back to it.
  size_t back = 0;
  while (back < 3 && isContinuation(bytes[-1 - static_cast<ptrdiff_t>(back)])) {
    ++back;
  }
  const unsigned char* at = bytes;
  if (back < 3) {
    const unsigned char* lead = bytes - back - 1;
    if (sequenceLength(*lead) > back + 1) at = lead;
  }
  const unsigned char* const end = bytes + size;
  const std::string_view text(reinterpret_cast<const char*>(at),
                              static_cast<size_t>(end - at));
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if ((kClasses[c] & kControl) != 0) return true;
      ++i;
      continue;
    }
    const text::DecodedChar d = text::DecodeUtf8(text, i);
    if (!d.valid) {
      const size_t length = sequenceLength(c);
      return !(length != 0 && i + length > text.size() &&
               validPrefix(at + i, end));
    }
    if (!IsXmlChar(d.code_point)) return true;
    i += d.length;
  }
  return false;
}

bool IndexBlocksPlain(const char* p, size_t blocks, Bits bits) {
  bool faulty = false;
  for (size_t block = 0; block < blocks; ++block) {
    const char* const q = p + 64 * block;
    uint64_t mark_bits = 0;
    uint64_t printable_bits = 0;
    uint8_t any = 0;
    for (size_t k = 0; k < 64; ++k) {
      const uint8_t c = kClasses[static_cast<unsigned char>(q[k])];
      mark_bits |= static_cast<uint64_t>(c & kMark) << k;
      printable_bits |= static_cast<uint64_t>((c & kNotPrintable) >> 1) << k;
      any |= c;
    }
    bits.marks[block] = mark_bits;
    bits.not_printable[block] = printable_bits;
    if ((any & kControl) != 0) faulty = true;
    // Bytes past ASCII in the block, or a character that may begin before
    // it and end in it, are checked as UTF-8.
    if ((printable_bits != 0 || (static_cast<unsigned char>(q[-1]) & 0x80)) &&
        Utf8Faulty(q, 64)) {
      faulty = true;
    }
  }
  return faulty;
}

#if defined(MXARC_X86) && defined(__SSE2__)

bool IndexBlocksSse2(const char* p, size_t blocks, Bits bits) {
  const __m128i less = _mm_set1_epi8('<');
  const __m128i amp = _mm_set1_epi8('&');
  const __m128i bracket = _mm_set1_epi8(']');
  const __m128i carriage_return = _mm_set1_epi8('\r');
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i line_feed = _mm_set1_epi8('\n');
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i zero = _mm_setzero_si128();
  bool faulty = false;
  for (size_t block = 0; block < blocks; ++block) {
    const char* const q = p + 64 * block;
    uint64_t mark_bits = 0;
    uint64_t printable_bits = 0;
    uint64_t high_bits = 0;
    __m128i controls = zero;
    for (size_t k = 0; k < 4; ++k) {
      const __m128i v =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * k));
      const __m128i cr = _mm_cmpeq_epi8(v, carriage_return);
      const __m128i mark = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(v, less), cr),
          _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, bracket)));
      // Signed bytes: one comparison finds the controls and, as negative
      // numbers, every byte from 0x80 on.
      const __m128i low = _mm_cmplt_epi8(v, space);
      const __m128i high = _mm_cmplt_epi8(v, zero);
      const __m128i allowed = _mm_or_si128(
          cr,
          _mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, line_feed)));
      controls = _mm_or_si128(
          controls, _mm_andnot_si128(_mm_or_si128(high, allowed), low));
      const unsigned shift = static_cast<unsigned>(16 * k);
      mark_bits |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(mark))}
                   << shift;
      printable_bits |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(
                            _mm_or_si128(low, _mm_cmpeq_epi8(v, del))))}
                        << shift;
      high_bits |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(high))}
                   << shift;
    }
    bits.marks[block] = mark_bits;
    bits.not_printable[block] = printable_bits;
    if (_mm_movemask_epi8(controls) != 0) faulty = true;
    // SSE2 has no byte shuffle for the table lookups of a SIMD UTF-8 check:
    // blocks with bytes past ASCII are checked the plain way.
    if ((high_bits != 0 || (static_cast<unsigned char>(q[-1]) & 0x80)) &&
        Utf8Faulty(q, 64)) {
      faulty = true;
    }
  }
  return faulty;
}

#else

bool IndexBlocksSse2(const char* p, size_t blocks, Bits bits) {
  return IndexBlocksPlain(p, blocks, bits);
}

#endif

#if defined(MXARC_X86) && (defined(__GNUC__) || defined(__clang__))

namespace {

#define MXARC_AVX2 __attribute__((target("avx2")))

// The UTF-8 check by table lookups of Keiser and Lemire ("Validating UTF-8
// in less than one instruction per byte", 2021): every byte is classified by
// the high and low half of the byte before it and the high half of its own,
// each through a table of 16 entries; the three results share a bit exactly
// where the pair breaks a rule. Two and three bytes back decide which bytes
// must be the second or third continuation of a longer character.
constexpr uint8_t kTooShort = 1 << 0;  // a lead or ASCII after a lead
constexpr uint8_t kTooLong = 1 << 1;   // a continuation after ASCII
constexpr uint8_t kOverlong3 = 1 << 2;
constexpr uint8_t kTooLarge = 1 << 3;
constexpr uint8_t kSurrogate = 1 << 4;
constexpr uint8_t kOverlong2 = 1 << 5;
constexpr uint8_t kTooLarge1000 = 1 << 6;
constexpr uint8_t kOverlong4 = 1 << 6;
constexpr uint8_t kTwoContinuations = 1 << 7;
constexpr uint8_t kCarry = kTooShort | kTooLong | kTwoContinuations;

MXARC_AVX2 __m256i table(const std::array<uint8_t, 16>& entries) {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries.data())));
}

// The bytes whose class shares a bit with `mask`, a bit per byte.
MXARC_AVX2 uint32_t withClass(__m256i classes, __m256i mask) {
  return ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(
      _mm256_and_si256(classes, mask), _mm256_setzero_si256())));
}

constexpr std::array<uint8_t, 16> kByte1High = {
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTwoContinuations,
    kTwoContinuations,
    kTwoContinuations,
    kTwoContinuations,
    kTooShort | kOverlong2,
    kTooShort,
    kTooShort | kOverlong3 | kSurrogate,
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};

constexpr std::array<uint8_t, 16> kByte1Low = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4,
    kCarry | kOverlong2,
    kCarry,
    kCarry,
    kCarry | kTooLarge,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000};

constexpr std::array<uint8_t, 16> kByte2High = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge1000 |
        kOverlong4,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort};

// The byte classes of the marks and of the bytes that are not printable,
// by the low and the high half of each byte: a byte's class is the AND of
// its two entries. A byte from 0x80 on gets class 0, since a shuffle gives
// 0 for an index with its high bit set and the high table has no entry
// from 8 on.
constexpr uint8_t kLess = 1 << 0;
constexpr uint8_t kAmp = 1 << 1;
constexpr uint8_t kBracket = 1 << 2;
constexpr uint8_t kCarriageReturn = 1 << 3;
constexpr uint8_t kControlNotTabLfCr = 1 << 4;  // 0x00..0x0F but 9, A, D
constexpr uint8_t kControlHigh = 1 << 5;        // 0x10..0x1F
constexpr uint8_t kBelowSpace = 1 << 6;         // 0x00..0x1F
constexpr uint8_t kDel = 1 << 7;
constexpr uint8_t kMarks = kLess | kAmp | kBracket | kCarriageReturn;

constexpr std::array<uint8_t, 16> makeLowClasses() {
  std::array<uint8_t, 16> low{};
  for (size_t l = 0; l < 16; ++l) {
    uint8_t bits = kControlHigh | kBelowSpace;
    if (l != 0x9 && l != 0xA && l != 0xD) bits |= kControlNotTabLfCr;
    if (l == 0xC) bits |= kLess;
    if (l == 0x6) bits |= kAmp;
    if (l == 0xD) bits |= kBracket | kCarriageReturn;
    if (l == 0xF) bits |= kDel;
    low[l] = bits;
  }
  return low;
}
constexpr std::array<uint8_t, 16> kLowClasses = makeLowClasses();

constexpr std::array<uint8_t, 16> kHighClasses = {
    kCarriageReturn | kControlNotTabLfCr | kBelowSpace,
    kControlHigh | kBelowSpace,
    kAmp,
    kLess,
    0,
    kBracket,
    0,
    kDel,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0};

}  // namespace

MXARC_AVX2 bool IndexBlocksAvx2(const char* p, size_t blocks, Bits bits) {
  const __m256i low_classes = table(kLowClasses);
  const __m256i high_classes = table(kHighClasses);
  const __m256i byte1_high = table(kByte1High);
  const __m256i byte1_low = table(kByte1Low);
  const __m256i byte2_high = table(kByte2High);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i marks_mask = _mm256_set1_epi8(static_cast<char>(kMarks));
  const __m256i printable_mask =
      _mm256_set1_epi8(static_cast<char>(kBelowSpace | kDel));
  const __m256i control_mask =
      _mm256_set1_epi8(static_cast<char>(kControlNotTabLfCr | kControlHigh));
  const __m256i third_byte = _mm256_set1_epi8(0xE0 - 0x80);
  const __m256i fourth_byte = _mm256_set1_epi8(0xF0 - 0x80);
  const __m256i high_bit = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i ef = _mm256_set1_epi8(static_cast<char>(0xEF));
  const __m256i bf = _mm256_set1_epi8(static_cast<char>(0xBF));
  const __m256i one = _mm256_set1_epi8(1);
  const __m256i zero = _mm256_setzero_si256();
  __m256i faults = zero;
  for (size_t block = 0; block < blocks; ++block) {
    const char* const q = p + 64 * block;
    uint64_t mark_bits = 0;
    uint64_t printable_bits = 0;
    // Each half block by code of its own, its shift a constant.
    const auto half = [&](size_t k) MXARC_AVX2 __attribute__((always_inline)) {
      const char* const r = q + 32 * k;
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r));
      const __m256i high_half =
          _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
      const __m256i classes =
          _mm256_and_si256(_mm256_shuffle_epi8(low_classes, v),
                           _mm256_shuffle_epi8(high_classes, high_half));
      const unsigned shift = static_cast<unsigned>(32 * k);
      const uint32_t high = static_cast<uint32_t>(_mm256_movemask_epi8(v));
      mark_bits |= uint64_t{withClass(classes, marks_mask)} << shift;
      printable_bits |= uint64_t{withClass(classes, printable_mask) | high}
                        << shift;
      faults = _mm256_or_si256(faults, _mm256_and_si256(classes, control_mask));
      const __m256i prev1 =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r - 1));
      // ASCII after a complete character needs no UTF-8 check; after a
      // character begun before it, the byte before is past ASCII.
      if ((high | static_cast<uint32_t>(_mm256_movemask_epi8(prev1))) == 0) {
        return;
      }
      const __m256i prev2 =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r - 2));
      const __m256i prev3 =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r - 3));
      const __m256i special = _mm256_and_si256(
          _mm256_and_si256(
              _mm256_shuffle_epi8(
                  byte1_high,
                  _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble)),
              _mm256_shuffle_epi8(byte1_low, _mm256_and_si256(prev1, nibble))),
          _mm256_shuffle_epi8(byte2_high, high_half));
      const __m256i must_continue = _mm256_and_si256(
          _mm256_or_si256(_mm256_subs_epu8(prev2, third_byte),
                          _mm256_subs_epu8(prev3, fourth_byte)),
          high_bit);
      faults =
          _mm256_or_si256(faults, _mm256_xor_si256(must_continue, special));
      // U+FFFE and U+FFFF, EF BF BE and EF BF BF, are not XML characters:
      // looked for only where an EF leads.
      const __m256i lead_ef = _mm256_cmpeq_epi8(prev2, ef);
      if (_mm256_testz_si256(lead_ef, lead_ef) == 0) {
        const __m256i not_character = _mm256_and_si256(
            _mm256_and_si256(lead_ef, _mm256_cmpeq_epi8(prev1, bf)),
            _mm256_cmpeq_epi8(_mm256_or_si256(v, one), bf));
        faults = _mm256_or_si256(faults, not_character);
      }
    };
    half(0);
    half(1);
    bits.marks[block] = mark_bits;
    bits.not_printable[block] = printable_bits;
  }
  return _mm256_testz_si256(faults, faults) == 0;
}

bool Runs(Index::Kernel kernel) {
  switch (kernel) {
    case Index::Kernel::kPlain:
    case Index::Kernel::kSse2:
      return true;
    case Index::Kernel::kAvx2:
      return __builtin_cpu_supports("avx2") != 0;
  }
  return false;
}

#else

bool IndexBlocksAvx2(const char* p, size_t blocks, Bits bits) {
  return IndexBlocksPlain(p, blocks, bits);
}

bool Runs(Index::Kernel kernel) { return kernel == Index::Kernel::kPlain; }

#endif

Kernel KernelFor(Index::Kernel kernel) {
  switch (kernel) {
    case Index::Kernel::kPlain:
      return IndexBlocksPlain;
    case Index::Kernel::kSse2:
      return IndexBlocksSse2;
    case Index::Kernel::kAvx2:
      return IndexBlocksAvx2;
  }
  return IndexBlocksPlain;
}

}  // namespace mxarc::xml::index_internal
