#pragma once
// Record: one record image of a table (deletion flag byte followed by the
// fields, exactly as stored) with accessors that decode and encode fields.
//
// Contract: accessors never read outside the buffer; a field index out of
// range is a caller bug (asserted). Decoding never fails: malformed stored
// bytes decode to the nearest sensible value (non-numeric text reads 0, a
// bad date reads as the empty date, an unknown logical reads
// false). Encoding rounds numbers to the field's decimals and fills the
// field with '*' when the number does not fit, as dBase readers expect.
// A Record is a plain value; it is not tied to a file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "dbf/structure.h"

namespace vendarim::dbf {

class Record {
 public:
  Record() = default;
  // A blank record for `layout` (all blanks, not deleted). `layout` must
  // outlive the record.
  explicit Record(const Layout* layout);
  // Wraps stored bytes (size must equal the record length).
  Record(const Layout* layout, std::string bytes);
  // Becomes a copy of stored bytes of `layout` (padded or cut to the record
  // length), reusing the buffer it has: no allocation once it held a record
  // of that length.
  void Assign(const Layout* layout, std::string_view bytes);
  // Sized for a record of `layout`, with bytes the caller fills at once (a
  // read straight into the buffer); no allocation once it held one.
  char* Reserve(const Layout* layout);

  const Layout& layout() const { return *layout_; }
  const Structure& fields() const { return layout_->fields; }
  const std::string& bytes() const { return bytes_; }
  std::string& mutable_bytes() { return bytes_; }

  bool deleted() const { return !bytes_.empty() && bytes_[0] == '*'; }
  void set_deleted(bool d) { bytes_[0] = d ? '*' : ' '; }
  void Blank();  // every field blank, not deleted

  // The stored bytes of field i (width of the field).
  std::string_view Raw(int i) const;
  void SetRaw(int i, std::string_view bytes);  // padded / cut to the width

  // C: the padded text; N: the stored digits; D: "YYYYMMDD" or 8 blanks;
  // L: one byte; M: the stored pointer text.
  std::string Text(int i) const { return std::string(Raw(i)); }
  double Number(int i) const;    // N (also numeric text in C)
  base::Date DateValue(int i) const;  // empty when blank or invalid
  bool Logical(int i) const;     // 'T','t','Y','y' are true
  uint32_t MemoBlock(int i) const;  // 0 when none (or not a number)
  // The memo pointer, or nullopt when the field holds something other than
  // a number (a damaged record).
  std::optional<uint32_t> ParseMemoBlock(int i) const;

  void SetText(int i, std::string_view text);  // pads with blanks / cuts
  void SetNumber(int i, double value);
  void SetDate(int i, base::Date d);
  void SetLogical(int i, bool value);
  void SetMemoBlock(int i, uint32_t block);  // 0 = no memo

 private:
  const Layout* layout_ = nullptr;
  std::string bytes_;
};

}  // namespace vendarim::dbf
