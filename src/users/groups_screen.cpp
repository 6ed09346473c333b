/*
 * Runs the group-rights screen: a browse over the GU table, whose five right columns are set
 * through Sim/Não pickers, plus an insert action that numbers a new group. GroupLists builds the
 * column titles, field expressions, pictures, edit conditions and hints once. Both Acessous and
 * NewGu pass these same lists on, so entries line up by column index. RegisterGroupsScreen binds
 * ACESSOUS, NEWGU and GETSN..GETSN5, the names the conditions call, to the routines here.
 * AppendNextCode supplies NewGu's new row, and each picker writes its field directly and then
 * redraws the browse.
 */
#include "users/groups_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/cp850.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/read.h"
#include "ui/editing.h"
#include "ui/navegar.h"
#include "ui/record_helpers.h"
#include "ui/routine_args.h"
#include "ui/tables.h"
#include "ui/window_kit.h"
#include "ui/rights.h"

namespace vendarim::users {

using namespace vendarim::literals;
using expr::Value;

namespace {

expr::Names& Names() { return expr::Interpreter::Get().names(); }

void Report(const Status& s) {
  if (!s.ok()) tui::ReportError(s);
}

std::string Pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// Each list holds seven parallel entries, one per browse column, in the same order.
struct Lists {
  std::vector<std::string> titles, columns, pictures, conditions, hints;
};

const Lists& GroupLists() {
  static const Lists lists = [] {
    Lists l;
    l.titles = {"CÓD"_cp,    "GRUPO DE USUÁRIOS"_cp,
                "CONSULTAR", "INSERIR",
                "ALTERAR",   "EXCLUIR",
                "IMPRIMIR"};
    l.columns = {"CODGRUPO",
                 "NOME",
                 "SIMOUNAO(CONSULTAR)",
                 "SIMOUNAO(INSERIR)",
                 "SIMOUNAO(ALTERAR)",
                 "SIMOUNAO(EXCLUIR)",
                 "SIMOUNAO(IMPRIMIR)"};
    l.pictures = {"999", "@!", "", "", "", "", ""};
    // The code column's condition is .F. and the name's is .T.; each right column calls its
    // picker, whose false result keeps the browser from editing the cell.
    l.conditions = {".F.",
                    ".T.",
                    "GETSN(CONSULTAR)",
                    "GETSN2(INSERIR)",
                    "GETSN3(ALTERAR)",
                    "GETSN4(EXCLUIR)",
                    "GETSN5(IMPRIMIR)"};
    for (const char* h : {"Código do usuário",
                          "Grupo de usuários que terão os mesmos privilégios",
                          "Permissão de CONSULTAR: Sim ou Não",
                          "Permissão de INSERIR: Sim ou Não",
                          "Permissão de ALTERAR/EDITAR/CORRIGIR: Sim ou Não",
                          "Permissão de EXCLUIR: Sim ou Não",
                          "Permissão de IMPRIMIR: Sim ou Não"}) {
      // Hints are converted to CP850 before padding, so each accented letter counts as one column
      // toward the 49.
      l.hints.push_back(Pad(base::Utf8ToCp850(h), 49));
    }
    return l;
  }();
  return lists;
}

}  // namespace

std::string AppendNextCode(const std::string& alias, const std::string& field,
                           bool stamp) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::WorkArea* area = areas.Find(alias);
  // Returns an empty code without appending when the alias is not open, the field is missing, or
  // the hold is not taken.
  if (area == nullptr) return "";
  int field_index = area->FieldPos(field);
  if (field_index < 0) return "";
  dbf::ScopedSelect sel(areas, area->number());
  // The highest code is read and the row written under the hold of the
  // next code, so two workstations inserting at once take different codes
  // whatever order they browse in.
  const std::string key = ui::NextCodeKey(field);
  if (!ui::HoldKey(*area, key)) return "";
  long highest = 0;
  auto count = area->table().RefreshCount();
  if (count.ok()) {
    dbf::Record rec(&area->table().layout());
    // Records that fail to read are skipped, and atol gives 0 for a code that is not numeric. With
    // codes 001, 002 and 003 the highest is 3 and the new code is 004; a failed count leaves
    // highest at 0 and gives 001.
    for (uint32_t n = 1; n <= *count; ++n) {
      if (!area->table().ReadRecord(n, &rec).ok()) continue;
      highest = std::max(highest, std::atol(rec.Text(field_index).c_str()));
    }
  }
  char code[24];
  // Past 999 the code takes four digits, still well within the buffer.
  std::snprintf(code, sizeof code, "%03ld", highest + 1);
  if (stamp) {
    ui::Insere();
  } else {
    Report(area->Append(/*wait=*/true));
  }
  // Write failures are reported, but the code is still returned.
  Report(area->PutField(field_index, Value::Text(code)));
  Report(area->Unlock());
  Report(area->Commit());
  // The hold is released only after the commit, so the next station's scan already sees this code.
  ui::ReleaseKey(*area, key);
  return code;
}

bool SimNaoPicker(const std::string& alias, const std::string& field,
                  bool current) {
  term::Screen& s = term::TheScreen();
  int row = s.Row(), col = s.Col();
  // A browse's highlighted cell overrides the cursor position; Stabilize first so the cell's
  // screen position is current.
  if (tui::Browse* b = ui::CurrentBrowse()) {
    b->Stabilize();
    row = b->CurrentRowScreen();
    col = b->CurrentCellColumn();
  }
  std::vector<std::string> choices = {"Sim", "Não"_cp};
  Value choice = Value::Text(current ? choices[0] : choices[1]);
  // The list drops below the cell unless four rows down would pass the screen's last row, in which
  // case it opens above.
  int bottom = row + 4 > s.MaxRow() ? row - 4 : row + 4;
  std::string saved = s.SaveScreen();
  std::string bar = "Tecle <Espaço> e/ou use o cursor "_cp;
  bar += '\x18';
  bar += " ou ";
  bar += '\x19';
  bar += " e selecione com ";
  bar += '\x11';
  bar += '\xD9';
  bar += "<Enter>";
  ui::MsgRoda(bar, "W+/BG");
  bool esc;
  {
    // The picker's get and list box live only inside this block, and Esc is judged by the last key
    // read.
    tui::SavedGets gets;
    tui::ListBoxDef def;
    def.items = choices;
    def.bottom = bottom;
    def.right = col + 4;
    def.colours = "R/W, N/W, W+/W, W/N, W+/W, W+/W, GR+/W, N/W+";
    tui::Get get(row, std::max(0, col - 1), tui::BindValue(&choice));
    get.SetListBox(def);
    tui::AddGet(std::move(get));
    tui::Read();
    esc = term::TheKeyboard().LastKey() == term::kKeyEsc;
  }
  s.RestoreScreen(saved);
  std::string shown = current ? choices[0] : choices[1];
  if (!esc && choice.is_text()) {
    shown = choice.text();
    dbf::WorkAreas& areas = ui::TheWorkAreas();
    dbf::WorkArea* area = areas.Find(alias);
    // Nothing is written at end of file or when the record lock fails, though the chosen text is
    // still shown in the cell.
    if (area != nullptr && !area->Eof()) {
      dbf::ScopedSelect sel(areas, area->number());
      if (ui::LockReg()) {
        // Stored as a logical that is true only for Sim.
        Report(area->PutField(field, Value::Logical(shown == choices[0])));
        Report(area->Unlock());
        Report(area->Commit());
      }
    }
    // The browse named by OTBRX is redrawn so every cell shows the stored values.
    if (tui::Browse* b = ui::BrowseOf(Names().Get("OTBRX"))) {
      b->RefreshAll();
      b->Stabilize();
    }
  }
  s.Say(row, col, shown);
  s.SetPos(row, col);
  // Always false, so the browser leaves the cell to this picker.
  return false;
}

void NewGu(tui::Browse& browse) {
  ui::GroupRights rights = ui::CurrentRights();
  // The logged-in user's own group must be 001 and must hold the insert right.
  if (rights.group != "001" || !rights.inserir) {
    ui::MsgBox("Negado", "Permissão de Inclusão"_cp);
    return;
  }
  // No row entry runs unless a record was appended.
  if (AppendNextCode("GU", "CODGRUPO", /*stamp=*/false).empty()) return;
  ui::ShowNewRow(browse);
  const Lists& l = GroupLists();
  // AWST's value is passed when it is a number, otherwise 0.
  Value key = Names().Get("AWST");
  ui::Inserir(browse, l.columns, 2,
              key.is_number() ? static_cast<int>(key.number()) : 0, l.pictures,
              {}, l.titles, l.conditions, /*no_append=*/true, l.hints);
  browse.RefreshCurrent();
}

void Acessous() {
  term::Screen& s = term::TheScreen();
  std::string saved = s.SaveScreen();
  std::string colour = s.GetColor();
  std::string ccor = Names().Text("CCOR");
  // CCOR applies only when set; the saved colour and screen are restored after the browse.
  if (!ccor.empty()) s.SetColor(ccor);
  ui::CallDesktop("CADASTRO DO PERFIL DE ACESSO DOS USUÁRIOS"_cp);
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  // A supervisor whose GU alias cannot be selected gets neither the browse nor the alert.
  if (ui::SupervisorGroup() && areas.SelectAlias("GU").ok()) {
    const Lists& l = GroupLists();
    ui::NavegarArgs a;
    a.top = 2, a.left = 0, a.bottom = 22, a.right = 79;
    a.title = "GRUPOS/PERFIS";
    a.titles = l.titles;
    a.columns = l.columns;
    a.pictures = l.pictures;
    a.conditions = l.conditions;
    a.hints = l.hints;
    // The single action runs NewGu on the browse given as its first argument.
    a.actions = {ui::MakeAction([](expr::Args args) {
      if (tui::Browse* b = ui::BrowseOf(expr::Arg(args, 0))) NewGu(*b);
    })};
    ui::Navegar(a);
  } else if (!ui::SupervisorGroup()) {
    ui::MsgBox("APENAS SUPERVISORES TEM ACESSO A ESTA ÁREA DO SISTEMA!"_cp,
               "ALERTA!", "GR+/R", "R/GR+*", 2);
  }
  s.RestoreScreen(saved);
  s.SetColor(colour);
  // After the screen closes, US is ordered by CODIGO and positioned on the operator that XOPERADOR
  // names.
  if (dbf::WorkArea* us = areas.Find("US")) {
    Report(us->SetOrder("CODIGO"));
    Report(us->Seek(Value::Text(Names().Text("XOPERADOR"))));
  }
}

void RegisterGroupsScreen(expr::Registry& registry) {
  registry.Register("ACESSOUS", ui::ScreenRoutine(Acessous));
  registry.Register("NEWGU", ui::BrowseRoutine(NewGu));
  const std::pair<const char*, const char*> pickers[] = {
      {"GETSN", "CONSULTAR"},
      {"GETSN2", "INSERIR"},
      {"GETSN3", "ALTERAR"},
      {"GETSN4", "EXCLUIR"},
      {"GETSN5", "IMPRIMIR"}};
  for (const auto& [name, field] : pickers) {
    std::string f = field;
    // Each picker keeps its own copy of the field name; argument 0 is the cell's current value.
    registry.Register(name, [f](expr::Args a) -> Result<Value> {
      return Value::Logical(SimNaoPicker("GU", f, ui::ArgLogical(a, 0)));
    });
  }
}

}  // namespace vendarim::users
