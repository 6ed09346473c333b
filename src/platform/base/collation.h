#pragma once
// Collation of code page 850 text: one weight table for expression
// comparison (<, >, =), index keys and DESCEND.
//
// The weight table w is a permutation of 0..255:
//   control characters, blank and ASCII punctuation by byte value,
//   digits 0..9,
//   upper-case letters with each accented capital right after its base
//     letter (A Á À Â Ã Ä Å B C Ç D Ð E É È Ê Ë F ...),
//   lower-case letters likewise (a á à â ã ä å b c ç ...),
//   every remaining byte (symbols, box drawing, letters without a base
//     such as Æ ß) by byte value.
// docs/collation.md prints the whole table.
//
// DESCEND maps each byte c to w⁻¹(255 − w(c)): a descending key sorts exactly
// in reverse under the same collation, and Descend(Descend(x)) == x.
//
// All functions are pure and thread-safe.

#include <string>
#include <string_view>

namespace vendarim::base {

// Weight of a CP850 byte (0..255, every weight used by exactly one byte).
unsigned char CollationWeight(unsigned char byte);

// The byte that has the given weight (inverse of CollationWeight).
unsigned char ByteOfWeight(unsigned char weight);

// <0, 0, >0 comparing weights byte by byte; a proper prefix sorts first.
// This is exact comparison (==); the xBase "=" that compares only the length
// of the right-hand side belongs to the evaluator.
int CompareText(std::string_view a, std::string_view b);

// Each byte replaced by its weight: comparing two sort keys with memcmp (or
// std::string's operator<) gives the same order as CompareText.
std::string SortKey(std::string_view cp850);

// DESCEND of a text: byte c -> ByteOfWeight(255 - CollationWeight(c)).
std::string Descend(std::string_view cp850);

}  // namespace vendarim::base
