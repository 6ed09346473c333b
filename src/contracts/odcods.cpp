#include "contracts/odcods.h"

#include <string>
#include <vector>

#include "base/clock.h"
#include "base/cp850.h"
#include "base/date.h"
#include "base/number.h"
#include "contracts/atuctr.h"
#include "contracts/balances.h"
#include "contracts/contract_number.h"
#include "contracts/contract_kit.h"
#include "contracts/draw.h"
#include "contracts/screen_run.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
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

constexpr int kValueColumn = 4;

// The contract the running screen shows.
struct Shown {
  std::string number;  // normalised
  std::string tipo;    // the winner row's order sigla
  bool drawn = false;  // drawn from a price-registration record
};
using OrdersRun = ScreenRun<Shown>;

std::string Money(double v) { return PictureNumber(v, "@E 99,999,999.99"); }

std::string Footer(double total, double balance) {
  return "Total: R$ " + Money(total) + ";" + "Saldo: R$ " + Money(balance);
}

// The sum of the shown contract's orders in cents, read afresh through
// DOC's own tag CONTRATO, which every station's writes keep (the screen's
// temporary order holds only this station's new orders); `skip` (a record
// number, 0 for none) is left out. DOC keeps its order and record.
long long OrdersCents(dbf::WorkArea* doc, uint32_t skip) {
  long long cents = 0;
  const Shown* shown = OrdersRun::Current();
  if (doc == nullptr || shown == nullptr) return 0;
  KeepPlace keep(doc);
  Status st = doc->SetOrder("CONTRATO");
  if (st.ok()) st = doc->Seek(Value::Text(ContractKey(shown->number)));
  Report(st);
  for (; st.ok() && !doc->Eof() && FieldText(doc, "CTR") == shown->number;
       st = doc->Skip()) {
    if (skip == 0 || doc->RecNo() != skip)
      cents += base::ToCents(FieldNumber(doc, "VALOR"));
  }
  return cents;
}

// The shown contract's current value as stored now, at every station: a
// winner row's contract with every amendment stored so far (ATUCTR with
// fill), a contract drawn from a price-registration record its own VALOR
// in CONTRATOS (tag CONTRATO). The work areas keep their places.
double CurrentValueNow(const Shown& shown) {
  if (!shown.drawn) {
    // The amendments table may open as the current area; the screen keeps
    // its own.
    dbf::ScopedSelect keep(ui::TheWorkAreas(), ui::TheWorkAreas().selected());
    return AtuCtr(shown.number, true).valor_atual;
  }
  dbf::WorkArea* ctr = Area("CTR");
  if (ctr == nullptr) return 0;
  KeepPlace keep(ctr);
  if (!ctr->SetOrder("CONTRATO").ok() ||
      !ctr->Seek(Value::Text(ContractKey(shown.number))).ok() || !ctr->Found())
    return 0;
  return FieldNumber(ctr, "VALOR");
}

// "R$ " and the current value in the contract's box (row 4, columns 2 to
// 19), the screen's colour and cursor kept.
void ShowCurrentValue(double current) {
  term::Screen& s = Scr();
  const std::string colour = s.GetColor();
  const int row = s.Row(), col = s.Col();
  std::string text = "R$ " + base::AllTrim(Money(current));
  text.resize(18, ' ');
  s.SetColor("W+/W,W/N");
  s.Say(4, 2, text);
  s.SetColor(colour);
  s.SetPos(row, col);
}

// NATUAL read afresh (CurrentValueNow); when an amendment stored at another
// station moved it, the contract's box shows the new value.
void ReadCurrentValue() {
  const Shown* shown = OrdersRun::Current();
  if (shown == nullptr) return;
  const double now = CurrentValueNow(*shown);
  if (base::ToCents(now) == base::ToCents(Names().Number("NATUAL"))) return;
  Names().Assign("NATUAL", Value::Number(now, 2));
  ShowCurrentValue(now);
}

void SetFooter(tui::Browse& browse, int column, double total, double balance) {
  if (column < 1 || column > browse.ColumnCount()) return;
  browse.GetColumn(column).footing = Footer(total, balance);
  browse.Configure();
  browse.Stabilize();
}

// Total and balance of every order of the contract, written to NSOMA,
// NLIMITE and the value column's footer; DOC stays where it was.
void RefreshFooter(tui::Browse& browse) {
  dbf::WorkArea* doc = Area("DOC");
  if (doc == nullptr) return;
  uint32_t rec = doc->RecNo();
  long long total = OrdersCents(doc, 0);
  (void)doc->GoTo(rec);
  ReadCurrentValue();
  long long current = base::ToCents(Names().Number("NATUAL"));
  Names().Assign("NSOMA", Value::Number(base::FromCents(total), 2));
  Names().Assign("NLIMITE", Value::Number(base::FromCents(current - total), 2));
  browse.RefreshAll();
  SetFooter(browse, kValueColumn, base::FromCents(total),
            base::FromCents(current - total));
}

// "1234 2026" -> "1234/2026": blanks removed, "/" before the last four.
std::string SlashBeforeYear(const std::string& text) {
  std::string s;
  for (char c : text)
    if (c != ' ') s += c;
  size_t at = s.size() >= 4 ? s.size() - 4 : 0;
  return s.substr(0, at) + "/" + s.substr(at);
}

bool IsPriceRegistration(dbf::WorkArea* pro) {
  std::string srp = FieldText(pro, "SRP");
  return !srp.empty() && (srp[0] == 'S' || srp[0] == 's');
}

// Step 5: EMP on the winner row (with a value) of the contract's lot.
bool SeekLotWinner(dbf::WorkArea* ctr) {
  dbf::WorkArea* emp = Area("EMP");
  if (emp == nullptr || !emp->SetOrder("LICITACAO").ok()) return false;
  std::string key =
      ProcessKeyOf(ctr) + base::StrZero(FieldNumber(ctr, "ITEMLOTE"), 3);
  if (!emp->Seek(Value::Text(key)).ok() || !emp->Found()) return false;
  for (; !emp->Eof(); (void)emp->Skip()) {
    if (ProcessKeyOf(emp) + base::StrZero(FieldNumber(emp, "ITEMLOTE"), 3) !=
        key)
      break;
    if (FieldNumber(emp, "CONTRATADO") > 0) return true;
  }
  (void)emp->GoTo(0);
  return false;
}

void PutEmpty(dbf::WorkArea* area) {
  if (area == nullptr) return;
  auto count = area->RecCount();
  (void)area->GoTo(count.ok() ? *count + 1 : 0);
}

enum class Found { kNone, kWinner, kRecordContract, kRecordOnly };

// Steps 4 to 6: positions EMP, PRO (and CTR) on the contract and sets
// NATUAL/NLIMITE; gives the end of term through `end`.
Found FindContract(const std::string& number, base::Date* end) {
  dbf::WorkArea* emp = Area("EMP");
  dbf::WorkArea* pro = Area("PRO");
  dbf::WorkArea* ctr = Area("CTR");
  bool record_number = false;
  if (SeekWinnerRow(emp, number)) {
    bool has_process = SeekProcess(ProcessKeyOf(emp));
    if (!has_process || !IsPriceRegistration(pro)) {
      ContractState st;
      {
        // The amendments table may open as the current area; the screen
        // keeps its own.
        dbf::ScopedSelect keep(ui::TheWorkAreas(),
                               ui::TheWorkAreas().selected());
        st = AtuCtr(number, true);
      }
      Names().Assign("NATUAL", Value::Number(st.valor_atual, 2));
      Names().Assign("NLIMITE", Value::Number(st.valor_atual, 2));
      *end = st.vigencia_atual;
      if (!has_process) {
        PutEmpty(pro);
        tui::Alert("PROCESSO NÃO ENCONTRADO!"_cp);
      }
      return Found::kWinner;
    }
    // The number of a price-registration record: its orders are drawn
    // against the contracts signed from it, never against the whole record.
    record_number = true;
  }
  if (ctr != nullptr && ctr->SetOrder("CONTRATO").ok() &&
      ctr->Seek(Value::Text(ContractKey(number))).ok() && ctr->Found()) {
    if (!SeekProcess(ProcessKeyOf(ctr))) {
      PutEmpty(pro);
      tui::Alert("PROCESSO NÃO ENCONTRADO!"_cp);
    }
    double value = FieldNumber(ctr, "VALOR");
    Names().Assign("NATUAL", Value::Number(value, 2));
    Names().Assign("NLIMITE", Value::Number(value, 2));
    *end = FieldDate(ctr, "VIGEFIM");
    if (!SeekLotWinner(ctr)) {
      PutEmpty(emp);
      tui::Alert("EMPRESA CONTRATADA NÃO ENCONTRADA!"_cp);
    }
    return Found::kRecordContract;
  }
  return record_number ? Found::kRecordOnly : Found::kNone;
}

ui::CellStore StoreOrderValue(const Value& value);

ui::NavegarArgs OrdersLists() {
  ui::NavegarArgs a;
  a.titles = {"DATA", "TIPO", "Nº"_cp, "VALOR DA ORDEM"};
  a.columns = {"DATA", "TIPO", "NDOC", "VALOR"};
  a.pictures = {"", "", "@R 999/99", "@E 9,999,999.99"};
  a.validations = {".T.", ".T.", ".T.",
                   "LIMITEAD(GETACTIVE():VARGET(), oTBRX)"};
  a.conditions = {".T.", ".T.", ".T.", "LIMITEAD(0, oTBRX)"};
  a.stores = {nullptr, nullptr, nullptr, StoreOrderValue};
  a.hints = {"Data da emissão da ordem/autorização"_cp,
             "Sigla da ordem/autorização: ODS, ODC, OS, OC, AC, AS etc."_cp,
             "Nº da ordem/autorização"_cp,
             "Valor empenhado e autorizado. Deve ser menor ou igual ao saldo "
             "contratual"_cp};
  return a;
}

// Steps 7 to 13 for the contract found.
void ShowContract(const std::string& number, base::Date end) {
  term::Screen& s = Scr();
  dbf::WorkArea* emp = Area("EMP");
  dbf::WorkArea* pro = Area("PRO");
  dbf::WorkArea* lt = Area("LT");
  dbf::WorkArea* doc = Area("DOC");
  s.Say(3, 14, "SRP=" + FieldText(pro, "SRP"));
  int top = 9;
  std::string lot_key =
      ProcessKeyOf(emp) + base::StrZero(FieldNumber(emp, "ITEMLOTE"), 3);
  if (lt != nullptr && lt->SetOrder(1).ok() &&
      lt->Seek(Value::Text(lot_key)).ok() && lt->Found()) {
    std::string def = base::AllTrim(FieldText(lt, "DEFINICAO"));
    ui::TrJanela(6, 0, 9, 79, "W+/W",
                 def.empty() ? "OBJETO" : "OBJETO: " + def);
    s.Say(8, 1,
          "LOTE " + base::StrZero(FieldNumber(lt, "ITEMLOTE"), 3) + ", " +
              FieldText(lt, "DESCRICAO").substr(0, 67));
    top = 10;
  }
  s.SetColor("W+/W,W/N");
  ShowCurrentValue(Names().Number("NATUAL"));
  s.Say(3, 22, base::Dtoc(FieldDate(emp, "VIGEINI")));
  s.Say(4, 22, base::Dtoc(end));
  std::string compl_ = base::AllTrim(FieldText(pro, "COMPL"));
  s.Say(3, 33,
        base::AllTrim(FieldText(pro, "MODALIDADE")) + " " +
            base::StrZero(FieldNumber(pro, "NUMERO"), 3) + "/" +
            FieldText(pro, "ANO") + compl_);
  s.Say(4, 33,
        "Processo: " + SlashBeforeYear(FieldText(pro, "PROCESSO")) +
            " Protocolo: " + SlashBeforeYear(FieldText(pro, "PROTOCOLO")));
  s.Say(7, 1, FieldText(pro, "OBJETO").substr(0, 77));

  ui::MsgRoda("Filtrando dados, aguarde...", "W+/BG");
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  Report(areas.SelectAlias("DOC"));
  dbf::OrderSpec spec;
  spec.tag = "TEMP";
  spec.key = "DTOS(DATA)+RIGHT(NDOC,2)+LEFT(NDOC,3)";
  spec.for_cond = "CTR==" + ui::QuoteText(number);
  spec.temporary = true;
  Status made = doc->OrdCreate(spec);
  if (!made.ok()) {
    Report(made);
    return;
  }
  std::string bag = doc->OrdBag();
  Report(doc->GoTop());
  ui::MsgRoda("Tecle <Insert> para inserir um novo registro.", "W+/BG");
  LimiteAd(0, nullptr);

  ui::NavegarArgs a = OrdersLists();
  a.top = top, a.left = 0, a.bottom = 21, a.right = 79;
  std::string tipo = base::AllTrim(OrdersRun::Current()->tipo);
  a.title = "ORDENS EMITIDAS" + (tipo.empty() ? "" : " (" + tipo + ")");
  a.no_search = true;
  a.footers = {"", "", "",
               Footer(Names().Number("NSOMA"), Names().Number("NLIMITE"))};
  a.actions = {
      ui::BrowseAction(InsOdc), Value(), ui::MakeAction([](expr::Args args) {
        tui::Browse* b = ui::BrowseArg(args);
        if (b == nullptr || !ui::BrowseAllows(ui::BrowseRight::kDelete))
          return;
        const ui::BrowserContext* c = ui::CurrentBrowserContext();
        ui::Apagar(*b, c ? c->columns : OrdersLists().columns,
                   ui::ArgInt(args, 2, 1), ui::ArgInt(args, 3));
        RefreshFooter(*b);
      })};
  ui::Navegar(a);
  Report(doc->OrdBagClose(bag));
  Report(doc->SetOrder(1));
}

}  // namespace

bool LimiteAd(double value, tui::Browse* browse) {
  dbf::WorkArea* doc = Area("DOC");
  uint32_t rec = doc != nullptr ? doc->RecNo() : 0;
  long long others = OrdersCents(doc, browse != nullptr ? rec : 0);
  // The current value as stored now: an amendment another station stored
  // since the contract was chosen counts.
  ReadCurrentValue();
  long long current = base::ToCents(Names().Number("NATUAL"));
  OrderBalance b = OrderLimit(current, others, base::ToCents(value));
  if (!b.accepted) ui::MsgRoda("Limite excedido! Corrija o valor.", "W+/BG");
  double total = base::FromCents(b.total);
  double balance = base::FromCents(b.balance);
  Names().Assign("NSOMA", Value::Number(total, 2));
  Names().Assign("NLIMITE", Value::Number(balance, 2));
  // Without a browse the orders table stays where it was: the caller may be
  // about to write the record it stands on.
  if (doc != nullptr && browse != nullptr)
    SetFooter(*browse, browse->col_pos(), total, balance);
  return b.accepted;
}

namespace {

ui::CellStore StoreOrderValue(const Value& value) {
  dbf::WorkArea* doc = Area("DOC");
  const Shown* shown = OrdersRun::Current();
  if (doc == nullptr || shown == nullptr) return ui::CellStore::kKept;
  tui::Browse* browse = ui::CurrentBrowse();
  double typed = value.is_number() ? value.number() : 0;
  return StoreDraw(
      *doc, ContractKey(shown->number),
      [&] { return LimiteAd(typed, browse); },
      [&] { Report(doc->PutField("VALOR", value)); });
}

}  // namespace

void InsOdc(tui::Browse& browse) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::WorkArea* doc = areas.Find("DOC");
  const Shown* shown = OrdersRun::Current();
  if (doc == nullptr || shown == nullptr) return;
  dbf::ScopedSelect sel(areas, doc->number());
  browse.SetColPos(1);
  Report(doc->GoBottom());
  browse.GoBottom();
  browse.Stabilize();
  ui::Insere();
  Report(doc->PutField("CTR", Value::Text(shown->number)));
  Report(doc->PutField("DATA", Value::FromDate(base::Clock::Today())));
  Report(doc->PutField("TIPO", Value::Text(shown->tipo)));
  // Saved before the user types; each cell is then written under its own
  // lock.
  Report(doc->Unlock());
  Report(doc->Commit());
  uint32_t appended = doc->RecNo();
  ui::MarkAppended();
  ui::ShowNewRow(browse);
  browse.RefreshAll();
  browse.Stabilize();
  WalkNewRow(browse, OrdersLists());
  DropRowLeftBeforeAValue(browse, doc, appended, {"VALOR"});
  RefreshFooter(browse);
}

void Odcods() {
  term::Screen& s = Scr();
  expr::Names::PrivateFrame frame(Names());
  frame.Declare("NATUAL", Value::Number(0, 2));
  frame.Declare("NLIMITE", Value::Number(0, 2));
  frame.Declare("NSOMA", Value::Number(0, 2));
  std::string saved = s.SaveScreen();
  std::string colour = s.GetColor();
  ui::RoutineScope routine("ODCODS");
  // TERMOS too: the current value comes from the amendments (ATUCTR would
  // open it later and, failing, give the value without them).
  if (!ui::AbreDbf("PROCESSO", "PRO") || !ui::AbreDbf("LOTES", "LT") ||
      !ui::AbreDbf("EMPRESAS", "EMP") || !ui::AbreDbf("EMITIDOS", "DOC") ||
      !ui::AbreDbf("CONTRATOS", "CTR") || !ui::AbreDbf("TERMOS", "TA")) {
    s.RestoreScreen(saved);
    return;
  }
  Report(Area("EMP")->SetOrder("CTR"));
  Report(Area("CTR")->SetOrder("CONTRATO"));
  ui::Desktop("AUTORIZAÇÃO DE DESPESAS CONTRATUAIS MEDIANTE EMPENHO"_cp);
  Shown state;
  OrdersRun run(state);
  for (;;) {
    s.SetColor("W+/W,W/N");
    ClearRows(2, 22);
    ui::TrJanela(2, 0, 5, 20, "W+/W", "CONTRATO");
    ui::TrJanela(2, 21, 5, 30, "W+/W", "VIGÊNCIA"_cp);
    ui::TrJanela(2, 31, 5, 79, "W+/W", "LICITAÇÃO"_cp);
    ui::TrJanela(6, 0, 8, 79, "W+/W", "OBJETO");
    s.SetColor("W+/W,W/N");
    s.Say(3, 2, "Nº:"_cp);
    Value typed = Value::Text(std::string(6, ' '));
    {
      tui::SavedGets gets;
      tui::Get get(3, 5, tui::BindValue(&typed));
      get.SetPicture("999/99");
      tui::AddGet(std::move(get));
      tui::Read();
    }
    if (term::TheKeyboard().LastKey() == term::kKeyEsc) break;
    std::string number =
        NormaliseContractNumber(typed.is_text() ? typed.text() : "");
    base::Date end;
    Found found = FindContract(number, &end);
    if (found == Found::kNone) {
      tui::Alert("Contrato não existe!"_cp);
      continue;
    }
    if (found == Found::kRecordOnly) {
      tui::Alert(
          "Este é o nº de uma Ata de Registro de Preços;Informe o nº de um "
          "contrato oriundo da ata (Contratos de SRP)."_cp);
      continue;
    }
    state.number = number;
    state.tipo = FieldText(Area("EMP"), "TIPO");
    state.drawn = found == Found::kRecordContract;
    ShowContract(number, end);
  }
  s.RestoreScreen(saved);
  s.SetColor(colour);
  (void)ui::TheWorkAreas().Close("DOC");
}

void RegisterOdcods(expr::Registry& registry) {
  registry.Register("ODCODS", ui::ScreenRoutine(Odcods));
  registry.Register("INSODC", ui::BrowseRoutine(InsOdc));
  registry.Register("LIMITEAD", [](expr::Args a) -> Result<Value> {
    tui::Browse* b = ui::Given(a, 1) ? ui::BrowseOf(expr::Arg(a, 1)) : nullptr;
    return Value::Logical(LimiteAd(ui::ArgNumber(a, 0), b));
  });
}

}  // namespace vendarim::contracts
