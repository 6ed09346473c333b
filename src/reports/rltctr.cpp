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

namespace {

// Record numbers of `area` with their sort key, in key order.
using Keyed = std::vector<std::pair<std::string, uint32_t>>;

void SortKeyed(Keyed* rows) {
  std::stable_sort(rows->begin(), rows->end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

// The winner rows of the working year with an order kind, by kind, then
// order year and number.
Keyed FullOrders(const std::string& year) {
  dbf::WorkArea* emp = Area("EMP");
  Keyed orders;
  (void)emp->SetOrder("LICITACAO");
  for (Status s = emp->GoTop(); s.ok() && !emp->Eof(); s = emp->Skip()) {
    std::string tipo = FieldText(emp, "TIPO");
    if (FieldText(emp, "ANO") == year && !base::AllTrim(tipo).empty())
      orders.push_back(
          {tipo + YearFirst(FieldText(emp, "CONTRATO")), emp->RecNo()});
  }
  SortKeyed(&orders);
  return orders;
}

// The partial orders dated in the working year, by kind, then order year
// and number.
Keyed PartialOrders(const std::string& year) {
  dbf::WorkArea* doc = Area("DOC");
  Keyed docs;
  (void)doc->SetOrder("ORDEM");
  for (Status s = doc->GoTop(); s.ok() && !doc->Eof(); s = doc->Skip()) {
    base::Date d = FieldDate(doc, "DATA");
    if (!d.empty() && std::to_string(d.year()) == year)
      docs.push_back(
          {FieldText(doc, "TIPO") + YearFirst(FieldText(doc, "NDOC")),
           doc->RecNo()});
  }
  SortKeyed(&docs);
  return docs;
}

// One run of RLTCTR: the page header of each part, the grouping by kind of
// order with its totals, and the order lines.
class CtrPrint {
 public:
  CtrPrint() : nmaxprow_(ctx_.MaxProw()) {}

  // Part 1: the orders with their full value (EMP's rows).
  void FullPart(const Keyed& orders) {
    for (const auto& [order, rec] : orders) {
      (void)emp_->GoTo(rec);
      ui::Rodando();
      Check();
      bool found = FindProcess(emp_);
      std::string tipo = FieldText(emp_, "TIPO");
      KindChange(tipo, " EMITIDAS: ");
      double value = FieldNumber(emp_, "CONTRATADO");
      Check();
      OrderLine(tipo + " " + Number(FieldText(emp_, "CONTRATO")) + " " +
                    Day(FieldDate(emp_, "VIGEINI")),
                found, value, Number(FieldText(emp_, "CTR")) + "  " +
                                  Zeros(FieldNumber(emp_, "ITEMLOTE"), 3));
    }
    if (count_ > 0) Total(base::AllTrim(kind_), " EMITIDAS: ");
  }

  // Part 2: the partial orders (DOC's rows), each with its contract's
  // winner row and process.
  void PartialPart(const Keyed& docs) {
    partial_ = true;
    kind_.clear();
    Line(ctx_, 0, "[10CPI][COURIER]");
    Line(ctx_, 0, "[B]RELATÓRIO DE ORDENS EMITIDAS COM VALOR PARCIAL[\\B]"_cp);
    for (const auto& [order, rec] : docs) {
      (void)doc_->GoTo(rec);
      ui::Rodando();
      Check();
      bool has_row = FindContract(FieldText(doc_, "CTR"));
      bool found = has_row && FindProcess(emp_);
      std::string tipo = FieldText(doc_, "TIPO");
      KindChange(tipo, " PARCIAIS EMITIDAS: ");
      double value = FieldNumber(doc_, "VALOR");
      Check();
      OrderLine(tipo + " " + Number(FieldText(doc_, "NDOC")) + " " +
                    Day(FieldDate(doc_, "DATA")),
                found, value,
                (has_row ? Number(FieldText(emp_, "CTR")) : Sp(6)) + "  " +
                    (has_row ? Zeros(FieldNumber(emp_, "ITEMLOTE"), 3)
                             : Sp(3)));
    }
    if (count_ > 0) Total(base::AllTrim(kind_), " PARCIAIS EMITIDAS: ");
  }

  void Close() {
    ctx_.SayAt(nmaxprow_, 0,
               "[20CPI]Página "_cp + Whole(ctx_.npag()) +
                   " - Final do relatório."_cp);
    (void)ctx_.Close();
  }

 private:
  // The page header of the part when the page is full.
  void Check() {
    if (ctx_.ll() <= nmaxprow_ - 4) return;
    NextPage(ctx_, nmaxprow_);
    Cab(ctx_);
    Line(ctx_, 0, "[10CPI][COURIER]");
    Line(ctx_, 0,
         partial_ ? "[B]RELATÓRIO DE ORDENS PARCIAIS EMITIDAS[\\B]"_cp
                  : "[B]RELATÓRIO DE ORDENS EMITIDAS COM VALOR TOTAL[\\B]"_cp);
    Line(ctx_, 0, "[17CPI]" + Emission());
    Line(ctx_, 0, "[20CPI]");
  }

  // The total line of kind `k`; the kind's counters reset.
  void Total(const std::string& k, const char* what) {
    Line(ctx_, 0, "[B]TOTAL DE ",
         k + what + Zeros(count_, 3) + ", VALOR TOTAL: R$ " +
             base::AllTrim(MoneyInFull(sum_, "@E 999,999,999.99")));
    count_ = 0;
    sum_ = 0;
  }

  // A new kind of order: the total of the one that ends, the kind's
  // heading and the column line.
  void KindChange(const std::string& k, const char* what) {
    if (k == kind_) return;
    if (count_ > 0) Total(kind_, what);
    Check();
    ctx_.Advance();
    Line(ctx_, 0, "[10CPI][B]", k, "[\\B]");
    Line(ctx_, 0,
         "[20CPI][B]DOC  Nº"_cp + Sp(4) + "ASSINADO OBJETO" + Sp(103) +
             "VALOR LICITAÇÃO CONTRATO LOTE[\\B]"_cp);
    kind_ = k;
  }

  // `order` (kind, number, date), the object and process code of PRO when
  // `found`, the value, then `contract` (contract and item); the value
  // adds to the kind.
  void OrderLine(const std::string& order, bool found, double value,
                 const std::string& contract) {
    Line(ctx_, 0, "",
         order + " " + (found ? Object99(pro_) : Sp(99)) + " " +
             PictureNumber(value, "@E 999,999,999.99") + " " +
             (found ? LicOf(pro_) : Sp(10)) + " " + contract);
    ++count_;
    sum_ += value;
  }

  dbf::WorkArea* emp_ = Area("EMP");
  dbf::WorkArea* doc_ = Area("DOC");
  dbf::WorkArea* pro_ = Area("PRO");
  print::ReportContext ctx_{false};
  const int nmaxprow_;
  bool partial_ = false;
  std::string kind_;
  int count_ = 0;
  double sum_ = 0;
};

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
  Keyed orders = FullOrders(year);
  CtrPrint report;
  report.FullPart(orders);
  report.PartialPart(PartialOrders(year));
  report.Close();
}

namespace {

// The contracts (year-first key) with an amendment whose deadline is set
// and not before `today`, in key order.
std::vector<std::string> ContractsInForce(base::Date today) {
  dbf::WorkArea* ta = Area("TA");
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
  return contracts;
}

// One run of RELTAS on a landscape page two rows shorter than MAXPROW's.
class TasPrint {
 public:
  TasPrint() {
    ctx_.set_npag(1);
    nmaxprow_ = ctx_.MaxProw() - 2;
    ctx_.set_page_length(nmaxprow_);
  }

  // The contract of year-first `key`: its line, then every amendment.
  void Contract(const std::string& key) {
    ui::Rodando();
    std::string ctr = key.substr(2, 3) + key.substr(0, 2);
    bool has_row = FindContract(ctr);
    bool found = has_row && FindProcess(emp_);
    // The contract line, the column line and the first amendment stay
    // above the footer's row.
    if (!ctx_.Fits(3, nmaxprow_ - 1)) Header();
    ContractLine(ctr, has_row, found);
    ++count_;
    Line(ctx_, 0,
         "[20CPI][B]         TA     DATA   TIPO   ATUALIZADO        VALOR "
         "VIGÊNCIA OBJETO[\\B]"_cp);
    for (uint32_t r : Amendments(key)) {
      (void)ta_->GoTo(r);
      AmendmentLine();
      if (ctx_.ll() > nmaxprow_ - 3) Header();
    }
    ctx_.Advance();
  }

  // The count, the legends, the closing lines and the closing call.
  void Close() {
    if (!ctx_.Fits(count_ > 0 ? 5 : 4, nmaxprow_ - 1)) Header();
    ctx_.Advance();
    if (count_ > 0)
      Line(ctx_, 0, "[B]TOTAL DE CONTRATOS ADITIVADOS:" + Zeros(count_, 3));
    std::string legend = "[*CPI(25)][U]LEGENDA:[\\U][\\B] ";
    expr::Value moli = expr::Interpreter::Get().names().Get("XMOLI");
    if (moli.is_array())
      for (const Value& v : moli.array())
        if (v.is_text()) legend += v.text();
    Line(ctx_, 0, legend);
    Line(ctx_, 0,
         "[*CPI(25)]TIPO: [B]A[\\B]=Acréscimo [B]S[\\B]=Supressão "
         "[B]R[\\B]=Reajuste/Repactuação/Reequilíbrio [B]P[\\B]=Prazo/Renovação "
         "[B]O[\\B]=Objeto"_cp);
    Line(ctx_, 0,
         "[*CPI(25)]VIGÊNCIA: Vigência, prorrogação ou efeitos do Termo "
         "Aditivo"_cp);
    ctx_.SayAt(nmaxprow_ - 1, 0,
               "[*CPI(25)][C]Página "_cp + Whole(ctx_.npag()) +
                   " Final do relatório."_cp);
    ctx_.SayAt(nmaxprow_, 0, "[C]--X--X--");
    (void)ctx_.Close();
  }

 private:
  void Header() {
    if (!first_page_) {
      // The centring of the footer ends with it: the next page's
      // letterhead is laid out from the left like the first page's.
      ctx_.SayAt(nmaxprow_ - 1, 0,
                 "[20CPI][C]Página "_cp + Whole(ctx_.npag()) + "[L]");
      ctx_.set_npag(ctx_.npag() + 1);
    }
    ctx_.set_ll(0);
    Cab(ctx_);
    ctx_.Advance();
    Line(ctx_, 0,
         first_page_ ? "[12CPI][B]RELATÓRIO DE TERMOS ADITIVOS[\\B]"_cp
                     : "[12CPI][L][B]RELATÓRIO DE TERMOS ADITIVOS[\\B]"_cp);
    const std::string rule = "[20CPI]" + std::string(221, '\xC4');
    Line(ctx_, 0, rule);
    Line(ctx_, 0,
         "[20CPI][B]Nº CTR"_cp + Sp(8) + "VALOR PROPOSTA VIGÊNCIA"_cp + Sp(12) +
             "LICITAÇÃO  CNPJ"_cp + Sp(15) + "EMPRESA" + Sp(34) + "OBJETO" +
             Sp(95) + "[\\B]");
    Line(ctx_, 0, rule);
    first_page_ = false;
  }

  // Number, value, opening, validity, process code, CNPJ, company and
  // object of the contract `ctr` (EMP on its winner row when `has_row`,
  // PRO on its process when `found`).
  void ContractLine(const std::string& ctr, bool has_row, bool found) {
    std::string empresa = has_row ? FieldText(emp_, "EMPRESA") : "";
    if (base::AllTrim(empresa).empty() && has_row) {
      empresa = CompanyName(FieldText(emp_, "CNPJ"));
    }
    empresa.resize(40, ' ');
    std::string objeto = found ? FieldText(pro_, "OBJETO").substr(0, 100) : "";
    objeto.resize(100, ' ');
    Line(ctx_, 0, "",
         (base::AllTrim(ctr).empty() ? Sp(6) : Number(ctr)) + " " +
             PictureNumber(has_row ? FieldNumber(emp_, "CONTRATADO") : 0,
                           "@E 9,999,999.99") +
             " " + DayOr8(found ? FieldDate(pro_, "SESSAO") : base::Date()) +
             " " + DayOr8(has_row ? FieldDate(emp_, "VIGEINI") : base::Date()) +
             " A " +
             DayOr8(has_row ? FieldDate(emp_, "VIGEFIM") : base::Date()) + " " +
             (found ? LicOf(pro_) : Sp(10)) + " " +
             Cnpj(has_row ? FieldText(emp_, "CNPJ") : Sp(14)) + " " + empresa +
             " " + objeto);
  }

  // Every amendment of the contract, in date order.
  std::vector<uint32_t> Amendments(const std::string& key) {
    std::vector<uint32_t> recs;
    (void)ta_->SetOrder("PRIMEIRO");
    if (!ta_->Seek(Value::Text(key)).ok() || !ta_->Found()) return recs;
    for (; !ta_->Eof() && YearFirst(FieldText(ta_, "CTR")) == key;
         (void)ta_->Skip())
      recs.push_back(ta_->RecNo());
    return recs;
  }

  // TA's current amendment: kind, number, date, type, values, deadline and
  // the first line of its object.
  void AmendmentLine() {
    std::string number = FieldText(ta_, "TA");
    double valor = FieldNumber(ta_, "VALOR");
    std::string memo = FieldText(ta_, "OBJETO");
    memo = memo.substr(0, memo.find_first_of("\r\n"));
    Line(ctx_, 5, "",
         FieldText(ta_, "TOUA") + " " +
             (base::AllTrim(number).empty() ? Sp(6) : Number(number)) + " " +
             DayOr8(FieldDate(ta_, "DATA")) + "  " + FieldText(ta_, "TIPO") +
             "   " +
             PictureNumber(FieldNumber(ta_, "ATUALIZADO"), "@E 9,999,999.99") +
             " " +
             (valor == 0 ? Sp(12) : PictureNumber(valor, "@E 9,999,999.99")) +
             " " + DayOr8(FieldDate(ta_, "PRAZO")) + " " + base::AllTrim(memo));
  }

  dbf::WorkArea* ta_ = Area("TA");
  dbf::WorkArea* emp_ = Area("EMP");
  dbf::WorkArea* pro_ = Area("PRO");
  print::ReportContext ctx_{true};
  int nmaxprow_ = 0;
  bool first_page_ = true;
  int count_ = 0;
};

}  // namespace

void Reltas() {
  ScreenKeeper saved;
  if (!OpenTables({{"PROCESSO", "PRO"},
                   {"POSICAO", "POS"},
                   {"EMPRESAS", "EMP"},
                   {"CADASTRO", "CRC"},
                   {"UNIDADE", "UG"},
                   {"TERMOS", "TA"}}))
    return;
  std::vector<std::string> contracts = ContractsInForce(base::Clock::Today());
  TasPrint report;
  for (const std::string& key : contracts) report.Contract(key);
  report.Close();
}

namespace {

// The used share of a contracted value, in whole percent; a winner row
// without contracted value has used nothing.
double UsedShare(double used, double contracted) {
  return contracted == 0 ? 0 : std::round(used * 100 / contracted);
}

}  // namespace

namespace {

// The price-registration contracts whose term reaches the working year, in
// process key order.
std::vector<uint32_t> ContractsOfTheYear() {
  dbf::WorkArea* ctr = Area("CTR");
  int year = std::atoi(WorkingYear().c_str());
  std::vector<uint32_t> recs;
  (void)ctr->SetOrder("LICITACAO");
  for (Status s = ctr->GoTop(); s.ok() && !ctr->Eof(); s = ctr->Skip())
    if (FieldDate(ctr, "VIGEFIM").year() >= year) recs.push_back(ctr->RecNo());
  return recs;
}

// EMP on the row of process `key` for `item` with a contracted value.
bool FindWinner(const std::string& key, double item) {
  dbf::WorkArea* emp = Area("EMP");
  for (uint32_t r : Participants(key)) {
    (void)emp->GoTo(r);
    if (FieldNumber(emp, "ITEMLOTE") == item &&
        FieldNumber(emp, "CONTRATADO") > 0)
      return true;
  }
  return false;
}

std::string Contratos(int n) {
  return Zeros(n, 3) + (n == 1 ? " contrato" : " contratos");
}

// One run of RLTSRP: contracts grouped by record and lot, with the group's
// totals and balance.
class SrpPrint {
 public:
  SrpPrint() : len_(ctx_.MaxProw()) {}

  // CTR's current contract; false (the report stops) when its process,
  // contracted winner row or lot is missing.
  bool Contract() {
    std::string key = ProcessKey(ctr_);
    double item = FieldNumber(ctr_, "ITEMLOTE");
    bool found = FindProcess(ctr_) && FindWinner(key, item);
    std::string item_key = key + Zeros(item, 3);
    bool lot = lt_->SetOrder("LOTES").ok() &&
               lt_->Seek(Value::Text(item_key)).ok() && lt_->Found();
    if (!found || !lot) return false;
    std::string ata = FieldText(ctr_, "ATA");
    if (!started_ || ata != ata_ || item_key != item_key_) GroupChange(ata);
    item_key_ = item_key;
    Check();
    ContractLine();
    return true;
  }

  // The last group's totals and the grand total, when there is a value;
  // then the closing call.
  void Close(bool stopped) {
    if (!stopped && value_ > 0) {
      if (group_value_ > 0) Totals(false);
      Put(ctx_, 0, "TOTAL GERAL: " + Contratos(count_));
      PutTotal(ctx_, 45, value_, "@E 99,999,999.99");
      Line(ctx_, print::ThePrinterDevice().Col(), "[\\B]");
      ctx_.SayAt(len_, 0, "[20CPI]Página "_cp + Whole(ctx_.npag()));
    }
    (void)ctx_.Close();
  }

  double value() const { return value_; }

 private:
  // The page header when the page is full.
  void Check() {
    if (ctx_.ll() <= len_ - 4) return;
    const std::string rule(160, '\xC4');
    NextPage(ctx_, len_);
    Cab(ctx_);
    Line(ctx_, 0, "[10CPI][COURIER]");
    Line(ctx_, 0, "[B]RELATÓRIO DE CONTRATOS COM REGISTRO DE PREÇOS[\\B]"_cp);
    Line(ctx_, 0, "[17CPI]" + Emission());
    Put(ctx_, 0, "[20CPI]");
    Line(ctx_, 0, rule);
    Line(ctx_, 0, "Nº ATA LICITAÇÃO LOTE  OBJETO"_cp);
    Line(ctx_, 5, "Nº CTR     VIGÊNCIA           QUANTIDADE        VALOR"_cp);
    Line(ctx_, 0, rule);
  }

  // A new record or lot: the totals of the group that ends (when it has a
  // value), then the group line of record `ata` (EMP on its winner row,
  // PRO on its process, LT on its lot).
  void GroupChange(const std::string& ata) {
    if (started_ && group_value_ > 0) Totals(true);
    group_count_ = 0;
    group_qty_ = group_value_ = 0;
    Check();
    Put(ctx_, 0, "", base::AllTrim(ata).empty() ? "---/--" : Number(ata));
    Put(ctx_, 7, "", LicOf(pro_));
    Put(ctx_, 18, "", Zeros(FieldNumber(ctr_, "ITEMLOTE"), 3));
    Line(ctx_, 23, "",
         base::AllTrim(FieldText(lt_, "DESCRICAO").substr(0, 45)));
    lot_qty_ = FieldNumber(lt_, "QUANTIDADE");
    winner_value_ = FieldNumber(emp_, "CONTRATADO");
    ata_ = ata;
    started_ = true;
  }

  // The group's "TOTAIS" and "SALDO" rows, bold closed after them when
  // `close_bold`.
  void Totals(bool close_bold) {
    double share = UsedShare(group_value_, winner_value_);
    Check();
    Put(ctx_, 0, "[B]TOTAIS: " + Contratos(group_count_));
    Put(ctx_, 35, PictureNumber(group_qty_, "@E 9,999,999,999"));
    PutTotal(ctx_, 48, group_value_, "@E 99,999,999.99");
    Line(ctx_, ColumnAfter(63, 2), Whole(share) + "%");
    Put(ctx_, 0, "SALDO:");
    Put(ctx_, 32, PictureNumber(lot_qty_ - group_qty_, "@E 9,999,999,999"));
    PutTotal(ctx_, 45, winner_value_ - group_value_, "@E 99,999,999.99");
    Put(ctx_, ColumnAfter(60, 2), Whole(100 - share) + "%");
    if (close_bold) Put(ctx_, print::ThePrinterDevice().Col(), "[\\B]");
    ctx_.Advance(2);
  }

  // CTR's current contract: number, validity, quantity and value, which
  // add to the group and the report.
  void ContractLine() {
    double v = FieldNumber(ctr_, "VALOR");
    double q = FieldNumber(ctr_, "QUANTIDADE");
    Put(ctx_, 5, "", Number(FieldText(ctr_, "CTR")));
    Put(ctx_, 12, "", Day(FieldDate(ctr_, "VIGEINI")));
    Put(ctx_, 21, "", Day(FieldDate(ctr_, "VIGEFIM")));
    Put(ctx_, 32, "", PictureNumber(q, "@E 9,999,999,999"));
    Line(ctx_, 45, "", PictureNumber(v, "@E 99,999,999.99"));
    ++group_count_;
    ++count_;
    group_qty_ += q;
    group_value_ += v;
    value_ += v;
  }

  dbf::WorkArea* ctr_ = Area("CTR");
  dbf::WorkArea* emp_ = Area("EMP");
  dbf::WorkArea* pro_ = Area("PRO");
  dbf::WorkArea* lt_ = Area("LT");
  print::ReportContext ctx_{false};
  const int len_;
  std::string ata_, item_key_;
  bool started_ = false;
  int group_count_ = 0, count_ = 0;
  double group_qty_ = 0, group_value_ = 0, lot_qty_ = 0, winner_value_ = 0,
         value_ = 0;
};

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
  ui::MsgRoda("Filtrando contratados...", "W+/BG");
  ui::MsgRoda("Filtrando contratos vigentes...", "W+/BG");
  std::vector<uint32_t> recs = ContractsOfTheYear();
  ui::MsgRoda("Criando relatório..."_cp, "W+/BG");
  dbf::WorkArea* ctr = Area("CTR");
  SrpPrint report;
  bool stopped = false;
  for (uint32_t rec : recs) {
    (void)ctr->GoTo(rec);
    ui::Rodando();
    if (!report.Contract()) {
      stopped = true;
      break;
    }
  }
  report.Close(stopped);
  if (report.value() == 0)
    tui::Alert("NÃO HÁ CONTRATOS DE REGISTRO DE PREÇOS"_cp);
  if (stopped) tui::Alert("INCONSISTÊNCIA"_cp);
}

}  // namespace vendarim::reports
