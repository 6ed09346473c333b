/*
 * Runs the SRP screen, which records contracts against the price-registration record (ata) of one
 * lot, and supplies the LIMITECT check that keeps every contract inside the ata's quantity and
 * value. Srp reads a process form, lets the user pick a lot, finds its winner row on EMP, and asks
 * for the ata's number and validity when they are blank. It then browses the lot's contracts
 * through a temporary CTR order. Srp's local Lot is published through LotRun, so Balance,
 * StoreAmount and InsCt can reach it. The seven private names declared by Srp carry the record
 * amounts, totals and balances between LimiteCt, the cell stores and the footers.
 */
#include "contracts/srp.h"

#include <string>
#include <vector>

#include "base/cp850.h"
#include "base/date.h"
#include "base/number.h"
#include "contracts/balances.h"
#include "contracts/contract_number.h"
#include "contracts/contract_kit.h"
#include "contracts/draw.h"
#include "contracts/screen_run.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "processes/screen_helpers.h"
#include "reports/report_fields.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "tui/get.h"
#include "tui/read.h"
#include "ui/editing.h"
#include "ui/navegar.h"
#include "ui/navegar_context.h"
#include "ui/record_helpers.h"
#include "ui/routine_args.h"
#include "ui/tables.h"
#include "ui/window_kit.h"
#include "ui/rights.h"

namespace vendarim::contracts {

using namespace vendarim::literals;
using expr::Value;
using reports::FieldDate;
using reports::FieldNumber;
using reports::FieldText;
using reports::PictureNumber;

namespace {

// 1-based browse positions of QUANTIDADE and VALOR in ContractLists; WriteFooters writes footers
// only when the browse has at least kValueColumn columns.
constexpr int kQuantityColumn = 4;
constexpr int kValueColumn = 5;
// The same key expression indexes the winners order on EMP and the per-lot order on CTR. Form::Key
// plus a 3-digit item produces this layout, so a Seek with chosen.key matches it.
constexpr const char* kLotKey =
    "MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL+STRZERO(ITEMLOTE,3)";

// The lot the running screen shows.
struct Lot {
  // Built in Srp as Form::Key() + StrZero(item, 3), e.g. "DISPENSA" padded to 20, "2026", "020", "
  // ", "001".
  std::string key;      // process key + item (3 digits)
  // Zero until a winner is found; Balance skips re-reading the record while it is zero.
  uint32_t winner = 0;  // record of the winner row in EMP
};
using LotRun = ScreenRun<Lot>;

// Produces the same string as kLotKey for the area's current row; Balance and ChooseLot compare it
// against the chosen key to end their scans.
std::string LotKeyOf(dbf::WorkArea* area) {
  return ProcessKeyOf(area) + base::StrZero(FieldNumber(area, "ITEMLOTE"), 3);
}

// Quantities print without decimals and values with two, both in the comma-decimal picture the
// footers and the lot list use.
std::string Qty(double v) { return PictureNumber(v, "@E 9,999,999,999"); }
std::string Money(double v) { return PictureNumber(v, "@E 99,999,999.99"); }

// The record's balance as stored now, at every station: the winner's value
// and the lot's quantity read again (into NATUAL, NPOSQTD and NPRECO), and
// the lot's contracts summed through CONTRATOS' own tag LICITACAO (the
// screen's temporary order holds only this station's new rows); `skip` (a
// record number, 0 for none) is left out. The work areas keep their places.
RecordBalance Balance(uint32_t skip) {
  // The record amounts fall back to whatever NATUAL, NPOSQTD and NPRECO already hold when the lot,
  // EMP or LT is missing or the lot is not found on LT.
  RecordBalance r;
  dbf::WorkArea* ctr = Area("CTR");
  dbf::WorkArea* emp = Area("EMP");
  dbf::WorkArea* lt = Area("LT");
  const Lot* lot = LotRun::Current();
  if (lot != nullptr && emp != nullptr && lt != nullptr && lot->winner != 0) {
    KeepPlace emp_at(emp);
    KeepPlace lt_at(lt);
    Report(emp->GoTo(lot->winner));
    if (lt->SetOrder(1).ok() && lt->Seek(Value::Text(lot->key)).ok() &&
        lt->Found()) {
      double value = FieldNumber(emp, "CONTRATADO");
      double quantity = FieldNumber(lt, "QUANTIDADE");
      Names().Assign("NATUAL", Value::Number(value, 2));
      Names().Assign("NPOSQTD", Value::Number(quantity));
      Names().Assign("NPRECO", Value::Number(UnitPrice(value, quantity), 2));
    }
  }
  // Amounts are converted to whole cents, e.g. 900.00 becomes 90000, so sums and balances are
  // exact integers.
  r.record_value = base::ToCents(Names().Number("NATUAL"));
  r.record_quantity = static_cast<long long>(Names().Number("NPOSQTD"));
  r.price = Names().Number("NPRECO");
  if (ctr == nullptr || lot == nullptr) return r;
  KeepPlace keep(ctr);
  Status st = ctr->SetOrder("LICITACAO");
  if (st.ok()) st = ctr->Seek(Value::Text(lot->key));
  Report(st);
  // The scan stops at the first row of another lot, or when Skip fails. Example from the tests:
  // the ata of 900,00 for 7 units with one contract of 2 units and 257,14 gives others 2 and 25714
  // cents.
  for (; st.ok() && !ctr->Eof() && LotKeyOf(ctr) == lot->key; st = ctr->Skip()) {
    // Here `continue` still runs Skip through the loop's increment.
    if (skip != 0 && ctr->RecNo() == skip) continue;
    r.others_value += base::ToCents(FieldNumber(ctr, "VALOR"));
    r.others_quantity += static_cast<long long>(FieldNumber(ctr, "QUANTIDADE"));
  }
  return r;
}

void Publish(const RecordEntry& e) {
  // Converts the cents back into two-decimal numbers in the names that the footer builders and
  // LIMITECT's callers read.
  Names().Assign("NSOMA", Value::Number(base::FromCents(e.value_total), 2));
  Names().Assign("NLIMITE", Value::Number(base::FromCents(e.value_balance), 2));
  Names().Assign("NQTD", Value::Number(static_cast<double>(e.quantity_total)));
  Names().Assign("NESTOQUE",
                 Value::Number(static_cast<double>(e.quantity_balance)));
}

std::string QuantityFooter() {
  // The ';' splits each footer into its two lines, Total over Saldo.
  return "Total: " + Qty(Names().Number("NQTD")) + ";" +
         "Saldo: " + Qty(Names().Number("NESTOQUE"));
}
std::string ValueFooter() {
  return "Total: R$ " + Money(Names().Number("NSOMA")) + ";" + "Saldo: R$ " +
         Money(Names().Number("NLIMITE"));
}

void WriteFooters(tui::Browse& browse) {
  if (browse.ColumnCount() >= kValueColumn) {
    browse.GetColumn(kQuantityColumn).footing = QuantityFooter();
    browse.GetColumn(kValueColumn).footing = ValueFooter();
  }
  // Configure and Stabilize run even when the footers were not set, so the browse is always
  // redrawn.
  browse.Configure();
  browse.Stabilize();
}

// Totals of every row of the lot into the names and the footers; CTR
// stays where it was.
void RefreshFooters(tui::Browse& browse) {
  Publish(RecordTotals(Balance(0)));
  browse.RefreshAll();
  WriteFooters(browse);
}

// The entry a typed quantity or value makes against the balance read now,
// the row itself left out; the column's message when it does not fit.
RecordEntry Entry(bool quantity, double typed, uint32_t row) {
  // The row being typed into is left out of the balance, so a lone contract may take all of its
  // ata's units.
  RecordBalance r = Balance(row);
  RecordEntry e =
      quantity
          ? QuantityEntry(r, static_cast<long long>(base::Round(typed, 0)))
          : ValueEntry(r, base::ToCents(typed));
  if (!e.accepted) {
    ui::MsgRoda(quantity ? "Quantidade excedida! Corrija a quantidade."
                         : "Valor excedido! Corrija o valor.",
                "W+/BG");
    // On refusal the footers show the totals without this row, not the refused amount.
    Publish(RecordTotals(r));
  }
  return e;
}

// The quantity or value cell of a contract stored through StoreDraw: the
// row's lock, the lot's hold in CONTRATOS, the balance read again, both
// amounts written, the release.
ui::CellStore StoreAmount(bool quantity, const Value& value) {
  dbf::WorkArea* ctr = Area("CTR");
  const Lot* lot = LotRun::Current();
  if (ctr == nullptr || lot == nullptr) return ui::CellStore::kKept;
  // The row is captured before StoreDraw runs, because the check lambda must leave out the row
  // being stored.
  const uint32_t row = ctr->RecNo();
  // A non-numeric cell counts as zero.
  const double typed = value.is_number() ? value.number() : 0;
  RecordEntry e;
  ui::CellStore stored = StoreDraw(
      *ctr, lot->key,
      [&] {
        e = Entry(quantity, typed, row);
        return e.accepted;
      },
      [&] {
        // Both amounts are written from the accepted entry, so quantity and value always come from
        // one check.
        Report(ctr->PutField("QUANTIDADE",
                             Value::Number(static_cast<double>(e.quantity))));
        Report(ctr->PutField("VALOR",
                             Value::Number(base::FromCents(e.value), 2)));
      });
  // The names are updated only when the store happened; the browse and footers are refreshed on
  // every outcome.
  if (stored == ui::CellStore::kStored) Publish(e);
  if (tui::Browse* browse = ui::CurrentBrowse()) {
    browse->RefreshAll();
    browse->Stabilize();
    WriteFooters(*browse);
  }
  return stored;
}

ui::NavegarArgs ContractLists() {
  ui::NavegarArgs a;
  a.titles = {"Nº"_cp, "INICIO", "FIM", "QUANTIDADE", "VALOR"};
  a.columns = {"CTR", "VIGEINI", "VIGEFIM", "QUANTIDADE", "VALOR"};
  a.pictures = {"@R 999/99", "", "", "@E 9,999,999,999", "@E 99,999,999.99"};
  // The validations call LIMITECT with the typed value while a get is active, which is its
  // validation path. The conditions call it with 0 before a cell is entered, which is its entry
  // path.
  a.validations = {".T.", ".T.", ".T.", "LIMITECT(GETACTIVE():VARGET(), oTBRX)",
                   "LIMITECT(GETACTIVE():VARGET(), oTBRX)"};
  a.conditions = {".T.", ".T.", ".T.", "LIMITECT(0, oTBRX)",
                  "LIMITECT(0, oTBRX)"};
  // Only the quantity and value cells have custom stores, each routed through StoreAmount with its
  // column kind.
  a.stores = {nullptr, nullptr, nullptr,
              [](const Value& v) { return StoreAmount(true, v); },
              [](const Value& v) { return StoreAmount(false, v); }};
  a.hints = {"Nº do contrato"_cp, "Data do início da vigência do contrato"_cp,
             "Data do fim da vigência do contrato"_cp,
             "Quantidade solicitada neste contrato (limitada ao quantitativo "
             "da ata)."_cp,
             "Valor empenhado e autorizado. Deve ser menor ou igual ao saldo "
             "contratual."_cp};
  return a;
}

struct Form {
  Value modality, number, complement, year;
  // The parts are padded to fixed widths: modality 20, year 4, number 3 zero-padded digits,
  // complement 1. A missing complement becomes one blank, so the key always has the same length as
  // kLotKey without its item.
  std::string Key() const {
    std::string m = modality.is_text() ? modality.text() : "";
    m.resize(20, ' ');
    std::string c = complement.is_text() ? complement.text() : " ";
    c.resize(1, ' ');
    std::string y = year.is_text() ? year.text() : "";
    y.resize(4, ' ');
    return m + y + base::StrZero(number.is_number() ? number.number() : 0, 3) +
           c;
  }
};

std::vector<std::string> Texts(const Value& v) {
  std::vector<std::string> out;
  // A non-array gives an empty list, and Srp then starts the modality blank; non-text items become
  // "".
  if (!v.is_array()) return out;
  for (const auto& item : v.array())
    out.push_back(item.is_text() ? item.text() : "");
  return out;
}

std::string Repeat(const std::string& unit, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += unit;
  return out;
}

std::string Centred(const std::string& text, int width,
                    const std::string& fill) {
  // The text is centred with any odd cell going to the right. A text wider than `width` gives a
  // negative count, and Repeat then adds nothing. Lengths are bytes, which match cells for code
  // page 850 text.
  int left = (width - static_cast<int>(text.size())) / 2;
  int right = width - static_cast<int>(text.size()) - left;
  return Repeat(fill, left) + text + Repeat(fill, right);
}

std::string Right(const std::string& text, int width, const std::string& fill) {
  return Repeat(fill, width - static_cast<int>(text.size())) + text;
}

// Step 5: the boxes and the process form; false on Esc.
bool ReadProcess(Form& form) {
  term::Screen& s = Scr();
  dbf::WorkArea* lt = Area("LT");
  if (lt != nullptr) {
    // LT is moved past its last record, or to record 0 when the count fails, before the form is
    // drawn.
    auto count = lt->RecCount();
    (void)lt->GoTo(count.ok() ? *count + 1 : 0);
  }
  const std::string h = "─"_cp;
  ui::TrJanela(2, 41, 5, 62, "W+/W", "VALIDADE DA ATA");
  ui::TrJanela(2, 63, 5, 79, "W+/W", "Vlr. Unitário"_cp);
  ui::TrJanela(6, 0, 8, 79, "W+/W", "OBJETO");
  ui::TrJanela(9, 0, 11, 79, "W+/W",
               "Lote┬"_cp + Centred("Descrição do Objeto"_cp, 40, h) + "┬"_cp +
                   Right("Qtd.", 13, h) + "┬"_cp + Right("Valor", 13, h));
  s.SayColour(10, 1, std::string(78, ' '), "N/W");
  s.SayColour(
      11, 1,
      Repeat(h, 3) + "──┴"_cp + Repeat(h, 40) + "┴"_cp + Repeat(h, 13) + "┴"_cp,
      "N+/W");
  ui::TrJanela(12, 0, 14, 79, "W+/W", "Empresa vencedora");
  s.SetColor("W+/W,W/N");
  ui::MsgRoda(
      "Informe a modalidade, número de ordem e ano da licitação c/ "
      "SRP."_cp);
  tui::SavedGets saved;
  processes::screen::AddModalityGet(&form.modality, Names().Text("CCORLIST"));
  processes::screen::AddNumberGets(&form.number, &form.complement, &form.year,
                                   9);
  s.Say(4, 16, "SRP");
  tui::ReadOptions options;
  options.hint_row = s.MaxRow();
  options.hint_colour = "W+/BG";
  tui::Read(options);
  // Only Esc ends the form as a cancel; any other way out of the read counts as accepted.
  return term::TheKeyboard().LastKey() != term::kKeyEsc;
}

// Steps 7 to 9: the lot chosen, or "" on Esc / no lots (`esc` tells).
std::string ChooseLot(const std::string& key, bool* esc) {
  term::Screen& s = Scr();
  *esc = false;
  dbf::WorkArea* lt = Area("LT");
  dbf::WorkArea* emp = Area("EMP");
  std::vector<std::string> lines;
  if (lt != nullptr && lt->SetOrder(1).ok() &&
      lt->Seek(Value::Text(key)).ok() && lt->Found()) {
    // Lists every item of the process in LT order 1. Each line is laid out as item, description
    // cut or padded to 40, quantity, and the winner's contracted value, or 0 when EMP has no
    // match.
    for (; !lt->Eof() && ProcessKeyOf(lt) == key; (void)lt->Skip()) {
      double value = 0;
      if (emp->Seek(Value::Text(LotKeyOf(lt))).ok() && emp->Found())
        value = FieldNumber(emp, "CONTRATADO");
      std::string description = FieldText(lt, "DESCRICAO").substr(0, 40);
      description.resize(40, ' ');
      lines.push_back(base::StrZero(FieldNumber(lt, "ITEMLOTE"), 3) + "  │"_cp +
                      description + "│"_cp +
                      Qty(FieldNumber(lt, "QUANTIDADE")) + "│"_cp + "R$ " +
                      Money(value));
    }
  }
  // With no items, Esc is not reported, so Srp returns to the process form instead of leaving.
  if (lines.empty()) {
    ui::MsgRoda(
        "Cadastre os itens/lotes do processo no Menu 1-2: Edita "
        "Licitação"_cp);
    tui::Alert("Não há itens/lotes cadastrados"_cp);
    return "";
  }
  ui::MsgRoda("Escolha um lote com valor. Use "_cp + std::string(1, '\x19') +
              " ou " + std::string(1, '\x18') + " e " + std::string(1, '\x11') +
              "┘. <Espaço> abre lista"_cp);
  // The first line is preselected.
  Value chosen = Value::Text(lines[0]);
  {
    tui::SavedGets saved;
    tui::ListBoxDef list;
    list.items = lines;
    list.bottom = 18;
    list.right = 79;
    list.colours = Names().Text("CCORLIST");
    tui::Get get(10, 1, tui::BindValue(&chosen));
    get.SetListBox(list);
    get.SetValid([](tui::Get& g) {
      Value v = g.VarGet();
      std::string line = v.is_text() ? v.text() : "";
      // A lot is accepted only when the value at the line's end reads above zero, so a lot whose
      // winner has no value cannot be chosen.
      std::string tail =
          line.size() >= 13 ? line.substr(line.size() - 13) : line;
      return base::Val(tail) > 0;
    });
    tui::AddGet(std::move(get));
    tui::Read();
  }
  if (term::TheKeyboard().LastKey() == term::kKeyEsc) {
    *esc = true;
    return "";
  }
  s.SetColor("W+/W,W/N");
  // The item is the first three characters of the chosen line; Srp turns it back into a number
  // with Val.
  return chosen.is_text() ? chosen.text().substr(0, 3) : "";
}

// Step 12: the ata's number; false on Esc.
bool AtaNumber(dbf::WorkArea* emp) {
  term::Screen& s = Scr();
  std::string ctr = FieldText(emp, "CTR");
  // An ata number is asked for only when the stored one is blank; otherwise it is shown in its
  // 999/99 picture.
  if (base::AllTrim(ctr).empty()) {
    ui::MsgRoda("Aproveite para cadastrar agora!");
    tui::Alert("Número da Ata não cadastrado"_cp);
    s.SayColour(4, 16, "Ata SRP nº "_cp, "W+/W");
    Value typed = Value::Text(std::string(5, ' '));
    {
      tui::SavedGets saved;
      tui::Get get(4, 27, tui::BindValue(&typed));
      get.SetPicture("@R 999/99").SetColours("W+/W,W/N");
      tui::AddGet(std::move(get));
      tui::Read();
    }
    // Esc here writes nothing and makes Srp redraw the same process form.
    if (term::TheKeyboard().LastKey() == term::kKeyEsc) return false;
    dbf::ScopedSelect sel(ui::TheWorkAreas(), emp->number());
    // The number is written only when the row's lock is taken, but the routine goes on to the
    // validity either way.
    if (ui::LockReg()) {
      Report(emp->PutField("CTR", typed));
      Report(emp->Unlock());
      Report(emp->Commit());
    }
  } else {
    s.SayColour(4, 16,
                "Ata SRP nº "_cp + reports::PictureText(ctr, "@R 999/99"),
                "W+/W");
  }
  return true;
}

// Step 13: the ata's validity; false on Esc.
bool AtaValidity(dbf::WorkArea* emp) {
  // Only a blank VIGEINI triggers the question; VIGEFIM is not looked at.
  if (!FieldDate(emp, "VIGEINI").empty()) return true;
  term::Screen& s = Scr();
  ui::MsgRoda("Aproveite para cadastrar agora! <Esc>=sair/voltar.");
  tui::Alert("Validade da Ata ainda não foi cadastrada"_cp);
  Value start = Value::FromDate(base::Date());
  Value end = Value::FromDate(base::Date());
  {
    tui::SavedGets saved;
    tui::Get g1(3, 45, tui::BindValue(&start));
    tui::AddGet(std::move(g1));
    tui::Get g2(4, 45, tui::BindValue(&end));
    g2.SetValid([&start](tui::Get& g) {
      Value v = g.VarGet();
      // The end must be strictly after the start, so equal dates are refused as well.
      return v.is_date() && start.is_date() && v.date() > start.date();
    });
    tui::AddGet(std::move(g2));
    tui::Read();
  }
  (void)s;
  if (term::TheKeyboard().LastKey() == term::kKeyEsc) return false;
  dbf::ScopedSelect sel(ui::TheWorkAreas(), emp->number());
  if (ui::LockReg()) {
    Report(emp->PutField("VIGEINI", start));
    Report(emp->PutField("VIGEFIM", end));
    Report(emp->Unlock());
    Report(emp->Commit());
  }
  return true;
}

// Steps 14 to 18 for the chosen lot.
void Contracts(Lot& chosen) {
  dbf::WorkArea* emp = Area("EMP");
  dbf::WorkArea* ctr = Area("CTR");
  dbf::WorkArea* lt = Area("LT");
  // The names are seeded from the winner and the lot; Balance reads them again later.
  Names().Assign("NATUAL", Value::Number(FieldNumber(emp, "CONTRATADO"), 2));
  Names().Assign("NLIMITE", Value::Number(FieldNumber(emp, "CONTRATADO"), 2));
  Names().Assign("NPOSQTD", Value::Number(FieldNumber(lt, "QUANTIDADE")));
  Names().Assign("NESTOQUE", Value::Number(FieldNumber(lt, "QUANTIDADE")));
  ui::MsgRoda("Filtrando contratos desta ata...");
  dbf::OrderSpec spec;
  spec.tag = "TEMP2";
  spec.key = kLotKey;
  // The FOR condition limits the temporary order to the chosen lot's contracts. Rows added later
  // by other stations are counted through LICITACAO in Balance, not through this order.
  spec.for_cond = std::string(kLotKey) + "==" + ui::QuoteText(chosen.key);
  spec.temporary = true;
  Status made = ctr->OrdCreate(spec);
  if (!made.ok()) {
    Report(made);
    return;
  }
  // The bag name is kept so the order file can be closed once the browse ends.
  std::string bag = ctr->OrdBag();
  ui::MsgRoda("Tecle <Insert> para inserir um novo registro.");
  Report(ctr->GoTop());
  // Computes the totals before the footers are built below, so they show the lot's current sums.
  LimiteCt(0, nullptr);
  ui::NavegarArgs a = ContractLists();
  a.top = 15, a.left = 0, a.bottom = 40, a.right = 79;
  a.title = "Contratos desta ata";
  a.no_search = true;
  a.footers = {"", "", "", QuantityFooter(), ValueFooter()};
  // Ins runs InsCt. Del deletes only with the delete right, then recomputes every total, because a
  // removed row frees its share of the balance.
  a.actions = {
      ui::BrowseAction(InsCt), Value(), ui::MakeAction([](expr::Args args) {
        tui::Browse* b = ui::BrowseArg(args);
        if (b == nullptr || !ui::BrowseAllows(ui::BrowseRight::kDelete))
          return;
        const ui::BrowserContext* c = ui::CurrentBrowserContext();
        ui::Apagar(*b, c ? c->columns : ContractLists().columns,
                   ui::ArgInt(args, 2, 1), ui::ArgInt(args, 3));
        RefreshFooters(*b);
      })};
  Report(ui::TheWorkAreas().SelectAlias("CTR"));
  ui::Navegar(a);
  // Closes the temporary order and returns CTR to its first order for the next lot.
  Report(ctr->OrdBagClose(bag));
  Report(ctr->SetOrder(1));
}

}  // namespace

bool LimiteCt(double value, tui::Browse* browse) {
  dbf::WorkArea* ctr = Area("CTR");
  uint32_t rec = ctr != nullptr ? ctr->RecNo() : 0;
  if (browse == nullptr) {
    // Totals alone; the contracts table stays on its record.
    Publish(RecordTotals(Balance(0)));
    return true;
  }
  const ui::BrowserContext* c = ui::CurrentBrowserContext();
  // The column is taken from the browse's position, with VALOR assumed when there is no browser
  // context.
  std::string column =
      c ? ui::ContextAt(c->columns, browse->col_pos()) : "VALOR";
  bool quantity = column == "QUANTIDADE";
  tui::Get* active = tui::ActiveGet();
  bool validated_value = false;
  RecordEntry e;
  if (active == nullptr) {
    // Entry condition: nothing is stored.
    e = RecordTotals(Balance(rec));
    Publish(e);
    if ((quantity ? e.quantity_balance : e.value_balance) < 0) {
      ui::MsgRoda(quantity ? "Quantidade excedida! Corrija a quantidade."
                           : "Valor excedido! Corrija o valor.",
                  "W+/BG");
      return false;
    }
  } else {
    // Validation: the amounts the row would take; the cell's store writes
    // them under the lot's hold after checking them again.
    e = Entry(quantity, value, rec);
    if (!e.accepted) return false;
    Publish(e);
    if (!quantity) {
      // Puts the accepted value back into the get in place of the typed one.
      active->VarPut(Value::Number(base::FromCents(e.value), 2));
      validated_value = true;
    }
  }
  browse->RefreshAll();
  browse->Stabilize();
  WriteFooters(*browse);
  // Warns when the accepted value's product differs from what was typed.
  if (validated_value && e.product != value) {
    ui::MsgRoda(
        "O valor digitado não corresponde à uma quantidade exata do "
        "produto."_cp);
    tui::Alert("O valor foi readequado à Quantidade x Preço Unitário."_cp);
  }
  return true;
}

void InsCt(tui::Browse& browse) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::WorkArea* ctr = areas.Find("CTR");
  dbf::WorkArea* emp = areas.Find("EMP");
  const Lot* lot = LotRun::Current();
  if (ctr == nullptr || emp == nullptr || lot == nullptr) return;
  {
    // EMP is moved to the winner row only long enough to copy the lot key fields and the ata
    // number, then returns to its place.
    KeepPlace keep(emp);
    (void)emp->GoTo(lot->winner);
    dbf::ScopedSelect sel(areas, ctr->number());
    browse.SetColPos(1);
    Report(ctr->GoBottom());
    browse.GoBottom();
    browse.Stabilize();
    ui::Insere();
    for (const char* f : {"MODALIDADE", "NUMERO", "ANO", "COMPL", "ITEMLOTE"})
      Report(ctr->PutField(f, *emp->GetField(f)));
    Report(ctr->PutField("ATA", Value::Text(FieldText(emp, "CTR"))));
    // The new row is unlocked and committed before any cell is typed, so it exists in the file
    // during the walk.
    Report(ctr->Unlock());
    Report(ctr->Commit());
  }
  dbf::ScopedSelect sel(areas, ctr->number());
  uint32_t appended = ctr->RecNo();
  ui::MarkAppended();
  ui::ShowNewRow(browse);
  browse.RefreshCurrent();
  browse.Stabilize();
  WalkNewRow(browse, ContractLists());
  // A contract without a quantity or value (often without a number too)
  // must not stay.
  DropRowLeftBeforeAValue(browse, ctr, appended, {"VALOR", "QUANTIDADE"});
  RefreshFooters(browse);
}

void Srp() {
  term::Screen& s = Scr();
  // The names are declared in a private frame, so their values last only for this run of the
  // screen.
  expr::Names::PrivateFrame frame(Names());
  for (const char* name :
       {"NATUAL", "NLIMITE", "NSOMA", "NQTD", "NESTOQUE", "NPOSQTD", "NPRECO"})
    frame.Declare(name, Value::Number(0));
  std::string saved = s.SaveScreen();
  std::string colour = s.GetColor();
  int rows = s.Rows(), cols = s.Cols();
  ui::RoutineScope routine("SRP");
  // When any table fails to open, the screen is restored and nothing else is changed; the mode has
  // not been switched yet.
  if (!ui::AbreDbf("CADASTRO", "CRC") || !ui::AbreDbf("PROCESSO", "PRO") ||
      !ui::AbreDbf("EMPRESAS", "EMP") || !ui::AbreDbf("CONTRATOS", "CTR") ||
      !ui::AbreDbf("UNIDADE", "UG") || !ui::AbreDbf("LOTES", "LT") ||
      !ui::AbreDbf("EMITIDOS", "DOC")) {
    s.RestoreScreen(saved);
    return;
  }
  dbf::WorkArea* pro = Area("PRO");
  dbf::WorkArea* emp = Area("EMP");
  dbf::WorkArea* lt = Area("LT");
  Report(pro->SetOrder(1));
  Report(emp->SetOrder(1));
  Report(s.SetMode(43, 80));
  ui::MsgRoda("Filtrando vencedores...");
  dbf::OrderSpec spec;
  spec.tag = "TEMP";
  spec.key = kLotKey;
  // Only rows with an item and a contracted value belong to the winners order. A participant with
  // no value is never found by the EMP seek below, even when its row comes first.
  spec.for_cond = "EMP->ITEMLOTE>0 .AND. EMP->CONTRATADO>0";
  spec.temporary = true;
  std::string winners_bag;
  if (emp->OrdCreate(spec).ok()) winners_bag = emp->OrdBag();
  Lot chosen;
  LotRun run(chosen);
  std::vector<std::string> modalities = Texts(Names().Get("AMODAL"));
  // `fresh` resets the form only on the first pass and after a lot's contracts. After a refusal or
  // an Esc at the ata questions, the typed values come back.
  bool fresh = true;
  Form form;
  for (;;) {
    if (fresh) {
      form.number = Value::Number(0);
      form.complement = Value::Text(" ");
      form.year = Value::Text(Names().Text("XANO"));
      form.modality = Value::Text(modalities.empty() ? "" : modalities[0]);
      ui::Desktop(
          "CADASTRO DE CONTRATOS ORIUNDOS DE ATA DE REGISTRO DE PREÇOS"_cp);
      fresh = false;
    }
    s.SetColor("W+/W,W/N");
    ClearRows(2, s.MaxRow() - 1);
    ui::TrJanela(2, 0, 5, 40, "W+/W", "PROCESSO LICITATÓRIO"_cp);
    if (!ReadProcess(form)) break;
    std::string key = form.Key();
    if (!SeekProcess(key)) {
      tui::Alert("PROCESSO NÃO CADASTRADO!"_cp);
      continue;
    }
    std::string flag = FieldText(pro, "SRP");
    // Only "N" or "n" refuses a process; a blank or any other flag goes on.
    if (flag == "N" || flag == "n") {
      tui::Alert("NÃO É SRP!"_cp);
      continue;
    }
    s.SayColour(7, 1, FieldText(pro, "OBJETO").substr(0, 77), "N/W");
    bool esc = false;
    std::string item = ChooseLot(key, &esc);
    if (esc) break;
    if (item.empty()) continue;
    // The lot key is rebuilt as a 3-digit item, e.g. "001", appended to the process key.
    chosen.key = key + base::StrZero(base::Val(item), 3);
    if (!lt->Seek(Value::Text(chosen.key)).ok() || !lt->Found()) {
      tui::Alert("LOTE NÃO ENCONTRADO!"_cp);
      continue;
    }
    if (!emp->Seek(Value::Text(chosen.key)).ok() || !emp->Found()) {
      tui::Alert("VENCEDOR DO LOTE NÃO ENCONTRADO!"_cp);
      continue;
    }
    // The winner's record number is kept for Balance and InsCt.
    chosen.winner = emp->RecNo();
    double price = UnitPrice(FieldNumber(emp, "CONTRATADO"),
                             FieldNumber(lt, "QUANTIDADE"));
    Names().Assign("NPRECO", Value::Number(price, 2));
    s.SayColour(4, 65, Money(price), "N/W");
    s.SayColour(3, 45, base::Dtoc(FieldDate(emp, "VIGEINI")), "N/W");
    s.SayColour(4, 45, base::Dtoc(FieldDate(emp, "VIGEFIM")), "N/W");
    s.SayColour(
        13, 1,
        reports::PictureText(FieldText(emp, "CNPJ"), "@R 99.999.999/9999-99") +
            " " + base::AllTrim(FieldText(emp, "EMPRESA")),
        "N/W");
    // Esc at either ata question goes back to the form without opening the contracts.
    if (!AtaNumber(emp) || !AtaValidity(emp)) continue;
    Contracts(chosen);
    fresh = true;
  }
  // Restores EMP's order, the screen mode, the contents and the colour saved on entry.
  if (!winners_bag.empty()) Report(emp->OrdBagClose(winners_bag));
  Report(emp->SetOrder(1));
  Report(s.SetMode(rows, cols));
  s.RestoreScreen(saved);
  s.SetColor(colour);
}

void RegisterSrp(expr::Registry& registry) {
  registry.Register("SRP", ui::ScreenRoutine(Srp));
  registry.Register("INSCT", ui::BrowseRoutine(InsCt));
  registry.Register("LIMITECT", [](expr::Args a) -> Result<Value> {
    // The browse argument is optional; LimiteCt without it only recomputes the totals.
    tui::Browse* b = ui::Given(a, 1) ? ui::BrowseOf(expr::Arg(a, 1)) : nullptr;
    return Value::Logical(LimiteCt(ui::ArgNumber(a, 0), b));
  });
}

}  // namespace vendarim::contracts
