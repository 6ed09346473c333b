#pragma once
// Barcode symbols encoded by zint, as rectangles the page layout fills.
//
// Contract:
//  - EncodeBarcode(type, code, flags) takes a type name the system uses
//    ("EAN13", "EAN8", "UPCA", "UPCE", "CODE39", "ITF", "MSI", "CODABAR",
//    "CODE93", "CODE11", "CODE128", "PDF417", "DATAMATRIX", "QRCODE"; a type
//    matches when it begins with that name, letter case ignored, tested in
//    that order) and the generator flags: kCheckDigit adds the symbology's
//    optional check digit, kWide3 / kWide25 draw wide elements of the
//    two-width symbologies 3 or 2.5 times the narrow ones (default: zint's).
//  - Success: the dark modules as rectangles in module units (x, y, width,
//    height; one module = 1), the symbol's size in module units, and the
//    human-readable text (with its check digit) for linear symbols.
//  - Failure: InvalidArgument for an unknown type (message "Invalid barcode
//    type " + type) or data the symbology refuses.
//  - Pure; thread-compatible.

#include <string>
#include <vector>

#include "base/status.h"

namespace vendarim::page {

inline constexpr int kBarcodeCheckDigit = 1;
inline constexpr int kBarcodeWide25 = 64;
inline constexpr int kBarcodeWide3 = 128;

struct BarcodeRect {
  double x, y, width, height;
};

struct Barcode {
  std::string type;  // the canonical name matched ("EAN13", ...)
  bool two_dimensional = false;
  double width = 0;   // module units
  double height = 0;  // rows (1 for linear symbols)
  std::vector<BarcodeRect> modules;
  std::string text;  // human-readable text, empty for 2-D symbols
};

Result<Barcode> EncodeBarcode(const std::string& type, const std::string& code,
                              int flags);

}  // namespace vendarim::page
