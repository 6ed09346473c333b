/*
 * Builds the work tables behind the contract listings. CreateWorkTable picks an unused temporary
 * name, creates the table from WorkStructure, opens it exclusively under the alias and adds the
 * tags in kTags. BuildInForce fills it in two passes: first from amendment deadlines through
 * ContractStateOf, then from winner rows in force by their own term. BuildSigned fills it from the
 * winner rows signed in the working year. Before each AppendRow, PositionProcess and
 * PositionCompanyAndStage move PRO, CRC and EST, because AppendRow reads those areas' current
 * rows; every row appended also adds to the WorkTable's count and cents.
 */
#include "contracts/in_force.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "base/number.h"
#include "contracts/atuctr.h"
#include "contracts/contract_number.h"
#include "contracts/contract_kit.h"
#include "dbf/structure.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "reports/lic.h"
#include "reports/report_fields.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::contracts {

using expr::Value;
using reports::FieldDate;
using reports::FieldNumber;
using reports::FieldText;

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// With signed_part, OBJETO is 254 wide instead of 255 and ATUALIZADO is added as the last field.
dbf::Structure WorkStructure(bool signed_part) {
  dbf::Structure s = {
      {"PROCESSO", 'C', 10, 0}, {"OBJETO", 'C', signed_part ? 254 : 255, 0},
      {"CNPJ", 'C', 14, 0},     {"EMPRESA", 'C', 40, 0},
      {"CTR", 'C', 5, 0},       {"VALOR", 'N', 15, 2},
      {"VIGEINI", 'D', 8, 0},   {"VIGEFIM", 'D', 8, 0},
      {"PI", 'C', 11, 0},       {"ND", 'C', 6, 0},
      {"EXTRATO", 'D', 8, 0},   {"EXECUTADO", 'N', 15, 0},
      {"ESTAGIO", 'N', 6, 2},
  };
  if (signed_part) s.push_back({"ATUALIZADO", 'N', 15, 2});
  return s;
}

// The CONTRATO key puts the year (the last two characters) before the number, so "00126" becomes
// "26001" and a 2019 contract sorts before a 2026 one.
const std::pair<const char*, const char*> kTags[] = {
    {"CONTRATO", "RIGHT(CTR,2)+LEFT(CTR,3)"}, {"EMPRESA", "EMPRESA"},
    {"OBJETO", "LEFT(OBJETO,100)"},           {"FIM", "VIGEFIM"},
    {"EXTRATO", "DTOS(EXTRATO)+CTR"},         {"ESTAGIO", "DESCEND(ESTAGIO)"},
};

// Positions CRC on the winner row's company and EST on the contract's
// latest execution position (past the end when there is none).
void PositionCompanyAndStage(dbf::WorkArea* emp, const std::string& ctr) {
  // When there is no winner row or no company with its CNPJ, CRC goes to record 0, so AppendRow
  // writes a blank EMPRESA.
  dbf::WorkArea* crc = Area("CRC");
  if (crc != nullptr && crc->SetOrder("CNPJ").ok()) {
    std::string cnpj = FieldText(emp, "CNPJ");
    if (emp == nullptr || emp->Eof() || !crc->Seek(Value::Text(cnpj)).ok() ||
        !crc->Found())
      (void)crc->GoTo(0);
  }
  dbf::WorkArea* est = Area("EST");
  if (est != nullptr && est->SetOrder("POSICAO").ok()) {
    // The seek uses the contract key under POSICAO; with no match EST goes to record 0 and the
    // executed value reads as empty.
    if (!est->Seek(Value::Text(ContractKey(ctr))).ok() || !est->Found())
      (void)est->GoTo(0);
  }
}

void PositionProcess(dbf::WorkArea* emp) {
  // Without a winner row or its process, PRO goes to record 0, so OBJETO, PI and ND come out
  // blank.
  if (emp == nullptr || emp->Eof() || !SeekProcess(ProcessKeyOf(emp))) {
    if (dbf::WorkArea* pro = Area("PRO")) (void)pro->GoTo(0);
  }
}

// Appends a row from the winner row in EMP, its process in PRO, CRC and
// EST, with the given number, end and value.
void AppendRow(WorkTable& t, const std::string& ctr, base::Date end,
               double value) {
  dbf::WorkArea* w = Area(t.alias.c_str());
  dbf::WorkArea* emp = Area("EMP");
  dbf::WorkArea* pro = Area("PRO");
  // A failed append returns before count and cents are touched, so the totals only cover rows
  // actually added.
  if (w == nullptr || !w->Append().ok()) return;
  bool has_winner = emp != nullptr && !emp->Eof();
  std::string lic =
      has_winner ? reports::Lic(FieldText(emp, "MODALIDADE"),
                                FieldNumber(emp, "NUMERO"),
                                FieldText(emp, "COMPL"), FieldText(emp, "ANO"))
                 : "";
  double contracted = FieldNumber(emp, "CONTRATADO");
  double executed = FieldNumber(Area("EST"), "EXECUTADO");
  // The executed share is a percentage of the contracted value, clamped to what an N(6,2) field
  // holds. Example: 333.33 of 1000 gives 33.333, stored as 33.33, while EXECUTADO is stored as
  // 333.
  double share = base::SafeDivide(executed, contracted) * 100;
  share = std::clamp(share, -99.99, 999.99);
  Report(w->PutField("PROCESSO", Value::Text(lic)));
  Report(w->PutField("OBJETO", Value::Text(FieldText(pro, "OBJETO"))));
  Report(w->PutField("CNPJ", Value::Text(FieldText(emp, "CNPJ"))));
  Report(w->PutField("EMPRESA", Value::Text(FieldText(Area("CRC"), "RAZAO"))));
  Report(w->PutField("CTR", Value::Text(ctr)));
  Report(w->PutField("VALOR", Value::Number(value, 2)));
  Report(w->PutField("VIGEINI", Value::FromDate(FieldDate(emp, "VIGEINI"))));
  Report(w->PutField("VIGEFIM", Value::FromDate(end)));
  Report(w->PutField("PI", Value::Text(FieldText(pro, "PI"))));
  Report(w->PutField("ND", Value::Text(FieldText(pro, "ND"))));
  Report(w->PutField("EXTRATO", Value::FromDate(FieldDate(emp, "EXTRATOCTR"))));
  Report(w->PutField("EXECUTADO", Value::Number(base::Round(executed, 0))));
  Report(w->PutField("ESTAGIO", Value::Number(base::Round(share, 2), 2)));
  ++t.count;
  // Cents avoid summing doubles; for example, 1250.5 adds 125050.
  t.cents += base::ToCents(value);
}

// A seek hit is confirmed only when the found row's own CTR gives exactly the same key; this is
// how the second pass skips contracts already listed.
bool Holds(dbf::WorkArea* w, const std::string& key) {
  if (!w->Seek(Value::Text(key)).ok() || !w->Found()) return false;
  return ContractKey(FieldText(w, "CTR")) == key;
}

}  // namespace

WorkTable CreateWorkTable(const std::string& alias, bool signed_part) {
  WorkTable t;
  t.alias = alias;
  std::string folder = expr::Interpreter::Get().names().Text("XTEMP");
  std::string path;
  // Up to 1000 random names are tried, and a name is rejected if its DBF or CDX exists. After
  // that, path is empty and callers see an empty t.path.
  for (int tries = 0; tries < 1000; ++tries) {
    path = folder + "TEMP" + std::to_string(ui::Ran(9999));
    if (!Exists(path + ".DBF") && !Exists(path + ".CDX")) break;
    path.clear();
  }
  if (path.empty()) return t;
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  // The selected area is restored on every exit from here on.
  int selected = areas.selected();
  // An area already open under this alias is closed so the new table can take the alias.
  if (areas.Find(alias) != nullptr) Report(areas.Close(alias));
  Status made = dbf::Table::Create(path + ".DBF", WorkStructure(signed_part));
  dbf::UseOptions options;
  options.exclusive = true;
  if (made.ok()) made = areas.Use(path + ".DBF", alias, options);
  // On failure only the DBF is removed, since no index file has been made yet.
  if (!made.ok()) {
    Report(made);
    std::remove((path + ".DBF").c_str());
    areas.SelectNumber(selected);
    return t;
  }
  dbf::WorkArea* w = areas.Find(alias);
  for (const auto& [tag, key] : kTags) {
    dbf::OrderSpec spec;
    spec.tag = tag;
    spec.key = key;
    Report(w->OrdCreate(spec));
  }
  // The tags are created first and CONTRATO is then made the active order.
  Report(w->SetOrder("CONTRATO"));
  areas.SelectNumber(selected);
  t.path = path;
  return t;
}

WorkTable BuildInForce(const std::string& alias, bool spin) {
  WorkTable t = CreateWorkTable(alias, false);
  dbf::WorkArea* w = Area(alias.c_str());
  dbf::WorkArea* emp = Area("EMP");
  dbf::WorkArea* ta = Area("TA");
  if (t.path.empty() || w == nullptr || emp == nullptr) return t;
  KeepPlace keep_emp(emp);
  // First pass: the latest deadline in force of each contract.
  if (ta != nullptr) {
    KeepPlace keep_ta(ta);
    if (ta->SetOrder("PRAZO").ok() && ta->GoTop().ok()) {
      while (!ta->Eof()) {
        std::string ctr = FieldText(ta, "CTR");
        std::string key = ContractKey(ctr);
        // The record is remembered because ContractStateOf and the positioning calls move TA.
        // After the row is appended, TA's order and record are restored, and the skip loop passes
        // every row with the same contract key, so each contract is listed once.
        uint32_t at = ta->RecNo();
        ContractState state =
            ContractStateOf(emp, ta, ctr, /*fill=*/true, spin);
        PositionProcess(emp);
        PositionCompanyAndStage(emp, ctr);
        AppendRow(t, ctr, state.vigencia_atual, state.valor_atual);
        (void)ta->SetOrder("PRAZO");
        (void)ta->GoTo(at);
        while (!ta->Eof() && ContractKey(FieldText(ta, "CTR")) == key)
          if (!ta->Skip().ok()) break;
      }
    }
  }
  // Second pass: winner rows in force by their own term, one per number.
  dbf::OrderSpec spec;
  spec.tag = "TEMP";
  spec.key = "RIGHT(CTR,2)+LEFT(CTR,3)";
  // Only winner rows whose own end is set and not before today enter this order. With unique, one
  // row per contract key is kept: of two "03226" rows only one is listed, and all blank numbers
  // share a single key.
  spec.for_cond = "!EMPTY(EMP->VIGEFIM) .AND. EMP->VIGEFIM>=DATE()";
  spec.unique = true;
  spec.temporary = true;
  if (emp->OrdCreate(spec).ok()) {
    std::string bag = emp->OrdBag();
    for (Status s = emp->GoTop(); s.ok() && !emp->Eof(); s = emp->Skip()) {
      PositionProcess(emp);
      int status = static_cast<int>(FieldNumber(Area("PRO"), "TRESULTADO"));
      // Result statuses other than 0, 1 and 6 keep a winner row out of this pass.
      if (status != 0 && status != 1 && status != 6) continue;
      std::string ctr = FieldText(emp, "CTR");
      uint32_t at = emp->RecNo();
      // A contract already listed by an amendment in the first pass is skipped.
      if (Holds(w, ContractKey(ctr))) continue;
      PositionCompanyAndStage(emp, ctr);
      (void)emp->GoTo(at);
      AppendRow(t, ctr, FieldDate(emp, "VIGEFIM"),
                FieldNumber(emp, "CONTRATADO"));
    }
    // Closing the bag drops the temporary order from EMP.
    Report(emp->OrdBagClose(bag));
  }
  Report(w->Commit());
  Report(w->SetOrder("CONTRATO"));
  Report(w->GoTop());
  return t;
}

WorkTable BuildSigned(const std::string& alias) {
  WorkTable t = CreateWorkTable(alias, true);
  dbf::WorkArea* w = Area(alias.c_str());
  dbf::WorkArea* emp = Area("EMP");
  if (t.path.empty() || w == nullptr || emp == nullptr) return t;
  KeepPlace keep_emp(emp);
  std::string year = expr::Interpreter::Get().names().Text("XANO");
  dbf::OrderSpec spec;
  spec.tag = "TEMP";
  spec.key = "RIGHT(CTR,2)+LEFT(CTR,3)";
  // XANO is turned into a number, as in "YEAR(VIGEINI)=2026 .AND. !EMPTY(LEFT(CTR,3))". Rows with
  // a blank number part such as "   26" are left out, and since the order is not unique, every
  // winner row with the same number is listed.
  spec.for_cond =
      "YEAR(VIGEINI)=" + std::to_string(static_cast<int>(base::Val(year))) +
      " .AND. !EMPTY(LEFT(CTR,3))";
  spec.temporary = true;
  if (emp->OrdCreate(spec).ok()) {
    std::string bag = emp->OrdBag();
    for (Status s = emp->GoTop(); s.ok() && !emp->Eof(); s = emp->Skip()) {
      uint32_t at = emp->RecNo();
      std::string ctr = FieldText(emp, "CTR");
      PositionProcess(emp);
      PositionCompanyAndStage(emp, ctr);
      (void)emp->GoTo(at);
      AppendRow(t, ctr, FieldDate(emp, "VIGEFIM"),
                FieldNumber(emp, "CONTRATADO"));
    }
    Report(emp->OrdBagClose(bag));
  }
  Report(w->Commit());
  Report(w->GoTop());
  return t;
}

void DropWorkTable(const WorkTable& t) {
  // A table that was never made has no files to delete.
  if (t.path.empty()) return;
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  if (areas.Find(t.alias) != nullptr) Report(areas.Close(t.alias));
  std::remove((t.path + ".DBF").c_str());
  std::remove((t.path + ".CDX").c_str());
}

}  // namespace vendarim::contracts
