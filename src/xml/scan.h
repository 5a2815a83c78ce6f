#ifndef MXARC_XML_SCAN_H_
#define MXARC_XML_SCAN_H_

#include <array>
#include <bit>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mxarc::xml {

// Finding where the reader must look next inside runs of text, comments and
// processing instructions. Each search comes twice: a byte loop (Scalar) and
// one that tests 16 bytes at once with SSE2 (Bulk; SSE2 is always there on
// x86-64, and other targets get the byte loop under the same name). Both
// give the same answer for every input; the reader uses the bulk form and
// the tests and a fuzzer check it against the byte loop.

namespace internal {

// Bytes that need a closer look inside character data, CDATA sections and
// attribute values: markup, references, the start of "]]>", carriage
// returns, quotes (which end attribute values), controls other than tab and
// line feed, DEL and everything outside ASCII. The rest stands for itself.
constexpr std::array<bool, 256> makeTextStopTable() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[static_cast<size_t>(c)] = c < 0x20 || c >= 0x7F || c == '<' ||
                                    c == '&' || c == ']' || c == '"' ||
                                    c == '\'';
  }
  table['\t'] = false;
  table['\n'] = false;
  return table;
}
inline constexpr std::array<bool, 256> kTextStop = makeTextStopTable();

}  // namespace internal

// Whether character data must stop at `c` and look closer.
constexpr bool IsTextStop(unsigned char c) { return internal::kTextStop[c]; }

// The first position from `i` on whose byte IsTextStop, or `n`.
inline size_t FindTextStopScalar(const char* p, size_t i, size_t n) {
  while (i < n && !IsTextStop(static_cast<unsigned char>(p[i]))) ++i;
  return i;
}

// Whether a comment or processing instruction must stop at `c`: at `stop`
// (the '-' of "--" or the '?' of "?>"), at controls (tab, line feed and
// carriage return among them, which are then let through one at a time)
// and outside ASCII, where the character is decoded and checked.
constexpr bool IsBodyStop(unsigned char c, char stop) {
  return c < 0x20 || c >= 0x80 || c == static_cast<unsigned char>(stop);
}

// The first position from `i` on whose byte IsBodyStop, or `n`.
inline size_t FindBodyStopScalar(const char* p, size_t i, size_t n, char stop) {
  while (i < n && !IsBodyStop(static_cast<unsigned char>(p[i]), stop)) ++i;
  return i;
}

// The first position from `i` on that holds a '&' (when `references`) or a
// carriage return, or `n`: where text that the reader has checked but left
// as written reads other than it is written.
inline size_t FindChangeScalar(const char* p, size_t i, size_t n,
                               bool references) {
  while (i < n && p[i] != '\r' && !(references && p[i] == '&')) ++i;
  return i;
}

// Whether `c` is a name byte of the common kind: an ASCII letter, digit,
// '-', '.' or '_'. A name made of these alone, starting with a letter or
// '_', needs no further check; ':' and bytes from 0x80 on do.
constexpr bool IsPlainNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

// Whether a name made of plain name bytes may start with `c`: an ASCII
// letter or '_'.
constexpr bool IsPlainNameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The first position from `i` on whose byte is not IsPlainNameByte, or `n`.
inline size_t FindNameEndScalar(const char* p, size_t i, size_t n) {
  while (i < n && IsPlainNameByte(static_cast<unsigned char>(p[i]))) ++i;
  return i;
}

#if defined(__SSE2__)

namespace internal {

// The first of the 16 lanes of `hits` that is set, or 16.
inline size_t firstLane(__m128i hits) {
  const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
  return mask == 0 ? 16 : static_cast<size_t>(std::countr_zero(mask));
}

}  // namespace internal

inline size_t FindTextStopBulk(const char* p, size_t i, size_t n) {
  // Signed bytes: one comparison with 0x20 finds the controls and, as
  // negative numbers, every byte from 0x80 on.
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i line_feed = _mm_set1_epi8('\n');
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i less = _mm_set1_epi8('<');
  const __m128i amp = _mm_set1_epi8('&');
  const __m128i bracket = _mm_set1_epi8(']');
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i apos = _mm_set1_epi8('\'');
  while (i + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i low = _mm_andnot_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, line_feed)),
        _mm_cmplt_epi8(v, space));
    const __m128i markup = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, less), _mm_cmpeq_epi8(v, amp)),
        _mm_or_si128(_mm_cmpeq_epi8(v, bracket), _mm_cmpeq_epi8(v, del)));
    const __m128i quotes =
        _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, apos));
    const size_t lane =
        internal::firstLane(_mm_or_si128(_mm_or_si128(low, markup), quotes));
    if (lane < 16) return i + lane;
    i += 16;
  }
  return FindTextStopScalar(p, i, n);
}

inline size_t FindBodyStopBulk(const char* p, size_t i, size_t n, char stop) {
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i wanted = _mm_set1_epi8(stop);
  while (i + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const size_t lane = internal::firstLane(
        _mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, wanted)));
    if (lane < 16) return i + lane;
    i += 16;
  }
  return FindBodyStopScalar(p, i, n, stop);
}

inline size_t FindNameEndBulk(const char* p, size_t i, size_t n) {
  // A byte lies in [lo, lo + k) when, moved by 0x80 - lo, it is below
  // -128 + k as a signed byte. Letters are tested once, in lower case (the
  // 0x20 bit set), which no other byte turns into a letter.
  const __m128i case_bit = _mm_set1_epi8(0x20);
  const __m128i to_letters = _mm_set1_epi8(static_cast<char>(0x80 - 'a'));
  const __m128i letters = _mm_set1_epi8(static_cast<char>(-128 + 26));
  const __m128i to_digits = _mm_set1_epi8(static_cast<char>(0x80 - '0'));
  const __m128i digits = _mm_set1_epi8(static_cast<char>(-128 + 10));
  const __m128i to_dash_dot = _mm_set1_epi8(static_cast<char>(0x80 - '-'));
  const __m128i dash_dot = _mm_set1_epi8(static_cast<char>(-128 + 2));
  const __m128i underscore = _mm_set1_epi8('_');
  while (i + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i letter = _mm_cmplt_epi8(
        _mm_add_epi8(_mm_or_si128(v, case_bit), to_letters), letters);
    const __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(v, to_digits), digits);
    const __m128i punctuation =
        _mm_or_si128(_mm_cmplt_epi8(_mm_add_epi8(v, to_dash_dot), dash_dot),
                     _mm_cmpeq_epi8(v, underscore));
    const unsigned plain = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(letter, digit), punctuation)));
    if (plain != 0xFFFF) {
      return i + static_cast<size_t>(std::countr_one(plain));
    }
    i += 16;
  }
  return FindNameEndScalar(p, i, n);
}

inline size_t FindChangeBulk(const char* p, size_t i, size_t n,
                             bool references) {
  const __m128i carriage_return = _mm_set1_epi8('\r');
  // Without references, '&' is looked for as a second carriage return.
  const __m128i amp = _mm_set1_epi8(references ? '&' : '\r');
  while (i + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const size_t lane = internal::firstLane(_mm_or_si128(
        _mm_cmpeq_epi8(v, carriage_return), _mm_cmpeq_epi8(v, amp)));
    if (lane < 16) return i + lane;
    i += 16;
  }
  return FindChangeScalar(p, i, n, references);
}

#else

inline size_t FindNameEndBulk(const char* p, size_t i, size_t n) {
  return FindNameEndScalar(p, i, n);
}

inline size_t FindChangeBulk(const char* p, size_t i, size_t n,
                             bool references) {
  return FindChangeScalar(p, i, n, references);
}

inline size_t FindTextStopBulk(const char* p, size_t i, size_t n) {
  return FindTextStopScalar(p, i, n);
}

inline size_t FindBodyStopBulk(const char* p, size_t i, size_t n, char stop) {
  return FindBodyStopScalar(p, i, n, stop);
}

#endif

}  // namespace mxarc::xml

#endif  // MXARC_XML_SCAN_H_
