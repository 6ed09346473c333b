/*
 * Turns a barcode type name, its data and flag bits into rectangles for the page layout. The type
 * is matched against a table by prefix, zint encodes the data, and each bit row of the symbol is
 * walked as runs of one colour. Dark runs become rectangles in module units. For two-width
 * symbologies, any run longer than one module may be drawn at a fixed wide width. Linear symbols
 * keep zint's human-readable text, while 2-D symbols keep all their rows.
 */
#include "page/barcode.h"

#include <zint.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace vendarim::page {
namespace {

struct Kind {
  const char* name;
  int symbology;
  bool two_widths;  // discrete symbology with narrow and wide elements
  bool two_d;
};

// Order matters because the first entry whose name begins the requested type wins; for example
// "EAN13X" resolves to EAN13.
constexpr Kind kKinds[] = {
    {"EAN13", BARCODE_EANX, false, false},
    {"EAN8", BARCODE_EANX, false, false},
    {"UPCA", BARCODE_UPCA, false, false},
    {"UPCE", BARCODE_UPCE, false, false},
    {"CODE39", BARCODE_CODE39, true, false},
    {"ITF", BARCODE_C25INTER, true, false},
    {"MSI", BARCODE_MSI_PLESSEY, false, false},
    {"CODABAR", BARCODE_CODABAR, true, false},
    {"CODE93", BARCODE_CODE93, false, false},
    {"CODE11", BARCODE_CODE11, true, false},
    {"CODE128", BARCODE_CODE128, false, false},
    {"PDF417", BARCODE_PDF417, false, true},
    {"DATAMATRIX", BARCODE_DATAMATRIX, false, true},
    {"QRCODE", BARCODE_QRCODE, false, true},
};

// Bits are packed least significant first, eight columns per byte: column 10 is bit 2 of byte 1.
bool IsSet(const zint_symbol* s, int row, int col) {
  return (s->encoded_data[row][col >> 3] >> (col & 7)) & 1;
}

struct SymbolDeleter {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

}  // namespace

Result<Barcode> EncodeBarcode(const std::string& type, const std::string& code,
                              int flags) {
  std::string up = type;
  for (char& c : up)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const Kind* kind = nullptr;
  for (const Kind& k : kKinds) {
    // rfind at position 0 only tests whether up starts with the name.
    if (up.rfind(k.name, 0) == 0) {
      kind = &k;
      break;
    }
  }
  if (!kind) return InvalidArgument("Invalid barcode type " + type);

  // The deleter frees the zint symbol on every return path.
  std::unique_ptr<zint_symbol, SymbolDeleter> sym(ZBarcode_Create());
  sym->symbology = kind->symbology;
  sym->input_mode = DATA_MODE;
  const bool check = (flags & kBarcodeCheckDigit) != 0;
  switch (kind->symbology) {
    case BARCODE_CODE39:
    case BARCODE_C25INTER:
    case BARCODE_CODABAR:
      sym->option_2 = check ? 1 : 0;
      break;
    case BARCODE_MSI_PLESSEY:
      sym->option_2 = check ? 1 : 0;
      break;
    case BARCODE_CODE11:
      sym->option_2 = check ? 1 : 2;  // one check digit or none
      break;
    default:
      break;
  }
  std::string data = code;
  // An EAN/UPC code given with its check digit is verified by zint; one given
  // without gets it computed.
  int err = ZBarcode_Encode(sym.get(),
                            reinterpret_cast<const unsigned char*>(data.data()),
                            static_cast<int>(data.size()));
  // Return values below ZINT_ERROR are warnings, and the symbol is still used.
  if (err >= ZINT_ERROR) {
    return InvalidArgument("barcode " + std::string(kind->name) + ": " +
                           sym->errtxt);
  }
  Barcode out;
  out.type = kind->name;
  out.two_dimensional = kind->two_d;
  if (!kind->two_d) out.text = reinterpret_cast<const char*>(sym->text);

  // A linear symbol is read from its first row only and counts as one row high.
  const int rows = kind->two_d ? sym->rows : 1;
  double wide = 0;  // 0: keep zint's widths
  if (kind->two_widths) {
    if (flags & kBarcodeWide3) wide = 3;
    // This is tested after Wide3, so with both flags set the wide elements take 2.5 units.
    if (flags & kBarcodeWide25) wide = 2.5;
  }
  double max_x = 0;
  for (int r = 0; r < rows; ++r) {
    double x = 0;
    int col = 0;
    while (col < sym->width) {
      bool dark = IsSet(sym.get(), r, col);
      int run = 1;
      // Extends the run while the colour stays the same; bits 1,1,0 give a dark run of 2 and then
      // a light run of 1.
      while (col + run < sym->width && IsSet(sym.get(), r, col + run) == dark)
        ++run;
      double w = run;
      // Any run longer than one module becomes wide: with wide = 3, runs of 1,2,1 take 1,3,1
      // units.
      if (wide > 0 && run > 1) w = wide;
      if (dark) {
        if (kind->two_d) {
          out.modules.push_back({x, static_cast<double>(r), w, 1});
        } else {
          out.modules.push_back({x, 0, w, 1});
        }
      }
      // Light runs only advance x, so the gaps keep their size, widened or not.
      x += w;
      col += run;
    }
    // The widest row gives the symbol's width.
    max_x = std::max(max_x, x);
  }
  out.width = max_x;
  out.height = rows;
  return out;
}

}  // namespace vendarim::page
