/*
 * Runs the company register screen: it takes a CNPJ (given, or asked for), seeks it in CADASTRO
 * under alias CRC, and can fill a missing company from the web lookup. It then shows a form of
 * fixed fields and the company's specialities (ESP) and partners (SOC), reads the form, and asks
 * for confirmation before saving or deleting. Screen::Run drives these steps in a loop; values_
 * holds the form values in kForm's order, and esp_bag_ holds the temporary ESP order that Leave
 * must close. Open must succeed before any other step, because Crc() assumes CRC is open. When a
 * CNPJ is passed in, the screen runs in return mode: it handles that one company, then leaves with
 * CRC ordered by RAZAO and the console at 43x132.
 */
#include "companies/cademp.h"

#include <memory>
#include <vector>

#include "base/cp850.h"
#include "base/picture.h"
#include "base/text.h"
#include "companies/webservice.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "tui/read.h"
#include "ui/cgc.h"
#include "ui/editing.h"
#include "ui/navegar.h"
#include "ui/record_helpers.h"
#include "ui/routine_args.h"
#include "ui/tables.h"
#include "ui/window_kit.h"
#include "ui/rights.h"

namespace vendarim::companies {

using namespace vendarim::literals;
using expr::Value;

namespace {

// Fourteen digits shown with their separators; both the CNPJ entry and the form's header line use
// it.
constexpr char kCnpjPicture[] = "@R 99.999.999/9999-99";

expr::Names &Names() { return expr::Interpreter::Get().names(); }

// A failed status is shown to the clerk and the screen carries on; a good status does nothing.
void Report(const Status &st) {
  if (!st.ok()) tui::ReportError(st);
}

// One field of the company form: the label's row and column; the entry
// follows the label after one blank.
struct FormField {
  int row;
  int col;
  const char *label;  // UTF-8
  const char *field;
  const char *picture;
};

// Order matters: values_ is indexed in parallel with this table, and FormGet reads EMAIL1 as the
// entry just before EMAIL2. Each label is drawn in the window whose top and bottom strictly
// enclose its row: row 4 falls in window 0 (rows 2 to 9).
constexpr FormField kForm[] = {
    {4, 1, "RAZÃO SOCIAL.:", "RAZAO", "@!"},
    {5, 1, "FANTASIA.....:", "FANTASIA", "@!"},
    {6, 1, "INSC.ESTADUAL:", "IESTADUAL", ""},
    {6, 35, "INSC.MUNICIPAL", "IMUNICIPAL", ""},
    {7, 1, "ENDEREÇO", "ENDERECO", "@!"},
    {7, 51, "BAIRRO", "BAIRRO", "@!"},
    {8, 1, "COMPL.", "COMPLEMENT", "@!"},
    {8, 32, "CIDADE", "CIDADE", "@!"},
    {8, 57, "UF", "UF", "@!"},
    {8, 64, "CEP", "CEP", "@R 99.999-999"},
    {11, 1, "NATUREZA JURÍDICA..:", "NATUREZA", "@!"},
    {12, 1, "ATIVIDADE PRINCIPAL:", "ATIVIDADE", "@!S55"},
    {13, 1, "CAPITAL SOCIAL.....:", "CAPITAL", "@E 999,999,999,999.99"},
    {13, 50, "FUNDAÇÃO:", "FUNDACAO", ""},
    {16, 1, "PESSOA P/ CONTATO", "CONTATO", "@!"},
    {16, 43, "CELULAR", "CELULAR", "(99) 9999-9999"},
    {17, 1, "TELEFONE", "TELEFONE", "(99) 9999-9999"},
    {17, 28, "FAX", "FAX", "(99) 9999-9999"},
    {18, 1, "EMAIL", "EMAIL1", "@S30"},
    {18, 43, "EMAIL", "EMAIL2", "@S30"},
};

struct Window {
  int top, bottom;
  const char *title;  // UTF-8
};
// The first three windows frame the form; windows 3 and 4 are the frames of the specialities list
// and the partners list.
constexpr Window kWindows[] = {
    {2, 9, "IDENTIFICAÇÃO E ENDEREÇO DA EMPRESA"},
    {10, 14, "PERFIL DA EMPRESA"},
    {15, 19, "CONTATO"},
    {20, 28, "Grupos e Especialidades"},
    {29, 40, "Cadastro de Sócios "},
};

// Parallel vectors with one entry per list column, passed unchanged to Navegar and Inserir.
struct Lists {
  std::vector<std::string> titles, columns, pictures, conditions, validations,
      hints;
};

// The code columns are validated against groups and subgroups; the two name columns show lookups
// and have .F. as their condition. The hints are left empty.
const Lists &Specialities() {
  static const Lists l = {
      {"GRP", "Grupo", "SUB", "Especialidade"},
      {"GRUPO", "SHOWGRP(GRUPO)", "SUBGRUPO", "SHOWSUB(SUBGRUPO)"},
      {"99", "@!S25", "99", "@!S35"},
      {".T.", ".F.", ".T.", ".F."},
      {"VALGRP(GETACTIVE(),.F.)", ".T.", "VALSUB2(GETACTIVE(),.F.,,,GRUPO)",
       ".T."},
      {},
  };
  return l;
}

const Lists &Partners() {
  // Built on the first call; the hints are converted from UTF-8 to CP850 once.
  static const Lists l = [] {
    Lists p;
    p.titles = {"NOME", "FUNÇÃO"_cp, "DESDE", "CPF", "IDADE"};
    p.columns = {"NOME", "FUNCAO", "DESDE", "CPF", "IDADE"};
    p.pictures = {"@!S20", "@!S19", "", "", ""};
    p.conditions = {".T.", ".T.", ".T.", ".T.", ".T."};
    p.validations = {".T.", ".T.", ".T.", ".T.", ".T."};
    for (const char *h :
         {"Nome do sócio conforme está no cartão do CNPJ", "Papel do sócio",
          "Data que assumiu o papel na empresa", "CPF do sócio",
          "Faixa etária do sócio, exemplo: 21-30, 31-40, 41-50, 51-60, 61-70, "
          "71-80"}) {
      p.hints.push_back(base::Utf8ToCp850(h));
    }
    return p;
  }();
  return l;
}

// When the right is missing, shows "Negado" under `title` and returns false, and the caller gives
// up that action.
bool Allowed(ui::BrowseRight right, const std::string &title) {
  if (ui::BrowseAllows(right)) return true;
  ui::MsgBox(title, "Negado");
  return false;
}

// Marks the current record of `area` deleted under its lock.
void DeleteRecord(dbf::WorkAreas &areas, dbf::WorkArea &area, uint32_t recno) {
  // The area stays selected for the whole call; nothing is deleted when recno is past the end or
  // the lock is refused.
  dbf::ScopedSelect sel(areas, area.number());
  Report(area.GoTo(recno));
  if (area.Eof() || !ui::LockReg()) return;
  Report(area.Delete());
  Report(area.Unlock());
  Report(area.Commit());
}

// A value that is not text reads as an empty string, so a blank or missing field trims to "".
std::string TextOf(const Value &v) { return v.is_text() ? v.text() : ""; }

std::string Trimmed(const Value &v) { return base::RightTrim(TextOf(v)); }

// The picture of a telephone field: a number stored with nine local digits
// ("(99) 99999-9999") keeps its own template so it is shown whole and,
// untouched, saved unchanged.
std::string PhonePicture(const Value &v, const char *fallback) {
  // For example, "(11) 98765-4321" is 15 characters with '(' at 0, a blank at 4 and '-' at 10, so
  // it gets the nine-digit template; "(11) 8765-4321" has 14 characters and keeps the fallback.
  std::string t = Trimmed(v);
  if (t.size() == 15 && t[0] == '(' && t[4] == ' ' && t[10] == '-')
    return "(99) 99999-9999";
  return fallback;
}

// The specialities and partners lists: drawn once, or run until Esc.
void BrowseList(const std::string &alias, const Window &w, const Lists &l,
                bool interactive, void (*insert)(tui::Browse &)) {
  dbf::WorkAreas &areas = ui::TheWorkAreas();
  // The list's table stays selected while Navegar runs, and the previous selection comes back on
  // return.
  dbf::ScopedSelect sel(areas, areas.SelectOf(alias));
  ui::NavegarArgs a;
  a.top = w.top;
  // The specialities list stops at row 27, one row above the bottom of its frame.
  a.bottom = alias == "ESP" ? 27 : w.bottom;
  a.left = 0;
  a.right = 79;
  a.title = base::Utf8ToCp850(w.title);
  a.titles = l.titles;
  a.columns = l.columns;
  a.pictures = l.pictures;
  a.validations = l.validations;
  a.conditions = l.conditions;
  a.hints = l.hints;
  a.no_search = true;
  // When not interactive, the list is only painted, which is how ShowCompany draws it before the
  // form read.
  a.paint_only = !interactive;
  // Only the first action slot is filled: it hands the browse to the insert routine. The other
  // three slots stay empty.
  a.actions = {ui::MakeAction([insert](expr::Args args) {
                 if (tui::Browse *b = ui::BrowseArg(args)) insert(*b);
               }),
               Value(), Value(), Value()};
  ui::Navegar(a);
}

class Screen {
 public:
  explicit Screen(std::string cnpj) : cnpj_(std::move(cnpj)) {}
  void Run();

 private:
  // kAgain goes back to step 1 (in return mode, the same CNPJ again); kSaved goes on to the lists;
  // kDeleted skips them.
  enum class Answer { kAgain, kSaved, kDeleted };

  // Dereferences the lookup without a check, so it is valid only after Open has opened CRC.
  static dbf::WorkArea &Crc() { return *ui::TheWorkAreas().Find("CRC"); }
  // Set-up: colours, tables, console size, frame. False when a table
  // cannot be opened (the screen is left as it was).
  bool Open();
  // Step 1: the CNPJ held, or asked; false when the clerk left.
  bool TakeCnpj();
  bool AskCnpj();
  // Step 3: the company filled from the service when the settings ask for
  // it; returns whether it is registered now.
  bool FillFromWeb(bool registered);
  // Steps 4-7: the form and the two lists drawn, the message for the read.
  void ShowCompany(bool registered);
  // Steps 9-10: the question, then the save or the deletion.
  Answer Confirm(bool registered, bool updated);
  // Step 11: the specialities and the partners, run until Esc.
  void RunLists();
  void LeaveReturnMode();
  void Leave(int rows, int cols);
  void LoadForm(dbf::WorkArea &crc, bool registered);
  void DrawForm();
  // The entry of form field `i` on its value.
  tui::Get FormGet(size_t i);
  // The values in their entries, as the read shows them before a key.
  void DrawValues();
  bool ReadForm(bool *escaped);
  void Save(dbf::WorkArea &crc);
  void TakeOutWebFill();
  void SetUpLists(dbf::WorkArea &esp, dbf::WorkArea &soc);

  std::string cnpj_;
  bool return_mode_ = false;
  // One value per kForm entry; the entries bind pointers into this vector, so its size must stay
  // fixed.
  std::vector<Value> values_ = std::vector<Value>(std::size(kForm));
  // What the web fill appended in this pass (taken out again at "NÃO").
  bool web_appended_ = false;
  // The CRC record number, and below it the SOC record numbers, that the web fill appended;
  // TakeOutWebFill deletes them.
  uint32_t web_company_ = 0;
  std::vector<uint32_t> web_partners_;
  std::string web_failure_;  // why the service gave nothing, for the read
  // Taken by Open and put back by Leave, and by Open itself when a table cannot be opened.
  std::string saved_screen_;
  std::string colour_;
  std::string esp_bag_;  // the specialities' temporary order of this pass
};

// The entry starts as 14 blanks. Its validation calls LISTACGC when that routine is registered,
// and otherwise uses the plain CNPJ check. Esc, or a CNPJ left blank, returns false.
bool Screen::AskCnpj() {
  ui::MsgRoda("Informe o CNPJ para cadastrar ou editar dados desta empresa");
  ui::TrJanela(2, 0, 4, 35, "", "INFORME O CNPJ DA EMPRESA");
  Value cnpj = Value::Text(std::string(14, ' '));
  tui::Get get(3, 5, tui::BindValue(&cnpj), "CNPJ");
  get.SetPicture(kCnpjPicture);
  if (expr::Interpreter::Get().registry().Contains("LISTACGC")) {
    get.SetValid("LISTACGC(GETACTIVE():BUFFER)");
  } else {
    get.SetValid([](tui::Get &g) { return ui::Cgc(g.Buffer()); });
  }
  tui::AddGet(std::move(get));
  tui::Read();
  if (term::TheKeyboard().LastKey() == term::kKeyEsc) return false;
  cnpj_ = Trimmed(cnpj);
  return !cnpj_.empty();
}

void Screen::Leave(int rows, int cols) {
  // The temporary order goes with the screen; ESP stays open in its order.
  if (dbf::WorkArea *esp = ui::TheWorkAreas().Find("ESP");
      esp != nullptr && !esp_bag_.empty()) {
    // After its temporary order is closed, ESP goes back to its first order.
    Report(esp->OrdBagClose(esp_bag_));
    Report(esp->SetOrder(1));
    esp_bag_.clear();
  }
  term::Screen &s = term::TheScreen();
  (void)s.SetMode(rows, cols);
  s.RestoreScreen(saved_screen_);
  s.SetColor(colour_);
}

// A registered company's values are read from CRC's current record; a read that fails gives an
// empty Value. A new company gets blanks by field type: numbers are zero with the field's length
// and decimals, dates are empty, and any other type is spaces to the field's length (a
// 40-character field gets 40 blanks).
void Screen::LoadForm(dbf::WorkArea &crc, bool registered) {
  for (size_t i = 0; i < std::size(kForm); ++i) {
    const char *field = kForm[i].field;
    if (registered) {
      auto v = crc.GetField(field);
      values_[i] = v.ok() ? *v : Value();
      continue;
    }
    const dbf::FieldDef &def = crc.structure()[crc.FieldPos(field)];
    switch (def.type) {
      case 'N':
        values_[i] = Value::Number(0, def.len, def.dec);
        break;
      case 'D':
        values_[i] = Value::FromDate(base::Date());
        break;
      default:
        values_[i] = Value::Text(std::string(def.len, ' '));
    }
  }
}

void Screen::DrawForm() {
  term::Screen &s = term::TheScreen();
  // The standard colour is read before the frames are drawn, and set again after them.
  std::string standard = Names().Text("CCOR");
  for (int w = 0; w < 3; ++w) {
    ui::TrJanela(kWindows[w].top, 0, kWindows[w].bottom, 79, "",
                 base::Utf8ToCp850(kWindows[w].title));
    for (const FormField &f : kForm) {
      // The comparison is strict, so a label on a frame's border row would not be drawn.
      if (f.row > kWindows[w].top && f.row < kWindows[w].bottom) {
        s.Say(f.row, f.col, base::Utf8ToCp850(f.label));
      }
    }
    if (w == 0)
      s.Say(3, 1,
            "CNPJ " +
                base::TransformText(cnpj_, base::ParsePicture(kCnpjPicture)));
  }
  for (int w = 3; w < 5; ++w) {
    ui::TrJanela(kWindows[w].top, 0, kWindows[w].bottom, 79, "",
                 base::Utf8ToCp850(kWindows[w].title));
  }
  if (!standard.empty()) s.SetColor(standard);
}

// The entry column is the label column plus the label's CP850 length plus one blank. For example,
// "CEP" at column 64 puts its entry at 68. Measuring in CP850 counts each accented letter as one
// column.
tui::Get Screen::FormGet(size_t i) {
  const FormField &f = kForm[i];
  int col = f.col + static_cast<int>(base::Utf8ToCp850(f.label).size()) + 1;
  std::string picture = f.picture;
  // Only the telephone pictures are swapped, and only for a value stored with nine local digits.
  if (picture.rfind("(99)", 0) == 0)
    picture = PhonePicture(values_[i], f.picture);
  tui::Get get(f.row, col, tui::BindValue(&values_[i]), f.field);
  get.SetPicture(picture);
  if (std::string_view(f.field) == "EMAIL2") {
    // The second email can be entered only while the first one is not blank; the pointer stays
    // valid because values_ never resizes.
    Value *first = &values_[i - 1];
    get.SetWhen([first](tui::Get &) { return !Trimmed(*first).empty(); });
  }
  return get;
}

// Throw-away entries are built only to display the values; nothing is read.
void Screen::DrawValues() {
  for (size_t i = 0; i < std::size(kForm); ++i) FormGet(i).Display();
}

bool Screen::ReadForm(bool *escaped) {
  for (size_t i = 0; i < std::size(kForm); ++i) tui::AddGet(FormGet(i));
  // Read reports whether any entry changed; Esc is detected afterwards from the last key.
  bool updated = tui::Read();
  *escaped = term::TheKeyboard().LastKey() == term::kKeyEsc;
  return updated;
}

// When the lock is refused, nothing is written. Otherwise the CNPJ and then every form value go
// into CRC's current record.
void Screen::Save(dbf::WorkArea &crc) {
  dbf::ScopedSelect sel(ui::TheWorkAreas(), crc.number());
  if (!ui::LockReg()) return;
  Report(crc.PutField("CNPJ", Value::Text(cnpj_)));
  for (size_t i = 0; i < std::size(kForm); ++i) {
    Report(crc.PutField(kForm[i].field, values_[i]));
  }
  Report(crc.Unlock());
  Report(crc.Commit());
}

// The partners are deleted first, then the company; nothing happens when this pass appended
// nothing.
void Screen::TakeOutWebFill() {
  if (!web_appended_) return;
  dbf::WorkAreas &areas = ui::TheWorkAreas();
  for (uint32_t recno : web_partners_)
    DeleteRecord(areas, *areas.Find("SOC"), recno);
  DeleteRecord(areas, *areas.Find("CRC"), web_company_);
  web_appended_ = false;
  web_partners_.clear();
}

// ESP gets a temporary order over this CNPJ's rows, keyed by zero-padded group and subgroup (group
// 3, subgroup 12 sorts as "0312"). SOC is scoped to the CNPJ on its first order.
void Screen::SetUpLists(dbf::WorkArea &esp, dbf::WorkArea &soc) {
  dbf::OrderSpec spec;
  spec.key = "STRZERO(GRUPO,2)+STRZERO(SUBGRUPO,2)";
  spec.for_cond = "CNPJ == " + ui::QuoteText(cnpj_);
  spec.temporary = true;
  spec.tag = "ESPTMP";
  // One temporary order at a time: the last pass's goes first.
  if (!esp_bag_.empty()) Report(esp.OrdBagClose(esp_bag_));
  Report(esp.OrdCreate(spec));
  // The bag name is kept so the next pass and Leave can close it.
  esp_bag_ = esp.OrdBag();
  Report(esp.GoTop());
  Report(soc.SetOrder(1));
  Report(soc.SetScope(Value::Text(cnpj_), Value::Text(cnpj_)));
  Report(soc.GoTop());
}

bool Screen::Open() {
  term::Screen &s = term::TheScreen();
  // The screen and colour are saved before any change, so both the failure path and Leave can
  // restore them.
  saved_screen_ = s.SaveScreen();
  colour_ = s.GetColor();
  std::string standard = Names().Text("CCOR");
  if (!standard.empty()) s.SetColor(standard);
  for (auto [file, alias] : {std::pair{"GRUPOS", "GRP"},
                             {"SUBGRUPO", "SGR"},
                             {"CADASTRO", "CRC"},
                             {"ESPECIAL", "ESP"},
                             {"SOCIOS", "SOC"}}) {
    // If any of the five tables fails to open, the screen is restored and Run returns before
    // asking anything.
    if (!ui::AbreDbf(file, alias)) {
      s.RestoreScreen(saved_screen_);
      s.SetColor(colour_);
      return false;
    }
  }
  (void)s.SetMode(43, 80);
  ui::CallDesktop("CADASTRO DAS EMPRESAS (Cadastrar/editar/apagar)");
  // CRC is put on its CNPJ order, which the seek in Run needs.
  Report(Crc().SetOrder("CNPJ"));
  return true;
}

bool Screen::TakeCnpj() {
  term::Screen &s = term::TheScreen();
  // Rows 2 to the last-but-one row are cleared for the next pass.
  s.Scroll(2, 0, s.MaxRow() - 1, s.MaxCol(), 0);
  // A CNPJ passed in is never asked for, and it turns on return mode.
  if (!cnpj_.empty()) {
    return_mode_ = true;
    return true;
  }
  if (AskCnpj()) return true;
  // When the clerk leaves, the console goes back to 25x80.
  Leave(25, 80);
  return false;
}

void Screen::LeaveReturnMode() {
  Report(Crc().SetOrder("RAZAO"));
  Leave(43, 132);
}

// The lookup runs only when UG's CNPJALL is logical true, and, for a registered company, only when
// its ENDERECO is blank. Without a lookup, or when the lookup fails, `registered` is returned
// unchanged. After a successful lookup, CRC is sought again and the result of that seek decides.
bool Screen::FillFromWeb(bool registered) {
  dbf::WorkArea &crc = Crc();
  dbf::WorkArea *ug = ui::TheWorkAreas().Find("UG");
  auto all = ug != nullptr ? ug->GetField("CNPJALL") : Result<Value>(Value());
  bool no_address =
      registered && Trimmed(*crc.GetField("ENDERECO")).empty();
  if (!all.ok() || !all->is_logical() || !all->logical() ||
      (registered && !no_address)) {
    return registered;
  }
  Lookup found = LookUpCompany(cnpj_);
  // The failure message is kept for ShowCompany, which shows it over the form.
  web_failure_ = found.outcome == LookupOutcome::kFound ? "" : found.message;
  if (found.outcome != LookupOutcome::kFound) return registered;
  web_appended_ = WebCadEmp(found.record, &web_partners_);
  // CRC's current record right after WebCadEmp is taken as the company it appended.
  if (web_appended_) web_company_ = crc.RecNo();
  Report(crc.Seek(Value::Text(cnpj_)));
  return crc.Found();
}

// The form is loaded and drawn before the lists are set up and painted, so the lists come up
// already filtered to this CNPJ.
void Screen::ShowCompany(bool registered) {
  LoadForm(Crc(), registered);
  DrawForm();
  SetUpLists(*ui::TheWorkAreas().Find("ESP"), *ui::TheWorkAreas().Find("SOC"));
  BrowseList("ESP", kWindows[3], Specialities(), false, &InsGrp);
  BrowseList("SOC", kWindows[4], Partners(), false, &InsSoc);
  // Why the service gave nothing stays until a key (left for the form) or a
  // few seconds, over the whole form with its values; the lists' drawing
  // took the message bar, so it is written again.
  if (!web_failure_.empty()) {
    DrawValues();
    ui::HoldMessage(web_failure_, kFailureNoteSeconds);
    web_failure_.clear();
  }
  ui::MsgRoda(registered ? "Dados desta empresa cadastrada podem ser editados"
                         : "Cadastre a empresa");
}

// For a new company, "Sim" with the insert right appends a blank record and saves into it. For a
// registered one: answer 3 deletes with the delete right; answer 1 saves with the edit right; any
// other answer, Esc included, takes out the web fill. A refused right returns kAgain and leaves
// the web fill in place.
Screen::Answer Screen::Confirm(bool registered, bool updated) {
  dbf::WorkAreas &areas = ui::TheWorkAreas();
  dbf::WorkArea &crc = Crc();
  if (!registered) {
    int answer =
        tui::Alert("CONFIRMA O CADASTRO DESTA EMPRESA?", {"Sim", "Não"_cp});
    if (answer != 1 ||
        !Allowed(ui::BrowseRight::kInsert, "Permissão de Inclusão"_cp))
      return Answer::kAgain;
    dbf::ScopedSelect sel(areas, crc.number());
    ui::Insere();
    // The appended record is unlocked here because Save takes its own lock through LockReg.
    Report(crc.Unlock());
    Save(crc);
    return Answer::kSaved;
  }
  ui::MsgRoda(
      "Sim, confirma; Não, volta para editar os dados; Deleta, apaga esta empresa"_cp);
  int answer = tui::Alert(updated ? "CONFIRMA A ALTERAÇÃO DESTES DADOS?"_cp
                                  : "CONFIRMA ESTES DADOS?",
                          {"SIM", "NÃO"_cp, "Deleta"});
  if (answer == 3) {
    if (!Allowed(ui::BrowseRight::kDelete, "Permissão de Exclusão"_cp))
      return Answer::kAgain;
    DeleteRecord(areas, crc, crc.RecNo());
    return Answer::kDeleted;
  }
  if (answer == 1) {
    if (!Allowed(ui::BrowseRight::kEdit, "Permissão de Alteração"_cp))
      return Answer::kAgain;
    Save(crc);
    return Answer::kSaved;
  }
  TakeOutWebFill();
  return Answer::kAgain;
}

void Screen::RunLists() {
  ui::MsgRoda(
      "Tecle <Insert> para inserir, <Enter> editar, <Delete> "
      "apagar e <Esc> sair");
  BrowseList("ESP", kWindows[3], Specialities(), true, &InsGrp);
  ui::MsgRoda(
      "Cadastre os sócios da empresa para fins de identificar empresas coligadas etc."_cp);
  // SOC starts at its top, inside the CNPJ scope set by SetUpLists.
  Report(ui::TheWorkAreas().Find("SOC")->GoTop());
  BrowseList("SOC", kWindows[4], Partners(), true, &InsSoc);
}

void Screen::Run() {
  if (!Open()) return;
  for (;;) {
    // 1. The CNPJ: asked once, then held (return mode).
    if (!TakeCnpj()) return;
    // 2-3. Registered? Filled from the web service?
    web_appended_ = false;
    web_partners_.clear();
    Report(Crc().Seek(Value::Text(cnpj_)));
    bool registered = Crc().Found();
    ui::MsgRoda(registered ? "Dados desta empresa cadastrada podem ser editados"
                           : "Cadastre a empresa");
    registered = FillFromWeb(registered);
    // 4-7. The form and the two lists.
    ShowCompany(registered);
    // 8. The read.
    bool escaped = false;
    bool updated = ReadForm(&escaped);
    // Esc leaves at once only in return mode; otherwise the question still follows.
    if (escaped && return_mode_) {
      LeaveReturnMode();
      return;
    }
    // 9-10. The question and the save.
    const Answer answer = Confirm(registered, updated);
    if (answer == Answer::kAgain) continue;
    // 11. Specialities and partners.
    if (answer == Answer::kSaved) RunLists();
    // 12.
    if (return_mode_) {
      LeaveReturnMode();
      return;
    }
  }
}

// The company the insert actions write for: CRC's current record.
std::string CurrentCnpj() {
  dbf::WorkArea *crc = ui::TheWorkAreas().Find("CRC");
  if (crc == nullptr) return "";
  auto v = crc->GetField("CNPJ");
  return v.ok() && v->is_text() ? v->text() : "";
}

// Appends a row for the company in `alias` and walks its columns; a walk
// left with Esc before anything was written takes the row out again.
// Returns whether it ended with Esc.
bool InsertRow(tui::Browse &browse, const std::string &alias, const Lists &l) {
  dbf::WorkAreas &areas = ui::TheWorkAreas();
  dbf::WorkArea *area = areas.Find(alias);
  if (area == nullptr) return true;
  std::string cnpj = CurrentCnpj();
  {
    dbf::ScopedSelect sel(areas, area->number());
    // Column 1 is chosen before the append, so the walk starts at the first column.
    browse.SetColPos(1);
    // The blank row gets the company's CNPJ and is committed, so the orders place it before the
    // browse looks for it.
    ui::Insere();
    Report(area->PutField("CNPJ", Value::Text(cnpj)));
    Report(area->Unlock());
    Report(area->Commit());
  }
  uint32_t recno = area->RecNo();
  // The new row sorts where its blank key puts it: highlight it, so the
  // walk edits the row it appended.
  browse.RefreshAll();
  browse.GoTop();
  browse.Stabilize();
  // When the record is never reached, the highlight stays at the bottom row.
  while (area->RecNo() != recno && !browse.hit_bottom()) {
    browse.Down();
    browse.Stabilize();
  }
  // Writes are counted before the walk: an Esc with the count unchanged means nothing was typed,
  // and the row is deleted.
  long writes = ui::CellWrites();
  // AWST is passed to Inserir when it holds a number; any other value gives 0.
  Value key = Names().Get("AWST");
  dbf::ScopedSelect sel(areas, area->number());
  ui::Inserir(browse, l.columns, 1,
              key.is_number() ? static_cast<int>(key.number()) : 0, l.pictures,
              l.validations, l.titles, l.conditions, /*no_append=*/true,
              l.hints);
  bool escaped = term::TheKeyboard().LastKey() == term::kKeyEsc;
  if (escaped && ui::CellWrites() == writes) {
    DeleteRecord(areas, *area, recno);
    Report(area->GoTop());
  }
  browse.RefreshAll();
  browse.Stabilize();
  return escaped;
}

}  // namespace

// Rows keep being appended until a walk ends with a key other than Esc.
void InsGrp(tui::Browse &browse) {
  if (!Allowed(ui::BrowseRight::kInsert, "Permissão de Inclusão"_cp)) return;
  tui::SavedGets saved;
  while (!InsertRow(browse, "ESP", Specialities())) {
  }
}

// Shows the hint for the name column and appends a single row.
void InsSoc(tui::Browse &browse) {
  if (!Allowed(ui::BrowseRight::kInsert, "Permissão de Inclusão"_cp)) return;
  tui::SavedGets saved;
  ui::MsgRoda(Partners().hints[0]);
  InsertRow(browse, "SOC", Partners());
}

// The key combines the current area's GRUPO and `subgroup`, two digits each and taken modulo 100:
// group 5, subgroup 7 gives "0507". A missing table, group or subgroup gives "NÃO CADASTRADO"
// padded to 35; a name that is found is returned as stored.
std::string ShowSub(int subgroup) {
  dbf::WorkAreas &areas = ui::TheWorkAreas();
  std::string name = "NÃO CADASTRADO"_cp;
  name.resize(35, ' ');
  dbf::WorkArea *current = areas.Current();
  dbf::WorkArea *sgr = areas.Find("SGR");
  if (current == nullptr || sgr == nullptr) return name;
  auto group = current->GetField("GRUPO");
  if (!group.ok() || !group->is_number()) return name;
  char key[16];
  std::snprintf(key, sizeof key, "%02d%02d",
                static_cast<int>(group->number()) % 100, subgroup % 100);
  if (!sgr->Seek(Value::Text(key)).ok() || !sgr->Found()) return name;
  auto v = sgr->GetField("NOMESGRP");
  return v.ok() && v->is_text() ? v->text() : name;
}

// An empty `cnpj` makes the screen ask for one; a non-empty one puts it in return mode.
void Cademp(const std::string &cnpj) {
  ui::RoutineScope scope("CADEMP");
  Screen(cnpj).Run();
}

void RegisterCademp(expr::Registry &registry) {
  registry.Register("CADEMP", [](expr::Args a) -> Result<Value> {
    // Trailing blanks are trimmed from the argument, so a CNPJ made only of blanks also makes the
    // screen ask.
    Cademp(base::RightTrim(ui::ArgText(a, 0)));
    return Value();
  });
  registry.Register("INSGRP", ui::BrowseRoutine(InsGrp));
  registry.Register("INSSOC", ui::BrowseRoutine(InsSoc));
  registry.Register("SHOWSUB", [](expr::Args a) -> Result<Value> {
    return Value::Text(ShowSub(ui::ArgInt(a, 0)));
  });
}

}  // namespace vendarim::companies
