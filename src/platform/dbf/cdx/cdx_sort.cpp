#include "dbf/cdx/cdx_sort.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "dbf/cdx/cdx_node.h"

namespace vendarim::dbf::cdx_internal {

namespace {

// Ranges up to this many records are sorted by insertion.
constexpr size_t kInsertionRange = 24;

// Longest prefix every record of the range shares.
size_t CommonPrefix(const uint8_t* data, size_t n, size_t width) {
  int lcp = int(width);
  for (size_t i = 1; i < n && lcp > 0; ++i) {
    lcp = FirstDifference(data, data + i * width, lcp);
  }
  return size_t(lcp);
}

// Copies one record; records whose width is a multiple of 8 go word by
// word, without a call.
template <bool kWords>
inline void CopyRecord(uint8_t* to, const uint8_t* from, size_t width) {
  if constexpr (kWords) {
    for (size_t i = 0; i < width; i += 8) {
      uint64_t w;
      std::memcpy(&w, from + i, 8);
      std::memcpy(to + i, &w, 8);
    }
  } else {
    std::memcpy(to, from, width);
  }
}

// a > b: two records that agree in their first `depth` bytes. Whole words
// are compared as big-endian numbers from the word that holds byte depth.
template <bool kWords>
inline bool Greater(const uint8_t* a, const uint8_t* b, size_t width,
                    size_t depth) {
  if constexpr (kWords) {
    for (size_t i = depth / 8 * 8; i < width; i += 8) {
      uint64_t x, y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) {
        if constexpr (std::endian::native == std::endian::little) {
          x = __builtin_bswap64(x);
          y = __builtin_bswap64(y);
        }
        return x > y;
      }
    }
    return false;
  } else {
    return std::memcmp(a + depth, b + depth, width - depth) > 0;
  }
}

template <bool kWords>
void InsertionSort(uint8_t* data, size_t n, size_t width, size_t depth,
                   uint8_t* tmp) {
  for (size_t i = 1; i < n; ++i) {
    uint8_t* cur = data + i * width;
    if (!Greater<kWords>(cur - width, cur, width, depth)) continue;
    CopyRecord<kWords>(tmp, cur, width);
    size_t j = i;
    do {
      CopyRecord<kWords>(data + j * width, data + (j - 1) * width, width);
      --j;
    } while (j > 0 && Greater<kWords>(data + (j - 1) * width, tmp, width, depth));
    CopyRecord<kWords>(data + j * width, tmp, width);
  }
}

// Sorts a range whose records agree in their first `depth` bytes; tmp holds
// two records.
template <bool kWords>
void RadixSort(uint8_t* data, size_t n, size_t width, size_t depth,
               uint8_t* tmp) {
  if (n <= kInsertionRange) {
    InsertionSort<kWords>(data, n, width, depth, tmp);
    return;
  }
  uint32_t count[256];
  for (;; ++depth) {
    if (depth == width) return;  // all equal
    std::fill(count, count + 256, 0);
    const uint8_t* p = data + depth;
    for (size_t i = 0; i < n; ++i, p += width) ++count[*p];
    if (count[data[depth]] != n) break;
  }
  // Each record goes to its byte's bucket along cycles (the classic
  // in-place distribution): the record in hand takes the next free place
  // of its bucket and the one found there is carried on.
  size_t start[256], next[256];
  size_t at = 0;
  for (int b = 0; b < 256; ++b) {
    start[b] = next[b] = at;
    at += count[b];
  }
  uint8_t* hand = tmp;
  uint8_t* spare = tmp + width;
  for (int b = 0; b < 256; ++b) {
    const size_t end = start[b] + count[b];
    while (next[b] < end) {
      uint8_t* here = data + next[b] * width;
      uint8_t v = here[depth];
      if (v != b) {
        CopyRecord<kWords>(hand, here, width);
        do {
          uint8_t* there = data + next[v]++ * width;
          CopyRecord<kWords>(spare, there, width);
          CopyRecord<kWords>(there, hand, width);
          std::swap(hand, spare);
          v = hand[depth];
        } while (v != b);
        CopyRecord<kWords>(here, hand, width);
      }
      ++next[b];
    }
  }
  for (int b = 0; b < 256; ++b) {
    if (count[b] > 1) {
      RadixSort<kWords>(data + start[b] * width, count[b], width, depth + 1,
                        tmp);
    }
  }
}

}  // namespace

void SortRecords(uint8_t* data, size_t n, size_t width) {
  if (n < 2 || width == 0) return;
  // Records that come in order (a table indexed on its record order) are
  // left as they are after one look.
  size_t i = 1;
  while (i < n &&
         CompareKeyBytes(data + (i - 1) * width, data + i * width, int(width)) <= 0) {
    ++i;
  }
  if (i == n) return;
  std::vector<uint8_t> tmp(2 * width);
  const size_t depth = CommonPrefix(data, n, width);
  if (width % 8 == 0) {
    RadixSort<true>(data, n, width, depth, tmp.data());
  } else {
    RadixSort<false>(data, n, width, depth, tmp.data());
  }
}

size_t DropRepeats(uint8_t* data, size_t n, size_t width, size_t compare) {
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    uint8_t* rec = data + i * width;
    if (kept > 0 &&
        std::memcmp(data + (kept - 1) * width, rec, compare) == 0) {
      continue;
    }
    if (kept != i) std::memcpy(data + kept * width, rec, width);
    ++kept;
  }
  return kept;
}

}  // namespace vendarim::dbf::cdx_internal
