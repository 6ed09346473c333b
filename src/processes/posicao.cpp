/*
 * Runs the progress screen of tender processes. Posicao opens the unit, process and history tables
 * and loops: ReadKey takes a process key, PRO is sought with it, then ReadDates edits the
 * process's dates (only for a modality that is not direct contracting, with the change right) or
 * the object is shown, and History browses that process's rows. History builds a temporary POS
 * order for the pass and closes it when the browse returns. InsPos and Situacao run inside that
 * browse: InsPos appends a row keyed from PRO's current record, and Situacao, the history cell's
 * condition, picks or types a stage and writes it under the row's lock. The private CLICITA
 * carries the modality from the key entry to Situacao.
 */
#include "processes/posicao.h"

#include <algorithm>
#include <vector>

#include "base/clock.h"
#include "base/cp850.h"
#include "base/date.h"
#include "base/number.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "tui/edit_buffer.h"
#include "tui/get.h"
#include "tui/read.h"
#include "ui/editing.h"
#include "ui/navegar.h"
#include "ui/navegar_context.h"
#include "ui/record_helpers.h"
#include "ui/routine_args.h"
#include "ui/tables.h"
#include "ui/window_kit.h"
#include "processes/screen_helpers.h"
#include "ui/rights.h"

namespace vendarim::processes {

using namespace vendarim::literals;
using expr::Value;
using namespace screen;

namespace {

// The history browse's lists; the supervisor group also sees the audit
// columns.
ui::NavegarArgs HistoryLists(bool supervisor) {
  // The lists are parallel: entry i of titles, columns, pictures, conditions and hints describes
  // one column, so a column added to one list must be added to all of them.
  ui::NavegarArgs a;
  a.titles = {"DATA",    "HORA",    "SITUAÇÃO/POSIÇÃO/ANDAMENTO"_cp,
              "LUGAR",   "ARQUIVO", "CONTATO",
              "TELEFONE"};
  a.columns = {"DATA",    "HORA",    "HISTORICO", "LUGAR",
               "ARQUIVO", "CONTATO", "TELEFONE"};
  a.pictures = {"",      "99:99", "@!S37",         "@!S10",
                "@!S15", "@!S15", "(99) 9999-9999"};
  // The HISTORICO condition calls SITUACAO with the cell's text, so the stage pick list and the
  // manual entry run in its place.
  a.conditions = {".T.", ".T.", "SITUACAO(HISTORICO)", ".T.", ".T.",
                  ".T.", ".T."};
  // The hints are converted to CP850 like the other screen texts, which use the _cp literals.
  for (const char *h : {
      "Data da movimentação ou estágio do processo",
      "Hora da movimentação ou estágio do processo",
      "Descrição da pendência ou estágio atual do andamento processo",
      "Setor responsável / local do processo",
      "Local onde está guardado o processo",
      "Responsável atual pelo andamento processo",
      "Telefone ou ramal do responsável atual do processo"})
    a.hints.push_back(base::Utf8ToCp850(h));
  // Only the supervisor group gets the audit columns, with their hints as well.
  if (supervisor) {
    ui::AuditColumnOptions audit;
    audit.hints = true;
    ui::AddAuditColumns(a, audit);
  }
  return a;
}

using Key = screen::KeyFields;

// Step 2: the key entry; false on Esc.
bool ReadKey(Key &key) {
  term::Screen &s = Scr();
  // Clears the box beside the key window, which still shows the dates or the object from the
  // previous pass.
  ClearRows(2, 5, 36, 79);
  tui::SavedGets saved;
  tui::ListBoxDef list;
  // The modality list comes from the public array AMODAL; the chosen text lands in key.modality,
  // which Posicao copies back into CLICITA.
  list.items = Texts(Names().Get("AMODAL"));
  list.bottom = 14;
  list.right = 34;
  list.caption = "&Modalidade";
  list.colours = "R/W, N/W, W+/W, W/N, W+/W, W+/W, GR+/W, N/W+";
  tui::Get modality(3, 12, tui::BindValue(&key.modality));
  modality.SetListBox(list);
  modality.SetHint("USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA"_cp);
  tui::AddGet(std::move(modality));
  s.Say(4, 1, "Nº"_cp);
  tui::Get number(4, 4, tui::BindValue(&key.number));
  number.SetPicture("999").SetHint("Número da licitação"_cp);
  tui::AddGet(std::move(number));
  tui::Get complement(4, 7, tui::BindValue(&key.complement));
  complement.SetPicture("@!").SetHint(
      "Complemento (A/B/C...). Só quando há duplicações do número da "
      "licitação."_cp);
  tui::AddGet(std::move(complement));
  s.Say(4, 9, "/");
  tui::Get year(4, 10, tui::BindValue(&key.year));
  year.SetPicture("9999").SetHint("Ano da licitação"_cp);
  tui::AddGet(std::move(year));
  tui::ReadOptions options;
  options.hint_row = s.MaxRow();
  options.hint_colour = "W+/BG";
  tui::Read(options);
  // Read ends on Esc or when the last get is passed, so the last key alone tells the two apart.
  return term::TheKeyboard().LastKey() != term::kKeyEsc;
}

// Step 4: the publication and session dates; false on Esc.
bool ReadDates(dbf::WorkArea &pro) {
  term::Screen &s = Scr();
  ui::TrJanela(2, 36, 5, 79, "W+/W", "DATAS");
  ui::TrJanela(6, 0, 8, 79, "W+/W", "OBJETO");
  s.SayColour(7, 2, TextOf(pro, "OBJETO").substr(0, 77), "N/W");
  s.SetColor("W+/W,W/N");
  // The entry edits copies of the four fields; the record is written only after the read, and only
  // when the lock is obtained, so Esc leaves the process unchanged.
  Value publicacao = *pro.GetField("PUBLICACAO");
  Value publicaca2 = *pro.GetField("PUBLICACA2");
  Value sessao = *pro.GetField("SESSAO");
  Value hora = *pro.GetField("SESSAOHORA");
  {
    tui::SavedGets saved;
    s.Say(3, 43, "PUBLICAÇÃO DOU"_cp);
    tui::Get g1(3, 58, tui::BindValue(&publicacao));
    g1.SetHint("Data da publicação do ato convocatório no Diário Oficial"_cp);
    tui::AddGet(std::move(g1));
    s.Say(3, 67, "E");
    tui::Get g2(3, 69, tui::BindValue(&publicaca2));
    g2.SetHint(
        "Data da publicação do ato convocatório em jornal local/regional"_cp);
    tui::AddGet(std::move(g2));
    s.Say(4, 43, "SESSÃO"_cp);
    tui::Get g3(4, 50, tui::BindValue(&sessao));
    g3.SetHint("Data da sessão pública da licitação"_cp);
    tui::AddGet(std::move(g3));
    s.Say(4, 59, "HORA");
    tui::Get g4(4, 64, tui::BindValue(&hora));
    g4.SetPicture("99:99").SetHint("Hora da sessão pública da licitação"_cp);
    tui::AddGet(std::move(g4));
    tui::ReadOptions options;
    options.hint_row = s.MaxRow();
    options.hint_colour = "W+/BG";
    tui::Read(options);
  }
  if (term::TheKeyboard().LastKey() == term::kKeyEsc)
    return false;
  // Selecting PRO makes LockReg lock the process record. If the lock is refused, the dates are
  // dropped but true is still returned, so the history follows.
  dbf::ScopedSelect sel(ui::TheWorkAreas(), pro.number());
  if (ui::LockReg()) {
    Report(pro.PutField("PUBLICACAO", publicacao));
    Report(pro.PutField("PUBLICACA2", publicaca2));
    Report(pro.PutField("SESSAO", sessao));
    Report(pro.PutField("SESSAOHORA", hora));
    Report(pro.Unlock());
    Report(pro.Commit());
  }
  return true;
}

// One pass over a process (steps 5 to 8): the temporary order of its rows
// lives exactly as long as the pass.
void History(dbf::WorkArea &pro, dbf::WorkArea &pos, bool direct,
             bool may_change) {
  term::Screen &s = Scr();
  // Clears the area under the OBJETO window drawn by ReadDates or under the key window.
  ClearRows(9, 40);
  ui::MsgRoda("Filtrando dados, aguarde...", "W+/BG");
  dbf::WorkAreas &areas = ui::TheWorkAreas();
  Report(areas.SelectAlias("POS"));
  dbf::OrderSpec spec;
  spec.tag = "TEMP";
  spec.key = "DTOS(DATA)+HORA";
  // The filter compares all four key fields, so rows with the same number under another modality,
  // year or complement stay out. The key sorts by date, then hour: "20260302"+"09:00" comes before
  // "20260302"+"10:30" whatever the record order.
  spec.for_cond =
      "POS->MODALIDADE=PRO->MODALIDADE .AND. POS->ANO=PRO->ANO .AND.  "
      "POS->NUMERO=PRO->NUMERO .AND. POS->COMPL=PRO->COMPL";
  spec.temporary = true;
  Status made = pos.OrdCreate(spec);
  // When the order cannot be made, the pass ends before the browse and there is nothing to close.
  if (!made.ok()) {
    Report(made);
    return;
  }
  // The bag name is kept so that exactly this file is closed once the browse returns.
  std::string bag = pos.OrdBag();
  Report(pos.GoTop());
  std::string priority = TextOf(pro, "PRIORIDADE");
  // The test is on the trimmed text, not on a number, so a priority of "0" (the highest) still
  // shows the notice.
  if (!base::AllTrim(priority).empty()) {
    ui::MsgRoda("A prioridade varia em uma escala entre 0 (máxima) e 9 "
                "(mínima)"_cp);
    ui::MsgBox({"Este processo tem prioridade " + priority,
                "Dê a devida celeridade!"_cp},
               "PRIORIDADE", "W+/B", "B/W+*", 5);
  }
  // A missing or non-date INICIO falls back to an empty date.
  auto start = pro.GetField("INICIO");
  ui::MsgRoda("O processo licitatório foi aberto em: "_cp +
              base::Dtoc(start.ok() && start->is_date() ? start->date()
                                                        : base::Date()));
  ui::NavegarArgs a = HistoryLists(ui::SupervisorGroup());
  // With direct contracting and the change right, rows 6 to 8 are free and the browse starts at
  // row 6. Otherwise it starts at row 9, below the OBJETO window of ReadDates or below blank rows.
  a.top = direct && may_change ? 6 : 9;
  a.left = 0, a.bottom = 40, a.right = 79;
  a.title = "Andamento do Processo";
  a.no_search = true;
  a.actions = {ui::BrowseAction(InsPos)};
  a.print_routine = ui::MakeAction([](expr::Args) {
    // The history report lives with the other reports; it is reached by
    // name so this screen does not depend on the print system.
    auto &registry = expr::Interpreter::Get().registry();
    if (registry.Contains("PRNSIT"))
      (void)registry.Call("PRNSIT", {});
  });
  ui::Navegar(a);
  // Closes the temporary order, then goes back to order 1, which Posicao set on POS.
  Report(pos.OrdBagClose(bag));
  Report(pos.SetOrder(1));
  s.SetColor("W+/W");
  ClearRows(6, 40);
}

} // namespace

// Needs the insert right and a current PRO record, because the new row's key is copied from it.
void InsPos(tui::Browse &browse) {
  if (!ui::BrowseAllows(ui::BrowseRight::kInsert))
    return;
  dbf::WorkAreas &areas = ui::TheWorkAreas();
  dbf::WorkArea *pos = areas.Find("POS");
  dbf::WorkArea *pro = areas.Find("PRO");
  if (pos == nullptr || pro == nullptr || pro->Eof())
    return;
  dbf::ScopedSelect sel(areas, pos->number());
  // POS and the browse are moved to the last row, first column, so the appended row shows at the
  // end of the history.
  Report(pos->GoBottom());
  browse.SetColPos(1);
  browse.GoBottom();
  browse.RefreshAll();
  browse.Stabilize();
  ui::Insere();
  // Copying the whole key, complement included, makes the new row pass the temporary order's
  // filter and belong to this process.
  for (const char *f : {"MODALIDADE", "NUMERO", "ANO", "COMPL"})
    Report(pos->PutField(f, *pro->GetField(f)));
  Report(pos->PutField("DATA", Value::FromDate(base::Clock::Today())));
  // Only the first five characters of the time are kept, which is the width of the 99:99 picture.
  Report(pos->PutField("HORA", Value::Text(base::Clock::Time().substr(0, 5))));
  // The row is saved before the user types; the cells are written one by
  // one under their own locks.
  Report(pos->Unlock());
  Report(pos->Commit());
  ui::MarkAppended();
  browse.GoBottom();
  browse.RefreshCurrent();
  browse.Stabilize();
  // The column lists come from the running browser context when there is one; otherwise they are
  // rebuilt from HistoryLists. AWST is used only when it is a number, else 0, and no_append keeps
  // the walk on this one row.
  const ui::BrowserContext *c = ui::CurrentBrowserContext();
  ui::NavegarArgs lists = HistoryLists(ui::SupervisorGroup());
  Value key = Names().Get("AWST");
  ui::Inserir(browse, c ? c->columns : lists.columns, 1,
              key.is_number() ? static_cast<int>(key.number()) : 0,
              c ? c->pictures : lists.pictures, {},
              c ? c->titles : lists.titles,
              c ? c->conditions : lists.conditions, /*no_append=*/true,
              c ? c->hints : lists.hints);
  browse.RefreshCurrent();
}

// The cell position comes from the current browse when there is one, else from the screen cursor.
bool Situacao(const std::string &text) {
  term::Screen &s = Scr();
  int row = s.Row(), col = s.Col();
  if (tui::Browse *b = ui::CurrentBrowse()) {
    row = b->CurrentRowScreen();
    col = b->CurrentCellColumn();
  }
  std::string saved = s.SaveScreen();
  ui::MsgRoda("Use <Espaço> e/ou cursor e selecione com <┘<Enter>. "
              "<Esc>=Edição manual"_cp);
  // CLICITA picks the list: ASITUDIR for direct contracting, else ASITULIC.
  std::vector<std::string> stages = Texts(Names().Get(
      DirectContracting(Names().Text("CLICITA")) ? "ASITUDIR" : "ASITULIC"));
  Value chosen = Value::Text(text);
  bool esc = true;
  if (!stages.empty()) {
    // A text that is not among the stages preselects the first stage.
    if (std::find(stages.begin(), stages.end(), text) == stages.end())
      chosen = Value::Text(stages[0]);
    tui::SavedGets gets;
    tui::ListBoxDef def;
    def.items = stages;
    // The box grows down one row per stage, clipped above the last row. For example, row 11 with
    // 14 stages gives 11+14+2 = 27, under MaxRow 42 - 1 = 41, so 27.
    def.bottom =
        std::min(row + static_cast<int>(stages.size()) + 2, s.MaxRow() - 1);
    def.right =
        std::min(col - 1 + static_cast<int>(stages[0].size()) + 1, s.MaxCol());
    def.colours = "R/W, N/W, W+/W, W/N, W+/W, W+/W, GR+/W, N/W+";
    // The list field stands one column left of the cell, or at column 0.
    tui::Get get(row, std::max(0, col - 1), tui::BindValue(&chosen));
    get.SetListBox(def);
    tui::AddGet(std::move(get));
    tui::Read();
    esc = term::TheKeyboard().LastKey() == term::kKeyEsc;
  }
  // The screen is restored first so the list box is gone before any manual entry.
  s.RestoreScreen(saved);
  std::string picture = "@!S37";
  // Esc at the list, or an empty stage list, leads to manual entry starting from the original
  // text; Esc there too leaves the row unchanged.
  if (esc) {
    ui::MsgRoda("Informe qual é o estágio do processo manualmente"_cp);
    chosen = Value::Text(text);
    tui::SavedGets gets;
    tui::Get get(row, col, tui::BindValue(&chosen));
    get.SetPicture(picture).SetColours("W/N,W/N");
    tui::AddGet(std::move(get));
    tui::Read();
    esc = term::TheKeyboard().LastKey() == term::kKeyEsc;
  }
  if (!esc && chosen.is_text()) {
    // The new text is shown at once. After the write, the refresh redraws from the file, so if the
    // lock was refused the old stage comes back.
    s.SayColour(row, col, tui::EditBuffer::Display(chosen, picture), "N/W");
    dbf::WorkAreas &areas = ui::TheWorkAreas();
    dbf::WorkArea *pos = areas.Find("POS");
    if (pos != nullptr && !pos->Eof()) {
      dbf::ScopedSelect sel(areas, pos->number());
      if (ui::LockReg()) {
        Report(pos->PutField("HISTORICO", chosen));
        Report(pos->Unlock());
        Report(pos->Commit());
      }
    }
    if (tui::Browse *b = ui::CurrentBrowse()) {
      b->RefreshAll();
      b->Stabilize();
    }
  }
  s.SetPos(row, col);
  return false;
}

// The screen, colour and size are saved here and restored on every way out after the tables open.
void Posicao() {
  term::Screen &s = Scr();
  std::string saved = s.SaveScreen();
  std::string colour = s.GetColor();
  int rows = s.Rows(), cols = s.Cols();
  // If any table fails to open, only the screen is restored and the routine returns.
  if (!ui::AbreDbf("UNIDADE", "UG") || !ui::AbreDbf("PROCESSO", "PRO") ||
      !ui::AbreDbf("POSICAO", "POS")) {
    s.RestoreScreen(saved);
    return;
  }
  dbf::WorkAreas &areas = ui::TheWorkAreas();
  dbf::WorkArea *pro = areas.Find("PRO");
  dbf::WorkArea *pos = areas.Find("POS");
  Report(pro->SetOrder(1));
  Report(pos->SetOrder(1));
  // The frame keeps CLICITA private to this screen's run; it starts as the first AMODAL entry, or
  // empty when there is none.
  expr::Names::PrivateFrame frame(Names());
  std::vector<std::string> modalities = Texts(Names().Get("AMODAL"));
  Key key;
  frame.Declare("CLICITA",
                Value::Text(modalities.empty() ? "" : modalities[0]));
  key.number = Value::Number(0);
  // The year starts at the working year XANO, the number at 0 and the complement at a blank.
  key.year = Value::Text(Names().Text("XANO"));
  key.complement = Value::Text(" ");
  Report(s.SetMode(43, 80));
  s.SetColor("W+/W,W/N");
  std::string program = "ANDAMENTO DO PROCESSO DE LICITAÇÃO"_cp;
  ui::Desktop(program);
  s.SetColor("W+/W,W/N");
  ui::TrJanela(2, 0, 5, 35, "W+/W", "PROCESSO LICITATÓRIO"_cp);
  s.SetColor("W+/W,W/N");
  for (;;) {
    // CLICITA is read before each entry and written back even on Esc.
    key.modality = Names().Get("CLICITA");
    bool entered = ReadKey(key);
    Names().Assign("CLICITA", key.modality);
    if (!entered)
      break;
    // The whole key is sought through PRO's order 1; when it is not found, an alert shows and the
    // key entry repeats.
    Status sought = pro->Seek(Value::Text(key.Text()));
    if (!sought.ok() || !pro->Found()) {
      tui::Alert("NÃO EXISTE!"_cp);
      continue;
    }
    bool direct = DirectContracting(Names().Text("CLICITA"));
    bool may_change = ui::CurrentRights().alterar;
    if (!direct && may_change) {
      // Esc in the dates window leaves the screen, not just this process.
      if (!ReadDates(*pro))
        break;
    } else {
      ui::TrJanela(2, 36, 5, 79, "W+/W", "OBJETO");
      std::string object = TextOf(*pro, "OBJETO");
      // Padding the object to 80 characters fills both 40-column lines of the box.
      object.resize(80, ' ');
      s.SayColour(3, 37, object.substr(0, 40), "N/W");
      s.SayColour(4, 37, object.substr(40, 40), "N/W");
    }
    History(*pro, *pos, direct, may_change);
  }
  Report(s.SetMode(rows, cols));
  s.RestoreScreen(saved);
  s.SetColor(colour);
}

void RegisterPosicao(expr::Registry &registry) {
  registry.Register("POSICAO", ui::ScreenRoutine(Posicao));
  registry.Register("INSPOS", ui::BrowseRoutine(InsPos));
  // SITUACAO always answers false to the browse.
  registry.Register("SITUACAO", [](expr::Args a) -> Result<Value> {
    return Value::Logical(Situacao(ui::ArgText(a, 0)));
  });
  // The audit column names the user; the consultation screens own USER,
  // this stands in until they are built in.
  if (!registry.Contains("USER")) {
    registry.Register("USER", [](expr::Args a) -> Result<Value> {
      std::string code = ui::ArgText(a, 0);
      dbf::WorkAreas &areas = ui::TheWorkAreas();
      dbf::WorkArea *us = areas.Find("US");
      std::string login = "INEXISTENTE";
      if (us != nullptr && !base::AllTrim(code).empty()) {
        uint32_t recno = us->RecNo();
        int order = us->OrdNumber();
        if (us->SetOrder("CODIGO").ok() && us->Seek(Value::Text(code)).ok() &&
            us->Found()) {
          login = TextOf(*us, "USUARIO");
        }
        Report(us->SetOrder(order));
        Report(us->GoTo(recno));
      }
      return Value::Text(login);
    });
  }
}

} // namespace vendarim::processes
