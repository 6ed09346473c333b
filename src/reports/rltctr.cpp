// The contract reports: RLTCTR (orders with their full value, then the
// partial orders), RELTAS (contracts with an amendment in force) and RLTSRP
// (price-registration contracts by record and lot).

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/cp850.h"
#include "expr/interpreter.h"
#include "print/device.h"
#include "reports/letterhead.h"
#include "reports/lic.h"
#include "reports/progress_lines.h"
#include "reports/report_fields.h"
#include "reports/report_rows.h"
#include "reports/year_reports.h"
#include "tui/alert.h"
#include "ui/record_helpers.h"
#include "ui/window_kit.h"

namespace vendarim::reports {

using namespace vendarim::literals;
using expr::Value;

namespace {

std::string Sp(int n) { return std::string(n, ' '); }

// "999/99" of a stored 5-character number.
std::string Number(const std::string& n) { return PictureText(n, "@R 999/99"); }

// A date, or 8 blanks when empty.
std::string DayOr8(base::Date d) { return d.empty() ? Sp(8) : Day(d); }

// PRO on the process of the current record of `area`; false when missing.
bool FindProcess(dbf::WorkArea* area) {
  dbf::WorkArea* pro = Area("PRO");
  if (pro == nullptr || !pro->SetOrder("PROC").ok()) return false;
  return pro->Seek(Value::Text(ProcessKey(area))).ok() && pro->Found();
}

std::string LicOf(dbf::WorkArea* pro) {
  return Lic(FieldText(pro, "MODALIDADE"), FieldNumber(pro, "NUMERO"),
             FieldText(pro, "COMPL"), FieldText(pro, "ANO"));
}

// EMP on the winner row of a contract number (tag "CTR").
bool FindContract(const std::string& ctr) {
  dbf::WorkArea* emp = Area("EMP");
  if (emp == nullptr || !emp->SetOrder("CTR").ok()) return false;
  return emp->Seek(Value::Text(YearFirst(ctr))).ok() && emp->Found();
}

std::string Object99(dbf::WorkArea* pro) {
  std::string o = FieldText(pro, "OBJETO").substr(0, 99);
  o.resize(99, ' ');
  return o;
}

}  // namespace

void RltCtr() {
  ScreenKeeper saved;
  if (!OpenTables({{"UNIDADE", "UG"},
                   {"PROCESSO", "PRO"},
                   {"POSICAO", "POS"},
                   {"CADASTRO", "CRC"},
                   {"EMPRESAS", "EMP"},
                   {"LOTES", "LT"},
                   {"EMITIDOS", "DOC"}}))
    return;
  std::string year = WorkingYear();
  dbf::WorkArea* emp = Area("EMP");
  dbf::WorkArea* doc = Area("DOC");
  dbf::WorkArea* pro = Area("PRO");
  std::vector<std::pair<std::string, uint32_t>> orders;
  (void)emp->SetOrder("LICITACAO");
  for (Status s = emp->GoTop(); s.ok() && !emp->Eof(); s = emp->Skip()) {
    std::string tipo = FieldText(emp, "TIPO");
    if (FieldText(emp, "ANO") == year && !base::AllTrim(tipo).empty())
      orders.push_back(
          {tipo + YearFirst(FieldText(emp, "CONTRATO")), emp->RecNo()});
  }
  std::stable_sort(
      orders.begin(), orders.end(),
      [](const auto& a, const auto& b) { return a.first < b.first; });
  print::ReportContext ctx(false);
  ctx.MaxProw();
  const int nmaxprow = ctx.page_length();
  bool partial = false;
  auto check = [&] {
    if (ctx.ll() <= nmaxprow - 4) return;
    NextPage(ctx, nmaxprow);
    Cab(ctx);
    Line(ctx, 0, "[10CPI][COURIER]");
    Line(ctx, 0,
         partial ? "[B]RELATÓRIO DE ORDENS PARCIAIS EMITIDAS[\\B]"_cp
                 : "[B]RELATÓRIO DE ORDENS EMITIDAS COM VALOR TOTAL[\\B]"_cp);
    Line(ctx, 0, "[17CPI]" + Emission());
    Line(ctx, 0, "[20CPI]");
  };
  const std::string columns = "[20CPI][B]DOC  Nº"_cp + Sp(4) +
                              "ASSINADO OBJETO" + Sp(103) +
                              "VALOR LICITAÇÃO CONTRATO LOTE[\\B]"_cp;
  std::string kind;
  int count = 0;
  double sum = 0;
  auto total = [&](const std::string& k, const char* what) {
    Line(ctx, 0,
         "[B]TOTAL DE " + k + what + Zeros(count, 3) + ", VALOR TOTAL: R$ " +
             base::AllTrim(PictureNumber(sum, "@E 999,999,999.99")));
    count = 0;
    sum = 0;
  };
  auto kind_change = [&](const std::string& k, const char* what) {
    if (k == kind) return;
    if (count > 0) total(kind, what);
    check();
    ctx.Advance();
    Line(ctx, 0, "[10CPI][B]", k, "[\\B]");
    Line(ctx, 0, columns);
    kind = k;
  };
  for (const auto& [order, rec] : orders) {
    (void)emp->GoTo(rec);
    ui::Rodando();
    check();
    bool found = FindProcess(emp);
    std::string tipo = FieldText(emp, "TIPO");
    kind_change(tipo, " EMITIDAS: ");
    double value = FieldNumber(emp, "CONTRATADO");
    check();
    Line(ctx, 0, "",
         tipo + " " + Number(FieldText(emp, "CONTRATO")) + " " +
             Day(FieldDate(emp, "VIGEINI")) + " " +
             (found ? Object99(pro) : Sp(99)) + " " +
             PictureNumber(value, "@E 999,999,999.99") + " " +
             (found ? LicOf(pro) : Sp(10)) + " " +
             Number(FieldText(emp, "CTR")) + "  " +
             Zeros(FieldNumber(emp, "ITEMLOTE"), 3));
    ++count;
    sum += value;
  }
  if (count > 0) total(base::AllTrim(kind), " EMITIDAS: ");
  // The partial orders drawn against the contracts' balances.
  std::vector<std::pair<std::string, uint32_t>> docs;
  (void)doc->SetOrder("ORDEM");
  for (Status s = doc->GoTop(); s.ok() && !doc->Eof(); s = doc->Skip()) {
    base::Date d = FieldDate(doc, "DATA");
    if (!d.empty() && std::to_string(d.year()) == year)
      docs.push_back(
          {FieldText(doc, "TIPO") + YearFirst(FieldText(doc, "NDOC")),
           doc->RecNo()});
  }
  std::stable_sort(docs.begin(), docs.end(), [](const auto& a, const auto& b) {
    return a.first < b.first;
  });
  partial = true;
  kind.clear();
  Line(ctx, 0, "[10CPI][COURIER]");
  Line(ctx, 0, "[B]RELATÓRIO DE ORDENS EMITIDAS COM VALOR PARCIAL[\\B]"_cp);
  for (const auto& [order, rec] : docs) {
    (void)doc->GoTo(rec);
    ui::Rodando();
    check();
    bool has_row = FindContract(FieldText(doc, "CTR"));
    bool found = has_row && FindProcess(emp);
    std::string tipo = FieldText(doc, "TIPO");
    kind_change(tipo, " PARCIAIS EMITIDAS: ");
    double value = FieldNumber(doc, "VALOR");
    check();
    Line(ctx, 0, "",
         tipo + " " + Number(FieldText(doc, "NDOC")) + " " +
             Day(FieldDate(doc, "DATA")) + " " +
             (found ? Object99(pro) : Sp(99)) + " " +
             PictureNumber(value, "@E 999,999,999.99") + " " +
             (found ? LicOf(pro) : Sp(10)) + " " +
             (has_row ? Number(FieldText(emp, "CTR")) : Sp(6)) + "  " +
             (has_row ? Zeros(FieldNumber(emp, "ITEMLOTE"), 3) : Sp(3)));
    ++count;
    sum += value;
  }
  if (count > 0) total(base::AllTrim(kind), " PARCIAIS EMITIDAS: ");
  ctx.SayAt(
      nmaxprow, 0,
      "[20CPI]Página "_cp + Whole(ctx.npag()) + " - Final do relatório."_cp);
  (void)ctx.Close();
}

void Reltas() {
  ScreenKeeper saved;
  if (!OpenTables({{"PROCESSO", "PRO"},
                   {"POSICAO", "POS"},
                   {"EMPRESAS", "EMP"},
                   {"CADASTRO", "CRC"},
                   {"UNIDADE", "UG"},
                   {"TERMOS", "TA"}}))
    return;
  dbf::WorkArea* ta = Area("TA");
  dbf::WorkArea* emp = Area("EMP");
  dbf::WorkArea* pro = Area("PRO");
  base::Date today = base::Clock::Today();
  // Contracts (year-first key) with an amendment in force, and every
  // amendment of each in date order.
  std::vector<std::string> contracts;
  (void)ta->SetOrder("PRIMEIRO");
  for (Status s = ta->GoTop(); s.ok() && !ta->Eof(); s = ta->Skip()) {
    base::Date prazo = FieldDate(ta, "PRAZO");
    std::string key = YearFirst(FieldText(ta, "CTR"));
    if (!prazo.empty() && prazo >= today &&
        std::find(contracts.begin(), contracts.end(), key) == contracts.end())
      contracts.push_back(key);
  }
  std::sort(contracts.begin(), contracts.end());
  print::ReportContext ctx(true);
  ctx.set_npag(1);
  ctx.MaxProw();
  const int nmaxprow = ctx.page_length() - 2;
  ctx.set_page_length(nmaxprow);
  const std::string rule = "[20CPI]" + std::string(221, '\xC4');
  bool first_page = true;
  auto header = [&] {
    if (!first_page) {
      // The centring of the footer ends with it: the next page's
      // letterhead is laid out from the left like the first page's.
      ctx.SayAt(nmaxprow - 1, 0,
                "[20CPI][C]Página "_cp + Whole(ctx.npag()) + "[L]");
      ctx.set_npag(ctx.npag() + 1);
    }
    ctx.set_ll(0);
    Cab(ctx);
    ctx.Advance();
    Line(ctx, 0,
         first_page ? "[12CPI][B]RELATÓRIO DE TERMOS ADITIVOS[\\B]"_cp
                    : "[12CPI][L][B]RELATÓRIO DE TERMOS ADITIVOS[\\B]"_cp);
    Line(ctx, 0, rule);
    Line(ctx, 0,
         "[20CPI][B]Nº CTR"_cp + Sp(8) + "VALOR PROPOSTA VIGÊNCIA"_cp + Sp(12) +
             "LICITAÇÃO  CNPJ"_cp + Sp(15) + "EMPRESA" + Sp(34) + "OBJETO" +
             Sp(95) + "[\\B]");
    Line(ctx, 0, rule);
    first_page = false;
  };
  int count = 0;
  for (const std::string& key : contracts) {
    ui::Rodando();
    std::string ctr = key.substr(2, 3) + key.substr(0, 2);
    bool has_row = FindContract(ctr);
    bool found = has_row && FindProcess(emp);
    if (ctx.ll() > nmaxprow - 3) header();
    std::string empresa = has_row ? FieldText(emp, "EMPRESA") : "";
    if (base::AllTrim(empresa).empty() && has_row) {
      empresa = CompanyName(FieldText(emp, "CNPJ"));
    }
    empresa.resize(40, ' ');
    std::string objeto = found ? FieldText(pro, "OBJETO").substr(0, 100) : "";
    objeto.resize(100, ' ');
    Line(ctx, 0, "",
         (base::AllTrim(ctr).empty() ? Sp(6) : Number(ctr)) + " " +
             PictureNumber(has_row ? FieldNumber(emp, "CONTRATADO") : 0,
                           "@E 9,999,999.99") +
             " " + DayOr8(found ? FieldDate(pro, "SESSAO") : base::Date()) +
             " " + DayOr8(has_row ? FieldDate(emp, "VIGEINI") : base::Date()) +
             " A " +
             DayOr8(has_row ? FieldDate(emp, "VIGEFIM") : base::Date()) + " " +
             (found ? LicOf(pro) : Sp(10)) + " " +
             Cnpj(has_row ? FieldText(emp, "CNPJ") : Sp(14)) + " " + empresa +
             " " + objeto);
    ++count;
    Line(ctx, 0,
         "[20CPI][B]         TA     DATA   TIPO   ATUALIZADO        VALOR "
         "VIGÊNCIA OBJETO[\\B]"_cp);
    (void)ta->SetOrder("PRIMEIRO");
    if (ta->Seek(Value::Text(key)).ok() && ta->Found()) {
      std::vector<uint32_t> recs;
      for (; !ta->Eof() && YearFirst(FieldText(ta, "CTR")) == key;
           (void)ta->Skip())
        recs.push_back(ta->RecNo());
      for (uint32_t r : recs) {
        (void)ta->GoTo(r);
        std::string number = FieldText(ta, "TA");
        double valor = FieldNumber(ta, "VALOR");
        std::string memo = FieldText(ta, "OBJETO");
        memo = memo.substr(0, memo.find_first_of("\r\n"));
        Line(ctx, 5, "",
             FieldText(ta, "TOUA") + " " +
                 (base::AllTrim(number).empty() ? Sp(6) : Number(number)) + " " +
                 DayOr8(FieldDate(ta, "DATA")) + "  " + FieldText(ta, "TIPO") +
                 "   " +
                 PictureNumber(FieldNumber(ta, "ATUALIZADO"),
                               "@E 9,999,999.99") +
                 " " +
                 (valor == 0 ? Sp(12)
                             : PictureNumber(valor, "@E 9,999,999.99")) +
                 " " + DayOr8(FieldDate(ta, "PRAZO")) + " " + base::AllTrim(memo));
        if (ctx.ll() > nmaxprow - 3) header();
      }
    }
    ctx.Advance();
  }
  ctx.Advance();
  if (count > 0)
    Line(ctx, 0, "[B]TOTAL DE CONTRATOS ADITIVADOS:" + Zeros(count, 3));
  std::string legend = "[*CPI(25)][U]LEGENDA:[\\U][\\B] ";
  expr::Value moli = expr::Interpreter::Get().names().Get("XMOLI");
  if (moli.is_array())
    for (const Value& v : moli.array())
      if (v.is_text()) legend += v.text();
  Line(ctx, 0, legend);
  Line(ctx, 0,
       "[*CPI(25)]TIPO: [B]A[\\B]=Acréscimo [B]S[\\B]=Supressão "
       "[B]R[\\B]=Reajuste/Repactuação/Reequilíbrio [B]P[\\B]=Prazo/Renovação "
       "[B]O[\\B]=Objeto"_cp);
  Line(
      ctx, 0,
      "[*CPI(25)]VIGÊNCIA: Vigência, prorrogação ou efeitos do Termo Aditivo"_cp);
  ctx.SayAt(nmaxprow - 1, 0,
            "[*CPI(25)][C]Página "_cp + Whole(ctx.npag()) +
                " Final do relatório."_cp);
  ctx.SayAt(nmaxprow, 0, "[C]--X--X--");
  (void)ctx.Close();
}

namespace {

// The used share of a contracted value, in whole percent; a winner row
// without contracted value has used nothing.
double UsedShare(double used, double contracted) {
  return contracted == 0 ? 0 : std::round(used * 100 / contracted);
}

}  // namespace

void RltSrp() {
  ScreenKeeper saved;
  if (!OpenTables({{"CADASTRO", "CRC"},
                   {"PROCESSO", "PRO"},
                   {"EMPRESAS", "EMP"},
                   {"CONTRATOS", "CTR"},
                   {"UNIDADE", "UG"},
                   {"LOTES", "LT"},
                   {"EMITIDOS", "DOC"}}))
    return;
  dbf::WorkArea* ctr = Area("CTR");
  dbf::WorkArea* emp = Area("EMP");
  dbf::WorkArea* pro = Area("PRO");
  dbf::WorkArea* lt = Area("LT");
  ui::MsgRoda("Filtrando contratados...", "W+/BG");
  ui::MsgRoda("Filtrando contratos vigentes...", "W+/BG");
  int year = std::atoi(WorkingYear().c_str());
  std::vector<uint32_t> recs;
  (void)ctr->SetOrder("LICITACAO");
  for (Status s = ctr->GoTop(); s.ok() && !ctr->Eof(); s = ctr->Skip())
    if (FieldDate(ctr, "VIGEFIM").year() >= year) recs.push_back(ctr->RecNo());
  ui::MsgRoda("Criando relatório..."_cp, "W+/BG");
  print::ReportContext ctx(false);
  ctx.MaxProw();
  const int len = ctx.page_length();
  const std::string rule(160, '\xC4');
  auto check = [&] {
    if (ctx.ll() <= len - 4) return;
    NextPage(ctx, len);
    Cab(ctx);
    Line(ctx, 0, "[10CPI][COURIER]");
    Line(ctx, 0, "[B]RELATÓRIO DE CONTRATOS COM REGISTRO DE PREÇOS[\\B]"_cp);
    Line(ctx, 0, "[17CPI]" + Emission());
    Put(ctx, 0, "[20CPI]");
    Line(ctx, 0, rule);
    Line(ctx, 0, "Nº ATA LICITAÇÃO LOTE  OBJETO"_cp);
    Line(ctx, 5, "Nº CTR     VIGÊNCIA           QUANTIDADE        VALOR"_cp);
    Line(ctx, 0, rule);
  };
  std::string ata, cur_key;
  bool started = false, stopped = false;
  int group_count = 0, count = 0;
  double group_qty = 0, group_value = 0, lot_qty = 0, winner_value = 0,
         value = 0;
  auto contratos = [](int n) {
    return Zeros(n, 3) + (n == 1 ? " contrato" : " contratos");
  };
  auto totals = [&](bool close_bold) {
    double share = UsedShare(group_value, winner_value);
    check();
    Put(ctx, 0, "[B]TOTAIS: " + contratos(group_count));
    Put(ctx, 35, PictureNumber(group_qty, "@E 9,999,999,999"));
    Put(ctx, 48, PictureNumber(group_value, "@E 99,999,999.99"));
    Line(ctx, 63, Whole(share) + "%");
    Put(ctx, 0, "SALDO:");
    Put(ctx, 32, PictureNumber(lot_qty - group_qty, "@E 9,999,999,999"));
    Put(ctx, 45, PictureNumber(winner_value - group_value, "@E 99,999,999.99"));
    Put(ctx, 60, Whole(100 - share) + "%");
    if (close_bold) Put(ctx, print::ThePrinterDevice().Col(), "[\\B]");
    ctx.Advance(2);
  };
  for (uint32_t rec : recs) {
    (void)ctr->GoTo(rec);
    ui::Rodando();
    std::string key = ProcessKey(ctr);
    double item = FieldNumber(ctr, "ITEMLOTE");
    bool found = FindProcess(ctr);
    bool winner = false;
    if (found) {
      for (uint32_t r : Participants(key)) {
        (void)emp->GoTo(r);
        if (FieldNumber(emp, "ITEMLOTE") == item &&
            FieldNumber(emp, "CONTRATADO") > 0) {
          winner = true;
          break;
        }
      }
    }
    std::string item_key = key + Zeros(item, 3);
    bool lot = lt->SetOrder("LOTES").ok() &&
               lt->Seek(Value::Text(item_key)).ok() && lt->Found();
    if (!found || !winner || !lot) {
      stopped = true;
      break;
    }
    std::string this_ata = FieldText(ctr, "ATA");
    if (!started || this_ata != ata || item_key != cur_key) {
      if (started && group_value > 0) totals(true);
      group_count = 0;
      group_qty = group_value = 0;
      check();
      Put(ctx, 0, "", base::AllTrim(this_ata).empty() ? "---/--" : Number(this_ata));
      Put(ctx, 7, "", LicOf(pro));
      Put(ctx, 18, "", Zeros(item, 3));
      Line(ctx, 23, "", base::AllTrim(FieldText(lt, "DESCRICAO").substr(0, 45)));
      lot_qty = FieldNumber(lt, "QUANTIDADE");
      winner_value = FieldNumber(emp, "CONTRATADO");
      ata = this_ata;
      cur_key = item_key;
      started = true;
    }
    check();
    double v = FieldNumber(ctr, "VALOR");
    double q = FieldNumber(ctr, "QUANTIDADE");
    Put(ctx, 5, "", Number(FieldText(ctr, "CTR")));
    Put(ctx, 12, "", Day(FieldDate(ctr, "VIGEINI")));
    Put(ctx, 21, "", Day(FieldDate(ctr, "VIGEFIM")));
    Put(ctx, 32, "", PictureNumber(q, "@E 9,999,999,999"));
    Line(ctx, 45, "", PictureNumber(v, "@E 99,999,999.99"));
    ++group_count;
    ++count;
    group_qty += q;
    group_value += v;
    value += v;
  }
  if (!stopped && value > 0) {
    if (group_value > 0) totals(false);
    Put(ctx, 0, "TOTAL GERAL: " + contratos(count));
    Put(ctx, 45, PictureNumber(value, "@E 99,999,999.99"));
    Line(ctx, print::ThePrinterDevice().Col(), "[\\B]");
    ctx.SayAt(len, 0, "[20CPI]Página "_cp + Whole(ctx.npag()));
  }
  (void)ctx.Close();
  if (value == 0) tui::Alert("NÃO HÁ CONTRATOS DE REGISTRO DE PREÇOS"_cp);
  if (stopped) tui::Alert("INCONSISTÊNCIA"_cp);
}

}  // namespace vendarim::reports
