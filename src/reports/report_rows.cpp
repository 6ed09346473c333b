/*
 * Walks of the process, participant, progress and company tables for the printed reports, plus
 * small text helpers. ForEachProcess puts PRO in its PROC order and visits every record;
 * ProcessesWhere, ForEachYearProcess and YearProcesses narrow that walk with a predicate or with
 * the working year. RowsOf seeks one process key in EMP or POS and visits the adjoining rows that
 * carry it, which Participants, Entries and Bids collect. Every walk changes the order and record
 * pointer of the area it reads, and leaves the area wherever the walk ended.
 */
#include "reports/report_rows.h"

#include "base/cp850.h"
#include "expr/interpreter.h"
#include "reports/progress_lines.h"
#include "reports/report_fields.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "ui/record_helpers.h"
#include "ui/window_kit.h"

namespace vendarim::reports {

using expr::Value;

std::string Cp(const char* utf8) { return base::Utf8ToCp850(utf8); }

// Tables opened before a failing one are not closed here.
bool OpenTables(std::initializer_list<std::pair<const char*, const char*>> t) {
  for (const auto& [file, alias] : t)
    if (!ui::AbreDbf(file, alias)) return false;
  return true;
}

namespace {

// Calls `visit` with PRO standing on each process in key order.
template <class Visit>
void ForEachProcess(Visit&& visit) {
  dbf::WorkArea* pro = Area("PRO");
  // A missing area or an order that cannot be set visits nothing.
  if (pro == nullptr || !pro->SetOrder("PROC").ok()) return;
  // The walk ends at the end of the table or at the first GoTop or Skip that fails.
  for (Status s = pro->GoTop(); s.ok() && !pro->Eof(); s = pro->Skip()) {
    visit(pro);
  }
}

}  // namespace

std::vector<uint32_t> ProcessesWhere(
    const std::function<bool(dbf::WorkArea*)>& keep) {
  std::vector<uint32_t> out;
  ForEachProcess([&](dbf::WorkArea* pro) {
    if (keep(pro)) out.push_back(pro->RecNo());
  });
  return out;
}

void ForEachYearProcess(const std::function<void(dbf::WorkArea*)>& visit) {
  // The working year is read once, before the walk, and compared with the full-width ANO text.
  std::string year = WorkingYear();
  ForEachProcess([&](dbf::WorkArea* pro) {
    if (FieldText(pro, "ANO") == year) visit(pro);
  });
}

std::vector<uint32_t> YearProcesses(
    const std::function<bool(dbf::WorkArea*)>& keep) {
  std::vector<uint32_t> out;
  ForEachYearProcess([&](dbf::WorkArea* pro) {
    if (keep(pro)) out.push_back(pro->RecNo());
  });
  return out;
}

namespace {

// Calls `take` on each row of `alias` for process `key`, in the order of
// `tag`, with the area standing on the row.
template <class Take>
void RowsOf(const char* alias, const char* tag, const std::string& key,
            Take&& take) {
  dbf::WorkArea* area = Area(alias);
  if (area == nullptr || !area->SetOrder(tag).ok()) return;
  // Found is checked because a seek that misses may still leave the area on a later key; no row
  // for the key visits nothing.
  if (!area->Seek(Value::Text(key)).ok() || !area->Found()) return;
  // The tag keeps one process's rows together, so the walk ends at the first row whose ProcessKey
  // differs from `key`.
  while (!area->Eof() && ProcessKey(area) == key) {
    take(area);
    if (!area->Skip().ok()) break;
  }
}

std::vector<uint32_t> RecordsOf(const char* alias, const char* tag,
                                const std::string& key) {
  std::vector<uint32_t> out;
  RowsOf(alias, tag, key,
         [&](dbf::WorkArea* area) { out.push_back(area->RecNo()); });
  return out;
}

}  // namespace

std::vector<uint32_t> Participants(const std::string& key) {
  return RecordsOf("EMP", "LICITACAO", key);
}

std::vector<BidRow> Bids(const std::string& key) {
  std::vector<BidRow> out;
  RowsOf("EMP", "LICITACAO", key, [&](dbf::WorkArea* emp) {
    out.push_back({FieldNumber(emp, "ITEMLOTE"),
                   FieldNumber(emp, "CONTRATADO"), FieldText(emp, "CNPJ"),
                   FieldText(emp, "EMPRESA"), FieldText(emp, "TIPO"),
                   FieldText(emp, "CONTRATO"), FieldText(emp, "CTR"),
                   FieldDate(emp, "VIGEINI"), FieldDate(emp, "VIGEFIM")});
  });
  return out;
}

std::vector<uint32_t> Entries(const std::string& key) {
  return RecordsOf("POS", "DATA", key);
}

std::string CompanyName(const std::string& cnpj) {
  dbf::WorkArea* crc = Area("CRC");
  if (crc == nullptr || !crc->SetOrder("CNPJ").ok()) return "";
  if (!crc->Seek(Value::Text(cnpj)).ok() || !crc->Found()) return "";
  return FieldText(crc, "RAZAO");
}

std::string Cnpj(const std::string& cnpj) {
  return PictureText(cnpj, "@R 99.999.999/9999-99");
}

bool Escaped() { return term::TheKeyboard().LastKey() == term::kKeyEsc; }

std::string StatusWide(double status) {
  std::string s = StatusText(status);
  if (s.empty()) return s;
  // A shorter text is padded with blanks to 12 characters and a longer one is cut to 12; for
  // example, a 7-character text gets 5 blanks.
  s.resize(12, ' ');
  return s;
}

bool HasWinners(const std::vector<BidRow>& bids) {
  for (const BidRow& b : bids) {
    // Only items 1, 2 and 3 count, so rows with item 0 or item 4 and above are not winners.
    if (b.item >= 1 && b.item <= 3) return true;
  }
  return false;
}

bool HasWinners(const std::string& key) { return HasWinners(Bids(key)); }

std::string Kind4(dbf::WorkArea* pro) {
  // substr of a text shorter than four characters returns all of it.
  return base::Upper(FieldText(pro, "MODALIDADE").substr(0, 4));
}

std::string YearFirst(const std::string& n) {
  std::string s = n;
  s.resize(5, ' ');
  // Example: "00326" gives "26" + "003" = "26003". A shorter text is first padded with blanks to 5
  // characters.
  return s.substr(3, 2) + s.substr(0, 3);
}

void Frame(const std::string& screen_name) { ui::CallDesktop(screen_name); }
}  // namespace vendarim::reports
