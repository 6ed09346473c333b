/*
 * Encodes and decodes standard Base64. The encoder packs each 3-byte group into a 24-bit number
 * and emits four 6-bit alphabet characters; it pads a final group of 1 or 2 bytes with '=' and can
 * break its output into CR LF lines. The decoder shifts 6 bits per character into an accumulator
 * and emits a byte whenever 8 are ready. Along the way it skips whitespace and tracks the position
 * within each 4-character group to check the padding.
 */
#include "net/base64.h"

#include <array>

namespace vendarim::net {
namespace {

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Built at compile time. Every byte maps to -1 except the 64 alphabet characters, which map to
// their index, so decoding a character is one lookup and -1 marks it invalid.
constexpr std::array<signed char, 256> MakeDecodeTable() {
  std::array<signed char, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i)
    t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
  return t;
}
constexpr auto kDecode = MakeDecodeTable();

}  // namespace

std::string Base64Encode(std::string_view bytes, int line_length) {
  std::string out;
  // Four characters for every started 3-byte group, plus a CR LF allowance per 48 input bytes.
  // This only sizes the buffer, so shorter lines just let the string grow.
  out.reserve((bytes.size() + 2) / 3 * 4 + (bytes.size() / 48 + 1) * 2);
  int column = 0;
  auto put = [&](char c) {
    out += c;
    // column counts the characters on the current output line; reaching line_length appends CR LF
    // and starts a new line.
    if (line_length > 0 && ++column == line_length) {
      out += "\r\n";
      column = 0;
    }
  };
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    put(kAlphabet[(n >> 18) & 63]);
    put(kAlphabet[(n >> 12) & 63]);
    put(kAlphabet[(n >> 6) & 63]);
    put(kAlphabet[n & 63]);
  }
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The tail: "fo" (rest 2) gives three characters and one '=', and "f" (rest 1) gives two
    // characters and "==".
    uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    put(kAlphabet[(n >> 18) & 63]);
    put(kAlphabet[(n >> 12) & 63]);
    put(rest == 2 ? kAlphabet[(n >> 6) & 63] : '=');
    put('=');
  }
  // Also ends the last partial line, so a non-empty output with line breaking always ends in CR
  // LF; empty input stays empty because column is still 0.
  if (line_length > 0 && column != 0) out += "\r\n";
  return out;
}

Result<std::string> Base64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  uint32_t acc = 0;
  int bits = 0;
  int quantum =
      0;  // characters of the current 4-character group, padding included
  int padding = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      // Padding only completes a group of 2 or 3 characters.
      if (quantum < 2)
        return InvalidArgument("Base64: misplaced '=' at " + std::to_string(i));
      ++padding;
      ++quantum;
      if (quantum == 4) {
        quantum = 0;
      }
      continue;
    }
    if (padding > 0) {
      return InvalidArgument("Base64: data after padding at " +
                             std::to_string(i));
    }
    int v = kDecode[c];
    if (v < 0) {
      return InvalidArgument("Base64: invalid character at " +
                             std::to_string(i));
    }
    // acc grows by 6 bits per character, but only (acc >> bits) & 0xFF is ever read, and bits
    // stays below 8 between characters, so older bits shifted out of the 32-bit value do not
    // matter.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
    quantum = (quantum + 1) % 4;
  }
  // After the loop, a group left open with padding (e.g. "Zg=") is rejected, and so is a lone
  // final character (e.g. "Z"), whose 6 bits cannot make a byte.
  if (quantum != 0 && padding > 0)
    return InvalidArgument("Base64: bad padding");
  if (quantum == 1) return InvalidArgument("Base64: truncated input");
  return out;
}

}  // namespace vendarim::net
