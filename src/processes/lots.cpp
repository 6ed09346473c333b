#include "processes/lots.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "base/cp850.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "processes/screen_helpers.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "tui/read.h"
#include "ui/editing.h"
#include "ui/getcalc.h"
#include "ui/navegar.h"
#include "ui/navegar_context.h"
#include "ui/record_helpers.h"
#include "ui/routine_args.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::processes {

using namespace vendarim::literals;
using expr::Value;
using screen::KeepPlace;
using screen::Names;
using screen::Pad;
using screen::Report;
using screen::TextOf;

namespace {

constexpr char kLotKey[] =
    "MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL+STRZERO(ITEMLOTE,3)";
constexpr char kProcessPart[] = "MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL";
constexpr int kLastLot = 999;

std::string At(const std::vector<std::string>& v, int i) {
  return i >= 0 && i < static_cast<int>(v.size()) ? v[i] : std::string();
}

// The running browse's lists; outside a browse, the edit form's.
const ui::BrowserContext& Context() {
  static ui::BrowserContext fallback;
  if (const ui::BrowserContext* c = ui::CurrentBrowserContext()) return *c;
  const LotsLists& l = LotsBrowseLists(false);
  fallback.titles = l.titles;
  fallback.columns = l.columns;
  fallback.pictures = l.pictures;
  return fallback;
}

std::vector<uint32_t>& NewLotsList() {
  static std::vector<uint32_t> list;
  return list;
}

// Whether PRO holds a process with `key`; PRO's position and order are
// kept. Without PRO open the key counts as saved, so nothing is removed on
// a guess.
bool ProcessSaved(const std::string& key) {
  dbf::WorkArea* pro = ui::TheWorkAreas().Find("PRO");
  if (pro == nullptr) return true;
  KeepPlace keep(pro);
  if (!pro->SetOrder("PROC").ok()) return true;
  Status st = pro->Seek(Value::Text(key));
  Report(st);
  return st.ok() && pro->Found();
}

// Deletes LT's current record under its lock.
bool DeleteCurrentLot(dbf::WorkArea& lt) {
  dbf::ScopedSelect sel(ui::TheWorkAreas(), lt.number());
  if (lt.Eof() || !ui::LockReg()) return false;
  Report(lt.Delete());
  Report(lt.Unlock());
  Report(lt.Commit());
  return true;
}

}  // namespace

const LotsLists& LotsBrowseLists(bool opening) {
  static const std::array<LotsLists, 2> lists = [] {
    LotsLists edit;
    edit.titles = {"Lote",         "Descrição"_cp, "Qtd.", "R$ ESTIMADO",
                   "DEFINIÇÃO"_cp, "PI",           "ND"};
    edit.columns = {"ITEMLOTE",  "DESCRICAO", "QUANTIDADE", "ESTIMADO",
                    "DEFINICAO", "PI",        "ND"};
    edit.pictures = {"999", "@S25!", "9999999999", "@E 9,999,999.99",
                     "@!",  "@!",    "999999"};
    LotsLists open = edit;
    open.titles[1] = "Descrição do objeto"_cp;
    for (const char* h : {"Nº do lote", "Descrição do objeto desse lote",
                          "Informe a quantidade desse lote",
                          "Informe o valor estimado desse lote",
                          "Informe se é material, serviço ou obra",
                          "Informe o Plano Interno (PI) do orçamento",
                          "Informe a natureza de despesa (ND)"}) {
      open.hints.push_back(base::Utf8ToCp850(h));
    }
    return std::array<LotsLists, 2>{edit, open};
  }();
  return lists[opening ? 1 : 0];
}

std::string FormProcessKey() {
  std::string number = Names().Text("CNUMERO");
  int n = std::atoi(number.c_str());
  return ProcessKey(Names().Text("CLICITA"), Names().Text("CANO"), n,
                    Names().Text("CCOMPL"));
}

bool MakeLotsOrder(const std::string& key) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::WorkArea* lt = areas.Find("LT");
  if (lt == nullptr) return false;
  ReleaseLotsOrder();
  lt = areas.Find("LT");
  if (lt == nullptr) return false;
  dbf::OrderSpec spec;
  spec.tag = "LOTES";
  spec.key = kLotKey;
  spec.for_cond = std::string(kProcessPart) + " = " + ui::QuoteText(key);
  spec.temporary = true;
  spec.additive = true;
  Status st = lt->OrdCreate(spec);
  Report(st);
  return st.ok();
}

void ReleaseLotsOrder() {
  dbf::WorkArea* lt = ui::TheWorkAreas().Find("LT");
  if (lt == nullptr) return;
  // The lots orders are the ones with a FOR condition; closing their bag
  // deletes it. The table's own first tag takes control again.
  for (int i = lt->OrdCount(); i >= 1; --i) {
    if (i > lt->OrdCount() || lt->OrdFor(i).empty()) continue;
    Report(lt->OrdBagClose(lt->OrdBag(i)));
  }
  if (lt->OrdNumber() == 0 && lt->OrdCount() > 0) Report(lt->SetOrder(1));
}

void ShowLots(bool opening, bool interactive) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::WorkArea* lt = areas.Find("LT");
  if (lt == nullptr) return;
  int selected = areas.selected();
  areas.SelectNumber(lt->number());
  const LotsLists& l = LotsBrowseLists(opening);
  ui::NavegarArgs a;
  a.top = 15, a.left = 1, a.bottom = 21, a.right = 78;
  a.title = "Lotes da licitação"_cp;
  a.titles = l.titles;
  a.columns = l.columns;
  a.pictures = l.pictures;
  a.hints = l.hints;
  a.no_search = true;
  a.paint_only = !interactive;
  a.actions = {ui::MakeAction([](expr::Args args) {
                 if (tui::Browse* b = ui::BrowseOf(expr::Arg(args, 0)))
                   InsLot(*b);
               }),
               ui::MakeAction([](expr::Args args) {
                 if (tui::Browse* b = ui::BrowseOf(expr::Arg(args, 0)))
                   EditarLic(*b, ui::ArgInt(args, 2, b->col_pos()));
               }),
               Value(), Value()};
  ui::Navegar(a);
  areas.SelectNumber(selected);
}

namespace {

// The order of LT's own tag LOTES (the temporary lots orders carry the
// same name with a FOR condition); 0 when the index file is not open.
int OwnLotsOrder(dbf::WorkArea& lt) {
  for (int i = 1; i <= lt.OrdCount(); ++i) {
    if (lt.OrdName(i) == "LOTES" && lt.OrdFor(i).empty()) return i;
  }
  return 0;
}

// The highest lot number stored under `key`, read afresh through the
// table's own index, which every station's appends keep (the form's
// temporary order holds only this station's). LT keeps its order and
// record.
int LastLotNumber(dbf::WorkArea& lt, const std::string& key) {
  KeepPlace keep(&lt);
  Status st = lt.SetOrder(OwnLotsOrder(lt));
  if (st.ok()) st = lt.Seek(Value::Text(key), /*soft=*/false, /*last=*/true);
  Report(st);
  if (!st.ok() || !lt.Found()) return 0;
  auto last = lt.GetField("ITEMLOTE");
  return last.ok() && last->is_number() ? static_cast<int>(last->number())
                                        : 0;
}

}  // namespace

void InsLot(tui::Browse& browse) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::WorkArea* lt = areas.Find("LT");
  if (lt == nullptr) return;
  dbf::ScopedSelect sel(areas, lt->number());
  const std::string process = FormProcessKey();
  // Numbered under the hold of the process key: no other station numbers
  // a lot of this process between the look-up and the append.
  if (!ui::HoldKey(*lt, process)) return;
  int next = LastLotNumber(*lt, process) + 1;
  if (next > kLastLot) {
    ui::ReleaseKey(*lt, process);
    // A fourth digit would not fit the lot number; a wrapped "000" would
    // collide with the lot key of lot 1's neighbours.
    tui::Alert("Este processo já tem o lote 999, o último possível!"_cp);
    browse.RefreshAll();
    browse.Stabilize();
    return;
  }
  ui::Insere();
  ui::MarkAppended();
  NewLotsList().push_back(lt->RecNo());
  Report(lt->PutField("MODALIDADE", Value::Text(Names().Text("CLICITA"))));
  Report(lt->PutField("ANO", Value::Text(Names().Text("CANO"))));
  Report(lt->PutField(
      "NUMERO", Value::Number(std::atoi(Names().Text("CNUMERO").c_str()))));
  Report(lt->PutField("COMPL", Value::Text(Names().Text("CCOMPL"))));
  Report(lt->PutField("ITEMLOTE", Value::Number(next)));
  // Written now (the record stays locked), so the browse finds it in the
  // lots order while the row is entered, and the next holder counts it.
  Report(lt->Commit());
  ui::ReleaseKey(*lt, process);
  browse.SetColPos(1);
  browse.RefreshAll();
  browse.Stabilize();
  const ui::BrowserContext& c = Context();
  Value key = Names().Get("AWST");
  ui::Inserir(browse, c.columns, 1,
              key.is_number() ? static_cast<int>(key.number()) : 0, c.pictures,
              c.validations, c.titles, c.conditions, /*no_append=*/true,
              c.hints);
  browse.RefreshAll();
  browse.Stabilize();
}

void EditarLic(tui::Browse& browse, int column) {
  const ui::BrowserContext& c = Context();
  const std::vector<std::string>& columns = c.columns;
  const std::vector<std::string>& pictures = c.pictures;
  const std::vector<std::string>& hints = c.hints;
  tui::SavedGets saved;
  term::Screen& s = term::TheScreen();
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  term::CursorShape shape = s.Cursor();
  browse.Stabilize();
  int row = browse.CurrentRowScreen();
  int col = browse.CurrentCellColumn();
  std::string hint = At(hints, column - 1);
  if (!hint.empty()) ui::MsgRoda(hint, "W+/BG");

  std::string field = ui::ColumnField(At(columns, column - 1));
  if (field.empty()) return;
  dbf::WorkArea* area = areas.Current();
  size_t arrow = field.find("->");
  if (arrow != std::string::npos) {
    area = areas.Find(field.substr(0, arrow));
    field = field.substr(arrow + 2);
  }
  if (area == nullptr || area->FieldPos(field) < 0) return;
  auto read = area->GetField(field);
  if (!read.ok()) {
    Report(read.status());
    return;
  }
  Value value = *read;
  s.SetCursor(term::CursorShape::kNormal);
  if (field.find("DEFINICAO") != std::string::npos) {
    tui::ListBoxDef def;
    Value adef = Names().Get("ADEF");
    if (adef.is_array()) {
      for (const auto& item : adef.array())
        def.items.push_back(item.is_text() ? item.text() : "");
    }
    def.bottom = row + 5;
    def.right = col + 9;
    def.colours = "R/W, N/W, W+/W, W/N, W+/W, W+/W, GR+/W, N/W+";
    tui::AddGet(tui::Get(row, col, tui::BindValue(&value), "VVALOR")
                    .SetListBox(def)
                    .SetHint("USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> "
                             "ABRE LISTA"_cp));
    tui::ReadOptions options;
    options.hint_row = 42;
    options.hint_left = 0;
    options.hint_right = 79;
    options.hint_colour = "W+/BG";
    tui::Read(options);
  } else {
    tui::Get get(row, col, tui::BindValue(&value), "VVALOR");
    get.SetPicture(At(pictures, column - 1));
    get.SetColours("W/N,W/N");
    if (value.is_number()) get.SetReader(ui::GetCalc);
    tui::AddGet(std::move(get));
    tui::Read();
  }
  s.SetCursor(shape);
  // Every visit writes, also an unchanged value: the record's audit stamp
  // tells who looked at it last.
  dbf::ScopedSelect sel(areas, area->number());
  if (!area->Eof() && ui::LockReg()) {
    Report(area->PutField(field, value));
    Report(area->Unlock());
    Report(area->Commit());
  }
}

const std::vector<uint32_t>& NewLots() { return NewLotsList(); }
void ForgetNewLots() { NewLotsList().clear(); }

int DiscardLots(const std::string& key) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::WorkArea* lt = areas.Find("LT");
  if (lt == nullptr) return 0;
  int removed = 0;
  int order = lt->OrdNumber();
  uint32_t recno = lt->RecNo();
  if (!ProcessSaved(key)) {
    // Nobody saved the key: every lot under it was left by an opening that
    // was given up, this one or an earlier one.
    Report(lt->SetOrder("LOTES"));
    for (;;) {
      Status st = lt->Seek(Value::Text(key));
      Report(st);
      if (!st.ok() || !lt->Found() || !DeleteCurrentLot(*lt)) break;
      ++removed;
    }
  } else {
    for (uint32_t r : NewLotsList()) {
      Report(lt->GoTo(r));
      if (lt->Eof() || lt->Deleted() || ProcessKeyOf(*lt) != key) continue;
      if (DeleteCurrentLot(*lt)) ++removed;
    }
  }
  NewLotsList().erase(std::remove_if(NewLotsList().begin(), NewLotsList().end(),
                                     [&](uint32_t r) {
                                       if (!lt->GoTo(r).ok()) return false;
                                       return lt->Eof() || lt->Deleted();
                                     }),
                      NewLotsList().end());
  Report(lt->SetOrder(order));
  Report(lt->GoTo(recno));
  return removed;
}

void RegisterLots(expr::Registry& registry) {
  // INSLOT(browse, fields, column, key, pictures, valids, titles, whens,
  // appended, hints) and EDITARLIC(browse, fields, column, key, pictures,
  // valids, whens, hints): the lists come from the running browse's
  // context.
  registry.Register("INSLOT", ui::BrowseRoutine(InsLot));
  registry.Register("EDITARLIC", [](expr::Args a) -> Result<Value> {
    if (tui::Browse* b = ui::BrowseArg(a))
      EditarLic(*b, ui::ArgInt(a, 2, b->col_pos()));
    return Value();
  });
}

}  // namespace vendarim::processes
