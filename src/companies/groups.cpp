/*
 * Maintains the activity groups (GRUPOS, alias GRP) and their subgroups (SUBGRUPO, alias SGR) and
 * registers the routines that forms and browsers call. Cadfor opens both tables and runs a browse
 * whose insert action calls NewGrp or NewSgrp; both take new codes from NumberRow, which scans the
 * file under a held next-code key before writing. ValGrp and ValSub2 look codes up by two-digit
 * index keys and, on a miss, offer PickGroup or a subgroup list whose scroll bar Abarra draws from
 * private names that ValSub2 declares. The interpreter's names, the one screen and the shared work
 * areas are the state these functions share.
 */
#include "companies/groups.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "base/cp850.h"
#include "base/number.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/achoice.h"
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

namespace vendarim::companies {

using namespace vendarim::literals;
using expr::Value;

namespace {

expr::Names &Names() { return expr::Interpreter::Get().names(); }
term::Screen &Scr() { return term::TheScreen(); }

// Shows only failed statuses and lets the caller carry on, so one failed step does not stop the
// routine.
void Report(const Status &s) {
  if (!s.ok())
    tui::ReportError(s);
}

const char kTitle[] = "GRUPOS DE ATIVIDADE ECONÔMICA";
const char kAskGroup[] =
    "Digite o código do grupo ou tecle <Enter> para mostrar os grupos";

// The lists of the two browses (CADFOR modes 1 and 2).
ui::NavegarArgs Lists(int mode) {
  // Any mode other than 1 gets the subgroup lists; there only the fourth column's condition is
  // .T., and every column gets the validation ".T.".
  ui::NavegarArgs a;
  if (mode == 1) {
    a.titles = {"CÓDIGO"_cp, "NOME DO GRUPO"};
    a.columns = {"GRUPO", "NOMEGRP"};
    a.pictures = {"99", "@!"};
    a.conditions = {".T.", ".T."};
  } else {
    a.titles = {"GRP", "NOME DO GRUPO", "SUB", "ESPECIALIDADE"};
    a.columns = {"GRUPO", "SHOWGRP(GRUPO)", "SUBGRUPO", "NOMESGRP"};
    a.pictures = {"99", "@!S15", "99", "@!S45"};
    a.conditions = {".F.", ".F.", ".F.", ".T."};
  }
  a.validations.assign(a.columns.size(), ".T.");
  return a;
}

// The work area of `alias`, opened (ABREDBF) when it is not open yet; the
// current work area is kept.
dbf::WorkArea *Area(const char *file, const char *alias) {
  dbf::WorkAreas &areas = ui::TheWorkAreas();
  if (dbf::WorkArea *a = areas.Find(alias))
    return a;
  // AbreDbf may change the selected area, so the selection is put back whether or not the open
  // succeeded; a failed open gives null.
  int selected = areas.selected();
  bool opened = ui::AbreDbf(file, alias);
  areas.SelectNumber(selected);
  return opened ? areas.Find(alias) : nullptr;
}
dbf::WorkArea *Grp() { return Area("GRUPOS", "GRP"); }
dbf::WorkArea *Sgr() { return Area("SUBGRUPO", "SGR"); }

int NumberField(dbf::WorkArea &area, const char *field) {
  // A failed read or a value of another type gives 0, as TextField gives "" in the same cases.
  auto v = area.GetField(field);
  return v.ok() && v->is_number() ? static_cast<int>(v->number()) : 0;
}
std::string TextField(dbf::WorkArea &area, const char *field) {
  auto v = area.GetField(field);
  return v.ok() && v->is_text() ? v->text() : "";
}

// The code a check is given: a number, a text or a form field's buffer
// through its numeric value; anything else is 0.
int CodeOf(const Value &value) {
  // Numbers are truncated, and texts go through base::Val, so " 7" gives 7.
  if (value.is_number())
    return static_cast<int>(value.number());
  if (value.is_text())
    return static_cast<int>(base::Val(value.text()));
  if (tui::Get *get = tui::GetOf(value))
    return static_cast<int>(base::Val(get->Buffer()));
  return 0;
}

// Two(5) is "05"; the group and subgroup seek keys are built from these pairs.
std::string Two(int code) { return base::StrZero(code, 2); }

bool SeekIn(dbf::WorkArea &area, const std::string &key) {
  // True only when the seek itself succeeded and a record matched.
  Status st = area.Seek(Value::Text(key));
  return st.ok() && area.Found();
}

// Puts a picked code into a form field, as a number or as two digits.
void PutCode(const Value &value, int code) {
  tui::Get *get = tui::GetOf(value);
  if (get == nullptr)
    return;
  // The field keeps the type of its variable: a numeric variable gets 7, a text one gets "07";
  // Reset then follows the new value.
  get->VarPut(get->VarGet().is_number() ? Value::Number(code)
                                        : Value::Text(Two(code)));
  get->Reset();
}

// The cell just past a checked two-digit field, where the check's writes
// are measured from: the form field's own place when the check is given the
// field, else the cursor, which stands on the field's last cell while its
// validation runs.
std::pair<int, int> PastTheField(const Value &value) {
  // A field at column c holds its two digits at c and c+1, so the cell past it is c+2; the cursor
  // case adds one to the last cell.
  if (const tui::Get *get = tui::GetOf(value))
    return {get->row(), get->col() + 2};
  term::Screen &s = Scr();
  return {s.Row(), s.Col() + 1};
}

// True only for the first button; Esc or the second button count as a no.
bool AskSearch() { return tui::Alert("Pesquisa?", {"Sim", "Não"_cp}) == 1; }

// The list of all groups ("NN-NAME") in a window from the cursor row,
// spanning from two to forty columns right of the cursor, at most
// `max_rows` rows and never below the third last screen row. Returns the
// picked group's code, -1 on Esc. The screen and colour come back.
int PickGroup(int max_rows) {
  dbf::WorkArea *grp = Grp();
  if (grp == nullptr)
    return -1;
  std::vector<std::string> items;
  std::vector<int> codes;
  // Order 1 is set so the groups are listed in that order, every row from the top to the end of
  // file.
  Report(grp->SetOrder(1));
  for (Report(grp->GoTop()); !grp->Eof(); Report(grp->Skip(1))) {
    codes.push_back(NumberField(*grp, "GRUPO"));
    items.push_back(Two(codes.back()) + "-" + TextField(*grp, "NOMEGRP"));
  }
  if (items.empty())
    return -1;
  term::Screen &s = Scr();
  int row = s.Row(), col = s.Col();
  int rows = std::min(static_cast<int>(items.size()), max_rows);
  // With the cursor on row 5, 10 groups and MaxRow 24, last is min(15, 22) = 15. The max keeps at
  // least one list row below the frame's top row.
  int last = std::max(row + 1, std::min(row + rows, s.MaxRow() - 2));
  std::string saved = s.SaveScreen();
  std::string colour = s.GetColor();
  ui::TrJanela(row, col + 2, last + 1, col + 40, "W/B", "ESCOLHA C/ <ENTER>");
  s.SetColor("W/B,N/W");
  int choice = tui::AChoice(row + 1, col + 3, last, col + 39, items);
  s.RestoreScreen(saved);
  s.SetColor(colour);
  s.SetPos(row, col);
  // AChoice gives a 1-based item, and 0 when nothing was picked, which is turned into -1.
  return choice > 0 ? codes[choice - 1] : -1;
}

// Appends (or, with `recno`, numbers the existing row) so that `field` is
// the highest live code + 1 of the rows whose GRUPO is `group` (every row
// when group < 0). The row's lock first (an existing row), then the hold of
// the group's next code (ui::HoldKey: its in-use box, Esc gives up); under
// it the codes are read from the file, the row written and committed, and
// the hold let go. Returns the code, 0 when nothing was written.
int NumberRow(dbf::WorkArea &area, const char *field, int group,
              uint32_t recno) {
  dbf::WorkAreas &areas = ui::TheWorkAreas();
  // Insere, StampAudit and the lock calls act on the selected area, so the area is selected for
  // the whole function and the old selection is restored on return.
  dbf::ScopedSelect sel(areas, area.number());
  if (recno != 0) {
    Report(area.GoTo(recno));
    // A row that cannot be locked is left untouched, and 0 is returned.
    if (!ui::LockCurrentRecord())
      return 0;
  }
  const std::string key = ui::NextCodeKey(field, group);
  // The row lock taken above is let go when the key is not held, so an abandoned numbering leaves
  // no lock behind.
  if (!ui::HoldKey(area, key)) {
    if (recno != 0)
      Report(area.Unlock());
    return 0;
  }
  int field_index = area.FieldPos(field);
  int group_index = area.FieldPos("GRUPO");
  long highest = 0;
  // The count is read again from the file, so rows appended by other stations are counted; if it
  // fails, highest stays 0 and the code is 1.
  auto count = area.table().RefreshCount();
  if (count.ok()) {
    dbf::Record rec(&area.table().layout());
    // The scan reads the records directly by number, not through the index. Deleted rows, and rows
    // of other groups, do not count. Example: group 3 has live codes 1 and 4, so highest is 4 and
    // the code is 5.
    for (uint32_t n = 1; n <= *count; ++n) {
      if (n == recno)
        continue; // the row being numbered counts as 0
      if (!area.table().ReadRecord(n, &rec).ok() || rec.deleted())
        continue;
      if (group >= 0 && std::atol(rec.Text(group_index).c_str()) != group)
        continue;
      highest = std::max(highest, std::atol(rec.Text(field_index).c_str()));
    }
  }
  int code = static_cast<int>(highest + 1);
  if (recno == 0) {
    // A new row is appended here. An existing row is moved to again and audit-stamped, since the
    // scan read the table directly.
    ui::Insere();
  } else {
    Report(area.GoTo(recno));
    ui::StampAudit();
  }
  // The hold on the key is released last, after the commit, so a station waiting on the same key
  // reads the file with this code already in it.
  Report(area.PutField(field_index, Value::Number(code)));
  Report(area.Unlock());
  Report(area.Commit());
  ui::ReleaseKey(area, key);
  return code;
}

// Writes `value` into `field` of record `recno` under its record lock.
bool WriteAt(dbf::WorkArea &area, uint32_t recno, const char *field,
             const Value &value) {
  dbf::ScopedSelect sel(ui::TheWorkAreas(), area.number());
  Report(area.GoTo(recno));
  // When the lock fails, nothing is written and false is returned.
  if (!ui::LockReg())
    return false;
  Report(area.PutField(field, value));
  Report(area.Unlock());
  Report(area.Commit());
  return true;
}

// Insert right of NEWGRP and NEWSGRP: the supervisor group with the insert
// right; refused with the "Negado" box.
bool MayInsert() {
  ui::GroupRights rights = ui::CurrentRights();
  // Both conditions are needed: group "001" alone, or the insert right alone, is refused.
  if (rights.group == "001" && rights.inserir)
    return true;
  ui::MsgBox("Negado", "Permissão de Inclusão"_cp);
  return false;
}

int LastKeyOfBrowser() {
  // AWST is read as a number; any other value gives 0.
  Value key = Names().Get("AWST");
  return key.is_number() ? static_cast<int>(key.number()) : 0;
}

// The running browser's lists, or the screen's own outside a browser.
ui::BrowserContext ContextOr(int mode) {
  // Inside a browser its context is copied. Outside one it is built from Lists, and its hints keep
  // their defaults.
  if (const ui::BrowserContext *c = ui::CurrentBrowserContext())
    return *c;
  ui::NavegarArgs a = Lists(mode);
  ui::BrowserContext c;
  c.titles = a.titles;
  c.columns = a.columns;
  c.pictures = a.pictures;
  c.validations = a.validations;
  c.conditions = a.conditions;
  return c;
}

} // namespace

std::string ShowGrp(int group) {
  dbf::WorkArea *grp = Grp();
  // A found name is returned as stored, without padding. A missing group, or GRP failing to open,
  // gives the padded text.
  if (grp != nullptr && SeekIn(*grp, Two(group)))
    return TextField(*grp, "NOMEGRP");
  std::string none = "NÃO CADASTRADO"_cp;
  none.resize(35, ' ');
  return none;
}

void NewGrp(tui::Browse &browse) {
  if (!MayInsert())
    return;
  dbf::WorkArea *grp = Grp();
  // With group -1 every live row counts, so the new group gets the highest code in the file + 1.
  if (grp == nullptr || NumberRow(*grp, "GRUPO", -1, 0) == 0)
    return;
  ui::BrowserContext c = ContextOr(1);
  browse.RefreshAll();
  // The browser is moved to its last row and the name column, and Inserir edits the row that was
  // just numbered, with no_append set so no second row is appended.
  browse.GoBottom();
  browse.SetColPos(2);
  browse.Stabilize();
  ui::Inserir(browse, c.columns, 2, LastKeyOfBrowser(), c.pictures,
              c.validations, c.titles, c.conditions, /*no_append=*/true,
              c.hints);
  browse.RefreshAll();
}

// Steps in order: a blank row is appended and left unlocked, the group is typed in the browser
// cell, the group is checked or picked, GRUPO is written, the row is numbered within that group,
// and then the specialty column is edited.
void NewSgrp(tui::Browse &browse) {
  if (!MayInsert())
    return;
  dbf::WorkArea *sgr = Sgr();
  if (sgr == nullptr)
    return;
  dbf::WorkAreas &areas = ui::TheWorkAreas();
  ui::MsgRoda(base::Utf8ToCp850(kAskGroup));
  uint32_t recno;
  {
    dbf::ScopedSelect sel(areas, sgr->number());
    ui::Insere();
    recno = sgr->RecNo();
    // No lock is held while the user types the group.
    Report(sgr->Unlock());
    Report(sgr->Commit());
  }
  browse.RefreshAll();
  browse.SetColPos(1);
  browse.Stabilize();
  term::Screen &s = Scr();
  int row = browse.CurrentRowScreen(), col = browse.CurrentCellColumn();
  Value typed = Value::Number(0);
  {
    // The one-field Read runs inside the scope of SavedGets, with only this get added.
    tui::SavedGets saved;
    tui::Get get(row, col, tui::BindValue(&typed));
    get.SetPicture("99");
    tui::AddGet(std::move(get));
    tui::Read();
  }
  // A value that is not a number gives group 0, which is then sought as "00".
  int group = typed.is_number() ? static_cast<int>(typed.number()) : 0;
  dbf::WorkArea *grp = Grp();
  if (grp == nullptr)
    return;
  if (!SeekIn(*grp, Two(group))) {
    tui::Alert("Grupo não existente!"_cp);
    if (!AskSearch())
      return;
    s.SetPos(row, col);
    // Passing MaxRow lets the group list grow as tall as the screen allows.
    group = PickGroup(s.MaxRow());
    if (group < 0)
      return;
  }
  // GRUPO is written before the numbering, because NumberRow counts only the rows of the same
  // group.
  if (!WriteAt(*sgr, recno, "GRUPO", Value::Number(group)))
    return;
  if (NumberRow(*sgr, "SUBGRUPO", group, recno) == 0)
    return;
  Report(sgr->GoTo(recno));
  ui::BrowserContext c = ContextOr(2);
  browse.RefreshAll();
  browse.SetColPos(4);
  browse.Stabilize();
  ui::MsgRoda("Informe o objeto dos fornecedores desse subgrupo");
  {
    dbf::ScopedSelect sel(areas, sgr->number());
    ui::Editar(browse, c.columns, 4, LastKeyOfBrowser(), c.pictures,
               c.validations, c.conditions, c.hints);
  }
  ui::MsgRoda("");
  browse.RefreshAll();
}

// Returns false only when the user leaves the group list with Esc. A missing GRP, a declined
// search or an empty table all accept the value.
bool ValGrp(const Value &value, bool show_name) {
  term::Screen &s = Scr();
  ui::MsgRoda(base::Utf8ToCp850(kAskGroup));
  int code = CodeOf(value);
  int row = s.Row(), col = s.Col();
  std::string colour = s.GetColor();
  // The screen is saved before any alert, so it can be put back afterwards.
  std::string saved = s.SaveScreen();
  dbf::WorkArea *grp = Grp();
  if (grp == nullptr)
    return true;
  if (!SeekIn(*grp, Two(code))) {
    tui::Alert("Grupo não existente!"_cp);
    if (!AskSearch())
      return true;
    Report(grp->GoTop());
    if (grp->Eof()) {
      tui::Alert("Não há grupos cadastrados!"_cp);
      return true;
    }
    s.SetPos(row, col);
    int picked = PickGroup(3);
    if (picked < 0) {
      s.RestoreScreen(saved);
      s.SetColor(colour);
      return false;
    }
    code = picked;
    // The group is sought again, so the name shown below is that of the picked group.
    SeekIn(*grp, Two(code));
    PutCode(value, code);
  }
  s.RestoreScreen(saved);
  s.SetColor(colour);
  const auto [past_row, past_col] = PastTheField(value);
  // past_col - 2 is the field's first cell, so the code is shown in two digits over the field, and
  // the name starts one cell past it.
  s.Say(past_row, past_col - 2, Two(code));
  if (show_name)
    s.Say(past_row, past_col + 1, TextField(*grp, "NOMEGRP"));
  s.SetPos(row, col);
  return true;
}

bool ValSub2(const Value &value, bool show_name, int group) {
  term::Screen &s = Scr();
  int code = CodeOf(value);
  int row = s.Row(), col = s.Col();
  std::string colour = s.GetColor();
  dbf::WorkArea *sgr = Sgr();
  if (sgr == nullptr)
    return true;
  bool result = true;
  // The key is group then code: group 3 and subgroup 12 give "0312".
  bool found = SeekIn(*sgr, Two(group) + Two(code));
  if (!found) {
    // Seeking the group's two digits alone tells whether the group has any subgroup at all.
    if (!SeekIn(*sgr, Two(group))) {
      tui::Alert("Não há subgrupos cadastrados!"_cp);
      return true;
    }
    tui::Alert("Especialidade não existente!"_cp);
    if (!AskSearch())
      return true;
    std::vector<std::string> items;
    std::vector<uint32_t> records;
    // The loop collects the group's subgroups in index order, and stops at the first row of
    // another group or at the end of file.
    for (bool ok = SeekIn(*sgr, Two(group));
         ok && !sgr->Eof() && NumberField(*sgr, "GRUPO") == group;
         Report(sgr->Skip(1))) {
      records.push_back(sgr->RecNo());
      items.push_back(Two(NumberField(*sgr, "SUBGRUPO")) + "-" +
                      TextField(*sgr, "NOMESGRP"));
    }
    std::string saved = s.SaveScreen();
    {
      // The names declared here live only for this block; Abarra reads them while AChoice runs.
      expr::Names::PrivateFrame frame(Names());
      int nrow = row + 1, ncol = col + 3;
      // Rows are capped so the last list row stays at or above MaxRow - 2. With row 10 and MaxRow
      // 24, nrow is 11 and at most 12 rows are shown, so 5 items take 5 rows.
      int nlench = std::max(1, std::min(static_cast<int>(items.size()),
                                        s.MaxRow() - 2 - nrow + 1));
      // The width is that of the first item, capped so the bar column ncol + nlenfield is at most
      // 79.
      int nlenfield =
          std::max(1, std::min(static_cast<int>(items[0].size()), 79 - ncol));
      std::vector<Value> list;
      for (const auto &item : items)
        list.push_back(Value::Text(item));
      frame.Declare("NROW", Value::Number(nrow));
      frame.Declare("NCOL", Value::Number(ncol));
      frame.Declare("NLENCH", Value::Number(nlench));
      frame.Declare("NLENFIELD", Value::Number(nlenfield));
      frame.Declare("AGRUPOS", Value::ArrayOf(std::move(list)));
      ui::TrJanela(row, col + 2, nrow + nlench, ncol + nlenfield, "W/B",
                   "SELECIONE O SUBGRUPO COM <ENTER>", /*shadow=*/true, "",
                   false, "W+/BG");
      int bar = ncol + nlenfield;
      int last = nrow + nlench - 1;
      // The first drawing of the bar: a track between the two end cells, a thumb on the second row
      // when there are more than two rows, and its own character in each end cell.
      for (int r = nrow + 1; r < last; ++r)
        s.SayColour(r, bar, "▒"_cp, "N+/B");
      if (nlench > 2)
        s.SayColour(nrow + 1, bar, "█"_cp, "W/N");
      s.SayColour(nrow, bar, std::string(1, '\x18'), "N/W");
      s.SayColour(last, bar, std::string(1, '\x19'), "N/W");
      s.SetColor("W/B,N/W");
      tui::ChoiceOptions options;
      options.routine = [](tui::ChoiceMode mode, int item, int) {
        return static_cast<tui::ChoiceAction>(
            Abarra(static_cast<int>(mode), item));
      };
      int choice = 0, key = 0;
      // AChoice runs again until the last key is Esc or Enter, and options.initial keeps the
      // highlighted item between runs.
      do {
        choice = tui::AChoice(nrow, ncol, last, ncol + nlenfield - 1, items,
                              options);
        key = term::TheKeyboard().LastKey();
        if (choice > 0)
          options.initial = choice;
      } while (key != term::kKeyEsc && key != term::kKeyEnter);
      if (key == term::kKeyEnter && choice > 0) {
        Report(sgr->GoTo(records[choice - 1]));
        code = NumberField(*sgr, "SUBGRUPO");
        PutCode(value, code);
        found = true;
      } else {
        // Esc, or Enter with no item, rejects the value, and the caller gets false.
        result = false;
      }
    }
    s.RestoreScreen(saved);
  }
  s.SetColor(colour);
  // The name is shown only for a subgroup that was found or picked; a declined search shows
  // nothing.
  if (show_name && found) {
    const auto [past_row, past_col] = PastTheField(value);
    s.Say(past_row, past_col + 1, TextField(*sgr, "NOMESGRP"));
  }
  s.SetPos(row, col);
  return result;
}

int Abarra(int mode, int item) {
  switch (static_cast<tui::ChoiceMode>(mode)) {
  // Idle redraws the bar and places the thumb in proportion to the item: with nrow 11 and nlench
  // 10 the track is rows 12 to 19, and item 5 of 20 gives 12 + 7*5/20 = 13.
  case tui::ChoiceMode::kIdle: {
    term::Screen &s = Scr();
    int row = s.Row(), col = s.Col();
    int nrow = static_cast<int>(Names().Number("NROW"));
    int nlench = static_cast<int>(Names().Number("NLENCH"));
    int bar =
        static_cast<int>(Names().Number("NCOL") + Names().Number("NLENFIELD"));
    Value items = Names().Get("AGRUPOS");
    long count = items.is_array() ? static_cast<long>(items.array().size()) : 0;
    int second = nrow + 1, last_but_one = nrow + nlench - 2;
    for (int r = second; r <= last_but_one; ++r)
      s.SayColour(r, bar, "▒"_cp, "N+/B");
    if (count > 0 && last_but_one >= second) {
      int thumb =
          second + static_cast<int>(static_cast<long>(last_but_one - second) *
                                    item / count);
      s.SayColour(thumb, bar, "█"_cp, "W/N");
    }
    s.SetPos(row, col);
    return 2;
  }
  // Esc aborts (0), Enter selects (1), key codes 49 to 122 jump to the matching item (3), and any
  // other key continues (2).
  case tui::ChoiceMode::kException: {
    int key = term::TheKeyboard().LastKey();
    if (key == term::kKeyEsc)
      return 0;
    if (key == term::kKeyEnter)
      return 1;
    if (key >= 49 && key <= 122)
      return 3;
    return 2;
  }
  default:
    return 2;
  }
}

void Cadfor(int mode) {
  // Any mode other than 1 or 2 does nothing.
  if (mode != 1 && mode != 2)
    return;
  term::Screen &s = Scr();
  std::string saved = s.SaveScreen();
  std::string colour = s.GetColor();
  std::string ccor = Names().Text("CCOR");
  // CCOR's colour is used only when it is set. The saved screen and colour are put back on every
  // exit.
  if (!ccor.empty())
    s.SetColor(ccor);
  // If either table cannot be opened, nothing is shown.
  if (!ui::AbreDbf("GRUPOS", "GRP") || !ui::AbreDbf("SUBGRUPO", "SGR")) {
    s.RestoreScreen(saved);
    s.SetColor(colour);
    return;
  }
  ui::CallDesktop("TABELA DE ATIVIDADES ECONÔMICAS"_cp);
  dbf::WorkAreas &areas = ui::TheWorkAreas();
  // The browser works on the selected alias: GRP in mode 1, SGR in mode 2.
  Report(areas.SelectAlias(mode == 1 ? "GRP" : "SGR"));
  ui::MsgRoda(mode == 1 ? "Cadastre grupos: SERVIÇOS, MATERIAL, CONSTRUTORAS, "
                          "INSTALADORAS ETC."_cp
                        : "Cadastre subgrupos: objetos dos fornecedores");
  ui::NavegarArgs a = Lists(mode);
  a.top = 2, a.left = 0, a.bottom = 22, a.right = 79;
  a.title = base::Utf8ToCp850(kTitle);
  a.no_search = true;
  // The single action reaches NewGrp or NewSgrp through the captured mode, and does nothing
  // without a browse argument.
  a.actions = {ui::MakeAction([mode](expr::Args args) {
    tui::Browse *b = ui::BrowseArg(args);
    if (b == nullptr)
      return;
    if (mode == 1) {
      NewGrp(*b);
    } else {
      NewSgrp(*b);
    }
  })};
  ui::Navegar(a);
  s.RestoreScreen(saved);
  s.SetColor(colour);
}

void RegisterGroups(expr::Registry &registry) {
  registry.Register("CADFOR", [](expr::Args a) -> Result<Value> {
    // CADFOR passes the first argument through ArgInt, with 1 as the default mode.
    Cadfor(ui::ArgInt(a, 0, 1));
    return Value();
  });
  auto insert = [](void (*fn)(tui::Browse &)) {
    return [fn](expr::Args a) -> Result<Value> {
      if (tui::Browse *b = ui::BrowseArg(a)) fn(*b);
      return Value();
    };
  };
  registry.Register("NEWGRP", insert(&NewGrp));
  registry.Register("NEWSGRP", insert(&NewSgrp));
  registry.Register("VALGRP", [](expr::Args a) -> Result<Value> {
    return Value::Logical(ValGrp(expr::Arg(a, 0), ui::ArgLogical(a, 1)));
  });
  registry.Register("VALSUB2", [](expr::Args a) -> Result<Value> {
    // The group comes from the fifth argument (index 4); the second argument decides whether the
    // name is shown.
    return Value::Logical(
        ValSub2(expr::Arg(a, 0), ui::ArgLogical(a, 1), ui::ArgInt(a, 4)));
  });
  registry.Register("SHOWGRP", [](expr::Args a) -> Result<Value> {
    return Value::Text(ShowGrp(ui::ArgInt(a, 0)));
  });
  registry.Register("ABARRA", [](expr::Args a) -> Result<Value> {
    return Value::Number(Abarra(ui::ArgInt(a, 0), ui::ArgInt(a, 1)));
  });
}

} // namespace vendarim::companies
