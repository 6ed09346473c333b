/*
 * Shows and edits, for the section named in PATUAL, one access-table row per group with a column
 * per right. MuPer first adds missing rows from the group table, then filters the AC work area to
 * that section and hands a Browse to RunTableBrowser. The browse's skip, top and bottom callbacks
 * move AC, and its exception routine flips a logical field under a record lock. The selected area,
 * AC's order and record, the screen, colour and cursor are saved before the browse and put back
 * after it.
 */
#include "users/mu_per.h"

#include <cstdlib>
#include <map>
#include <memory>

#include "base/cp850.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/browse.h"
#include "tui/read.h"
#include "tui/table_browser.h"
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

// Shows a failed status in an error dialog and drops it, so no database failure here stops the
// routine.
void Report(const Status& s) {
  if (!s.ok()) tui::ReportError(s);
}

// Binds Ctrl+F2 back to what it was on every way out.
class Unbound {
 public:
  // Takes the current Ctrl+F2 handler and installs an empty one, so the key cannot start MuPer
  // again while the list is open; the destructor puts the taken handler back.
  Unbound() : handler_(term::TheKeyboard().SetKey(term::kKeyCtrlF2, {})) {}
  ~Unbound() { term::TheKeyboard().SetKey(term::kKeyCtrlF2, handler_); }

 private:
  term::KeyHandler handler_;
};

// Code -> name of every live group, read from the file in record order.
std::vector<std::pair<std::string, std::string>> Groups() {
  std::vector<std::pair<std::string, std::string>> out;
  // Opens its own shared read-only handle on GRUPOUS, so no work area's record pointer moves. If
  // the file fails to open or lacks CODGRUPO or NOME, the list is empty and no access rows get
  // added.
  auto t = dbf::Table::Open(ui::TheWorkAreas().ResolvePath("GRUPOUS"),
                            {.exclusive = false, .read_only = true});
  if (!t.ok()) return out;
  dbf::Table& table = **t;
  int code = -1, name = -1;
  for (size_t i = 0; i < table.structure().size(); ++i) {
    if (table.structure()[i].name == "CODGRUPO") code = static_cast<int>(i);
    if (table.structure()[i].name == "NOME") name = static_cast<int>(i);
  }
  auto count = table.RefreshCount();
  if (code < 0 || name < 0 || !count.ok()) return out;
  dbf::Record rec(&table.layout());
  // Record numbers run from 1 to the count; deleted and unreadable records are skipped.
  for (uint32_t n = 1; n <= *count; ++n) {
    if (!table.ReadRecord(n, &rec).ok() || rec.deleted()) continue;
    out.emplace_back(rec.Text(code), rec.Text(name));
  }
  return out;
}

// Pads with spaces to width, with the odd space on the right: "AB" in 9 gives 3 spaces, AB and 4
// spaces. Text wider than width is cut.
std::string Centre(const std::string& text, int width) {
  int left = (width - static_cast<int>(text.size())) / 2;
  std::string out(std::max(0, left), ' ');
  out += text;
  out.resize(width, ' ');
  return out;
}

}  // namespace

void MuPer() {
  expr::Names& names = expr::Interpreter::Get().names();
  Value section_value = names.Get("PATUAL");
  if (!section_value.is_text()) return;
  std::string section = section_value.text();
  // An empty or all-blank name, or MAIN, returns before Ctrl+F2 is unbound.
  if (section.find_first_not_of(' ') == std::string::npos || section == "MAIN")
    return;
  Unbound unbound;
  ui::GroupRights rights = ui::CurrentRights();
  // Only a group code that reads as the number 1 goes on; a non-numeric code gives 0 under atoi
  // and is refused.
  if (std::atoi(rights.group.c_str()) != 1) {
    ui::MsgBox(std::vector<std::string>{
        "Só os SUPERVISORES podem alterar as permissões"_cp,
        "dos usuários"_cp});
    return;
  }
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::WorkArea* ac = areas.Find("AC");
  if (ac == nullptr) return;
  int selected = areas.selected();
  uint32_t recno = ac->RecNo();
  int order = ac->OrdNumber();
  term::Screen& s = term::TheScreen();
  std::string saved = s.SaveScreen();
  std::string colour = s.GetColor();
  term::CursorShape shape = s.SetCursor(term::CursorShape::kNone);
  // AC becomes the selected area for the row additions and the browse; the saved number is
  // selected again at the end.
  areas.SelectNumber(ac->number());

  // The rights this table can hold: ACESSO always, the other four when the
  // table has their fields.
  std::vector<std::pair<std::string, std::string>> columns = {
      {"Acessar", "ACESSO"}};
  for (const auto& [title, field] :
       std::vector<std::pair<std::string, std::string>>{
           {"Inserir", "INSERIR"},
           {"Alterar", "ALTERAR"},
           {"Excluir", "EXCLUIR"},
           {"Imprimir", "IMPRIMIR"}}) {
    if (ac->FieldPos(field) >= 0) columns.emplace_back(title, field);
  }
  std::string padded = section;
  // SECAO is compared and stored padded or cut to 10 characters: CADASTRO becomes CADASTRO plus
  // two spaces.
  padded.resize(10, ' ');
  auto groups = Groups();
  std::map<std::string, std::string> group_names(groups.begin(), groups.end());
  // CODISEC is keyed on code followed by section, so seeking the two joined finds a group's row
  // for this section. Only groups without one get a new row with every right on.
  Report(ac->SetOrder("CODISEC"));
  for (const auto& [code, name] : groups) {
    Report(ac->Seek(Value::Text(code + padded)));
    if (ac->Found()) continue;
    ui::Insere();
    Report(ac->PutField("CODIGO", Value::Text(code)));
    Report(ac->PutField("SECAO", Value::Text(padded)));
    for (const auto& c : columns)
      Report(ac->PutField(c.second, Value::Logical(true)));
    Report(ac->Unlock());
    Report(ac->Commit());
  }
  Report(ac->SetFilter("SECAO == " + ui::QuoteText(padded)));
  Report(ac->GoTop());

  ui::Win(14, 9, 21, 71, "Permissão de Acesso dos Usuários"_cp, "W+*/N",
          "N+*/W");
  ui::MsgRoda("Altere as permissões dos usuários"_cp);
  s.SetColor("N*/W,W+/B");
  tui::Browse browse(15, 10, 20, 70);
  browse.SetColourList("N*/W,W+/B,R*/W,W+/R");
  browse.SetColumnSeparator(" │ "_cp);
  browse.SetHeadingSeparator("─"_cp);
  // Moves AC up to n rows and returns how many it really moved. Forward, a step onto end-of-file
  // is undone and not counted; backward, the step that reaches the beginning is not counted. On
  // the second of three rows, n=5 moves once and returns 1.
  browse.SetSkip([ac](long n) {
    long done = 0;
    if (n > 0 && !ac->Eof()) {
      while (done < n) {
        Report(ac->Skip(1));
        if (ac->Eof()) {
          Report(ac->Skip(-1));
          break;
        }
        ++done;
      }
    } else if (n < 0) {
      while (done > n) {
        Report(ac->Skip(-1));
        if (ac->Bof()) break;
        --done;
      }
    }
    return done;
  });
  browse.SetGoTop([ac] { Report(ac->GoTop()); });
  browse.SetGoBottom([ac] { Report(ac->GoBottom()); });
  tui::BrowseColumn group;
  group.heading = "Grupo";
  // A code with no group name gets a blank cell; operator[] also adds an empty entry for it. Names
  // are padded or cut to 20.
  group.value = [ac, &group_names]() {
    auto code = ac->GetField("CODIGO");
    std::string name =
        code.ok() && code->is_text() ? group_names[code->text()] : "";
    name.resize(20, ' ');
    return Value::Text(name);
  };
  browse.AddColumn(std::move(group));
  for (const auto& c : columns) {
    tui::BrowseColumn col;
    col.heading = c.first;
    std::string field = c.second;
    // field is copied because c ends with the loop. A true logical shows a one-byte mark; anything
    // else shows X.
    col.value = [ac, field]() {
      auto v = ac->GetField(field);
      bool on = v.ok() && v->is_logical() && v->logical();
      return Value::Text(Centre(on ? std::string(1, '\xFB') : "X", 9));
    };
    browse.AddColumn(std::move(col));
  }
  // Keeps the group column in view while panning across rights.
  browse.SetFreeze(1);

  tui::TableBrowserOptions options;
  // After GoTop, end-of-file means the filter left no rows.
  options.empty = [ac] { return ac->Eof(); };
  // Acts only on keys the browse passes on: Esc ends, and Enter or space toggles. Column 1 is the
  // group, so column 2 maps to columns[0].
  options.routine = [&](tui::BrowseMode mode, int column) {
    if (mode != tui::BrowseMode::kException) return tui::BrowseAction::kGoOn;
    int key = term::TheKeyboard().LastKey();
    if (key == term::kKeyEsc) return tui::BrowseAction::kEnd;
    if (key != term::kKeyEnter && key != ' ') return tui::BrowseAction::kGoOn;
    if (column < 2 || ac->Eof()) return tui::BrowseAction::kGoOn;
    auto code = ac->GetField("CODIGO");
    // The group with code 001 keeps every right.
    if (code.ok() && code->is_text() && code->text() == "001") {
      // Judged by the row's group, not by where the row stands on screen.
      ui::MsgBox("Não é possível alterar as permissões do SUPERVISOR"_cp);
      return tui::BrowseAction::kGoOn;
    }
    const std::string& field = columns[column - 2].second;
    // A refused lock writes nothing, but the row is still redrawn.
    if (ui::LockReg()) {
      auto v = ac->GetField(field);
      bool on = v.ok() && v->is_logical() && v->logical();
      // An unreadable or non-logical value counts as off, so it becomes true.
      Report(ac->PutField(field, Value::Logical(!on)));
      Report(ac->Unlock());
      Report(ac->Commit());
    }
    browse.RefreshCurrent();
    return tui::BrowseAction::kGoOn;
  };
  tui::RunTableBrowser(browse, options);

  // The filter is removed, then order, record, screen, colour, cursor and selected area are put
  // back.
  Report(ac->SetFilter(""));
  Report(ac->SetOrder(order));
  Report(ac->GoTo(recno));
  s.RestoreScreen(saved);
  s.SetColor(colour);
  s.SetCursor(shape);
  areas.SelectNumber(selected);
}

void RegisterMuPer(expr::Registry& registry) {
  // Makes the routine callable by name as MU_PER through ui::ScreenRoutine.
  registry.Register("MU_PER", ui::ScreenRoutine(MuPer));
}

}  // namespace vendarim::users
