/*
 * Runs the order-request screen. A first form takes a process key (modality, number, year) and
 * looks the process up in PRO; a second form takes the requester sector and the request number and
 * year. A browse then shows the PED items of that process and request. The request name CNOME,
 * built from the stored requester, the request number and the year, is read by both the PED filter
 * and InsPcm. InsPcm appends items one after another, copying the key fields of the PRO record
 * current at that moment, until Esc.
 */
#include "processes/pcmpps.h"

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

// Any non-numeric value counts as 0, so keys and titles get "000" instead of failing.
double NumberOf(const Value &v) { return v.is_number() ? v.number() : 0; }

// Default lists for the PED browse and the insert walk: five columns whose titles, field names and
// pictures match by position.
ui::NavegarArgs ItemLists() {
  ui::NavegarArgs a;
  a.titles = {"ITEM", "DESCRIÇÃO"_cp, "OBJETO", "PREÇO"_cp,
              "CONTA CONTÁBIL"_cp};
  a.columns = {"ITEM", "DESCRICAO", "OBJETO", "PRECO", "CONTA"};
  a.pictures = {"999", "@!S30", "@!", "@E 9,999,999.99", "9.9.9.9.9.99.99"};
  return a;
}

std::string CalendarYear() {
  return std::to_string(base::Clock::Today().year());
}

// The process key form; false on Esc.
bool ReadProcess(Value &modality, Value &number, Value &year) {
  term::Screen &s = Scr();
  tui::SavedGets saved;
  AddModalityGet(&modality);
  s.Say(4, 1, "Nº"_cp);
  tui::Get n(4, 4, tui::BindValue(&number));
  n.SetPicture("@Z 999");
  tui::AddGet(std::move(n));
  s.Say(4, 8, "/");
  tui::Get y(4, 10, tui::BindValue(&year));
  y.SetPicture("@Z 9999");
  tui::AddGet(std::move(y));
  tui::Read(HintOptions());
  // Read ends both on confirming and on Esc; only the last key tells them apart.
  return term::TheKeyboard().LastKey() != term::kKeyEsc;
}

// The request form; false on Esc.
bool ReadRequest(dbf::WorkArea &pro, Value &sector, Value &number,
                 Value &year) {
  term::Screen &s = Scr();
  tui::SavedGets saved;
  tui::Get g(3, 43, tui::BindValue(&sector));
  g.SetPicture("@!");
  tui::AddGet(std::move(g));
  // PI and ND of the found process are only shown here, never edited.
  s.Say(3, 60, "PI: " + TextOf(&pro, "PI"));
  s.Say(4, 60, "ND: " + TextOf(&pro, "ND"));
  s.Say(4, 43, "Nº"_cp);
  tui::Get n(4, 46, tui::BindValue(&number));
  n.SetPicture("@Z 999");
  tui::AddGet(std::move(n));
  s.Say(4, 50, "/");
  tui::Get y(4, 52, tui::BindValue(&year));
  y.SetPicture("@Z 9999");
  tui::AddGet(std::move(y));
  tui::Read(HintOptions());
  return term::TheKeyboard().LastKey() != term::kKeyEsc;
}

}  // namespace

void InsPcm(tui::Browse &browse) {
  if (!ui::BrowseAllows(ui::BrowseRight::kInsert)) return;
  dbf::WorkAreas &areas = ui::TheWorkAreas();
  dbf::WorkArea *ped = areas.Find("PED");
  dbf::WorkArea *pro = areas.Find("PRO");
  // Nothing is appended without a current process record, because its key fields are copied into
  // each new item.
  if (ped == nullptr || pro == nullptr || pro->Eof()) return;
  dbf::ScopedSelect sel(areas, ped->number());
  ui::NavegarArgs lists = ItemLists();
  // Inside a running browse, its columns and pictures replace the defaults, so the walk edits the
  // columns actually on screen.
  if (const ui::BrowserContext *c = ui::CurrentBrowserContext()) {
    lists.columns = c->columns;
    lists.pictures = c->pictures;
  }
  bool esc = false;
  // Each pass appends one item and walks its columns. Esc on any column ends that item and the
  // whole insert. Finishing the last column starts another item.
  while (!esc) {
    ui::Insere();
    for (const char *f : {"MODALIDADE", "ANO", "NUMERO"})
      Report(ped->PutField(f, *pro->GetField(f)));
    Report(ped->PutField("NOME", Names().Get("CNOME")));
    ui::MarkAppended();
    ui::ShowNewRow(browse);
    browse.SetColPos(1);
    browse.RefreshAll();
    browse.Stabilize();
    for (int col = 1; col <= static_cast<int>(lists.columns.size()); ++col) {
      browse.SetColPos(col);
      browse.RefreshCurrent();
      browse.Stabilize();
      ui::Editar(browse, lists.columns, col, 0, lists.pictures, {}, {}, {});
      browse.RefreshCurrent();
      if (term::TheKeyboard().LastKey() == term::kKeyEsc) {
        esc = true;
        break;
      }
    }
    browse.RefreshAll();
    // Each appended record is unlocked and committed after its walk, whether the walk was finished
    // or left by Esc.
    Report(ped->Unlock());
    Report(ped->Commit());
  }
  browse.SetColPos(1);
  browse.RefreshAll();
  browse.Stabilize();
}

void Pcmpps() {
  term::Screen &s = Scr();
  std::string saved = s.SaveScreen();
  std::string colour = s.GetColor();
  if (!ui::AbreDbf("PROCESSO", "PRO") || !ui::AbreDbf("PEDIDO", "PED")) {
    s.RestoreScreen(saved);
    return;
  }
  dbf::WorkAreas &areas = ui::TheWorkAreas();
  dbf::WorkArea *pro = areas.Find("PRO");
  dbf::WorkArea *ped = areas.Find("PED");
  std::string ccor = Names().Text("CCOR");
  if (!ccor.empty()) s.SetColor(ccor);
  std::vector<std::string> modalities = Texts(Names().Get("AMODAL"));
  Value modality = Value::Text(modalities.empty() ? "" : modalities[0]);
  Value number = Value::Number(0);
  Value year = Value::Text(CalendarYear());
  std::string program = "CADASTRO DE PEDIDOS";
  ui::Desktop(program);
  ui::TrJanela(2, 0, 5, 40, "", "PROCESSO LICITATÓRIO"_cp);
  // CNOME lives for the whole screen, because the PED filter and InsPcm read it through the
  // interpreter while the browse runs.
  expr::Names::PrivateFrame frame(Names());
  frame.Declare("CNOME", Value::Text(""));
  // The loop repeats only when the process key is not found. Esc on either form, or the end of the
  // browse, leaves it.
  for (;;) {
    ClearRows(2, 22);
    ui::TrJanela(2, 0, 5, 40, "", "PROCESSO LICITATÓRIO"_cp);
    ui::TrJanela(2, 41, 5, 79, "", "PEDIDO");
    Value request = Value::Number(0);
    Value request_year = Value::Text(CalendarYear());
    if (!ReadProcess(modality, number, year)) break;
    std::string m = modality.is_text() ? modality.text() : "";
    m.resize(20, ' ');
    // Example: "DISPENSA" padded with 12 blanks to 20 characters, year "2026" and number 7 give
    // "DISPENSA" + 12 blanks + "2026007", which is sought through PRO's first tag.
    std::string key = m + (year.is_text() ? year.text() : "") +
                      base::StrZero(NumberOf(number), 3);
    Report(pro->SetOrder(1));
    Status sought = pro->Seek(Value::Text(key));
    if (!sought.ok() || !pro->Found()) {
      tui::Alert("NÃO EXISTE!"_cp);
      continue;
    }
    std::string stored = TextOf(pro, "REQUERENTE");
    Value sector = Value::Text(stored);
    if (!ReadRequest(*pro, sector, request, request_year)) break;
    std::string typed = sector.is_text() ? sector.text() : "";
    // The typed sector is padded or cut to the stored width, so trailing blanks alone are no
    // change; only a real change locks the record and rewrites REQUERENTE.
    typed.resize(stored.size(), ' ');
    if (typed != stored) {
      dbf::ScopedSelect sel(areas, pro->number());
      if (ui::LockReg()) {
        Report(pro->PutField("REQUERENTE", Value::Text(typed)));
        Report(pro->Unlock());
        Report(pro->Commit());
      }
    }
    std::string ry = request_year.is_text() ? request_year.text() : "";
    // REQUERENTE is read back from PRO, so the name uses the value as stored, e.g. the requester
    // followed by "012" and "2026".
    std::string name =
        TextOf(pro, "REQUERENTE") + base::StrZero(NumberOf(request), 3) + ry;
    Names().Assign("CNOME", Value::Text(name));
    ClearRows(6, 22);
    Report(areas.SelectAlias("PED"));
    // The filter refers to PRO and cNOME, so it follows whatever record PRO and the variable CNOME
    // hold while the browse runs.
    Report(
        ped->SetFilter("(MODALIDADE=PRO->MODALIDADE .AND. ANO=PRO->ANO .AND. "
                       "NUMERO=PRO->NUMERO) .AND. NOME=cNOME"));
    Report(ped->GoTop());
    ui::NavegarArgs a = ItemLists();
    a.top = 6, a.left = 0, a.bottom = 22, a.right = 79;
    a.title = "Cadastro do Pedido " + base::AllTrim(TextOf(pro, "REQUERENTE")) + " " +
              base::StrZero(NumberOf(request), 3) + "/" + ry;
    // Ins is INSPCM; Enter and Del are the defaults under their rights.
    a.actions = {ui::BrowseAction(InsPcm), Value(), Value()};
    ui::Navegar(a);
    // The filter is cleared before leaving, so later users of PED see all of its records.
    Report(ped->SetFilter(""));
    break;
  }
  s.RestoreScreen(saved);
  s.SetColor(colour);
}

void RegisterPcmpps(expr::Registry &registry) {
  // Both routines become callable by name: PCMPPS as a screen, INSPCM as a browse action.
  registry.Register("PCMPPS", ui::ScreenRoutine(Pcmpps));
  registry.Register("INSPCM", ui::BrowseRoutine(InsPcm));
}

}  // namespace vendarim::processes
