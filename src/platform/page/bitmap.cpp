/*
 * Reads a whole BMP file into memory, checks its file and info headers, then decodes every pixel
 * into an opaque 0xAARRGGBB value, stored top row first. Header fields are little-endian values
 * read at fixed offsets. Paletted depths look up their colours in a palette built from the bytes
 * that follow the header, while 24- and 32-bit pixels are taken directly from their blue, green
 * and red bytes.
 */
#include "page/bitmap.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace vendarim::page {
namespace {

// Reads a little-endian 32-bit value; the caller must keep at + 3 inside b.
uint32_t U32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
uint16_t U16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8);
}

}  // namespace

Result<Bitmap> LoadBitmap(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return NotFound("bitmap not found: " + path);
  std::string b((std::istreambuf_iterator<char>(in)),
                std::istreambuf_iterator<char>());
  // 54 bytes is the 14-byte file header plus the smallest accepted 40-byte info header.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M')
    return InvalidArgument("not a bitmap: " + path);
  const uint32_t data_at = U32(b, 10);
  const uint32_t header = U32(b, 14);
  // The header size also tells where the palette begins.
  if (header < 40 || 14 + header > b.size())
    return InvalidArgument("bitmap header: " + path);
  const int32_t width = static_cast<int32_t>(U32(b, 18));
  int32_t height = static_cast<int32_t>(U32(b, 22));
  const uint16_t bpp = U16(b, 28);
  const uint32_t compression = U32(b, 30);
  uint32_t colours = U32(b, 46);
  // A negative height marks rows stored top row first.
  const bool top_down = height < 0;
  if (top_down) height = -height;
  if (width <= 0 || height <= 0 || width > 20000 || height > 20000)
    return InvalidArgument("bitmap size: " + path);
  if (compression != 0 && !(compression == 3 && (bpp == 32 || bpp == 16)))
    return InvalidArgument("compressed bitmap: " + path);
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
    return InvalidArgument("bitmap depth: " + path);
  std::vector<uint32_t> palette;
  if (bpp <= 8) {
    // Zero colours means the full palette for the depth, for example 256 at 8 bits.
    if (colours == 0) colours = 1u << bpp;
    const size_t pal_at = 14 + header;
    if (colours > 256 || pal_at + 4 * colours > b.size())
      return InvalidArgument("bitmap palette: " + path);
    for (uint32_t i = 0; i < colours; ++i)
      palette.push_back(0xff000000u | (U32(b, pal_at + 4 * i) & 0xffffffu));
  }
  // Rows are padded to a multiple of four bytes: 3 pixels at 24 bits need 9 bytes but take 12.
  const size_t stride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
  if (data_at + stride * height > b.size())
    return InvalidArgument("truncated bitmap: " + path);
  Bitmap bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // Bottom-up files store the last row first, so image row y comes from stored row height - 1 -
    // y.
    const size_t row_at = data_at + stride * (top_down ? y : height - 1 - y);
    for (int x = 0; x < width; ++x) {
      uint32_t px = 0xff000000u;
      if (bpp == 24 || bpp == 32) {
        // Any fourth byte of a 32-bit pixel is ignored, so every pixel stays opaque.
        const size_t at = row_at + static_cast<size_t>(x) * (bpp / 8);
        px |=
            static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
            static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
            static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16;
      } else {
        const size_t bit = static_cast<size_t>(x) * bpp;
        const unsigned char byte =
            static_cast<unsigned char>(b[row_at + bit / 8]);
        // Pixels sit most significant bits first: at 4 bits, x = 0 is the high nibble (shift 4)
        // and x = 1 the low one (shift 0).
        const unsigned index =
            (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        // An index past the end of the palette gives opaque black.
        px = index < palette.size() ? palette[index] : 0xff000000u;
      }
      bmp.pixels[static_cast<size_t>(y) * width + x] = px;
    }
  }
  return bmp;
}

}  // namespace vendarim::page
