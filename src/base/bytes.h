#ifndef MXARC_BASE_BYTES_H_
#define MXARC_BASE_BYTES_H_

#include <cstddef>
#include <cstring>

namespace mxarc {

// Copies `size` bytes from `in` to `out`, which may overlap them from below
// (out <= in), as when a decoded text is written over the bytes it came
// from. Short runs (most cells, labels and pieces of text) take two
// fixed-size moves, each load before any store, instead of a call.
[[gnu::always_inline]] inline void CopyBytes(char* out, const char* in,
                                             size_t size) {
  const auto pair = [&]<size_t kWidth>() {
    char head[kWidth];
    char tail[kWidth];
    std::memcpy(head, in, kWidth);
    std::memcpy(tail, in + size - kWidth, kWidth);
    std::memcpy(out, head, kWidth);
    std::memcpy(out + size - kWidth, tail, kWidth);
  };
  if (size >= 16) {
    if (size <= 32) {
      pair.template operator()<16>();
    } else {
      std::memmove(out, in, size);
    }
  } else if (size >= 8) {
    pair.template operator()<8>();
  } else if (size >= 4) {
    pair.template operator()<4>();
  } else {
    for (size_t i = 0; i < size; ++i) out[i] = in[i];
  }
}

}  // namespace mxarc

#endif  // MXARC_BASE_BYTES_H_
