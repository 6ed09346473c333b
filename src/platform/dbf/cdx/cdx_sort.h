#pragma once
// Sorting the entries of a bulk tag build (internal to the cdx library).
//
// An entry is a fixed-width record: its key in sort space followed by its
// record number big-endian, so that the byte order of two records is the
// order of their entries. SortRecords is an in-place most-significant-byte
// radix sort: the bytes every record of a range shares (a common prefix of
// the keys, the blank padding) cost one pass to find and are never looked
// at again, and short ranges are finished by insertion from the first byte
// they may differ in. It needs no memory beyond the records themselves.
// Records whose width is a multiple of 8 move fastest (word by word): a
// caller may pad its records with zeros to get there.

#include <cstddef>
#include <cstdint>

namespace vendarim::dbf::cdx_internal {

// Puts n records of `width` bytes at data into ascending byte order.
void SortRecords(uint8_t* data, size_t n, size_t width);

// Keeps, of each group of neighbouring records equal in their first
// `compare` bytes, the first one: the kept records move to the front in
// their order, and their number is returned.
size_t DropRepeats(uint8_t* data, size_t n, size_t width, size_t compare);

}  // namespace vendarim::dbf::cdx_internal
