/*
 * Provides three read-only browse screens over the contract tables and two expression functions
 * for their object column. Each screen opens a RoutineScope and a Wide frame at 132 columns, then
 * opens its tables and sets their orders. It fills NavegarArgs, replaces the actions with
 * Unplugged ones, selects the browsed alias, calls Navegar and closes its tables. The columns
 * LEFT(OBJETO(),50) and LEFT(OBJ(),50) reach ObjectOf through the functions that
 * RegisterConsultations installs.
 */
#include "contracts/consultations.h"

#include <vector>

#include "base/cp850.h"
#include "contracts/contract_number.h"
#include "contracts/contract_kit.h"
#include "contracts/in_force.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "reports/report_fields.h"
#include "term/terminal.h"
#include "ui/audit_columns.h"
#include "ui/navegar.h"
#include "ui/record_helpers.h"
#include "ui/routine_args.h"
#include "ui/tables.h"
#include "ui/window_kit.h"
#include "ui/rights.h"

namespace vendarim::contracts {

using namespace vendarim::literals;
using expr::Value;
using reports::FieldText;

namespace {

// Converts each UTF-8 literal to CP850 so that accented titles and hints match the screen's code
// page.
std::vector<std::string> Cp(std::initializer_list<const char*> utf8) {
  std::vector<std::string> out;
  for (const char* s : utf8) out.push_back(base::Utf8ToCp850(s));
  return out;
}

// Returns false at the first table AbreDbf cannot open. The screens then return at once, and
// Wide's destructor restores the screen.
bool Open(std::initializer_list<std::pair<const char*, const char*>> tables) {
  for (const auto& [file, alias] : tables)
    if (!ui::AbreDbf(file, alias)) return false;
  return true;
}

// Closes only the aliases that are open, so a table that was never opened or is already closed is
// passed over.
void Close(std::initializer_list<const char*> aliases) {
  for (const char* alias : aliases)
    if (ui::TheWorkAreas().Find(alias) != nullptr)
      Report(ui::TheWorkAreas().Close(alias));
}

void AuditColumns(ui::NavegarArgs& a) {
  // Only the supervisor group gets the audit columns, which are added with hints and without
  // conditions.
  if (!ui::SupervisorGroup()) return;
  ui::AuditColumnOptions options;
  options.conditions = false;
  options.hints = true;
  ui::AddAuditColumns(a, options);
}

void Unplug(ui::NavegarArgs& a) {
  a.actions = {Unplugged(), Unplugged(), Unplugged(), Unplugged()};
  a.no_search = true;
}

// The frame of a consultation: 25 by 132 and the screen name.
struct Wide {
  // The screen image and colour are saved in the initialiser list, before the body changes them,
  // so the destructor brings back what was there. The colour falls back to W+/W,W/N when CCOR
  // holds no text.
  explicit Wide(const std::string& name)
      : saved(term::TheScreen().SaveScreen()),
        colour(term::TheScreen().GetColor()) {
    term::Screen& s = term::TheScreen();
    std::string standard = Names().Text("CCOR");
    s.SetColor(standard.empty() ? "W+/W,W/N" : standard);
    Report(s.SetMode(25, 132));
    ui::Desktop(name);
  }
  // Runs on every exit, including the early return after a failed Open. It sets 80 columns before
  // restoring the saved image and colour.
  ~Wide() {
    term::Screen& s = term::TheScreen();
    Report(s.SetMode(25, 80));
    s.RestoreScreen(saved);
    s.SetColor(colour);
  }
  std::string saved, colour;
};

}  // namespace

std::string ObjectOf(const char* alias) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::WorkArea* row = areas.Find(alias);
  dbf::WorkArea* emp = areas.Find("EMP");
  dbf::WorkArea* pro = areas.Find("PRO");
  // 254 is used when PRO is not open or has no OBJETO field. Otherwise the blanks match that
  // field's length, so the column keeps one width on every row.
  int width = 254;
  if (pro != nullptr) {
    int pos = pro->FieldPos("OBJETO");
    if (pos >= 0) width = pro->structure()[pos].len;
  }
  std::string blank(width, ' ');
  std::string ctr = FieldText(row, "CTR");
  if (row == nullptr || row->Eof() || base::AllTrim(ctr).empty()) return blank;
  if (!SeekWinnerRow(emp, ctr)) return blank;
  // Each seek positions the table that the next step reads: EMP by the row's contract number, then
  // PRO by the process key from that EMP row.
  if (!SeekProcess(ProcessKeyOf(emp))) return blank;
  return FieldText(pro, "OBJETO");
}

void Contratos() {
  ui::RoutineScope routine("CONTRATOS");
  Wide frame(
      "CONTRATOS VIGENTES (VALOR E VIGÊNCIA ATUALIZADOS CONFORME ÚLTIMO "
      "TERMO ADITIVO)"_cp);
  if (!Open({{"ESTAGIO", "EST"},
             {"PROCESSO", "PRO"},
             {"POSICAO", "POS"},
             {"EMPRESAS", "EMP"},
             {"CADASTRO", "CRC"},
             {"UNIDADE", "UG"},
             {"TERMOS", "TA"}}))
    return;
  Report(ui::TheWorkAreas().Find("EST")->SetOrder("POSICAO"));
  WorkTable t = BuildInForce("TEMP2");
  // An empty path means no work table was built. The browse is then skipped, but DropWorkTable
  // still runs.
  if (!t.path.empty()) {
    ui::NavegarArgs a;
    a.titles = Cp({"CONTRATO", "OBJETO", "VALOR", "ASSINATURA", "VIGÊNCIA",
                   "EMPRESA CONTRATADA", "CNPJ", "PROCESSO"});
    a.columns = {"CTR",     "OBJETO",  "VALOR", "VIGEINI",
                 "VIGEFIM", "EMPRESA", "CNPJ",  "PROCESSO"};
    a.pictures = {"@R 999/99", "@S30", "@E 999,999,999.99",     "",
                  "",          "@S20", "@R 99.999.999/9999-99", ""};
    a.hints = Cp({"Número do contrato", "Objeto contratual",
                  "Valor contratado ou valor atualizado do contrato, caso já "
                  "tenha sido renovado.",
                  "Data da assinatura do contrato",
                  "Data da vigência do contrato contando com os Termos "
                  "Aditivos",
                  "Nome da empresa contratada", "CNPJ da empresa contratada",
                  "Processo licitatório de origem"});
    a.top = 2, a.left = 0, a.bottom = 22, a.right = 131;
    a.title = "LISTAGEM DOS CONTRATOS";
    Unplug(a);
    Report(ui::TheWorkAreas().SelectAlias("TEMP2"));
    ui::Navegar(a);
  }
  DropWorkTable(t);
  Close({"TA", "EMP"});
}

void Conta() {
  ui::RoutineScope routine("CONTA");
  Wide frame("CONSULTA TERMOS ADITIVOS CONTRATUAIS");
  if (!Open({{"EMPRESAS", "EMP"},
             {"PROCESSO", "PRO"},
             {"TERMOS", "TA"},
             {"GESTAO", "GES"}}))
    return;
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  Report(areas.Find("EMP")->SetOrder("CTR"));
  Report(areas.Find("PRO")->SetOrder("PROC"));
  Report(areas.Find("TA")->SetOrder("PRIMEIRO"));
  // GoTop on each table starts the browse at the first row, wherever an earlier screen left the
  // tables.
  for (const char* alias : {"EMP", "PRO", "TA", "GES"})
    Report(areas.Find(alias)->GoTop());
  ui::NavegarArgs a;
  a.titles = Cp({"Nº CTR", "OBJETO", "Nº TA", "DATA", "TIPO", "R$ ATUALIZADO",
                 "+/- VALOR", "VIGÊNCIA", "OBJETO"});
  // LEFT(OBJETO(),50) calls the OBJETO function registered below, which shows the object of the
  // current TA row's process cut to 50 characters.
  a.columns = {"CTR",   "LEFT(OBJETO(),50)", "TA",    "DATA",
               "TIPO",  "ATUALIZADO",        "VALOR", "PRAZO",
               "OBJETO"};
  a.pictures = {
      "@R 999/99",         "@!", "@R 999/99", "", "@!", "@E 999,999,999.99",
      "@E 999,999,999.99", "",   ""};
  a.hints = Cp({"Número do Contrato", "Objeto do contrato",
                "Número do Termo Aditivo (TA), se tiver",
                "Data do TA ou apostilamento",
                "(A)créscimo (S)upressão (R)eajuste/Repact./Reeq. "
                "(P)razo/Renov. ou (O)bjeto",
                "Valor atualizado do contrato que consta no TA",
                "Valor do Termo Aditivo",
                "Data da vigência, prorrogação ou efeitos deste Termo Aditivo",
                "Descrição do Termo aditivo de objeto"});
  AuditColumns(a);
  a.top = 2, a.left = 0, a.bottom = 21, a.right = 131;
  a.title = "CONSULTA TERMOS ADITIVOS";
  Unplug(a);
  Report(areas.SelectAlias("TA"));
  ui::Navegar(a);
  ui::MsgRoda("Fechando arquivos...");
  Close({"TA", "EMP", "PRO", "GES"});
  ui::MsgRoda("Retornando...");
}

void Congrt() {
  ui::RoutineScope routine("CONGRT");
  Wide frame("CONSULTA GARANTIAS CONTRATUAIS");
  if (!Open({{"EMPRESAS", "EMP"}, {"PROCESSO", "PRO"}, {"GARANTIA", "GRT"}}))
    return;
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  Report(areas.Find("EMP")->SetOrder("CTR"));
  Report(areas.Find("PRO")->SetOrder("PROC"));
  Report(areas.Find("GRT")->SetOrder(1));
  for (const char* alias : {"EMP", "PRO", "GRT"})
    Report(areas.Find(alias)->GoTop());
  ui::NavegarArgs a;
  a.titles = Cp(
      {"Nº CTR", "OBJETO", "MODALIDADE", "EMISSÃO", "VALOR", "INICIO", "FIM"});
  a.columns = {"CTR",   "LEFT(OBJ(),50)", "MODALIDADE", "EMISSAO",
               "VALOR", "INICIO",         "FIM"};
  a.pictures = {"@R 999/99", "@!", "@!", "", "@E 999,999,999.99", "", ""};
  a.hints = Cp({"Número do Contrato", "Objeto do contrato",
                "Modalidades de Garantia válidas: CAUÇÃO, FIANÇA BANCÁRIA ou "
                "SEGURO GARANTIA.",
                "Data de emissão da garantia", "Valor da garantia",
                "Data de início da cobertura da garantia",
                "Data do fim da cobertura da garantia"});
  AuditColumns(a);
  a.top = 2, a.left = 0, a.bottom = 21, a.right = 131;
  a.title = "CONSULTA GARANTIAS CONTRATUAIS";
  Unplug(a);
  Report(areas.SelectAlias("GRT"));
  ui::Navegar(a);
  ui::MsgRoda("Fechando arquivos...");
  Close({"EMP", "PRO", "GRT"});
  ui::MsgRoda("Retornando...");
}

void RegisterConsultations(expr::Registry& registry) {
  registry.Register("CONTRATOS", ui::ScreenRoutine(Contratos));
  registry.Register("CONTA", ui::ScreenRoutine(Conta));
  registry.Register("CONGRT", ui::ScreenRoutine(Congrt));
  // OBJETO and OBJ differ only in the alias they read: TA for the amendments screen and GRT for
  // the guarantees screen.
  registry.Register("OBJETO", [](expr::Args) -> Result<Value> {
    return Value::Text(ObjectOf("TA"));
  });
  registry.Register("OBJ", [](expr::Args) -> Result<Value> {
    return Value::Text(ObjectOf("GRT"));
  });
}

}  // namespace vendarim::contracts
