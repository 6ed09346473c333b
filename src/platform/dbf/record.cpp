#include "dbf/record.h"

#include <cassert>
#include <cstdlib>

#include "base/number.h"

namespace vendarim::dbf {

Record::Record(const Layout* layout)
    : layout_(layout), bytes_(layout->record_len, ' ') {}

Record::Record(const Layout* layout, std::string bytes)
    : layout_(layout), bytes_(std::move(bytes)) {
  bytes_.resize(layout->record_len, ' ');
}

void Record::Assign(const Layout* layout, std::string_view bytes) {
  layout_ = layout;
  bytes_.assign(bytes.data(),
                std::min<size_t>(bytes.size(), layout->record_len));
  bytes_.resize(layout->record_len, ' ');
}

char* Record::Reserve(const Layout* layout) {
  layout_ = layout;
  bytes_.resize(layout->record_len);
  return bytes_.data();
}

void Record::Blank() { bytes_.assign(layout_->record_len, ' '); }

std::string_view Record::Raw(int i) const {
  assert(i >= 0 && i < layout_->size());
  return std::string_view(bytes_).substr(layout_->offsets[i],
                                         layout_->fields[i].len);
}

void Record::SetRaw(int i, std::string_view v) {
  assert(i >= 0 && i < layout_->size());
  int len = layout_->fields[i].len;
  char* p = bytes_.data() + layout_->offsets[i];
  size_t n = std::min<size_t>(v.size(), len);
  std::copy(v.begin(), v.begin() + n, p);
  std::fill(p + n, p + len, ' ');
}

namespace {

// Powers of ten a double holds exactly.
constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

}  // namespace

double Record::Number(int i) const {
  std::string_view r = Raw(i);
  size_t k = 0;
  while (k < r.size() && r[k] == ' ') ++k;
  // Stored numbers read as base::Val reads them: blanks, a sign, digits, a
  // point and digits, anything after ignored. With at most 15 digits the
  // digits form an integer a double holds exactly and the power of ten is
  // exact, so one division rounds the quotient once: the same nearest
  // double that converting the decimal text gives. Longer numbers take the
  // text conversion.
  const size_t start = k, n = r.size();
  bool negative = false;
  if (k < n && (r[k] == '-' || r[k] == '+')) negative = r[k++] == '-';
  uint64_t digits = 0;
  int count = 0, decimals = 0;
  for (; k < n && r[k] >= '0' && r[k] <= '9'; ++k, ++count) {
    digits = digits * 10 + static_cast<unsigned>(r[k] - '0');
    if (count == 15) return base::Val(r.substr(start));
  }
  if (k < n && r[k] == '.') {
    for (++k; k < n && r[k] >= '0' && r[k] <= '9'; ++k, ++count, ++decimals) {
      digits = digits * 10 + static_cast<unsigned>(r[k] - '0');
      if (count == 15) return base::Val(r.substr(start));
    }
  }
  if (count == 0) return 0;
  double v = static_cast<double>(digits);
  if (decimals > 0) v /= kPow10[decimals];
  if (negative) v = -v;
  return v == 0 ? 0 : v;  // no -0
}

base::Date Record::DateValue(int i) const { return base::Stod(Raw(i)); }

bool Record::Logical(int i) const {
  std::string_view r = Raw(i);
  if (r.empty()) return false;
  char c = r[0];
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

std::optional<uint32_t> Record::ParseMemoBlock(int i) const {
  std::string_view r = Raw(i);
  // FoxPro 2 stores the block as right-aligned digits; a 4-byte field (as in
  // later formats) holds it as a little-endian integer.
  if (r.size() == 4) {
    const auto* u = reinterpret_cast<const unsigned char*>(r.data());
    return u[0] | (u[1] << 8) | (u[2] << 16) | (uint32_t{u[3]} << 24);
  }
  uint64_t v = 0;
  for (char c : r) {
    if (c >= '0' && c <= '9') {
      v = v * 10 + (c - '0');
      if (v > 0xFFFFFFFFu) return std::nullopt;
    } else if (c != ' ' && c != '\0') {
      return std::nullopt;
    }
  }
  return static_cast<uint32_t>(v);
}

uint32_t Record::MemoBlock(int i) const { return ParseMemoBlock(i).value_or(0); }

void Record::SetText(int i, std::string_view text) { SetRaw(i, text); }

void Record::SetNumber(int i, double value) {
  const FieldDef& f = layout_->fields[i];
  SetRaw(i, base::Str(value, f.len, f.dec));
}

void Record::SetDate(int i, base::Date d) { SetRaw(i, base::Dtos(d)); }

void Record::SetLogical(int i, bool value) { SetRaw(i, value ? "T" : "F"); }

void Record::SetMemoBlock(int i, uint32_t block) {
  const FieldDef& f = layout_->fields[i];
  if (block == 0) {
    SetRaw(i, "");
  } else if (f.len == 4) {
    char b[4] = {static_cast<char>(block & 0xFF),
                 static_cast<char>((block >> 8) & 0xFF),
                 static_cast<char>((block >> 16) & 0xFF),
                 static_cast<char>((block >> 24) & 0xFF)};
    SetRaw(i, std::string_view(b, 4));
  } else {
    std::string s = std::to_string(block);
    if (static_cast<int>(s.size()) < f.len) {
      s.insert(0, f.len - s.size(), ' ');
    }
    SetRaw(i, s);
  }
}

}  // namespace vendarim::dbf
