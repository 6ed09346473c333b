#pragma once
// The data of the progress report tests.
#include <gtest/gtest.h>

#include <string>

#include "expr/interpreter.h"
#include "print/device.h"
#include "print/report_context.h"
#include "reports/letterhead.h"
#include "reports/prnsit.h"
#include "reports/progress_reports.h"
#include "reports/report_fields.h"
#include "reports/report_test_util.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::reports::testing {

using expr::Value;

// The fixture of the progress reports: two modalities with enough open
// processes to fill more than one page, a process without a start date, a
// progress entry without a date, and concluded processes with winners,
// participants and two expense natures.
class ProgressReportsTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    Settings(Letterhead({{"FAX", T("")}, {"LOGOTIPO", T("LOGO.BMP")}}));
  }

  void Process(const char* modality, int number, double status,
               const Fields& more = {}) {
    Fields f = {
        {"MODALIDADE", T(modality)},
        {"ANO", T("2026")},
        {"NUMERO", N(number)},
        {"COMPL", T(" ")},
        {"TRESULTADO", N(status)},
        {"OBJETO",
         T(("AQUISIÇÃO DE MATERIAL LOTE " + std::to_string(number)).c_str())},
        {"INICIO", D(2026, 2, number % 27 + 1)},
        {"ESTIMADO", N(1234.5 * number)},
        {"PI", T("PI2026")},
        {"ND", T(number % 2 ? "339030" : "449052")}};
    Add("PROCESSO", "PRO", Merged(f, more));
  }
  void Entry(const char* modality, int number, Value date, const char* hora,
             const char* text, const char* lugar) {
    Add("POSICAO", "POS",
        {{"MODALIDADE", T(modality)},
         {"ANO", T("2026")},
         {"NUMERO", N(number)},
         {"COMPL", T(" ")},
         {"DATA", date},
         {"HORA", T(hora)},
         {"HISTORICO", T(text)},
         {"LUGAR", T(lugar)},
         {"CONTATO", T("MARIA")},
         {"TELEFONE", T("(11) 3333-0000")}});
  }
  void Bid(const char* modality, int number, int item, const char* cnpj,
           double value) {
    Add("EMPRESAS", "EMP",
        {{"MODALIDADE", T(modality)},
         {"ANO", T("2026")},
         {"NUMERO", N(number)},
         {"COMPL", T(" ")},
         {"ITEMLOTE", N(item)},
         {"CNPJ", T(cnpj)},
         {"EMPRESA", T("X")},
         {"CONTRATADO", N(value)},
         {"TIPO", T("CT")},
         {"CONTRATO", T("01026")},
         {"VIGEINI", D(2026, 3, 1)},
         {"VIGEFIM", D(2027, 2, 28)}});
  }

  // PRO on CONVITE 001/2026 and POS in date and hour order.
  void OnFirstConvite() {
    dbf::WorkArea* pro = ui::TheWorkAreas().Find("PRO");
    ASSERT_TRUE(pro->SetOrder("PROC").ok());
    std::string key = T("CONVITE").text();
    key.resize(20, ' ');
    ASSERT_TRUE(pro->Seek(Value::Text(key + "2026001 ")).ok());
    ASSERT_TRUE(pro->Found());
    ASSERT_TRUE(ui::TheWorkAreas().Find("POS")->SetOrder("DATA").ok());
  }

  void OpenData() {
    Add("CADASTRO", "CRC",
        {{"RAZAO", T("PAPELARIA [CENTRAL] LTDA")},
         {"CNPJ", T("11222333000144")}});
    Add("CADASTRO", "CRC",
        {{"RAZAO", T("COMERCIAL BOA VISTA ME")},
         {"CNPJ", T("55666777000188")}});
    for (int n = 1; n <= 12; ++n) {
      Process("CONVITE", n, 6, n == 2 ? Fields{{"INICIO", Value()}} : Fields{});
      Entry("CONVITE", n, D(2026, 3, n), "09:00", "AUTUAÇÃO DO PROCESSO.",
            "COMPRAS");
      Entry("CONVITE", n, D(2026, 4, n), "14:30", "EM ANÁLISE JURÍDICA",
            n % 3 ? "JURIDICO" : "");
    }
    for (int n = 1; n <= 20; ++n) {
      Process("PREGÃO ELETRÔNICO", n, 6);
      Entry("PREGÃO ELETRÔNICO", n, D(2026, 3, n + 10), "10:00",
            "PUBLICAÇÃO DO EDITAL", "LICITACOES");
    }
    // The first process has a long history with an entry without a date.
    for (int i = 1; i <= 70; ++i) {
      Entry("CONVITE", 1, i == 5 ? Value() : D(2026, 4, 20 + i % 10), "16:00",
            ("DESPACHO " + std::to_string(i)).c_str(), "GABINETE");
    }
    // Concluded: realised (1) with winners, and one deserted (3).
    for (int n = 20; n <= 25; ++n) {
      const char* m = n < 23 ? "CONVITE" : "PREGÃO ELETRÔNICO";
      Process(m, n, n == 21 ? 3 : 1, {{"DRESULTADO", D(2026, 4, n - 10)}});
      if (n == 21) continue;
      Bid(m, n, 0, "55666777000188", 0);
      Bid(m, n, 1, "11222333000144", 1000.25 * n);
      Bid(m, n, 2, "55666777000188", 500 + n);
      Bid(m, n, 3, "11222333000144", 0);
    }
    // Items only above 003: no winners in the detailed list.
    Process("CONVITE", 26, 1, {{"DRESULTADO", D(2026, 4, 30)}});
    Bid("CONVITE", 26, 4, "11222333000144", 777);
  }
};

}  // namespace vendarim::reports::testing
