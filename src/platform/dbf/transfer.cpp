/*
 * Moves records between two work areas, and between a work area and fixed-width text. AppendFrom
 * first pairs source and target fields, by name or through the renames map, and picks a conversion
 * for each pair. It then walks the source from its top and appends one target record per source
 * record. CopyToSdf and AppendFromSdf write and read lines whose columns are the fields' stored
 * widths in structure order; memo fields take no columns. Each appended record is released with
 * Unlock, which writes its buffer before it drops the lock.
 */
#include "dbf/transfer.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/cp850.h"
#include "base/date.h"
#include "base/number.h"

namespace vendarim::dbf {

namespace {

// How a source field reaches a target field.
enum class Conv { kCopy, kTextToNumber, kTextToDate, kNone };

// One source field paired with one target field by position; a pair whose conversion would be
// kNone is never kept.
struct Mapping {
  int from;
  int to;
  Conv conv;
};

bool IsText(char t) { return t == 'C'; }

}  // namespace

Result<uint32_t> AppendFrom(WorkArea& to, WorkArea& from,
                            const std::map<std::string, std::string>& renames) {
  std::vector<Mapping> maps;
  const Structure& fs = from.structure();
  const Structure& ts = to.structure();
  for (int i = 0; i < static_cast<int>(fs.size()); ++i) {
    int j = FindField(ts, fs[i].name);
    if (j < 0) {
      // Only a source field the target lacks is looked up in renames, under its upper-cased name;
      // a new name the target also lacks leaves the field unpaired.
      auto it = renames.find(base::Upper(fs[i].name));
      if (it != renames.end()) j = FindField(ts, it->second);
    }
    if (j < 0) continue;
    char a = fs[i].type, b = ts[j].type;
    Conv c = Conv::kNone;
    // F and N copy either way; any other pair not matched below (for example N to C) stays kNone,
    // so the target keeps its blank appended value.
    if (a == b || (a == 'F' && b == 'N') || (a == 'N' && b == 'F')) {
      c = Conv::kCopy;
    } else if (IsText(a) && b == 'N') {
      c = Conv::kTextToNumber;
    } else if (IsText(a) && b == 'D') {
      c = Conv::kTextToDate;
    }
    if (c != Conv::kNone) maps.push_back({i, j, c});
  }
  uint32_t n = 0;
  VND_RETURN_IF_ERROR(from.GoTop());
  while (!from.Eof()) {
    // The appended record becomes the target's current, locked record, which the PutField calls
    // below write into.
    VND_RETURN_IF_ERROR(to.Append(true));
    for (const Mapping& m : maps) {
      VND_ASSIGN_OR_RETURN(expr::Value v, from.GetField(m.from));
      switch (m.conv) {
        case Conv::kCopy:
          break;
        case Conv::kTextToNumber: {
          std::string_view t = v.text();
          // Leading blanks are skipped before base::Val: "  12.50" yields Val("12.50") = 12.5, and
          // an all-blank field yields Val("").
          size_t k = t.find_first_not_of(' ');
          v = expr::Value::Number(
              base::Val(k == std::string_view::npos ? "" : t.substr(k)), 0);
          break;
        }
        case Conv::kTextToDate:
          v = expr::Value::FromDate(base::Ctod(v.text()));
          break;
        case Conv::kNone:
          continue;
      }
      // A memo target is handed a Memo built from the text, whatever kind the value was; nil
      // passes through, and PutField turns it into an empty memo block.
      if (ts[m.to].type == 'M' && !v.is_nil()) {
        v = expr::Value::Memo(v.text());
      }
      VND_RETURN_IF_ERROR(to.PutField(m.to, v));
    }
    VND_RETURN_IF_ERROR(to.Unlock());
    ++n;
    // Skip follows the source's order, filter and deleted-record hiding, so these decide which
    // records are copied.
    VND_RETURN_IF_ERROR(from.Skip());
  }
  return n;
}

Result<uint32_t> CopyToSdf(WorkArea& area, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return ErrnoStatus("create " + path, errno);
  const Structure& s = area.structure();
  uint32_t n = 0;
  std::string line;
  Status st = area.GoTop();
  // A failed GoTop or Skip ends the loop with its status, and the file is still closed below.
  while (st.ok() && !area.Eof()) {
    line.clear();
    const Record& rec = area.record();
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
      switch (s[i].type) {
        case 'M':
          break;
        case 'L':
          // L is written from the decoded logical, so a blank stored flag comes out as F.
          line += rec.Logical(i) ? 'T' : 'F';
          break;
        default:
          line.append(rec.Raw(i));
      }
    }
    line += "\r\n";
    if (std::fwrite(line.data(), 1, line.size(), f) != line.size()) {
      st = ErrnoStatus("write " + path, errno);
      break;
    }
    ++n;
    st = area.Skip();
  }
  // The end byte is written only when every line was. fclose runs in every case, and its error is
  // reported only when nothing failed earlier.
  if (st.ok() && std::fputc(0x1A, f) == EOF) st = ErrnoStatus("write " + path, errno);
  if (std::fclose(f) != 0 && st.ok()) st = ErrnoStatus("close " + path, errno);
  if (!st.ok()) return st;
  return n;
}

Result<uint32_t> AppendFromSdf(WorkArea& area, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return NotFound("file not found: " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string data = ss.str();
  size_t eof = data.find('\x1A');
  // Everything from the first 0x1A on is dropped, later lines included.
  if (eof != std::string::npos) data.resize(eof);
  const Structure& s = area.structure();
  uint32_t n = 0;
  size_t pos = 0;
  // A final LF ends the loop without an empty record, but a blank line inside the file appends a
  // blank record.
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    std::string line = data.substr(pos, nl == std::string::npos ? std::string::npos
                                                                : nl - pos);
    pos = nl == std::string::npos ? data.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    VND_RETURN_IF_ERROR(area.Append(true));
    size_t col = 0;
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
      if (s[i].type == 'M') continue;
      // With C5, N7, D8 and L1, the line "Ab    -12.3520240301T" splits into "Ab   ", " -12.35",
      // "20240301" and "T"; a field starting past the line's end gets "".
      std::string part = col < line.size() ? line.substr(col, s[i].len) : "";
      col += s[i].len;
      expr::Value v;
      switch (s[i].type) {
        case 'N':
        case 'F': {
          size_t k = part.find_first_not_of(' ');
          v = expr::Value::Number(
              k == std::string::npos ? 0 : base::Val(part.substr(k)), 0);
          break;
        }
        case 'D':
          v = expr::Value::FromDate(base::Stod(part));
          break;
        case 'L':
          // Only a first character T, t, Y or y gives true; a blank or any other character gives
          // false.
          v = expr::Value::Logical(!part.empty() &&
                                   std::string("TtYy").find(part[0]) != std::string::npos);
          break;
        default:
          v = expr::Value::Text(part);
      }
      VND_RETURN_IF_ERROR(area.PutField(i, v));
    }
    VND_RETURN_IF_ERROR(area.Unlock());
    ++n;
  }
  return n;
}

}  // namespace vendarim::dbf
