/*
 * Maintains the amendments and, where the tender process requires them, the guarantees of one
 * contract at a time. Termos opens the eight tables and switches to a 43-row screen. It then
 * loops: it reads a contract number, seeks the contract in EMP, its process in PRO and its
 * supplier in CRC, fills the boxed header and checks access. Browses then builds temporary orders
 * filtered to that contract and runs the amendments browse and, when guarantees apply, the
 * guarantees browse. InTa and InGrt append a row stamped with the contract and today's date, and
 * Garantia is the list-box chooser that stores a guarantee kind itself.
 */
#include "contracts/termos.h"

#include <algorithm>

#include "base/clock.h"
#include "base/cp850.h"
#include "base/date.h"
#include "contracts/contract_kit.h"
#include "contracts/contract_number.h"
#include "contracts/gestao.h"
#include "contracts/limites.h"
#include "dbf/work_areas.h"
#include "term/keys.h"
#include "tui/alert.h"
#include "tui/edit_buffer.h"
#include "tui/get.h"
#include "tui/read.h"
#include "ui/audit_columns.h"
#include "ui/navegar.h"
#include "ui/navegar_context.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"
#include "ui/window_kit.h"
#include "ui/rights.h"

namespace vendarim::contracts {

using namespace vendarim::literals;
using expr::Value;

namespace {

// Only the two list builders call this, and only for supervisors; it asks for the audit columns'
// validations and hints too.
void AddAudit(ui::NavegarArgs& a) {
  ui::AuditColumnOptions audit;
  audit.validations = true;
  audit.hints = true;
  ui::AddAuditColumns(a, audit);
}

// The eight titles, columns, pictures, validations, conditions and hints match by position, so
// adding a column means adding an entry to every list. TOUA accepts only T or A, and both money
// columns are checked by LIMITES().
ui::NavegarArgs AmendmentLists(bool supervisor) {
  ui::NavegarArgs a;
  a.titles = {"TA",        "*",           "DATA",     "TIPO", "R$ ATUALIZADO",
              "+/- VALOR", "VIGÊNCIA"_cp, ">= OBJETO"};
  a.columns = {"TA",         "TOUA",  "DATA",  "TIPO",
               "ATUALIZADO", "VALOR", "PRAZO", "OBJETO"};
  a.pictures = {"@R 999/99",         "@!", "", "@!", "@E 999,999,999.99",
                "@E 999,999,999.99", "",   ""};
  a.validations = {".T.",       "getactive():buffer $ {'T', 'A'}",
                   ".T.",       ".T.",
                   "LIMITES()", "LIMITES()",
                   ".T.",       ".T."};
  a.conditions = {".T.", ".T.", ".T.", ".T.", ".T.", ".T.", ".T.", ".T."};
  a.hints = {
      "Informe o número do Termo Aditivo (TA), se tiver"_cp,
      "Informe T=Termo Aditivo ou A=Apostilamento para diferenciar"_cp,
      "Informe a data de assinatura do TA ou apostilamento"_cp,
      "(A)créscimo (S)upressão (R)eajuste/Repact./Reeq. (P)razo/Renov. ou "
      "(O)bjeto"_cp,
      "Informe como ficou o valor atual do contrato após este TA ou "
      "apostilamento"_cp,
      "Informe o valor deste aditivo ou desta supressão"_cp,
      "Data da vigência, prorrogação ou efeitos deste Termo Aditivo"_cp,
      "Se for um termo aditivo de objeto (deve ser igual ou melhor), "
      "descreva-o."_cp};
  if (supervisor) AddAudit(a);
  return a;
}

// The five lists match by position. MODALIDADE's condition runs GARANTIA, which stores the choice
// itself and always answers false.
ui::NavegarArgs GuaranteeLists(bool supervisor) {
  ui::NavegarArgs a;
  a.titles = {"EMISSÃO"_cp, "MODALIDADE", "R$ VALOR", "INÍCIO"_cp, "FIM"};
  a.columns = {"EMISSAO", "MODALIDADE", "VALOR", "INICIO", "FIM"};
  a.pictures = {"", "@!", "@E 999,999,999.99", "", ""};
  a.validations = {".T.", "getactive():buffer $ aGARANTIAS", ".T.", ".T.",
                   ".T."};
  a.conditions = {".T.", "GARANTIA(MODALIDADE)", ".T.", ".T.", ".T."};
  a.hints = {"Data de emissão da garantia"_cp,
             "Modalidades de Garantia válidas: CAUÇÃO, FIANÇA BANCÁRIA ou "
             "SEGURO GARANTIA."_cp,
             "Valor da garantia", "Data de início da cobertura da garantia"_cp,
             "Data do fim da cobertura da garantia"};
  if (supervisor) AddAudit(a);
  return a;
}

// PRNTA is looked up in the interpreter registry at each call and its result is discarded; when it
// is not registered, printing does nothing.
Value PrintAction() {
  // The contract sheet is reached by name: it belongs to the sheet's own
  // module.
  return ui::MakeAction([](expr::Args args) {
    auto& registry = expr::Interpreter::Get().registry();
    if (registry.Contains("PRNTA")) (void)registry.Call("PRNTA", args);
  });
}

void Box(int t, int l, int b, int r, const std::string& title) {
  ui::Win(t, l, b, r, title);
}

// The boxes reach row 39, so the 43-row mode set by Termos must be active first. The two "0%"
// texts fill the A and S boxes until LIMITES shows real shares.
void DrawBoxes() {
  Box(2, 0, 4, 11, "CONTRATO");
  Box(2, 12, 4, 34, "VIGÊNCIA"_cp);
  Box(2, 35, 4, 54, "VALOR INICIAL");
  Box(2, 55, 4, 66, "PROPOSTA");
  Box(2, 67, 4, 79, "LICITAÇÃO"_cp);
  Box(5, 0, 7, 56, "OBJETO");
  Box(5, 57, 7, 62, "A");
  Box(5, 63, 7, 68, "S");
  Box(5, 69, 7, 79, "Limite");
  Box(8, 0, 10, 79, "CONTRATADA");
  Box(11, 0, 13, 39, "GESTOR");
  Box(11, 40, 13, 79, "FISCAL");
  Box(14, 0, 28, 79, "TERMOS ADITIVOS");
  Box(29, 0, 39, 79, "GARANTIAS DO CONTRATO");
  Scr().Say(6, 59, "0%");
  Scr().Say(6, 65, "0%");
}

// Sends modality, number, complement and year of the current EMP record to LIC. It returns "" when
// LIC is not registered, when the call fails or when the call answers something other than text.
std::string Lic(dbf::WorkArea& emp) {
  auto& registry = expr::Interpreter::Get().registry();
  if (!registry.Contains("LIC")) return "";
  std::vector<Value> args = {Value::Text(FieldText(&emp, "MODALIDADE")),
                             Value::Number(FieldNumber(&emp, "NUMERO")),
                             Value::Text(FieldText(&emp, "COMPL")),
                             Value::Text(FieldText(&emp, "ANO"))};
  auto r = registry.Call("LIC", expr::Args(args));
  return r.ok() && r->is_text() ? r->text() : "";
}

// Makes a temporary order of this contract's rows; returns its index file
// ("" when it could not be made).
std::string ContractOrder(dbf::WorkArea& area, const char* tag,
                          const char* key) {
  dbf::OrderSpec spec;
  spec.tag = tag;
  spec.key = key;
  // The filter compares with EMP's CTR when the order is built, so EMP must already be on the
  // contract; Browses runs only after a successful seek.
  spec.for_cond = "CTR=ALLTRIM(EMP->CTR)";
  spec.temporary = true;
  dbf::ScopedSelect sel(ui::TheWorkAreas(), area.number());
  Status made = area.OrdCreate(spec);
  if (!made.ok()) {
    Report(made);
    return "";
  }
  return area.OrdBag();
}

// The browses of one contract (steps 12 to 15).
void Browses(dbf::WorkArea& emp, dbf::WorkArea& ta, dbf::WorkArea& grt,
             bool guarantee) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  const std::string ctr = FieldText(&emp, "CTR");
  // Same-day amendments keep entry order: two rows dated the same day with records 5 and 9 list 5
  // first. Because the filter leaves one CTR, the guarantee key effectively sorts by EMISSAO.
  std::string ta_bag = ContractOrder(ta, "TMP", "DTOS(DATA)+STR(RECNO())");
  std::string grt_bag =
      ContractOrder(grt, "TMP2", "RIGHT(CTR,2)+LEFT(CTR,3)+DTOS(EMISSAO)");
  Report(areas.SelectAlias("TA"));
  Limites(true);
  const bool supervisor = ui::SupervisorGroup();
  ui::NavegarArgs am = AmendmentLists(supervisor);
  am.left = 0;
  am.right = 79;
  am.top = 14;
  // Without guarantees the amendments browse takes rows 14 to 39, matching the tall box Termos
  // draws in that case.
  am.bottom = guarantee ? 27 : 39;
  am.title = "TERMOS ADITIVOS DO CONTRATO Nº "_cp + CtrPicture(ctr);
  am.no_search = true;
  am.actions = {BrowseAction(&InTa)};
  am.print_routine = PrintAction();
  ui::NavegarArgs gr = GuaranteeLists(supervisor);
  gr.left = 0;
  gr.right = 79;
  gr.top = 29;
  gr.bottom = 39;
  gr.title = "GARANTIAS DO CONTRATO Nº "_cp + CtrPicture(ctr);
  gr.no_search = true;
  gr.actions = {BrowseAction(&InGrt)};
  gr.print_routine = PrintAction();
  // Both browses are painted first so that both tables are on screen. Only then does the
  // amendments browse take the keyboard, followed by the guarantees browse after it returns.
  if (guarantee) {
    ui::NavegarArgs paint = am;
    paint.paint_only = true;
    Report(ta.GoTop());
    ui::Navegar(paint);
    Report(areas.SelectAlias("GRT"));
    Report(grt.GoTop());
    paint = gr;
    paint.paint_only = true;
    ui::Navegar(paint);
  }
  Report(areas.SelectAlias("TA"));
  Report(ta.GoTop());
  ui::Navegar(am);
  if (guarantee) {
    Report(areas.SelectAlias("GRT"));
    Report(grt.GoTop());
    ui::Navegar(gr);
  }
  // Only orders that were made are closed. Order 1 is then set on both tables so that later seeks
  // do not run on a closed temporary order.
  if (!ta_bag.empty()) Report(ta.OrdBagClose(ta_bag));
  if (!grt_bag.empty()) Report(grt.OrdBagClose(grt_bag));
  Report(ta.SetOrder(1));
  Report(grt.SetOrder(1));
}

}  // namespace

void Termos() {
  term::Screen& s = Scr();
  ui::RoutineScope routine("TERMOS");
  // Screen, colour and size are saved so that both the open-failure exit and the normal exit can
  // put them back.
  std::string saved = s.SaveScreen();
  std::string colour = s.GetColor();
  int rows = s.Rows(), cols = s.Cols();
  Report(s.SetMode(43, 80));
  for (auto [file, alias] :
       std::vector<std::pair<const char*, const char*>>{{"ESTAGIO", "EST"},
                                                        {"CADASTRO", "CRC"},
                                                        {"EMPRESAS", "EMP"},
                                                        {"PROCESSO", "PRO"},
                                                        {"TERMOS", "TA"},
                                                        {"GESTAO", "GES"},
                                                        {"SOCIOS", "SOC"},
                                                        {"GARANTIA", "GRT"}}) {
    // If any table fails to open, the screen is restored and the routine returns without entering
    // the loop.
    if (!ui::AbreDbf(file, alias)) {
      Report(s.SetMode(rows, cols));
      s.RestoreScreen(saved);
      s.SetColor(colour);
      return;
    }
  }
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::WorkArea* emp = areas.Find("EMP");
  dbf::WorkArea* pro = areas.Find("PRO");
  dbf::WorkArea* crc = areas.Find("CRC");
  dbf::WorkArea* ta = areas.Find("TA");
  dbf::WorkArea* grt = areas.Find("GRT");
  // These orders let the seeks below use ContractKey and ProcessKeyOf.
  Report(emp->SetOrder("CTR"));
  Report(pro->SetOrder("PROC"));
  ui::Desktop("MANUTENÇÃO DE TERMOS ADITIVOS CONTRATUAIS"_cp);
  bool refused = false;
  for (;;) {
    s.SetColor("N/W,W/N");
    ClearRows(2, 40);
    DrawBoxes();
    ui::MsgRoda("Informe o número do contrato."_cp);
    std::string ctr;
    // A false answer from ReadContractNumber ends the loop. A blank number just asks again.
    if (!ReadContractNumber(&ctr)) break;
    ui::MsgRoda(
        "Cadastre/altere/apague o(s) Termo(s) Aditivo(s) desse contrato."_cp);
    if (base::AllTrim(ctr).empty()) continue;
    if (!emp->Seek(Value::Text(ContractKey(ctr))).ok() || !emp->Found()) {
      tui::Alert("CONTRATO NÃO EXISTE!"_cp);
      continue;
    }
    Report(pro->Seek(Value::Text(ProcessKeyOf(emp))));
    Report(crc->Seek(Value::Text(FieldText(emp, "CNPJ"))));
    // A missing process means no guarantee browse, even when the contract itself exists.
    const bool guarantee = pro->Found() && FieldLogical(pro, "GRTCTR");
    if (!guarantee) Box(14, 0, 39, 79, "TERMOS ADITIVOS");
    std::string company = FieldText(emp, "EMPRESA");
    // When EMP's company name is blank, the supplier's RAZAO from CRC is shown instead.
    if (base::AllTrim(company).empty() && crc->Found()) company = FieldText(crc, "RAZAO");
    s.Say(9, 1,
          tui::EditBuffer::Display(Value::Text(FieldText(emp, "CNPJ")),
                                   "@R 99.999.999/9999-99") +
              " - " + company);
    // Shows 50% only when LegalLimit answers 50; any other answer shows 25%. When no process is
    // found, LegalLimit gets an empty definition.
    s.Say(6, 74,
          LegalLimit(pro->Found() ? FieldText(pro, "DEFINICAO") : "") == 50
              ? "50%"
              : "25%");
    // A refusal leaves the whole screen and, through refused, skips the table closing below; the
    // mode, screen and colour are still restored.
    if (!TermosAccess(ctr)) {
      tui::Alert(
          "Você não é gestor nem fiscal desse contrato nem tem permissão de "
          "inserir/alterar dados"_cp);
      refused = true;
      break;
    }
    s.Say(3, 14, base::Dtoc(FieldDate(emp, "VIGEINI")));
    s.Say(3, 23, "à"_cp);
    s.Say(3, 25, base::Dtoc(FieldDate(emp, "VIGEFIM")));
    s.Say(3, 39,
          tui::EditBuffer::Display(
              Value::Number(FieldNumber(emp, "CONTRATADO"), 15, 2),
              "@E 999,999,999.99"));
    // With no process found, a blank date is shown.
    s.Say(3, 57,
          base::Dtoc(pro->Found() ? FieldDate(pro, "SESSAO") : base::Date()));
    s.Say(3, 69, Lic(*emp));
    // Cut to 54 characters to fit inside the OBJETO box, whose columns run from 0 to 56.
    s.Say(6, 1, (pro->Found() ? FieldText(pro, "OBJETO") : "").substr(0, 54));
    std::string manager = RoleHolder(ctr, "G");
    std::string inspector = RoleHolder(ctr, "F");
    s.Say(12, 1, manager.empty() ? "GESTOR NÃO CADASTRADO"_cp : manager);
    s.Say(12, 41, inspector.empty() ? "FISCAL NÃO CADASTRADO"_cp : inspector);
    Browses(*emp, *ta, *grt, guarantee);
    s.SetColor("N/W,W/N");
    // After the browses, the loop clears rows 2 to 40 again and redraws before the next prompt.
    ClearRows(2, 22);
  }
  if (!refused) {
    ui::MsgRoda("Fechando arquivos...");
    for (const char* alias : {"TA", "EMP", "PRO", "GES", "EST", "CRC", "SOC"})
      Report(areas.Close(alias));
    ui::MsgRoda("Retornando...");
  }
  // The normal exit always sets 25 by 80 rather than the saved size, then restores the saved
  // screen and colour.
  Report(s.SetMode(25, 80));
  s.RestoreScreen(saved);
  s.SetColor(colour);
}

namespace {

// INTA and INGRT: a row of this contract dated today at the end of the
// browse, its cells walked from the first.
void InsertDated(tui::Browse& browse, const char* alias, const char* date,
                 const std::vector<std::string>& values) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::WorkArea* area = areas.Find(alias);
  dbf::WorkArea* emp = areas.Find("EMP");
  // Nothing is inserted when either table is missing or EMP has no current contract.
  if (area == nullptr || emp == nullptr || emp->Eof()) return;
  dbf::ScopedSelect sel(areas, area->number());
  // Both the table and the browse move to the bottom, column 1, so the appended row shows up as
  // the last row.
  Report(area->GoBottom());
  browse.SetColPos(1);
  browse.GoBottom();
  const ui::BrowserContext* c = ui::CurrentBrowserContext();
  // The first column's hint is shown because the walk starts at column 1.
  if (c != nullptr && !c->hints.empty()) ui::MsgM(c->hints[0]);
  // Trimmed to match the order's filter ALLTRIM(EMP->CTR), so the new row passes the filter and
  // stays in the browse.
  const std::string ctr = base::AllTrim(FieldText(emp, "CTR"));
  AppendAndWalk(
      browse, *area,
      [&] {
        Report(area->PutField("CTR", Value::Text(ctr)));
        Report(area->PutField(date, Value::FromDate(base::Clock::Today())));
      },
      1, values, true);
}

}  // namespace

// DATA is filled with today's date and so is left out of the walked fields.
void InTa(tui::Browse& browse) {
  InsertDated(browse, "TA", "DATA",
              {"TA", "TOUA", "TIPO", "VALOR", "ATUALIZADO", "PRAZO", "OBJETO"});
}

// EMISSAO is filled with today's date and left out of the walk, so the walk starts at MODALIDADE.
void InGrt(tui::Browse& browse) {
  InsertDated(browse, "GRT", "EMISSAO",
              {"MODALIDADE", "VALOR", "INICIO", "FIM"});
}

bool Garantia(const std::string& kind) {
  term::Screen& s = Scr();
  // The cursor position is used unless a browse is active; then the list opens at the current
  // cell.
  int row = s.Row(), col = s.Col();
  tui::Browse* browse = ui::CurrentBrowse();
  if (browse != nullptr) {
    row = browse->CurrentRowScreen();
    col = browse->CurrentCellColumn();
  }
  std::vector<std::string> kinds;
  // Entries of AGARANTIAS that are not text are skipped. With no kinds at all, nothing is shown.
  Value list = Names().Get("AGARANTIAS");
  if (list.is_array())
    for (const Value& v : list.array())
      if (v.is_text()) kinds.push_back(v.text());
  if (kinds.empty()) return false;
  const int n = static_cast<int>(kinds.size());
  // The list opens below the cell when it fits, otherwise above. With 3 kinds, row 38 and MaxRow
  // 42, the bottom row would be 43, which is too far down, so it becomes 33.
  int other = row + n + 2;
  if (other > s.MaxRow()) other = row - n - 2;
  std::string saved = s.SaveScreen();
  ui::MsgRoda("Tecle <Espaço> e/ou use o cursor "_cp + std::string(1, '\x18') +
                  " ou " + std::string(1, '\x19') + " e selecione com " +
                  std::string(1, '\x11') + "┘<Enter>"_cp,
              "W+/BG");
  const std::string current = base::AllTrim(kind);
  Value chosen = Value::Text(current);
  // A current value that is not in the list preselects the first kind.
  if (std::find(kinds.begin(), kinds.end(), current) == kinds.end())
    chosen = Value::Text(kinds[0]);
  bool esc = false;
  {
    tui::SavedGets gets;
    tui::ListBoxDef def;
    def.items = kinds;
    def.bottom = other;
    // The right edge is clamped to the screen and the Get column to at least 0.
    def.right = std::min(col + 15, s.MaxCol());
    def.colours = "R/W, N/W, W+/W, W/N, W+/W, W+/W, GR+/W, N/W+";
    tui::Get get(row, std::max(0, col - 1), tui::BindValue(&chosen));
    get.SetListBox(def);
    tui::AddGet(std::move(get));
    tui::Read();
    // Esc is detected from the last key pressed, after the Read has returned.
    esc = term::TheKeyboard().LastKey() == term::kKeyEsc;
  }
  s.RestoreScreen(saved);
  const std::string picked = chosen.is_text() ? base::AllTrim(chosen.text()) : "";
  // The table is written only for a new choice that was not cancelled with Esc. The browse is then
  // refreshed so that the cell shows the stored value.
  if (!esc && picked != current) {
    WriteLocked("GRT", "MODALIDADE", Value::Text(picked));
    if (browse != nullptr) {
      browse->RefreshAll();
      browse->Stabilize();
    }
  }
  s.SetPos(row, col);
  // The answer is always false, whatever was chosen.
  return false;
}

}  // namespace vendarim::contracts
