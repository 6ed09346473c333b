#pragma once
// Fixture of the contract screens and reports: the report fixture (data
// folder made by the schema check, supervisor logged in, clock fixed at
// 04/05/2026 10:00:00) with these routines registered, every error the
// screens report failing the test (the program would show it in the error
// dialog), and a small set of processes, winner rows, amendments and orders:
//   PE 012/26: contract 012/26, 1.000,00 from 01/02/26 to 31/12/26, an
//              amendment that updates it to 1.200,00; one order of 300,00.
//   DL 020/26 (SRP): ata 005/26 of lot 001 (900,00 for 7 units) with one
//              contract 007/26 of 257,14 (2 units); ata 008/26 of lot 002
//              and a contract numbered 008/26 of 300,00 drawn from it.

#include <functional>
#include <string>
#include <utility>

#include "base/clock.h"
#include "base/cp850.h"
#include "contracts/routines.h"
#include "dbf/dbf_test_util.h"
#include "expr/interpreter.h"
#include "reports/report_test_util.h"
#include "term/keys.h"
#include "tui/read.h"
#include "ui/station_test_util.h"
#include "ui/navegar.h"

namespace vendarim::contracts::testing {

class ContractTablesTest : public reports::testing::ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    auto& registry = expr::Interpreter::Get().registry();
    ui::RegisterBrowser(registry);
    RegisterContracts(registry);
    tui::SetErrorHandler(
        [](const Status& s) { ADD_FAILURE() << s.ToString(); });
  }
  void TearDown() override {
    tui::SetErrorHandler(nullptr);
    ReportTest::TearDown();
  }

  static reports::testing::Fields ProcessKey(const char* modality, int number,
                                             const char* year = "2026") {
    return {{"MODALIDADE", T(modality)},
            {"NUMERO", N(number)},
            {"ANO", T(year)},
            {"COMPL", T(" ")}};
  }
  static reports::testing::Fields With(reports::testing::Fields a,
                                       const reports::testing::Fields& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  // A contract alone for the stations' tests: PE 001/26 (maintenance),
  // its winner row with contract 001/26 (order sigla OS) of `value` from
  // 05/01/26 to 31/12/26, no amendments and no orders.
  void OneContract(double value) {
    Add("PROCESSO", "PRO",
        With(ProcessKey("PREGÃO ELETRÔNICO", 1),
             {{"SRP", T("N")},
              {"OBJETO", T("MANUTENÇÃO PREDIAL")},
              {"TRESULTADO", N(1)}}));
    Add("EMPRESAS", "EMP",
        With(ProcessKey("PREGÃO ELETRÔNICO", 1),
             {{"ITEMLOTE", N(1)},
              {"EMPRESA", T("CONSTRUTORA LESTE LTDA")},
              {"CNPJ", T("11222333000181")},
              {"CONTRATADO", N(value)},
              {"CTR", T("00126")},
              {"TIPO", T("OS")},
              {"VIGEINI", D(2026, 1, 5)},
              {"VIGEFIM", D(2026, 12, 31)}}));
  }

  // Two forked stations that store one draw each at the same moment.
  // Station n (0, 1) types its way with `run(n)` and runs its screen, on the
  // system's clock (the in-use wait of the one that finds the hold taken
  // really waits its 0.3 s between tries). Two meeting points hold both
  // until the other is there: F10 (its screen shows the balance, before
  // Ins: each screen's own list then holds only its own new row) and F11
  // (its draw typed, before Enter). Every other wait for a key gets Esc (a
  // key typed ahead would be taken by the in-use wait). Each answers
  // whether `refusal` stood on screen row `row` at a wait for a key: the
  // pair of results, each kRaceRefused or kRaceStored.
  static constexpr int kRaceStored = 20;
  static constexpr int kRaceRefused = 10;
  std::pair<int, int> TwoStationsAtOnce(const std::string& refusal, int row,
                                        const std::function<void(int)>& run) {
    dbf::testing::Pipe shown, insert, ready, go;
    auto station = [&](int n) {
      return [&, n] {
        base::Clock::UseSystem();
        tui::SetErrorHandler([](const Status&) { _exit(3); });
        term::TheKeyboard().SetKey(term::kKeyF10, [&](int) {
          shown.Send();
          insert.Receive();
        });
        term::TheKeyboard().SetKey(term::kKeyF11, [&](int) {
          ready.Send();
          go.Receive();
        });
        bool said = false;
        backend_->WatchWaits([&](double seconds) {
          said = said || base::Cp850ToUtf8(backend_->Text(row)).find(
                             refusal) != std::string::npos;
          if (seconds != 0.3 && backend_->PendingKeys() == 0)
            backend_->FeedKeys({term::kKeyEsc});
        });
        run(n);
        return said ? kRaceRefused : kRaceStored;
      };
    };
    ui::testing::Station first(dir_, station(0));
    ui::testing::Station second(dir_, station(1));
    for (auto [arrived, leave] : {std::pair{&shown, &insert}, {&ready, &go}}) {
      EXPECT_EQ(arrived->Receive(), 'x');
      EXPECT_EQ(arrived->Receive(), 'x');
      leave->Send();
      leave->Send();
    }
    int a = first.Wait();
    int b = second.Wait();
    return {a, b};
  }

  // Esc at the in-use box, then the screen left: the keys are timed after
  // the lock's first attempts, which a key typed ahead would cut short (F12
  // saves, Esc answers the box, two more Esc leave the browse and the screen).
  void SaveThenEscAtTheInUseBox() {
    const double t0 = base::Clock::Seconds();
    backend_->FeedKeyAt(t0 + 30, term::kKeyF12);
    backend_->FeedKeyAt(t0 + 31, term::kKeyEsc);
    backend_->FeedKeyAt(t0 + 40, term::kKeyEsc);
    backend_->FeedKeyAt(t0 + 41, term::kKeyEsc);
  }

  void Orders() {
    Add("PROCESSO", "PRO",
        With(ProcessKey("PREGÃO ELETRÔNICO", 12),
             {{"SRP", T("N")},
              {"OBJETO", T("AQUISIÇÃO DE CANETAS")},
              {"PROCESSO", T("1234 2026")},
              {"PROTOCOLO", T("55 2026")},
              {"TRESULTADO", N(1)}}));
    Add("LOTES", "LT",
        With(ProcessKey("PREGÃO ELETRÔNICO", 12),
             {{"ITEMLOTE", N(1)},
              {"DESCRICAO", T("CANETAS AZUIS")},
              {"QUANTIDADE", N(100)}}));
    Add("EMPRESAS", "EMP",
        With(ProcessKey("PREGÃO ELETRÔNICO", 12),
             {{"ITEMLOTE", N(1)},
              {"EMPRESA", T("PAPELARIA CENTRAL LTDA")},
              {"CNPJ", T("11222333000181")},
              {"CONTRATADO", N(1000)},
              {"CTR", T("01226")},
              {"TIPO", T("ODC")},
              {"CONTRATO", T("00126")},
              {"VIGEINI", D(2026, 2, 1)},
              {"VIGEFIM", D(2026, 12, 31)}}));
    Add("TERMOS", "TA",
        {{"CTR", T("01226")},
         {"TA", T("00126")},
         {"TOUA", T("T")},
         {"DATA", D(2026, 3, 1)},
         {"TIPO", T("A")},
         {"VALOR", N(200)},
         {"ATUALIZADO", N(1200)}});
    Add("EMITIDOS", "DOC",
        {{"CTR", T("01226")},
         {"TIPO", T("ODC")},
         {"NDOC", T("00326")},
         {"DATA", D(2026, 3, 10)},
         {"VALOR", N(300)}});
    // The price-registration process.
    Add("PROCESSO", "PRO",
        With(ProcessKey("DISPENSA", 20),
             {{"SRP", T("S")},
              {"OBJETO", T("REGISTRO DE PREÇOS DE TONER")},
              {"TRESULTADO", N(1)}}));
    for (int lot : {1, 2}) {
      Add("LOTES", "LT",
          With(ProcessKey("DISPENSA", 20),
               {{"ITEMLOTE", N(lot)},
                {"DESCRICAO", T(lot == 1 ? "TONER PRETO" : "TONER COLORIDO")},
                {"QUANTIDADE", N(7)}}));
      Add("EMPRESAS", "EMP",
          With(ProcessKey("DISPENSA", 20),
               {{"ITEMLOTE", N(lot)},
                {"EMPRESA", T("TONERS DO BRASIL SA")},
                {"CNPJ", T("44555666000199")},
                {"CONTRATADO", N(900)},
                {"CTR", T(lot == 1 ? "00526" : "00826")},
                {"TIPO", T("ARP")},
                {"VIGEINI", D(2026, 1, 10)},
                {"VIGEFIM", D(2027, 1, 9)}}));
    }
    Add("CONTRATOS", "CTR",
        With(ProcessKey("DISPENSA", 20), {{"ITEMLOTE", N(1)},
                                          {"ATA", T("00526")},
                                          {"CTR", T("00726")},
                                          {"VIGEINI", D(2026, 2, 1)},
                                          {"VIGEFIM", D(2026, 8, 1)},
                                          {"QUANTIDADE", N(2)},
                                          {"VALOR", N(257.14)}}));
    Add("CONTRATOS", "CTR",
        With(ProcessKey("DISPENSA", 20), {{"ITEMLOTE", N(2)},
                                          {"ATA", T("00826")},
                                          {"CTR", T("00826")},
                                          {"VIGEINI", D(2026, 3, 1)},
                                          {"VIGEFIM", D(2026, 9, 1)},
                                          {"QUANTIDADE", N(3)},
                                          {"VALOR", N(300)}}));
  }

  const shell::testing::Snapshot& Last() { return snapshots_.back(); }
};

}  // namespace vendarim::contracts::testing
