#pragma once
// Windows bitmap (.bmp) files read into 32-bit pixels for the page layout.
//
// Contract:
//  - LoadBitmap reads uncompressed BMP files (BITMAPINFOHEADER or later
//    headers; 1, 4, 8, 24 and 32 bits per pixel; bottom-up or top-down).
//    Success: the pixels as premultiplied ARGB32 rows, top row first, opaque.
//    Failure: NotFound for a missing file, InvalidArgument for anything that
//    is not such a bitmap (compressed, truncated, absurd sizes).
//  - Pure apart from reading the file; thread-compatible.

#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"

namespace vendarim::page {

struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, width * height
};

Result<Bitmap> LoadBitmap(const std::string& path);

}  // namespace vendarim::page
