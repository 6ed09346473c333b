/*
 * Keeps the managers and inspectors of each contract in GESTAO (alias GES) and answers whether the
 * operator works on a contract. Lookups of user names and registration numbers seek in US, and
 * UserField and RoleHolder finish with UsersBackOnOperator. Gestao loops reading a contract
 * number, shows its term and values from AtuCtr, then browses that contract's GES rows under a
 * temporary order. In that browse GesCtr appends rows, and ValUser checks a typed user code,
 * offering PickUser's list. GES is closed after each contract and reopened at the start of the
 * next pass.
 */
#include "contracts/gestao.h"

#include <algorithm>
#include <vector>

#include "base/cp850.h"
#include "base/date.h"
#include "base/number.h"
#include "companies/groups.h"
#include "contracts/atuctr.h"
#include "contracts/contract_kit.h"
#include "contracts/contract_number.h"
#include "dbf/work_areas.h"
#include "term/keys.h"
#include "tui/achoice.h"
#include "tui/alert.h"
#include "tui/edit_buffer.h"
#include "tui/get.h"
#include "tui/read.h"
#include "ui/navegar.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"
#include "ui/window_kit.h"
#include "ui/rights.h"

namespace vendarim::contracts {

using namespace vendarim::literals;
using expr::Value;

namespace {

// Seeks a user code in US (tag CODIGO); the caller puts US back.
bool SeekUser(dbf::WorkArea& us, const std::string& code) {
  std::string key = code;
  // Pads to the three-character key width with spaces, so "5" seeks "5  "; callers zero-fill first
  // through UserCode.
  key.resize(3, ' ');
  return us.SetOrder("CODIGO").ok() && us.Seek(Value::Text(key)).ok() &&
         us.Found();
}

// A field of the user with that code (zero-filled), or "" when none.
std::string UserField(const std::string& code, const char* field,
                      bool* found = nullptr) {
  dbf::WorkArea* us = ui::TheWorkAreas().Find("US");
  std::string out;
  bool hit = false;
  if (us != nullptr) {
    // The code is zero-filled before the seek, so " 5" finds user "005".
    hit = SeekUser(*us, UserCode(code));
    if (hit) out = FieldText(us, field);
    UsersBackOnOperator();
  }
  if (found != nullptr) *found = hit;
  return out;
}

std::string PadC(const std::string& text, size_t width) {
  if (text.size() >= width) return text.substr(0, width);
  // PadC("NOME", 35) gives left = (35-4)/2 = 15 spaces and right = 35-4-15 = 16; longer text is
  // cut to the width.
  size_t left = (width - text.size()) / 2;
  return std::string(left, ' ') + text +
         std::string(width - text.size() - left, ' ');
}

void Box(int t, int l, int b, int r, const std::string& title) {
  ui::Win(t, l, b, r, title);
}

ui::NavegarArgs ManagerLists() {
  ui::NavegarArgs a;
  a.titles = {"Código"_cp, "Nome",        "Matrícula"_cp,  "G/F",
              "Desde",     "Nomeação"_cp, "Destituição"_cp};
  a.columns = {"CODIGO",
               "GESNOME(GES->CODIGO)",
               "GESMAT(GES->CODIGO)",
               "GESTAO",
               "INICIO",
               "NOMEACAO",
               "FIM"};
  a.pictures = {"999", "@S20", "", "@!", "", "@!", ""};
  // Name and registration are computed from the user code, so ".F." keeps them read-only.
  a.conditions = {".T.", ".F.", ".F.", ".T.", ".T.", ".T.", ""};
  a.validations = {"VALUSER(GETACTIVE(),.F.,.F.,.F.,VVALOR)",
                   ".T.",
                   ".T.",
                   ".T.",
                   ".T.",
                   ".T.",
                   ""};
  a.hints = {"Digite o código do usuário do gestor ou fiscal no sistema"_cp,
             "Nome da pessoa",
             "Matrícula"_cp,
             "G ou F = (G)estor ou (F)iscal",
             "Informe a data da nomeação"_cp,
             "Informe o documento de nomeação"_cp,
             "Informe a data do fim do contrato ou a data da destituição"_cp};
  return a;
}

std::string Money(double n) {
  return tui::EditBuffer::Display(Value::Number(n, 15, 2), "@E 999,999,999.99");
}

// The picked user's code, or "" on Esc (step 4 of VALUSER).
std::string PickUser() {
  term::Screen& s = Scr();
  dbf::WorkArea* us = ui::TheWorkAreas().Find("US");
  if (us == nullptr) return "";
  std::vector<std::string> items, codes;
  {
    KeepPlace keep(us);
    Report(us->SetOrder("CODIGO"));
    for (Report(us->GoTop()); !us->Eof(); Report(us->Skip(1))) {
      std::string name = FieldText(us, "NOME");
      name.resize(35, ' ');
      std::string place = FieldText(us, "LOTACAO");
      place.resize(15, ' ');
      std::string code = UserCode(FieldText(us, "CODIGO"));
      codes.push_back(code);
      // Each item is the code, the name padded to 35 and the place padded to 15, split by bars.
      items.push_back(code + "│"_cp + name + "│"_cp + place);
    }
  }
  if (items.empty()) return "";
  const int row = s.Row(), col = s.Col();
  // Rows left below the cursor, at least one. With MaxRow 24, the cursor on row 10 and 50 users,
  // min(50, 24-2-10) = 12 rows.
  const int height = std::max(
      1, std::min(static_cast<int>(items.size()), s.MaxRow() - 2 - row));
  // Capped at 78-col so the right border, col+width+1, stays within column 79; never under 3.
  const int width =
      std::max(3, std::min(static_cast<int>(items[0].size()), 78 - col));
  // The names declared here are read by ABARRA during AChoice and belong to this frame, which ends
  // when PickUser returns.
  expr::Names::PrivateFrame frame(Names());
  std::vector<Value> list;
  for (const auto& item : items) list.push_back(Value::Text(item));
  // The scroll-bar routine ABARRA reads the list's geometry by name.
  frame.Declare("NROW", Value::Number(row + 1));
  frame.Declare("NCOL", Value::Number(col + 3));
  frame.Declare("NLENCH", Value::Number(height));
  frame.Declare("NLENFIELD", Value::Number(width - 2));
  frame.Declare("AGRUPOS", Value::ArrayOf(std::move(list)));
  const int right = col + width + 1;
  ui::TrJanela(row, col + 2, row + height + 1, right, "W/B",
               "USUÁRIOS CADASTRADOS"_cp, /*shadow=*/true, "", false, "W+/BG");
  s.SetColor("W/B, N/W");
  const int first = row + 2, last = row + height;
  // The scroll bar sits on the right border: a track between first and last, arrows at row+1 and
  // last, and the thumb on the first row.
  for (int r = first; r < last; ++r) s.SayColour(r, right, "▒"_cp, "N+/B");
  s.SayColour(row + 1, right, std::string(1, '\x18'), "N/W");
  s.SayColour(last, right, std::string(1, '\x19'), "N/W");
  s.SayColour(first, right, "█"_cp, "W/N");
  s.SayColour(row + 1, col + 3,
              "CÓD│"_cp + PadC("NOME", 35) + "│"_cp + PadC("LOTAÇÃO"_cp, 12),
              "W+/G");
  ui::MsgRoda(
      "Selecione o gestor ou fiscal na lista acima e tecle <Enter> ou <Esc> "
      "para sair",
      "w+/bg");
  s.SetColor("W/B, N/W");
  tui::ChoiceOptions options;
  options.routine = [](tui::ChoiceMode mode, int item, int) {
    return static_cast<tui::ChoiceAction>(
        companies::Abarra(static_cast<int>(mode), item));
  };
  int choice = 0, key = 0;
  // Only Esc and Enter end the loop; any other return calls AChoice again, starting from the last
  // chosen item.
  do {
    choice = tui::AChoice(first, col + 3, last, col + width, items, options);
    key = term::TheKeyboard().LastKey();
    if (choice > 0) options.initial = choice;
  } while (key != term::kKeyEsc && key != term::kKeyEnter);
  if (key != term::kKeyEnter || choice <= 0) return "";
  // AChoice numbers items from 1, so the code is at choice-1.
  return codes[choice - 1];
}

}  // namespace

std::string UserCode(const std::string& typed) {
  std::string t = base::AllTrim(typed);
  // Only 1 to 3 digits after trimming are zero-filled: " 5" gives "005". Anything else, such as
  // "1234" or "A1", comes back exactly as typed, spaces included.
  if (t.empty() || t.size() > 3 || !std::all_of(t.begin(), t.end(), [](char c) {
        return c >= '0' && c <= '9';
      }))
    return typed;
  return base::StrZero(base::Val(t), 3);
}

std::string GesNome(const std::string& code) {
  bool found = false;
  std::string name = UserField(code, "NOME", &found);
  // 35 spaces keep the browse column aligned when no user matches.
  return found ? name : std::string(35, ' ');
}

std::string GesMat(const std::string& code) {
  bool found = false;
  std::string mat = UserField(code, "MATRICULA", &found);
  return found ? mat : std::string(9, ' ');
}

bool WorksOnContract(const std::string& ctr) {
  dbf::WorkArea* ges = ui::TheWorkAreas().Find("GES");
  if (ges == nullptr) return false;
  KeepPlace keep(ges);
  // Found only when a GES row pairs the contract key with Operator() in tag CONTRATO.
  return ges->SetOrder("CONTRATO").ok() &&
         ges->Seek(Value::Text(ContractKey(ctr) + Operator())).ok() && ges->Found();
}

bool TermosAccess(const std::string& ctr) {
  if (WorksOnContract(ctr)) return true;
  ui::GroupRights r = ui::CurrentRights();
  // Otherwise the group must hold both the insert and the change right; either alone is refused.
  return r.inserir && r.alterar;
}

bool EstagioAccess(const std::string& ctr) {
  // Unlike TermosAccess, group rights do not admit here; besides working on the contract, only the
  // supervisor group does.
  return WorksOnContract(ctr) || ui::SupervisorGroup();
}

std::string RoleHolder(const std::string& ctr, const std::string& role) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::WorkArea* ges = areas.Find("GES");
  dbf::WorkArea* us = areas.Find("US");
  if (ges == nullptr) return "";
  std::string code;
  {
    KeepPlace keep(ges);
    // Tag GESTAO keys the contract followed by the role, so this finds a row holding that role for
    // the contract.
    if (ges->SetOrder("GESTAO").ok() &&
        ges->Seek(Value::Text(ContractKey(ctr) + role)).ok() && ges->Found())
      code = FieldText(ges, "CODIGO");
  }
  // Empty when no row holds the role, its code is blank or US is not open.
  if (code.empty() || us == nullptr) return "";
  std::string name;
  if (SeekUser(*us, code)) name = FieldText(us, "NOME").substr(0, 35);
  UsersBackOnOperator();
  return name;
}

bool ValUser(bool list_without_asking, const std::string& code) {
  term::Screen& s = Scr();
  const int row = s.Row(), col = s.Col();
  // Cursor and colour are taken first so they can be put back after the alerts and the list.
  const std::string colour = s.GetColor();
  bool found = false;
  (void)UserField(code, "CODIGO", &found);
  // The zero-filled form is what VVALOR receives, so a typed "5" is stored as "005".
  const std::string stored = UserCode(code);
  if (found) {
    Names().Assign("VVALOR", Value::Text(stored));
    return true;
  }
  tui::Alert("Usuário não cadastrado!"_cp);
  // Without list_without_asking, the user is asked whether to search. Any answer but "Sim" assigns
  // the zero-filled typed code to VVALOR and returns true.
  if (!list_without_asking && tui::Alert("Pesquisa?", {"Sim", "Não"_cp}) != 1) {
    Names().Assign("VVALOR", Value::Text(stored));
    return true;
  }
  std::string saved = s.SaveScreen();
  // The cursor goes back to the field so the user list opens next to it.
  s.SetPos(row, col);
  std::string picked = PickUser();
  bool accepted = false;
  if (!picked.empty()) {
    // The picked code is looked up again before it is written to GES's CODIGO field and to VVALOR.
    bool exists = false;
    (void)UserField(picked, "CODIGO", &exists);
    if (exists) {
      WriteLocked("GES", "CODIGO", Value::Text(picked));
      Names().Assign("VVALOR", Value::Text(picked));
      accepted = true;
    }
  }
  s.RestoreScreen(saved);
  s.SetColor(colour);
  s.SetPos(row, col);
  UsersBackOnOperator();
  // False on Esc or when the picked code is not found, with VVALOR left untouched.
  return accepted;
}

void GesCtr(tui::Browse& browse) {
  // Managers and inspectors pass the amendment and stage access tests, so
  // only those who may change data appoint them.
  ui::GroupRights rights = ui::CurrentRights();
  if (!rights.alterar && rights.group != "001") return;
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::WorkArea* ges = areas.Find("GES");
  dbf::WorkArea* emp = areas.Find("EMP");
  if (ges == nullptr || emp == nullptr || emp->Eof()) return;
  const std::string ctr = base::AllTrim(FieldText(emp, "CTR"));
  // Starts at the browse's current column and walks the five editable fields. CTR is trimmed to
  // meet the order's condition CTR=ALLTRIM(EMP->CTR).
  AppendAndWalk(
      browse, *ges, [&] { Report(ges->PutField("CTR", Value::Text(ctr))); },
      browse.col_pos(), {"CODIGO", "GESTAO", "INICIO", "NOMEACAO", "FIM"},
      /*with_hints=*/false);
  UsersBackOnOperator();
}

void Gestao() {
  term::Screen& s = Scr();
  ui::RoutineScope routine("GESTAO");
  std::string saved = s.SaveScreen();
  std::string colour = s.GetColor();
  // Rows and columns are kept for the failure exit; the normal exit sets 25 by 80.
  int rows = s.Rows(), cols = s.Cols();
  Report(s.SetMode(25, 132));
  if (!ui::AbreDbf("EMPRESAS", "EMP") || !ui::AbreDbf("PROCESSO", "PRO") ||
      !ui::AbreDbf("TERMOS", "TA") || !ui::AbreDbf("GESTAO", "GES")) {
    Report(s.SetMode(rows, cols));
    s.RestoreScreen(saved);
    s.SetColor(colour);
    return;
  }
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::WorkArea* emp = areas.Find("EMP");
  dbf::WorkArea* pro = areas.Find("PRO");
  Report(emp->SetOrder("CTR"));
  Report(pro->SetOrder("PROC"));
  ui::Desktop("CADASTRO DE GESTOR E FISCAL DO CONTRATO");
  for (;;) {
    // GES is closed at the end of each pass, so each pass reopens it; when that fails the loop
    // ends.
    if (areas.Find("GES") == nullptr && !ui::AbreDbf("GESTAO", "GES")) break;
    s.SetColor("N/W,W/N");
    ClearRows(2, 22, 0, 79);
    Box(2, 0, 4, 11, "CONTRATO");
    Box(2, 12, 4, 34, "VIGÊNCIA"_cp);
    Box(2, 35, 4, 48, "PRORROGAÇÃO"_cp);
    Box(2, 49, 4, 68, "VALOR INICIAL");
    Box(2, 69, 4, 88, "VALOR ATUALIZADO");
    Box(5, 0, 7, 131, "OBJETO");
    ui::MsgRoda("Informe o número do contrato."_cp);
    std::string ctr;
    // False ends the screen; a blank number asks again.
    if (!ReadContractNumber(&ctr)) break;
    ui::MsgRoda("Informe o número do contrato"_cp);
    if (base::AllTrim(ctr).empty()) continue;
    if (!emp->Seek(Value::Text(ContractKey(ctr))).ok() || !emp->Found()) {
      tui::Alert("CONTRATO NÃO EXISTE!"_cp);
      continue;
    }
    // PRO may miss; its Found state decides below whether the object is shown.
    Report(pro->Seek(Value::Text(ProcessKeyOf(emp))));
    ContractState st = AtuCtr(ctr);
    s.Say(3, 14, base::Dtoc(st.vigencia_inicial));
    s.Say(3, 23, "à"_cp);
    s.Say(3, 25, base::Dtoc(st.vigencia_final));
    // The prorrogation box stays blank when AtuCtr gives no current term end.
    s.Say(3, 38,
          st.vigencia_atual.empty() ? std::string(8, ' ')
                                    : base::Dtoc(st.vigencia_atual));
    s.Say(3, 53, Money(st.valor_inicial));
    s.Say(3, 73, Money(st.valor_atual));
    s.Say(6, 1, (pro->Found() ? FieldText(pro, "OBJETO") : "").substr(0, 129));
    dbf::WorkArea* ges = areas.Find("GES");
    dbf::OrderSpec spec;
    spec.tag = "INI";
    // Orders the contract's rows by start date, then role, e.g. "20260110" followed by "G" or "F";
    // the condition keeps only the contract typed.
    spec.key = "DTOS(INICIO)+GESTAO";
    spec.for_cond = "CTR=ALLTRIM(EMP->CTR)";
    spec.temporary = true;
    Report(areas.SelectAlias("GES"));
    Status made = ges->OrdCreate(spec);
    if (!made.ok()) {
      Report(made);
      // A failed order ends the whole screen, not just this contract.
      break;
    }
    Report(ges->GoTop());
    ui::NavegarArgs a = ManagerLists();
    a.top = 8;
    a.left = 0;
    a.bottom = 22;
    a.right = 131;
    a.title = "Gestores e Fiscais do contrato Nº "_cp + CtrPicture(ctr);
    a.no_search = true;
    a.no_key_line = true;
    a.actions = {BrowseAction(&GesCtr)};
    ui::MsgRoda("Atualize a lista de gestores e fiscais do contrato");
    ui::Navegar(a);
    s.SetColor("N/W,W/N");
    ClearRows(2, 22, 0, 131);
    Report(ges->Commit());
    Report(areas.Close("GES"));
  }
  Report(s.SetMode(25, 80));
  s.RestoreScreen(saved);
  s.SetColor(colour);
}

}  // namespace vendarim::contracts
