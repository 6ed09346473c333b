#pragma once
// A letterhead logo for the print benchmarks: an uncompressed 24-bit BMP of
// the asked size, written into a folder of the bench's own, with a picture
// that varies from pixel to pixel (a gradient crossed by a pattern), as a
// scanned or drawn logo does, so that neither the decoder nor the squeezer
// gets it for free.
//
//   ParseLogoSize("300x300", &w, &h)   reads "WxH" (or "W×H"); false when bad
//   WriteLogo(path, w, h)              false when the file cannot be written

#include <cstdint>
#include <cstdio>
#include <string>

namespace vendarim::bench {

inline bool ParseLogoSize(const std::string& text, int* w, int* h) {
  int a = 0, b = 0;
  char sep[4] = {};
  if (std::sscanf(text.c_str(), "%d%3[x×X]%d", &a, sep, &b) != 3) return false;
  if (a <= 0 || b <= 0 || a > 20000 || b > 20000) return false;
  *w = a;
  *h = b;
  return true;
}

inline bool WriteLogo(const std::string& path, int w, int h) {
  const uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
  const uint32_t data = stride * static_cast<uint32_t>(h);
  std::string b;
  auto u16 = [&](uint32_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  b += "BM";
  u32(54 + data);
  u32(0);
  u32(54);
  u32(40);
  u32(static_cast<uint32_t>(w));
  u32(static_cast<uint32_t>(h));
  u16(1);
  u16(24);
  u32(0);
  u32(data);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  for (int y = 0; y < h; ++y) {
    std::string row;
    for (int x = 0; x < w; ++x) {
      const unsigned pattern = (x * 7 + y * 13) ^ (x * y);
      row += static_cast<char>((x * 255 / w + pattern) & 0xFF);  // blue
      row += static_cast<char>((y * 255 / h) & 0xFF);            // green
      row += static_cast<char>((pattern >> 3) & 0xFF);           // red
    }
    row.resize(stride, '\0');
    b += row;
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace vendarim::bench
