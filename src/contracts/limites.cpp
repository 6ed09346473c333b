/*
 * Weighs a contract's amendments against its legal limit and reports the result on the amendments
 * screen. ComputeLimits takes the amendment values in the order given and works only in whole
 * cents. It returns the increase and reduction, their shares of the contracted value, and at most
 * one warning. Limites connects this to the TA, EMP and PRO work areas. When called as a
 * validation, it first writes the typed cell through StoreTyped, then reads every TA record,
 * restores TA's record, and prints the two shares.
 */
#include "contracts/limites.h"

#include <cstdlib>

#include "base/cp850.h"
#include "base/number.h"
#include "contracts/contract_kit.h"
#include "dbf/work_areas.h"
#include "tui/get.h"
#include "ui/editing.h"
#include "ui/navegar.h"
#include "ui/navegar_context.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::contracts {

using namespace vendarim::literals;
using expr::Value;

LimitResult ComputeLimits(double contratado,
                          const std::vector<AmendmentValues>& by_date,
                          int limit) {
  LimitResult r;
  // The running value starts at the contracted value, and each counted amendment replaces it. For
  // example, with a contract of 1000, an "R" to 1100 moves nothing, so a following "A" to 1200
  // counts 20000 cents of increase.
  const long long base_cents = base::ToCents(contratado);
  long long running = base_cents;
  for (const AmendmentValues& a : by_date) {
    const long long updated = base::ToCents(a.atualizado);
    // A zero updated value leaves the running value and every sum unchanged.
    if (updated == 0) continue;
    // An empty TIPO becomes a blank, so it matches neither "A" nor "S".
    const std::string kind = a.tipo.empty() ? " " : a.tipo.substr(0, 1);
    if (updated > running && kind == "A") {
      r.increase += updated - running;
      r.typed_increase += base::ToCents(a.valor);
      running = updated;
    } else if (updated < running && kind == "S") {
      r.reduction += running - updated;
      // The typed reduction is taken as an absolute value, so -100 and 100 both count as 10000
      // cents.
      r.typed_reduction += std::llabs(base::ToCents(a.valor));
      running = updated;
    }
  }
  // With a zero contracted value both shares stay 0 and no division happens, but the cent sums are
  // still kept.
  if (base_cents != 0) {
    if (r.increase > 0)
      r.increase_share = static_cast<double>(r.increase) * 100.0 /
                         static_cast<double>(base_cents);
    if (r.reduction > 0)
      r.reduction_share = static_cast<double>(r.reduction) * 100.0 /
                          static_cast<double>(base_cents);
  }
  // "Above the limit" compared exactly: share > limit <=> part * 100 >
  // limit * contracted, all in cents.
  auto above = [&](long long part) {
    // This is integer arithmetic with no rounding. With limit 25 and a base of 100000 cents, an
    // increase of 25000 gives 2500000 > 2500000, which is false. An increase of 25004 is over the
    // limit.
    return base_cents > 0 && part > 0 &&
           part * 100 > static_cast<long long>(limit) * base_cents;
  };
  // Only the first matching case sets the warning: the limits come before the typed-value
  // mismatches.
  if (above(r.increase)) {
    r.warning = "Acréscimos acima do limite!"_cp;
  } else if (above(r.reduction)) {
    r.warning =
        "Supressões além do limite só pode se o fornecedor concordar!"_cp;
  } else if (r.increase != r.typed_increase) {
    r.warning = "Há Valor atualizado que não corresponde ao aditivo"_cp;
  } else if (r.reduction != r.typed_reduction) {
    r.warning = "Há Valor atualizado que não corresponde à supressão"_cp;
  }
  return r;
}

std::string ShareText(double share) { return base::Str(share, 2, 0) + "%"; }

int LegalLimit(const std::string& definicao) {
  // The definition is trimmed, so a padded "OBRA    " still gives 50.
  return base::AllTrim(definicao) == "OBRA" ? 50 : 25;
}

namespace {

// The typed text of a value cell in the Brazilian picture as a number.
double TypedNumber(std::string text) {
  size_t comma = text.rfind(',');
  // A comma is taken as the decimal separator only when at most two characters follow it, for
  // example "1.234,56" becomes "1234.56". Text with no such comma goes to Val unchanged.
  if (comma != std::string::npos && text.size() - comma <= 3) {
    std::string out;
    for (char c : text) {
      if (c == '.') continue;
      out += c == ',' ? '.' : c;
    }
    text = out;
  }
  return base::Val(text);
}

// Stores the value being typed into the field of the browse's current
// column when it differs from the stored one.
void StoreTyped(dbf::WorkArea& ta) {
  double typed = 0;
  // While a Get is active, its buffer holds the text not yet assigned. Otherwise the value comes
  // from VVALOR.
  if (tui::Get* get = tui::ActiveGet()) {
    typed = TypedNumber(get->Buffer());
  } else {
    Value v = Names().Get("VVALOR");
    typed = v.is_number() ? v.number() : 0;
  }
  tui::Browse* browse = ui::CurrentBrowse();
  const ui::BrowserContext* context = ui::CurrentBrowserContext();
  if (browse == nullptr || context == nullptr) return;
  std::string field =
      ui::ColumnField(ui::ContextAt(context->columns, browse->col_pos()));
  size_t arrow = field.find("->");
  // Drops an alias prefix, so "TA->VALOR" becomes "VALOR".
  if (arrow != std::string::npos) field = field.substr(arrow + 2);
  if (field.empty() || ta.FieldPos(field) < 0 || ta.Eof()) return;
  // An equal amount is not rewritten, so no lock is taken.
  if (base::MoneyEqual(FieldNumber(&ta, field.c_str()), typed)) return;
  WriteLocked("TA", field.c_str(), Value::Number(typed, 15, 2));
}

}  // namespace

bool Limites(bool initial) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::WorkArea* ta = areas.Find("TA");
  dbf::WorkArea* emp = areas.Find("EMP");
  dbf::WorkArea* pro = areas.Find("PRO");
  // Without the amendments table the value is still accepted.
  if (ta == nullptr) return true;
  // The value is stored before the walk, so the walk reads the typed value instead of the old one.
  if (!initial) StoreTyped(*ta);
  const int limit = LegalLimit(pro != nullptr ? FieldText(pro, "DEFINICAO") : "");
  term::Screen& s = Scr();
  // The walk moves TA, so the record is saved here and restored on both paths.
  const uint32_t recno = ta->RecNo();
  Report(ta->GoTop());
  if (ta->Eof()) {
    ui::MsgRoda("Pressione qualquer tecla para continuar");
    ui::MsgBox(
        std::vector<std::string>{
            "Ainda não há nenhum Termo Aditivo cadastrado"_cp,
            "Pressione a tecla <Insert> para inserir um"},
        "AVISO", "W+/B", "W+/BG");
    ui::MsgRoda(
        "Pressione a tecla <Insert> para cadastrar um novo Termo "
        "Aditivo");
    Report(ta->GoTo(recno));
    return true;
  }
  std::vector<AmendmentValues> amendments;
  // The records come in TA's active order, and ComputeLimits treats that sequence as their date
  // order.
  for (; !ta->Eof(); Report(ta->Skip(1))) {
    ui::Rodando();
    amendments.push_back({FieldText(ta, "TIPO"), FieldNumber(ta, "ATUALIZADO"),
                          FieldNumber(ta, "VALOR")});
  }
  Report(ta->GoTo(recno));
  LimitResult r = ComputeLimits(
      emp != nullptr ? FieldNumber(emp, "CONTRATADO") : 0, amendments, limit);
  // The cursor is restored after printing, so the cell being edited keeps its position.
  int row = s.Row(), col = s.Col();
  s.Say(6, 59, ShareText(r.increase_share));
  s.Say(6, 65, ShareText(r.reduction_share));
  s.SetPos(row, col);
  if (!r.warning.empty()) {
    ui::HoldMessage(r.warning, 1, "W+/BG");
  }
  // Every path returns true, and a warning never blocks the edit.
  return true;
}

}  // namespace vendarim::contracts
