/*
 * Runs the data-entry screen that opens a bidding process and exposes its helpers to the
 * expression interpreter. Cadastro switches to a 43-row screen, opens the tables it needs and
 * checks the insert right. It then declares the form's private variables and loops over forms.
 * Each pass reads three groups of gets: ProxProc proposes a number between the first and second
 * group, and the lots are keyed by the form's process key after the second. Confirm then either
 * saves, re-reads, discards or leaves. Save writes the PRO record under a file lock after a fresh
 * duplicate check, then a first POS progress row whose place comes from SetorLic.
 */
#include "processes/cadastro.h"

#include <algorithm>
#include <cstdlib>

#include "base/clock.h"
#include "base/cp850.h"
#include "companies/groups.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "processes/lots.h"
#include "processes/screen_helpers.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/achoice.h"
#include "tui/alert.h"
#include "tui/read.h"
#include "ui/cgc.h"
#include "ui/getcalc.h"
#include "ui/held_wait.h"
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

// Highest process number per modality and year; ProxProc returns an empty string past it, since
// CNUMERO holds three digits.
constexpr int kLastNumber = 999;
// Colour pair of the highlighted gets on the lower part of the form.
constexpr char kBright[] = "W+/BG,W+/BG";

// A string at least n long is cut to n; otherwise the odd blank goes right, e.g. "Nome" in 35 gets
// 15 blanks left and 16 right.
std::string Centre(const std::string& s, size_t n) {
  if (s.size() >= n) return s.substr(0, n);
  size_t left = (n - s.size()) / 2;
  return std::string(left, ' ') + s + std::string(n - s.size() - left, ' ');
}

// Empty string when the named list has no items.
std::string First(const char* list) {
  auto items = ListOf(list);
  return items.empty() ? std::string() : items.front();
}

// Administrative process and protocol numbers are stored without blanks
// and "/", right-aligned.
std::string Squeeze(const std::string& s, size_t width) {
  // Leftmost characters are kept when too long; e.g. "12 34/5678" at width 10 gives "12345678"
  // with two leading blanks.
  std::string digits;
  for (char c : s) {
    if (c != ' ' && c != '/') digits += c;
  }
  if (digits.size() >= width) return digits.substr(0, width);
  return std::string(width - digits.size(), ' ') + digits;
}

// The form's values: private variables of the screen, visible by name to
// the routines it calls (the lots routines read the key parts).
void Declare(expr::Names::PrivateFrame& f) {
  // The names are declared in the frame Cadastro creates, so they vanish when it returns; CRESPN
  // and CRESPC are not among them and are assigned by Resp.
  for (const char* n :
       {"CLICITA",   "CTIPO",      "CANO",     "CCOMPL",   "CNUMERO",
        "CINTER",    "CSRP",       "CDISPUTA", "DINICIO",  "CIMEDIATA",
        "CPROCESSO", "CPROTOCOLO", "CREQUER",  "CPREEMP",  "CPI",
        "CND",       "CPIPPS",     "CNDPPS",   "COBJETO",  "NESTIMADO",
        "NQTD",      "CDEF",       "CLOTES",   "NGRUPO",   "NSUBGRUPO",
        "LGRTPROP",  "LGRTCTR",    "CFULCRO",  "NVALIDADE"}) {
    f.Declare(n);
  }
}

// Defaults of a new form.
void NewFormValues() {
  // The window is redrawn in the CCOR colour before the values are reset.
  Scr().SetColor(Names().Text("CCOR"));
  Scr().Clear(3, 0, 22, 79);
  ui::Win(2, 0, 5, 79, "PROCESSO DE LICITAÇÃO"_cp);
  dbf::WorkArea* pro = Areas().Find("PRO");
  base::Date today = base::Clock::Today();
  // List fields start on their list's first item, padded to a fixed width.
  Set("CLICITA", Value::Text(Pad(First("AMODAL"), 20)));
  Set("CTIPO", Value::Text(Pad(First("ATIPO"), 22)));
  Set("CANO", Value::Text(Pad(Text("XANO"), 4)));
  // Takes the complement of whatever PRO record is current; Cadastro stands PRO past its last
  // record before the first form.
  Set("CCOMPL", Value::Text(Pad(pro ? TextOf(*pro, "COMPL") : "", 1)));
  // Replaced by ProxProc's proposal after read 1.
  Set("CNUMERO", Value::Text("   "));
  Set("CDEF", Value::Text(Pad(First("ADEF"), 8)));
  Set("CINTER", Value::Text("NACIONAL     "));
  Set("CLOTES", Value::Text("N"));
  Set("NESTIMADO", Value::Number(0, 15, 2));
  Set("NQTD", Value::Number(1, 10, 0));
  Set("COBJETO", Value::Text(std::string(254, ' ')));
  Set("CFULCRO", Value::Text(std::string(255, ' ')));
  Set("CPREEMP", Value::Text(std::string(12, ' ')));
  Set("CPI", Value::Text(std::string(11, ' ')));
  Set("CPIPPS", Value::Text(std::string(11, ' ')));
  Set("CND", Value::Text(std::string(6, ' ')));
  Set("CNDPPS", Value::Text(std::string(6, ' ')));
  Set("CREQUER", Value::Text(std::string(15, ' ')));
  Set("CPROCESSO", Value::Text(std::string(10, ' ')));
  Set("CPROTOCOLO", Value::Text(std::string(10, ' ')));
  // Today only when the working year XANO is the current year, else an empty date; a non-numeric
  // XANO gives 0 and never matches.
  Set("DINICIO", Value::FromDate(today.year() == std::atoi(Text("XANO").c_str())
                                     ? today
                                     : base::Date()));
  // Read 1's modality check may blank this; Save turns a blank back into "N".
  Set("CSRP", Value::Text("N"));
  Set("CIMEDIATA", Value::Text("N"));
  Set("NGRUPO", Value::Number(0, 2, 0));
  Set("NSUBGRUPO", Value::Number(0, 2, 0));
  Set("CDISPUTA", Value::Text(Pad("N/A", 14)));
  Set("LGRTPROP", Value::Logical(false));
  Set("LGRTCTR", Value::Logical(false));
  Set("NVALIDADE", Value::Number(60, 3, 0));
}

// Binds a get to the variable of that name and adds it to the pending list; the returned reference
// lets callers chain SetValid, SetReader or SetColours.
tui::Get& Field(int row, int col, const char* var, const std::string& picture,
                const std::string& hint) {
  return tui::AddGet(tui::Get(row, col, tui::BindVariable(var), var)
                         .SetPicture(picture)
                         .SetHint(hint));
}

bool RunRead() {
  tui::ReadOptions o;
  // Row 42 is the last row of the 43-row form screen.
  o.hint_row = 42;
  o.hint_colour = "W+/BG";
  tui::Read(o);
  // False when the read ended with Esc; reads 1 and 2 use it to leave the form.
  return term::TheKeyboard().LastKey() != term::kKeyEsc;
}

// Without this the gets of the previous read would be read again.
void ClearGets() { tui::PendingGets().clear(); }

bool Read1() {
  ClearGets();
  term::Screen& s = Scr();
  ListField(3, 13, "CLICITA", ListOf("AMODAL"), 18, 35, "&Modalidade",
            "Selecione a modalidade, use o <ESPAÇO>, cursor e <ENTER>."_cp)
      .SetValid([](tui::Get&) {
        // The trimmed modality is searched as a substring of this dot-separated list; on a hit
        // CSRP is blanked, otherwise it is reset to "N", overwriting a typed "S".
        static const std::string kNoSrp =
            "PREGÃO ELETRÔNICO.PREGÃO PRESENCIAL.CONCORRÊNCIA PÚBLICA"_cp;
        std::string m = base::AllTrim(Text("CLICITA"));
        // An empty modality must not count, since find of an empty string succeeds at 0.
        bool blank = !m.empty() && kNoSrp.find(m) != std::string::npos;
        Set("CSRP", Value::Text(blank ? " " : "N"));
        // Always accepts; only the side effect on CSRP matters.
        return true;
      });
  ListField(
      3, 41, "CTIPO", ListOf("ATIPO"), 10, 64, "&Tipo",
      "Selecione o tipo da licitação, use o <ESPAÇO>, cursor e <ENTER>."_cp);
  ListField(3, 65, "CINTER", ScopeTexts(), 7, 78, "",
            "Informe se a licitação é NACIONAL ou INTERNACIONAL."_cp);
  s.Say(4, 2, "SRP?");
  Field(4, 6, "CSRP", "",
        "É Registro de Preços? (S/N) *Obrigatório informar"_cp)
      .SetValid(YesNo);
  ListField(
      4, 17, "CDISPUTA", ListOf("ADISPUTA"), 11, 32, "&Disputa",
      "Selecione o modo de disputa, use o <ESPAÇO>, cursor e <ENTER>."_cp);
  s.Say(4, 34, "Ano:");
  Field(4, 39, "CANO", "9999", "Digite o ano da licitação.  "_cp);
  return RunRead();
}

bool Read2() {
  ClearGets();
  term::Screen& s = Scr();
  s.Say(4, 44, "Nº"_cp);
  // Prefilled with ProxProc's proposal; the clerk may change it.
  Field(
      4, 46, "CNUMERO", "999",
      "Confirme o próximo número livre gerado pelo sistema ou modifique-o."_cp);
  Field(4, 49, "CCOMPL", "@!",
        "Só use para diferenciar números de licitação duplicados. (A, B...)"_cp)
      .SetValid([](tui::Get& g) {
        // The typed complement is assigned first so FormProcessKey builds the key from it.
        g.Assign();
        dbf::WorkArea* pro = Areas().Find("PRO");
        // Without PRO there is nothing to check against, so the value is accepted.
        if (pro == nullptr) return true;
        KeepPlace keep(pro);
        Report(pro->SetOrder("PROC"));
        Report(pro->Seek(Value::Text(FormProcessKey())));
        // A taken key refuses the value, so the clerk must change the number or the complement.
        return pro->Found() ? JaExiste() : true;
      });
  s.Say(4, 52, "Início:"_cp);
  Field(4, 60, "DINICIO", "",
        "Informe a data de autuação do processo na licitação. Pode colocar "
        "outra data!"_cp)
      .SetValid([](tui::Get& g) {
        // A non-date becomes an empty date; Resp always returns true, so this never refuses and
        // only fills CRESPN and CRESPC for the date.
        Value v = g.VarGet();
        return Resp(v.is_date() ? v.date() : base::Date());
      });
  s.Say(4, 69, "Imediata?");
  Field(4, 78, "CIMEDIATA", "",
        "É para entrega imediata (em 30 dias)? (S/N) *Obrigatório informar"_cp)
      .SetValid(YesNo);
  return RunRead();
}

// The plain text fields of read 3: label, field, picture, hint.
struct TextField {
  // Labels and hints are kept as UTF-8 here and converted to CP850 when Read3 draws them.
  int label_row, label_col;
  const char* label;
  int row, col;
  const char* var;
  const char* picture;
  const char* hint;
};

// Array order is the order the gets are read in.
constexpr TextField kRead3Texts[] = {
    {7, 2, "Nº", 7, 5, "CPROCESSO", "@ 99999/9999",
     "Informe o nº do processo administrativo e o ano com 4 dígitos."},
    {7, 21, "Protocolo", 7, 31, "CPROTOCOLO", "@ 99999/9999",
     "Informe o nº do protocolo e ano com 4 dígitos.                "},
    {7, 42, "Requerente:", 7, 54, "CREQUER", "@!",
     "Informe o setor interessado, a gerência solicitante.          "},
    {10, 2, "Pré-empenho:", 10, 15, "CPREEMP", "@!",
     "Informe o nº do pré-empenho, se houver."},
    {10, 28, "PI:", 10, 32, "CPI", "@!",
     "Informe o Plano Interno do Material, se for o caso."},
    {10, 43, "ND:", 10, 47, "CND", "999999",
     "Informe a Natureza de Despesa do Material."},
    {10, 54, "PI:", 10, 58, "CPIPPS", "@!",
     "Informe o Plano Interno do Serviço, se for o caso."},
    {10, 69, "ND:", 10, 73, "CNDPPS", "999999",
     "Informe a Natureza de Despesa do Serviço, se for o caso."},
    {13, 2, "Descrição:", 13, 13, "COBJETO", "@!S65",
     "Veja no Termo de Referência. Coloque '(DIVERSOS)' no final, se vários "
     "materiais."},
};

void Read3(bool direct) {
  ClearGets();
  term::Screen& s = Scr();
  for (const TextField& f : kRead3Texts) {
    s.Say(f.label_row, f.label_col, base::Utf8ToCp850(f.label));
    // Each label is drawn before its get so it sits to the get's left.
    Field(f.row, f.col, f.var, f.picture, base::Utf8ToCp850(f.hint));
  }
  s.Say(14, 2, "Valor estimado: R$");
  Field(14, 21, "NESTIMADO", "@E 99,999,999.99", "Busque no PPS/PCM e informe.")
      .SetReader(ui::GetCalc);
  s.Say(14, 35, "Qtd.");
  Field(14, 40, "NQTD", "@R 999999",
        "Informe a quantidade referente ao objeto ou de lotes deste processo")
      .SetReader(ui::GetCalc);
  ListField(14, 47, "CDEF", ListOf("ADEF"), 19, 56, "",
            "Informe se é MATERIAL, SERVIÇO ou OBRA de engenharia."_cp);
  s.SayColour(14, 58, "LOTES? (S/N)", "W+/W");
  Field(14, 71, "CLOTES", "@!",
        "Informe 'S' caso a licitação tenha mais de 1 lote, depois tecle "
        "<Insert> para cadastrar."_cp)
      .SetColours(kBright)
      .SetValid([](tui::Get& g) {
        // On "S" the lots window opens at once so the lots can be entered now.
        if (!YesNo(g)) return false;
        if (g.VarGet().text() == "S") ShowLots(/*opening=*/true, true);
        return true;
      });
  s.SayColour(24, 2, "Grupo........:", "W+/W");
  Field(24, 17, "NGRUPO", "99",
        "Informe o grupo da atividade econômica associada ao objeto da "
        "licitação   "_cp)
      .SetColours(kBright)
      .SetValid([](tui::Get& g) {
        // Shows the group's name when it is found.
        return companies::ValGrp(g.AsObject(), /*show_name=*/true);
      });
  s.SayColour(25, 2, "Especialidade:", "W+/W");
  Field(25, 17, "NSUBGRUPO", "99",
        "Informe o subgrupo da atividade econômica associada ao objeto da "
        "licitação"_cp)
      .SetColours(kBright)
      .SetValid([](tui::Get& g) {
        // The subgroup is checked against the current NGRUPO, so the group get must come before
        // this one.
        return companies::ValSub2(g.AsObject(), /*show_name=*/true,
                                  static_cast<int>(Names().Number("NGRUPO")));
      });
  // Only editable when the modality does not start with "PREG".
  AddCheckBox(28, "LGRTPROP", "&Proposta/Participação"_cp)
      ->SetWhen(
          [](tui::Get&) { return Text("CLICITA").substr(0, 4) != "PREG"; });
  AddCheckBox(29, "LGRTCTR", "&Contrato");
  // Direct contracting also asks for the legal basis and its responsible person; CRESPN and CRESPC
  // were already filled by Resp from the start date.
  if (direct) {
    Field(32, 2, "CFULCRO", "@!S75",
          "Informe o fundamento legal da contratação direta.      "_cp)
        .SetColours(kBright);
    s.SayColour(33, 2, "Responsável:"_cp, "W+/W");
    Field(33, 15, "CRESPN", "@!S30",
          "Informe o nome do responsável legal pela fundamentação."_cp)
        .SetColours(kBright);
    s.SayColour(33, 53, "CPF:", "W+/W");
    Field(33, 58, "CRESPC", "@R 999.999.999-99",
          "Informe o CPF do responsável legal pela fundamentação. "_cp)
        .SetColours(kBright)
        .SetValid(ResponsibleCpfValid);
  }
  // The result is ignored: Esc in read 3 still goes on to the group check and the confirmation.
  RunRead();
}

// Group 0 and subgroup 0 stand for a group that GRUPOS does not hold.
void CheckGroup() {
  // The group is sought as two digits, e.g. 7 as "07"; a failed order or seek resets both group
  // and subgroup to 0.
  dbf::WorkArea* grp = Areas().Find("GRP");
  if (grp == nullptr) return;
  KeepPlace keep(grp);
  bool found = false;
  if (grp->SetOrder("GRUPO").ok()) {
    char code[8];
    std::snprintf(code, sizeof code, "%02d",
                  static_cast<int>(Names().Number("NGRUPO")));
    Report(grp->Seek(Value::Text(code)));
    found = grp->Found();
  }
  if (!found) {
    Set("NGRUPO", Value::Number(0, 2, 0));
    Set("NSUBGRUPO", Value::Number(0, 2, 0));
  }
}

// kDuplicate means the key was taken by the time of saving; the other failures keep the form as
// typed.
enum class SaveResult { kSaved, kDuplicate, kFailed };

// Writes the process record under PRO's file lock after looking the key up
// again, then the first progress row.
SaveResult Save(const std::string& key) {
  dbf::WorkAreas& areas = Areas();
  dbf::WorkArea* pro = areas.Find("PRO");
  dbf::WorkArea* pos = areas.Find("POS");
  // Both tables must be open; nothing is written otherwise.
  if (pro == nullptr || pos == nullptr) return SaveResult::kFailed;
  // A blank CSRP, left by the modality check, is stored as "N".
  if (base::AllTrim(Text("CSRP")).empty()) Set("CSRP", Value::Text("N"));
  {
    // ui::Insere and ui::LockReg take no area, so PRO is made the selected area for them here.
    dbf::ScopedSelect sel(areas, pro->number());
    // The file lock shuts out every other saver between the look-up and
    // the append, so the key cannot be taken in between. It is tried, not
    // waited for in the kernel: while another station holds it the clerk
    // sees why and for how long, and Esc (or the bound) gives the save up
    // with nothing written; the form stays as typed.
    Status lock = ui::WaitWhileHeld(
        {"Outra estação está gravando na tabela de processos."_cp},
        [pro] { return pro->LockFile(/*wait=*/false); },
        {.in_box = true, .esc = "<Esc> não grava."_cp});
    // Esc gives up silently; the clerk asked for it.
    if (lock.code() == StatusCode::kCancelled) return SaveResult::kFailed;
    if (lock.code() == StatusCode::kTimeout) {
      tui::Alert("Tempo de espera esgotado. O processo não foi gravado."_cp);
      return SaveResult::kFailed;
    }
    if (!lock.ok()) {
      Report(lock);
      return SaveResult::kFailed;
    }
    // The key is sought again under the lock because another station may have saved it since
    // Read2's check; the file lock is released before returning.
    Report(pro->SetOrder("PROC"));
    Report(pro->Seek(Value::Text(key)));
    if (pro->Found()) {
      Report(pro->Unlock());
      return SaveResult::kDuplicate;
    }
    ui::Insere();
    // The new record must be locked before fields are written; a failure releases the file lock
    // too.
    if (!ui::LockReg()) {
      Report(pro->Unlock());
      return SaveResult::kFailed;
    }
    // INTERNAC is true only when the scope starts with "INTER", so "NACIONAL" gives false.
    std::string inter = Text("CINTER");
    // NUMERO is the integer of the padded text, e.g. "  7" gives 7; PROCESSO and PROTOCOLO are
    // squeezed, and FULCRO is kept only for direct contracting.
    std::vector<std::pair<const char*, Value>> fields = {
        {"MODALIDADE", Value::Text(Text("CLICITA"))},
        {"NUMERO", Value::Number(std::atoi(Text("CNUMERO").c_str()))},
        {"ANO", Value::Text(Text("CANO"))},
        {"COMPL", Value::Text(Text("CCOMPL"))},
        {"TIPO", Value::Text(Text("CTIPO"))},
        {"INTERNAC", Value::Logical(inter.substr(0, 5) == "INTER")},
        {"SRP", Value::Text(Text("CSRP"))},
        {"DISPUTA", Value::Text(Text("CDISPUTA"))},
        {"IMEDIATA", Value::Text(Text("CIMEDIATA"))},
        {"PROCESSO", Value::Text(Squeeze(Text("CPROCESSO"), 15))},
        {"PROTOCOLO", Value::Text(Squeeze(Text("CPROTOCOLO"), 10))},
        {"REQUERENTE", Value::Text(Text("CREQUER"))},
        {"PREEMPENHO", Value::Text(Text("CPREEMP"))},
        {"PI", Value::Text(Text("CPI"))},
        {"ND", Value::Text(Text("CND"))},
        {"PIPPS", Value::Text(Text("CPIPPS"))},
        {"NDPPS", Value::Text(Text("CNDPPS"))},
        {"OBJETO", Value::Text(Text("COBJETO"))},
        {"ESTIMADO", Value::Number(Names().Number("NESTIMADO"))},
        {"QUANTIDADE", Value::Number(Names().Number("NQTD"))},
        {"DEFINICAO", Value::Text(Text("CDEF"))},
        {"GRUPO", Value::Number(Names().Number("NGRUPO"))},
        {"SUBGRUPO", Value::Number(Names().Number("NSUBGRUPO"))},
        {"GRTPROP", Value::Logical(Names().Logical("LGRTPROP"))},
        {"GRTCTR", Value::Logical(Names().Logical("LGRTCTR"))},
        {"FULCRO",
         Value::Text(DirectContracting(Text("CLICITA")) ? Text("CFULCRO")
                                                        : std::string())},
        {"RESPNOME", Value::Text(Text("CRESPN"))},
        {"RESPCPF", Value::Text(Text("CRESPC"))},
        {"INICIO", Names().Get("DINICIO")},
        {"VALIDADE", Value::Number(60)},
        {"TRESULTADO", Value::Number(6)},
        {"SIGN", Value::Number(0)},
    };
    // Each write is reported on its own; a failing field does not stop the rest.
    for (auto& [name, value] : fields) Report(pro->PutField(name, value));
    Report(pro->Unlock());
    Report(pro->Commit());
  }
  // The place is worked out before POS is selected; SetorLic may show dialogs and selects US
  // itself when it renames a user.
  std::string place = SetorLic();
  dbf::ScopedSelect sel(areas, pos->number());
  ui::Insere();
  if (ui::LockReg()) {
    // The progress row repeats the process key parts so it can be found with the process.
    Report(pos->PutField("MODALIDADE", Value::Text(Text("CLICITA"))));
    Report(pos->PutField("NUMERO",
                         Value::Number(std::atoi(Text("CNUMERO").c_str()))));
    Report(pos->PutField("ANO", Value::Text(Text("CANO"))));
    Report(pos->PutField("COMPL", Value::Text(Text("CCOMPL"))));
    Report(pos->PutField("DATA", Names().Get("DINICIO")));
    // Only the first five characters of the clock's time are kept.
    Report(
        pos->PutField("HORA", Value::Text(base::Clock::Time().substr(0, 5))));
    Report(pos->PutField("HISTORICO",
                         Value::Text("AUTUAÇÃO DO PROCESSO LICITATÓRIO."_cp)));
    Report(pos->PutField("LUGAR", Value::Text(place)));
  }
  Report(pos->Unlock());
  Report(pos->Commit());
  return SaveResult::kSaved;
}

bool EntryAllowed() {
  ui::GroupRights r = ui::CurrentRights();
  // Group "001" always enters; any other group needs the insert right.
  return r.group == "001" || r.inserir;
}

// Entry step 2. A table that does not open (another station holds it
// exclusively) has been named in ABREDBF's box; the screen then goes back.
bool OpenTables() {
  // RSP is ordered by POSSE because Resp soft-seeks it by date.
  if (!ui::AbreDbf("RESPONSA", "RSP")) return false;
  Report(Areas().Find("RSP")->SetOrder("POSSE"));
  // The && chain stops at the first table that does not open.
  return ui::AbreDbf("GRUPOS", "GRP") && ui::AbreDbf("SUBGRUPO", "SGR") &&
         ui::AbreDbf("POSICAO", "POS") && ui::AbreDbf("LOTES", "LT") &&
         ui::AbreDbf("PROCESSO", "PRO");
}

// The lots of a key the form gives up go, unless a saved process owns it.
void GiveUp(std::string* lots_key) {
  // An empty key has no lots to discard, but the new lots are forgotten either way.
  if (!lots_key->empty()) DiscardLots(*lots_key);
  lots_key->clear();
  ForgetNewLots();
}

}  // namespace

// The prefix is modality padded to 20 plus year padded to 4; the next number is one past the
// NUMERO of the last record in that prefix's run, e.g. a run ending on 5 gives "  6". No PRO or no
// record gives "  1".
std::string ProxProc(const std::string& prefix) {
  dbf::WorkArea* pro = Areas().Find("PRO");
  if (pro == nullptr) return "  1";
  KeepPlace keep(pro);
  Report(pro->SetOrder("PROC"));
  Report(pro->GoTop());
  int result = 1;
  Report(pro->Seek(Value::Text(prefix)));
  if (pro->Found()) {
    int last = 0;
    // Walks the run in PROC order and keeps the last NUMERO met, not a maximum computed apart.
    while (!pro->Eof() &&
           TextOf(*pro, "MODALIDADE") + TextOf(*pro, "ANO") == prefix) {
      last = static_cast<int>(NumberOf(*pro, "NUMERO"));
      Report(pro->Skip(1));
    }
    result = last + 1;
  }
  // After 999 there is no free number; ReadPass alerts on the empty result.
  if (result > kLastNumber) return "";
  std::string digits = std::to_string(result);
  // Right-aligned in three characters, e.g. 42 gives " 42".
  return std::string(3 - digits.size(), ' ') + digits;
}

// Returns false so it can serve directly as a refusing valid result.
bool JaExiste() {
  tui::Alert("JÁ EXISTE!"_cp);
  return false;
}

// Blanks CRESPN and CRESPC, then looks for the RSP record whose POSSE is on or before the date and
// whose exit holds it. Example: A took office on day 10 and B on day 20, neither left; for day 15
// the soft seek lands on B, steps back to A and takes A. For day 5 it lands on A, steps back to
// Bof and leaves blanks. Always returns true.
bool Resp(base::Date date) {
  Names().Assign("CRESPN", Value::Text(std::string(35, ' ')));
  Names().Assign("CRESPC", Value::Text(std::string(11, ' ')));
  dbf::WorkArea* rsp = Areas().Find("RSP");
  if (rsp == nullptr) return true;
  auto holds = [&] {
    base::Date out = DateOf(*rsp, "SAIDA");
    // The person holds the post with no exit date or an exit on or after the date.
    return out.empty() || !(out < date);
  };
  auto take = [&] {
    Names().Assign("CRESPN", Value::Text(Pad(TextOf(*rsp, "NOME"), 35)));
    Names().Assign("CRESPC", Value::Text(Pad(TextOf(*rsp, "CPF"), 11)));
  };
  Report(rsp->Seek(Value::FromDate(date), /*soft=*/true));
  // An exact POSSE match is taken only if that person still holds the post.
  if (!rsp->Eof() && DateOf(*rsp, "POSSE") == date && holds()) {
    take();
    return true;
  }
  if (rsp->Eof()) {
    // Past the end every start is before the date, so the last record is the candidate.
    Report(rsp->GoBottom());
  } else {
    Report(rsp->Skip(-1));
    // No earlier start: the names stay blank.
    if (rsp->Bof()) return true;
  }
  if (!rsp->Eof() && holds()) take();
  return true;
}

std::string SetorLic() {
  dbf::WorkAreas& areas = Areas();
  dbf::WorkArea* us = areas.Find("US");
  dbf::WorkArea* rsp = areas.Find("RSP");
  // Without the user table the place is 15 blanks.
  if (us == nullptr) return std::string(15, ' ');
  std::string result;
  {
    Report(us->SetOrder("CODIGO"));
    Report(us->Seek(Value::Text("001")));
    // User "001"'s LOTACAO is the default place returned whenever no better one is found.
    result = TextOf(*us, "LOTACAO");
    Report(us->Seek(Value::Text(Pad(Text("XOPERADOR"), 3))));
  }
  if (rsp == nullptr) return result;
  KeepPlace keep_rsp(rsp);
  KeepPlace keep_us(us);
  Report(rsp->SetOrder("POSSE"));
  // The last record in POSSE order, the latest to take office, is taken as the head of the bidding
  // sector.
  Report(rsp->GoBottom());
  if (rsp->Eof()) return result;
  std::string head = TextOf(*rsp, "NOME");
  if (base::AllTrim(head).empty()) return result;
  Report(us->SetOrder("NOME"));
  Report(us->Seek(Value::Text(head)));
  // An exact name match in US gives that user's LOTACAO with no question.
  if (us->Found()) return TextOf(*us, "LOTACAO");

  // The first name: up to and including the first blank, or the first
  // blank from the fourth character on when the name starts with a short
  // word ("JO SILVA" -> "JO SILVA ").
  size_t blank = head.find(' ');
  // E.g. "ANA MARIA" has its blank at 3, not under 3, so the first name is "ANA ".
  if (blank != std::string::npos && blank < 3) blank = head.find(' ', 3);
  std::string first =
      blank == std::string::npos ? head : head.substr(0, blank + 1);
  Report(us->Seek(Value::Text(first)));
  if (!us->Found()) return result;
  struct Candidate {
    uint32_t recno;
    std::string line, name, sector;
  };
  std::vector<Candidate> found;
  // Collects every user whose NOME starts with the first name, in NOME order, with a display line
  // for the list.
  for (; !us->Eof() && TextOf(*us, "NOME").rfind(first, 0) == 0;
       Report(us->Skip(1))) {
    std::string sep = "│"_cp;
    std::string line =
        Pad(TextOf(*us, "CODIGO"), 3) + sep + Pad(TextOf(*us, "USUARIO"), 10) +
        sep + Pad(TextOf(*us, "NOME"), 35) + sep +
        Pad(TextOf(*us, "CARGO"), 15) + sep + Pad(TextOf(*us, "LOTACAO"), 15);
    found.push_back(
        {us->RecNo(), line, TextOf(*us, "NOME"), TextOf(*us, "LOTACAO")});
  }
  auto confirm = [&](const Candidate& c) {
    return tui::Alert("Confirma '" + base::AllTrim(c.name) + "' ?",
                      {" Sim ", " Não "_cp}) == 1;
  };
  // Only a user confirmed on screen gets the head's full name, so the next
  // opening finds him at once; a guess never rewrites anybody's name.
  auto adopt = [&](const Candidate& c) {
    // The record is gone to before US is selected because LockReg acts on the selected area; the
    // sector is taken even when the lock fails.
    Report(us->GoTo(c.recno));
    dbf::ScopedSelect sel(areas, us->number());
    if (ui::LockReg()) {
      Report(us->PutField("NOME", Value::Text(head)));
      Report(us->Unlock());
      Report(us->Commit());
    }
    result = c.sector;
  };
  term::Screen& s = Scr();
  // Screen and colour are saved here and put back before returning, whatever was chosen.
  std::string saved = s.SaveScreen();
  std::string colour = s.GetColor();
  // One candidate only needs a yes; several need a pick from a list.
  if (found.size() == 1) {
    if (confirm(found[0])) adopt(found[0]);
  } else {
    tui::Alert(
        "O mesmo nome do responsável pelo setor de licitação não consta no "
        "cadastro"_cp);
    ui::MsgRoda(
        "Informe quem é a pessoa responsável pelo setor de licitação dessa "
        "lista"_cp,
        "W+/BG");
    int count = static_cast<int>(found.size());
    // The window grows with the list, e.g. 3 candidates give bottom 19, but never past the row
    // above the screen's last.
    int bottom = std::min(16 + count, s.MaxRow() - 1);
    ui::TrJanela(14, 2, bottom, 77, "GR+/R",
                 "Quem é a pessoa responsável pelo setor de licitação?"_cp);
    s.SayColour(15, 3,
                "Cód│Usuário(a)│"_cp + Centre("Nome", 35) + "│"_cp +
                    Centre("Cargo", 15) + "│Lotação"_cp,
                "W+/B");
    std::vector<std::string> lines;
    for (const auto& c : found) lines.push_back(c.line);
    for (;;) {
      int pick = tui::AChoice(16, 3, bottom - 1, 76, lines);
      // AChoice's pick is 1-based; 0 means the list was left and the default place stands.
      if (pick == 0) break;
      const Candidate& c = found[pick - 1];
      // The name starts at 15: code 3 + separator 1 + user 10 + separator 1, the CP850 separator
      // being one byte.
      std::string name = c.line.substr(15, 35);
      Report(us->Seek(Value::Text(name)));
      // A name not found again or not confirmed brings the list back.
      if (us->Found() && confirm(c)) {
        adopt(c);
        break;
      }
    }
  }
  s.RestoreScreen(saved);
  s.SetColor(colour);
  return result;
}

namespace {

// What the form does after one pass of reading.
enum class Step { kLeave, kAgain, kNewForm };

// Entry step 1: the 43-row screen with the frame's last two rows kept at
// its foot; what the screen looked like before, to put back on leaving.
struct FormScreen {
  // The whole screen and colour from before the 43-row switch, put back by CloseFormScreen.
  std::string saved, colour;
};

FormScreen OpenFormScreen() {
  term::Screen& s = Scr();
  FormScreen before{s.SaveScreen(), s.GetColor()};
  s.SetColor(Names().Text("CCOR"));
  // Rows 23 and 24 of the 25-row screen are saved so they can reappear at rows 41 and 42 after the
  // switch.
  std::string kept = s.SaveRegion(23, 0, 24, 79);
  (void)s.SetMode(43, 80);
  s.Clear(20, 0, 42, 79);
  s.RestoreRegion(41, 0, 42, 79, kept);
  return before;
}

void CloseFormScreen(const FormScreen& before) {
  term::Screen& s = Scr();
  (void)s.SetMode(25, 80);
  s.RestoreScreen(before.saved);
  s.SetColor(before.colour);
}

// Entry step 3: the refusal of a user without the insert right.
void RefuseEntry() {
  tui::Alert("ACESSO NEGADO");
  // The box names the refusal after the alert.
  ui::MsgBox("Você não tem permissão para entrar nessa área do sistema"_cp,
             "ACESSO NEGADO", "GR+/R", "R/GR+*", 2);
}

// Entry step 5: PRO past its last record, so the first form's complement
// starts blank.
void StandPastLastProcess() {
  dbf::WorkArea* pro = Areas().Find("PRO");
  if (pro == nullptr) return;
  auto count = pro->RecCount();
  // E.g. 120 records gives GoTo(121), past the end; a failed count goes to 0.
  Report(pro->GoTo(count.ok() ? *count + 1 : 0));
}

// Reading steps 11 to 13: the message bar, the warnings, the confirmation
// and what its answer does with the form's key and lots.
Step Confirm(const std::string& key, std::string* lots_key) {
  term::Screen& s = Scr();
  s.SayColour(42, 0,
              Centre("Sim=Grava. Não=Corrige. Aborta=Descarta. Sai=sai do "
                     "cadastro."_cp,
                     80),
              "W+/BG");
  // These warnings do not block; the confirmation follows either way.
  if (base::AllTrim(Text("COBJETO")).empty())
    tui::Alert("Você esqueceu de cadastrar o OBJETO!"_cp);
  if (Names().Number("NESTIMADO") == 0)
    tui::Alert("Você esqueceu de cadastrar o VALOR ESTIMADO!"_cp);
  int answer =
      tui::Alert("CONFIRMA DADOS?", {"Sim", "Não"_cp, "Aborta", "Sai"});
  // The lots order is released before any answer; the next pass rebuilds it with MakeLotsOrder.
  ReleaseLotsOrder();
  switch (answer) {
    case 1: {
      SaveResult r = Save(key);
      if (r == SaveResult::kSaved) {
        // The saved process now owns the lots, so the key is cleared without discarding them.
        lots_key->clear();
        ForgetNewLots();
        return Step::kNewForm;
      }
      if (r == SaveResult::kDuplicate) {
        // Another workstation saved this key since the proposal.
        JaExiste();
        GiveUp(lots_key);
      }
      // A failed save also keeps the form so the clerk can retry.
      return Step::kAgain;
    }
    case 2:
      return Step::kAgain;
    case 3:
      GiveUp(lots_key);
      return Step::kNewForm;
    case 4:
      GiveUp(lots_key);
      return Step::kLeave;
    default:
      // Any other answer, such as leaving the alert, discards the lots and clears the form area
      // for a new form.
      GiveUp(lots_key);
      s.Clear(5, 0, 30, 79);
      return Step::kNewForm;
  }
}

// One pass of reading over the form (steps 1 to 10), then the
// confirmation. `lots_key` is the key the form's lots were entered under.
Step ReadPass(std::string* lots_key) {
  term::Screen& s = Scr();
  s.SetColor(Names().Text("CCOR"));
  s.Clear(6, 0, 40, 79);
  ClearGets();
  s.SetCursor(term::CursorShape::kNormal);
  // Esc in read 1 or read 2 leaves the screen; the caller discards the lots.
  if (!Read1()) return Step::kLeave;
  bool direct = DirectContracting(Text("CLICITA"));
  // Direct contracting is always for immediate delivery.
  if (direct) Set("CIMEDIATA", Value::Text("S"));
  std::string proposal =
      ProxProc(Pad(Text("CLICITA"), 20) + Pad(Text("CANO"), 4));
  if (proposal.empty()) {
    tui::Alert(
        "Não há número livre: esta modalidade já usou o número 999 neste "
        "ano."_cp);
    // The values are kept so the clerk can change modality or year.
    return Step::kAgain;
  }
  Set("CNUMERO", Value::Text(proposal));
  if (!Read2()) return Step::kLeave;
  std::string key = FormProcessKey();
  // Lots entered under a previous key are discarded when the number or complement changed.
  if (!lots_key->empty() && *lots_key != key) GiveUp(lots_key);
  *lots_key = key;
  DrawFormWindows(direct);
  MakeLotsOrder(key);
  // Shows the lots under the new key without letting them be edited here.
  ShowLots(/*opening=*/true, /*interactive=*/false);
  // Kept so DropRefusedCpf can compare the CPF after read 3.
  Value cpf_before = Names().Get("CRESPC");
  Read3(direct);
  DropRefusedCpf(cpf_before);
  // The group is checked before confirming so an unknown group is saved as 0.
  CheckGroup();
  return Confirm(key, lots_key);
}

// New forms until the user leaves.
void RunForms() {
  // The lots key survives passes of one form; kAgain re-reads without resetting values, kNewForm
  // resets them, kLeave ends.
  std::string lots_key;
  ForgetNewLots();
  Step step = Step::kNewForm;
  while (step == Step::kNewForm) {
    NewFormValues();
    do {
      step = ReadPass(&lots_key);
    } while (step == Step::kAgain);
  }
  // Lots of a form left unsaved are discarded on the way out.
  GiveUp(&lots_key);
  ReleaseLotsOrder();
}

}  // namespace

void Cadastro() {
  // Order matters: screen, tables, PATUAL, rights, desktop, PRO position, private frame, then the
  // forms.
  ui::RoutineScope routine("CADASTRO");
  FormScreen before = OpenFormScreen();
  // A table that does not open returns to the previous screen.
  if (!OpenTables()) {
    CloseFormScreen(before);
    return;
  }
  Names().Assign("PATUAL", Value::Text(ui::Prg()));
  if (!EntryAllowed()) {
    RefuseEntry();
    CloseFormScreen(before);
    return;
  }
  ui::Desktop("CADASTRO DE ABERTURA DE LICITAÇÃO"_cp);
  ui::Prg();
  StandPastLastProcess();
  // The frame lives until Cadastro returns, which ends the form's variables.
  expr::Names::PrivateFrame frame(Names());
  Declare(frame);
  RunForms();
  CloseFormScreen(before);
}

void RegisterCadastro(expr::Registry& registry) {
  registry.Register("CADASTRO", ui::ScreenRoutine(Cadastro));
  // The first argument is the modality-and-year prefix.
  registry.Register("PROXPROC", [](expr::Args a) -> Result<Value> {
    return Value::Text(ProxProc(ui::ArgText(a, 0)));
  });
  registry.Register("JAEXISTE", [](expr::Args) -> Result<Value> {
    return Value::Logical(JaExiste());
  });
  registry.Register("RESP", [](expr::Args a) -> Result<Value> {
    const Value& d = expr::Arg(a, 0);
    // A non-date argument looks up the empty date.
    return Value::Logical(Resp(d.is_date() ? d.date() : base::Date()));
  });
  registry.Register("SETORLIC", [](expr::Args) -> Result<Value> {
    return Value::Text(SetorLic());
  });
  RegisterLots(registry);
}

}  // namespace vendarim::processes
