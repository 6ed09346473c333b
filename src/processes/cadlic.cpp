/*
 * Runs a loop of a key form and a browse of the companies interested in a process. Each key is
 * sought in PRO. On a match, LIC is limited to that process's rows and related to CRC so each row
 * shows the company name, and the list is browsed. Ins runs InsLic, which appends a LIC row
 * holding PRO's key fields and opens its CNPJ cell. That cell is validated through ListaCgc, which
 * may open a nested CRC list whose Enter runs Pega. The filter and relation stay on LIC until
 * ReleaseInterested takes them off after each browse.
 */
#include "processes/cadlic.h"

#include <string>
#include <vector>

#include "base/clock.h"
#include "base/cp850.h"
#include "base/number.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "processes/screen_helpers.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "tui/get.h"
#include "tui/read.h"
#include "ui/cgc.h"
#include "ui/editing.h"
#include "ui/navegar.h"
#include "ui/navegar_context.h"
#include "ui/record_helpers.h"
#include "ui/routine_args.h"
#include "ui/tables.h"
#include "ui/window_kit.h"
#include "ui/rights.h"

namespace vendarim::processes {

using namespace vendarim::literals;
using expr::Value;

using namespace screen;

namespace {

// @R keeps the dots, slash and dash out of the stored value, so the cell and the pick list show
// the grouped layout while the field holds the 14 digits.
constexpr char kCnpjPicture[] = "@R 99.999.999/9999-99";
// The interpreter evaluates this on the edited cell and passes the get's buffer text to LISTACGC,
// registered below.
constexpr char kCnpjValid[] = "LISTACGC(GETACTIVE():BUFFER)";

ui::NavegarArgs ListLists() {
  ui::NavegarArgs a;
  a.titles = {"CNPJ", "RAZÃO SOCIAL"_cp};
  // When the relation finds no CRC row, RAZAO is empty and a padded placeholder is shown instead,
  // so a CNPJ missing from the register still lists.
  a.columns = {"CNPJ",
               "IIF(EMPTY(CRC->RAZAO), 'NÃO CADASTRADA'+SPACE(26), "
               "CRC->RAZAO)"_cp};
  // Pictures and validations pair with columns by position; only the CNPJ column has either.
  a.pictures = {kCnpjPicture, ""};
  a.validations = {kCnpjValid, ""};
  return a;
}

using Key = screen::KeyFields;

// The key form; false on Esc.
bool ReadKey(Key &key) {
  // The gets are bound to key's fields, so what is typed stays in key and the next pass of
  // Cadlic's loop starts from the last key.
  term::Screen &s = Scr();
  s.SetColor("W+/W,W/N");
  ClearRows(2, 22);
  ui::TrJanela(2, 0, 5, 40, "W+/W", "PROCESSO LICITATÓRIO"_cp);
  s.SetColor("W+/W,W/N");
  tui::SavedGets saved;
  AddModalityGet(&key.modality);
  AddNumberGets(&key.number, &key.complement, &key.year, 8);
  tui::Read(HintOptions());
  // Esc ends the screen; any other key that ends the read counts as confirming the key.
  return term::TheKeyboard().LastKey() != term::kKeyEsc;
}

void CallByName(const char *name) {
  auto &registry = expr::Interpreter::Get().registry();
  // An unregistered routine is skipped silently, and the result of a call is dropped.
  if (registry.Contains(name)) (void)registry.Call(name, {});
}

}  // namespace

void SelectInterested() {
  dbf::WorkAreas &areas = ui::TheWorkAreas();
  dbf::WorkArea *lic = areas.Find("LIC");
  dbf::WorkArea *crc = areas.Find("CRC");
  if (lic == nullptr || crc == nullptr) return;
  // The relation below seeks CRC by LIC's CNPJ, which needs CRC in its CNPJ order.
  Report(crc->SetOrder("CNPJ"));
  Report(areas.SelectAlias("LIC"));
  Report(
      lic->SetFilter("MODALIDADE=PRO->MODALIDADE .AND. ANO=PRO->ANO .AND. "
                     "NUMERO=PRO->NUMERO"));
  Report(lic->SetRelation("CRC", "CNPJ", /*additive=*/false));
  // Goes to the first row that passes the new filter.
  Report(lic->GoTop());
}

void ReleaseInterested() {
  if (dbf::WorkArea *lic = ui::TheWorkAreas().Find("LIC")) {
    lic->ClearRelations();
    Report(lic->SetFilter(""));
  }
}

void InsLic(tui::Browse &browse) {
  if (!ui::BrowseAllows(ui::BrowseRight::kInsert)) return;
  dbf::WorkAreas &areas = ui::TheWorkAreas();
  dbf::WorkArea *lic = areas.Find("LIC");
  dbf::WorkArea *pro = areas.Find("PRO");
  // PRO must stand on a process; at its end there are no key fields to copy.
  if (lic == nullptr || pro == nullptr || pro->Eof()) return;
  // LIC is selected only while the row is added and edited; the former selection comes back on
  // return.
  dbf::ScopedSelect sel(areas, lic->number());
  // The browse is moved to its last row before Insere, so the new row shows after the existing
  // ones.
  Report(lic->GoBottom());
  browse.GoBottom();
  browse.RefreshAll();
  browse.Stabilize();
  ui::Insere();
  // Copying the three key fields makes the new row pass SelectInterested's filter. COMPL is not
  // copied.
  for (const char *f : {"MODALIDADE", "ANO", "NUMERO"})
    Report(lic->PutField(f, *pro->GetField(f)));
  ui::MarkAppended();
  ui::ShowNewRow(browse);
  browse.SetColPos(1);
  browse.RefreshCurrent();
  browse.Stabilize();
  ui::NavegarArgs lists = ListLists();
  Value key = Names().Get("AWST");
  // Edits only column 1, the CNPJ, with its picture and LISTACGC validation. A numeric AWST is
  // passed as an int, anything else as 0.
  ui::Editar(browse, lists.columns, 1,
             key.is_number() ? static_cast<int>(key.number()) : 0,
             lists.pictures, lists.validations, {}, {});
  browse.RefreshAll();
  // The row is unlocked only after the edit has written the cell, then committed.
  Report(lic->Unlock());
  Report(lic->Commit());
  browse.RefreshAll();
  browse.Stabilize();
}

bool Pega() {
  dbf::WorkArea *crc = ui::TheWorkAreas().Find("CRC");
  if (tui::Get *g = tui::ActiveGet(); g != nullptr && crc != nullptr) {
    // Writes the highlighted CRC row's CNPJ into the get being read, then ends the read.
    g->VarPut(Value::Text(TextOf(crc, "CNPJ")));
  }
  tui::EndRead();
  Names().Assign("LEXT", Value::Logical(true));
  // Always true, so the ListaCgc caller counts a pick.
  return true;
}

bool ListaCgc(const std::string &text) {
  // Right check digits pass without asking. Answering anything but the first button returns false,
  // which keeps the cell open.
  if (ui::Cgc(text)) return true;
  if (tui::Alert("DESEJA VISUALIZAR EMPRESAS CADASTRADAS?",
                 {"SIM", "NÃO"_cp}) != 1) {
    return false;
  }
  dbf::WorkAreas &areas = ui::TheWorkAreas();
  if (areas.Find("CRC") == nullptr) {
    // CRC is opened if needed without changing which area is selected.
    dbf::ScopedSelect keep(areas, areas.selected());
    if (!ui::AbreDbf("CADASTRO", "CRC")) return false;
  }
  dbf::WorkArea *previous = areas.Current();
  // The current area and its order are remembered so the outer read gets them back after the list.
  int previous_order = previous != nullptr ? previous->OrdNumber() : 0;
  dbf::WorkArea *crc = areas.Find("CRC");
  Report(areas.SelectAlias("CRC"));
  Report(crc->GoTop());
  // CRC's order is saved before switching to RAZAO, so the list runs by name and the CNPJ order
  // comes back after.
  int crc_order = crc->OrdNumber();
  Report(crc->SetOrder("RAZAO"));
  Report(crc->GoTop());
  term::Screen &s = Scr();
  std::string saved = s.SaveScreen();
  bool picked = false;
  ui::NavegarArgs a;
  a.top = 10, a.left = 0, a.bottom = 22, a.right = 79;
  a.title = " Lista de Empresas Cadastradas no Sistema ";
  a.titles = {"CNPJ", "RAZÃO SOCIAL"_cp, "NOME FANTASIA"};
  a.columns = {"CNPJ", "RAZAO", "FANTASIA"};
  a.pictures = {kCnpjPicture, "@S25", ""};
  // Ins and Del are off: the list runs inside another screen's read and
  // must not add or remove register records from there.
  a.actions = {ui::MakeAction([](expr::Args) {}),
               ui::MakeAction([&picked](expr::Args) { picked = Pega(); }),
               ui::MakeAction([](expr::Args) {})};
  ui::Navegar(a);
  Report(crc->SetOrder(crc_order));
  if (previous != nullptr) {
    Report(areas.SelectAlias(previous->alias()));
    Report(previous->SetOrder(previous_order));
  }
  s.RestoreScreen(saved);
  // True only when Enter ran Pega; leaving with Esc gives false and the cell stays open.
  return picked;
}

void Cadlic() {
  dbf::WorkAreas &areas = ui::TheWorkAreas();
  areas.set_hide_deleted(true);
  term::Screen &s = Scr();
  std::string saved = s.SaveScreen();
  std::string colour = s.GetColor();
  // Every table must open; if one fails, the screen is restored and the key form is never shown.
  if (!ui::AbreDbf("CADASTRO", "CRC") || !ui::AbreDbf("SOCIOS", "SOC") ||
      !ui::AbreDbf("CADLIC", "LIC") || !ui::AbreDbf("PROCESSO", "PRO")) {
    s.RestoreScreen(saved);
    return;
  }
  dbf::WorkArea *pro = areas.Find("PRO");
  // Order 1 is the one the key form's text is sought in.
  Report(pro->SetOrder(1));
  std::vector<std::string> modalities = Texts(Names().Get("AMODAL"));
  Key key;
  // The modality starts on the first entry of AMODAL, or empty when the list has none.
  key.modality = Value::Text(modalities.empty() ? "" : modalities[0]);
  key.number = Value::Number(0);
  key.complement = Value::Text(" ");
  // The year is the clock's calendar year, not a working year.
  key.year = Value::Text(std::to_string(base::Clock::Today().year()));
  std::string program = "EMPRESAS INTERESSADAS NAS LICITAÇÕES"_cp;
  ui::Desktop(program);
  ui::MsgRoda("Cadastro de empresas que pegaram o edital", "W+/BG");
  while (ReadKey(key)) {
    Status sought = pro->Seek(Value::Text(key.Text()));
    // A failed seek and a missing process both show the alert and go back to the form.
    if (!sought.ok() || !pro->Found()) {
      tui::Alert("NÃO EXISTE!"_cp);
      continue;
    }
    ClearRows(6, 22);
    SelectInterested();
    s.SayColour(24, 1, "OBJETO: " + TextOf(pro, "OBJETO"), "W+/BG");
    ui::NavegarArgs a = ListLists();
    a.top = 2, a.left = 0, a.bottom = 22, a.right = 79;
    // For example, CONVITE, 1 and 2026 give "…Processo CONVITE 001/2026".
    a.title = "Empresas Interessadas no Processo " +
              base::AllTrim(TextOf(pro, "MODALIDADE")) + " " +
              base::StrZero(pro->GetField("NUMERO")->number(), 3) + "/" +
              TextOf(pro, "ANO");
    a.actions = {ui::BrowseAction(InsLic),
                 ui::MakeAction([](expr::Args) {}),  // Enter is off
                 Value()};                           // Del: the default
    a.print_routine = ui::MakeAction([](expr::Args) {
      if (ui::CurrentRights().imprimir) CallByName("PRNLIC");
    });
    ui::Navegar(a);
    // Must follow each browse, or LIC keeps the filter and relation on the next pass.
    ReleaseInterested();
    s.SetColor("W+/W");
    ClearRows(6, 22);
  }
  s.RestoreScreen(saved);
  s.SetColor(colour);
}

void RegisterCadlic(expr::Registry &registry) {
  registry.Register("CADLIC", ui::ScreenRoutine(Cadlic));
  registry.Register("INSLIC", ui::BrowseRoutine(InsLic));
  registry.Register("LISTACGC", [](expr::Args a) -> Result<Value> {
    // The first argument is taken as text; the boolean result becomes the get's validation result.
    return Value::Logical(ListaCgc(ui::ArgText(a, 0)));
  });
  registry.Register("PEGA", [](expr::Args) -> Result<Value> {
    return Value::Logical(Pega());
  });
}

}  // namespace vendarim::processes
