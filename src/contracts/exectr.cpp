/*
 * Lists the contracts whose term starts or ends in the working year, each with its latest
 * execution position, and browses one contract's positions. ExeCtr opens the tables and sets EST
 * on POSICAO, where the list's position columns seek. It then browses EMP under a temporary order.
 * Enter runs Estagio, which checks access, lends browse rights, orders EST for the highlighted
 * contract and browses it, with IEstCtr appending positions. Each temporary order's bag is closed
 * when its browse returns.
 */
#include "contracts/exectr.h"

#include "base/clock.h"
#include "base/cp850.h"
#include "contracts/contract_kit.h"
#include "contracts/contract_number.h"
#include "contracts/gestao.h"
#include "dbf/work_areas.h"
#include "tui/alert.h"
#include "ui/navegar.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"
#include "ui/window_kit.h"
#include "ui/rights.h"

namespace vendarim::contracts {

using namespace vendarim::literals;
using expr::Value;

namespace {

// Seeks the current winner row's contract in EST's tag POSICAO; true when
// it has a position. The order in force is put back, the record stays.
bool SeekLatest(dbf::WorkArea** est_out) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::WorkArea* emp = areas.Find("EMP");
  dbf::WorkArea* est = areas.Find("EST");
  *est_out = est;
  // EMP at end of file means there is no highlighted row. est_out is already set, but callers read
  // it only on true.
  if (emp == nullptr || est == nullptr || emp->Eof()) return false;
  const std::string ctr = FieldText(emp, "CTR");
  int order = est->OrdNumber();
  // The chain skips the seek when the tag cannot be set. Either way the previous order number is
  // restored next, and the record is left where the seek put it.
  bool found = est->SetOrder("POSICAO").ok() &&
               est->Seek(Value::Text(ContractKey(ctr))).ok() && est->Found();
  Report(est->SetOrder(order));
  return found;
}

}  // namespace

base::Date EstPos() {
  dbf::WorkArea* est = nullptr;
  return SeekLatest(&est) ? FieldDate(est, "DEXECUTADO") : base::Date();
}

double EstExec() {
  dbf::WorkArea* est = nullptr;
  return SeekLatest(&est) ? FieldNumber(est, "EXECUTADO") : 0;
}

std::string ObjCtr(const std::string& process_key) {
  dbf::WorkArea* pro = ui::TheWorkAreas().Find("PRO");
  if (pro == nullptr) return "NÃO ENCONTRADO"_cp;
  int order = pro->OrdNumber();
  bool found = pro->SetOrder("PROC").ok() &&
               pro->Seek(Value::Text(process_key)).ok() && pro->Found();
  std::string object = found ? FieldText(pro, "OBJETO") : "NÃO ENCONTRADO"_cp;
  Report(pro->SetOrder(order));
  return object;
}

void IEstCtr(tui::Browse& browse) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::WorkArea* est = areas.Find("EST");
  dbf::WorkArea* emp = areas.Find("EMP");
  if (est == nullptr || emp == nullptr || emp->Eof()) return;
  dbf::ScopedSelect sel(areas, est->number());
  Report(est->GoBottom());
  browse.GoBottom();
  browse.RefreshAll();
  browse.Stabilize();
  browse.Configure();
  // Trimmed so the stored CTR meets the positions order's condition CTR=ALLTRIM(EMP->CTR) and the
  // new row shows in this browse.
  const std::string ctr = base::AllTrim(FieldText(emp, "CTR"));
  browse.SetColPos(1);
  // Only EXECUTADO is walked, from column 1; CTR and today's date come from the lambda and are not
  // offered for editing.
  AppendAndWalk(
      browse, *est,
      [&] {
        Report(est->PutField("CTR", Value::Text(ctr)));
        Report(
            est->PutField("DEXECUTADO", Value::FromDate(base::Clock::Today())));
      },
      1, {"EXECUTADO"}, /*with_hints=*/false);
  browse.RefreshCurrent();
}

void Estagio(tui::Browse& list) {
  term::Screen& s = Scr();
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::WorkArea* emp = areas.Find("EMP");
  dbf::WorkArea* est = areas.Find("EST");
  if (emp == nullptr || est == nullptr || emp->Eof()) return;
  std::string saved = s.SaveScreen();
  const std::string ctr = FieldText(emp, "CTR");
  // Every exit after the screen is saved runs back. It restores the cells, puts EST back on
  // POSICAO for the list's position columns, and reselects EMP for the outer browse.
  auto back = [&] {
    s.RestoreScreen(saved);
    Report(est->SetOrder("POSICAO"));
    Report(areas.SelectAlias("EMP"));
  };
  if (!EstagioAccess(ctr)) {
    tui::Alert(
        "Você não trabalha na licitação nem é gestor nem fiscal desse "
        "contrato"_cp);
    back();
    return;
  }
  // The grant lasts until Estagio returns, so the lent rights cover only the positions browse.
  ui::BrowseRightsGrant grant;
  list.SetColPos(1);
  list.RefreshAll();
  list.Stabilize();
  int row = list.CurrentRowScreen();
  // Copies the highlighted contract's screen line to row 5, just above the window whose frame
  // starts on row 6.
  s.RestoreRegion(5, 0, 5, s.MaxCol(), s.SaveRegion(row, 0, row, s.MaxCol()));
  dbf::OrderSpec spec;
  spec.tag = "TMP";
  // For CTR "00126" a key begins "26"+"001"+"20260331". The record number after the date lists two
  // positions of the same day in entry order.
  spec.key = "SUBSTR(CTR,4,2)+LEFT(CTR,3)+DTOS(DEXECUTADO)+STR(RECNO())";
  spec.for_cond = "CTR=ALLTRIM(EMP->CTR)";
  spec.temporary = true;
  Report(areas.SelectAlias("EST"));
  Status made = est->OrdCreate(spec);
  if (!made.ok()) {
    Report(made);
    back();
    return;
  }
  std::string bag = est->OrdBag();
  Report(est->GoTop());
  ui::NavegarArgs a;
  a.titles = {"Data da Posição"_cp, "Valor Executado", "Estágio %"_cp};
  // The third column is the share of the contract value: 200 executed of 1000 contracted gives "
  // 20.00". Its ".F." condition keeps it read-only.
  a.columns = {"DEXECUTADO", "EXECUTADO",
               "STR((EXECUTADO/EMP->CONTRATADO)*100, 6, 2)"};
  a.pictures = {"", "@E 999,999,999.99", ""};
  a.conditions = {".T.", ".T.", ".F."};
  a.top = 6;
  a.left = 2;
  a.bottom = 20;
  a.right = 55;
  a.title = "Estágio de execução do contrato "_cp + CtrPicture(ctr);
  a.no_search = true;
  a.no_key_line = true;
  a.actions = {BrowseAction(&IEstCtr)};
  ui::MsgRoda(
      "Os valores informados devem corresponder ao valor executado acumulado "
      "até a correspondente data"_cp);
  ui::TrSombra(6, 0, 21, s.MaxCol(), /*inside=*/true);
  ui::TrSombra(6, 2, 20, 55);
  ui::Navegar2(a);
  Report(est->OrdBagClose(bag));
  back();
}

void ExeCtr() {
  term::Screen& s = Scr();
  ui::RoutineScope routine("EXECTR");
  std::string saved = s.SaveScreen();
  std::string colour = s.GetColor();
  // The list needs 132 columns; every exit sets 25 by 80 again.
  Report(s.SetMode(25, 132));
  if (!ui::AbreDbf("ESTAGIO", "EST") || !ui::AbreDbf("PROCESSO", "PRO") ||
      !ui::AbreDbf("EMPRESAS", "EMP") || !ui::AbreDbf("GESTAO", "GES")) {
    Report(s.SetMode(25, 80));
    s.RestoreScreen(saved);
    s.SetColor(colour);
    return;
  }
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::WorkArea* est = areas.Find("EST");
  dbf::WorkArea* emp = areas.Find("EMP");
  Report(est->SetOrder("POSICAO"));
  ui::Desktop("ESTÁGIO DE EXECUÇÃO DOS CONTRATOS"_cp);
  s.SetColor("W+/W,W/N");
  ClearRows(2, 21);
  dbf::OrderSpec spec;
  spec.tag = "TEMP";
  // Year first, then number: "00425" gives "25004" and "00126" gives "26001", so earlier years
  // list first.
  spec.key = "SUBSTR(CTR,4,2)+LEFT(CTR,3)";
  // With xANO 2026, a term from 2025-03-01 to 2027-02-28 is left out, because neither its start
  // nor its end year is 2026.
  spec.for_cond =
      "!(EMPTY(EMP->CTR)) .AND. ( YEAR(EMP->VIGEINI)=VAL(xANO) .OR. "
      "YEAR(EMP->VIGEFIM)=VAL(xANO) )";
  spec.temporary = true;
  Report(areas.SelectAlias("EMP"));
  Status made = emp->OrdCreate(spec);
  if (!made.ok()) {
    Report(made);
  } else {
    std::string bag = emp->OrdBag();
    Report(emp->GoTop());
    ui::MsgRoda(
        "Selecione o contrato e tecle <Enter> para atualizar o estágio."_cp);
    ui::NavegarArgs a;
    a.titles = {"CONTRATO",   "FIRMADO",    "VIGÊNCIA"_cp,
                "POSIÇÃO"_cp, "CONTRATADO", "EXECUTADO",
                "  % ",       "OBJETO",     "LICITAÇÃO"_cp};
    a.columns = {"CTR",
                 "VIGEINI",
                 "VIGEFIM",
                 "ESTPOS(CTR)",
                 "CONTRATADO",
                 "ESTEXEC(CTR)",
                 "STR((ESTEXEC(CTR)/CONTRATADO)*100, 6, 2)",
                 "OBJ_CTR(EMP->MODALIDADE+EMP->ANO+STRZERO(EMP->NUMERO,3)+"
                 "EMP->COMPL)",
                 "LIC(EMP->MODALIDADE,EMP->NUMERO,EMP->COMPL,EMP->ANO)"};
    a.pictures = {"@R 999/99",         "", "",     "", "@E 999,999,999.99",
                  "@E 999,999,999.99", "", "@S25", ""};
    a.conditions = std::vector<std::string>(9, ".F.");
    a.top = 2;
    a.left = 0;
    a.bottom = 21;
    a.right = s.MaxCol();
    a.title =
        "Lista de Contratos que cruzam o Exercício "_cp + Names().Text("XANO");
    a.no_search = true;
    // Del does nothing: a row here is the winner row that holds the
    // contract, which only the result screen may remove.
    a.actions = {Value(), BrowseAction(&Estagio),
                 ui::MakeAction([](expr::Args) {})};
    ui::Navegar(a);
    Report(emp->OrdBagClose(bag));
    Report(emp->SetOrder(1));
  }
  s.SetColor("W+/W");
  Report(s.SetMode(25, 80));
  ClearRows(6, 22);
  s.RestoreScreen(saved);
  s.SetColor(colour);
}

}  // namespace vendarim::contracts
