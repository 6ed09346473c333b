#pragma once
// The data folder shared by the golden tests of the year's reports (today
// is 04/05/2026, the working year 2026):
//  - every modality the reports tell apart: dispensation, emergency
//    dispensation, inexigibility, invitation, price taking, competition,
//    on-site and electronic pregão, one with a complement;
//  - a process without any date (CONVITE 002/2026);
//  - a year boundary: TOMADA DE PREÇOS 001/2025 started in December 2025
//    and closed in January 2026, a process started on 31/12/2025;
//  - enough electronic pregões in progress to fill more than one page;
//  - winners, participants, orders, partial orders, amendments (one in
//    force), price-registration contracts with their lots, execution
//    stages before and after a period end, a contract without value.
#include <gtest/gtest.h>

#include <string>

#include "reports/report_test_util.h"

namespace vendarim::reports::testing {

class YearReportsTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    Settings(Letterhead({{"ANO", T("2026")},
                         {"FAX", T("(11) 3333-4445")},
                         {"LOGOTIPO", T("")}}));
  }

  // A process: modality, year, number, status, start, result; `more`
  // replaces or adds fields.
  void Process(const char* modality, const char* year, int number,
               double status, expr::Value inicio, expr::Value resultado,
               const Fields& more = {}) {
    Fields f = {{"MODALIDADE", T(modality)},
                {"ANO", T(year)},
                {"NUMERO", N(number)},
                {"COMPL", T(" ")},
                {"TRESULTADO", N(status)},
                {"INICIO", inicio},
                {"DRESULTADO", resultado},
                {"OBJETO", T(("AQUISIÇÃO DE MATERIAL " +
                              std::to_string(number) + " PARA AS SECRETARIAS")
                                 .c_str())},
                {"ESTIMADO", N(1000.0 * number + 0.5)},
                {"PI", T("PI2026A")},
                {"ND", T(number % 2 ? "339030" : "449052")},
                {"REQUERENTE", T(number % 3 ? "SAUDE" : "EDUCACAO")},
                {"PROCESSO", T(("PA-" + std::to_string(100 + number)).c_str())},
                {"PROTOCOLO", T(number % 2 ? "P123" : "")},
                {"TIPO", T("MENOR PREÇO")}};
    Add("PROCESSO", "PRO", Merged(f, more));
  }
  void Bid(const char* modality, const char* year, int number, int item,
           const char* cnpj, double value, const Fields& more = {}) {
    Fields f = {{"MODALIDADE", T(modality)}, {"ANO", T(year)},
                {"NUMERO", N(number)},       {"COMPL", T(" ")},
                {"ITEMLOTE", N(item)},       {"CNPJ", T(cnpj)},
                {"EMPRESA", T("X")},         {"CONTRATADO", N(value)}};
    for (const auto& m : more) f.push_back(m);
    Add("EMPRESAS", "EMP", f);
  }
  void Entry(const char* modality, const char* year, int number,
             expr::Value date, const char* text, const char* lugar) {
    Add("POSICAO", "POS",
        {{"MODALIDADE", T(modality)},
         {"ANO", T(year)},
         {"NUMERO", N(number)},
         {"COMPL", T(" ")},
         {"DATA", date},
         {"HORA", T("09:30")},
         {"HISTORICO", T(text)},
         {"LUGAR", T(lugar)},
         {"CONTATO", T("MARIA")},
         {"TELEFONE", T("(11) 3333-0000")}});
  }

  void YearData() {
    const char* kA = "11222333000144";
    const char* kB = "55666777000188";
    const char* kC = "99888777000166";
    Add("CADASTRO", "CRC",
        {{"RAZAO", T("PAPELARIA [CENTRAL] LTDA")}, {"CNPJ", T(kA)}});
    Add("CADASTRO", "CRC",
        {{"RAZAO", T("COMERCIAL BOA VISTA ME")}, {"CNPJ", T(kB)}});
    Add("CADASTRO", "CRC",
        {{"RAZAO", T("CONSTRUTORA SÃO JOÃO LTDA")}, {"CNPJ", T(kC)}});

    // Realised invitation with winner, participant, order and contract.
    Process("CONVITE", "2026", 1, 1, D(2026, 1, 10), D(2026, 2, 15),
            {{"PUBLICACAO", D(2026, 1, 15)},
             {"SESSAO", D(2026, 2, 1)},
             {"SESSAOHORA", T("10:00")},
             {"IMEDIATA", T("N")}});
    Bid("CONVITE", "2026", 1, 0, kB, 0);
    Bid("CONVITE", "2026", 1, 1, kA, 85000.25,
        {{"TIPO", T("OC")},
         {"CONTRATO", T("00326")},
         {"CTR", T("00126")},
         {"VIGEINI", D(2026, 2, 20)},
         {"VIGEFIM", D(2026, 4, 30)}});
    // Without any date.
    Process("CONVITE", "2026", 2, 0, expr::Value(), expr::Value(),
            {{"OBJETO", T("")},
             {"REQUERENTE", T("")},
             {"ESTIMADO", N(0)},
             {"PI", T("")},
             {"ND", T("")}});
    // Many electronic pregões in progress: sessions past, today, ahead.
    for (int n = 1; n <= 24; ++n) {
      Process("PREGÃO ELETRÔNICO", "2026", n, 6, D(2026, 3, n), expr::Value(),
              {{"SESSAO", n <= 8    ? D(2026, 4, n)
                          : n == 9  ? D(2026, 5, 4)
                          : n <= 16 ? D(2026, 5, n)
                                    : expr::Value()},
               {"SESSAOHORA", T(n <= 16 ? "14:00" : "")},
               {"VALIDADE", N(n == 3 ? 0 : 90)}});
      Entry("PREGÃO ELETRÔNICO", "2026", n, D(2026, 4, n % 28 + 1),
            "EM ANÁLISE JURÍDICA", "JURIDICO");
    }
    // On-site pregão realised: two lots, a losing bidder, estimate above
    // 160000 without local publication.
    Process("PREGÃO PRESENCIAL", "2026", 1, 1, D(2026, 2, 2), D(2026, 4, 10),
            {{"ESTIMADO", N(200000)},
             {"SESSAO", D(2026, 3, 30)},
             {"SESSAOHORA", T("09:00")},
             {"PUBLICACAO", D(2026, 3, 1)},
             {"IMEDIATA", T("S")}});
    Bid("PREGÃO PRESENCIAL", "2026", 1, 1, kA, 100000,
        {{"TIPO", T("CT")},
         {"CONTRATO", T("00426")},
         {"CTR", T("00226")},
         {"VIGEINI", D(2026, 4, 15)},
         {"VIGEFIM", D(2027, 4, 14)}});
    Bid("PREGÃO PRESENCIAL", "2026", 1, 1, kB, 0);
    Bid("PREGÃO PRESENCIAL", "2026", 1, 2, kB, 50000.5,
        {{"TIPO", T("OS")},
         {"CONTRATO", T("00526")},
         {"VIGEINI", D(2026, 4, 16)},
         {"VIGEFIM", D(2026, 5, 30)},
         {"EMPENHO", D(2026, 4, 20)}});
    // Dispensation realised with its justification and a single winner.
    Process("DISPENSA", "2026", 1, 1, D(2026, 3, 5), D(2026, 3, 25),
            {{"FULCRO", T("ART. 75, II DA LEI 14.133/2021")},
             {"RESPNOME", T("JOSÉ DA SILVA")},
             {"RESPCPF", T("12345678909")},
             {"VALIDADE", N(30)}});
    Bid("DISPENSA", "2026", 1, 1, kC, 12000,
        {{"TIPO", T("OC")}, {"CONTRATO", T("00126")}});
    // Emergency dispensation deserted; inexigibility realised in April
    // with a contract whose contracted value is zero.
    Process("DISPENSA EMERGENCIAL", "2026", 1, 3, D(2026, 4, 1), D(2026, 4, 3));
    Process("INEXIGIBILIDADE", "2026", 1, 1, D(2026, 4, 2), D(2026, 4, 20),
            {{"FULCRO", T("ART. 74, I")},
             {"RESPNOME", T("ANA")},
             {"PUBLICACAO", D(2026, 4, 22)}});
    Bid("INEXIGIBILIDADE", "2026", 1, 1, kB, 30000,
        {{"TIPO", T("CT")},
         {"CONTRATO", T("00626")},
         {"CTR", T("00326")},
         {"VIGEINI", D(2026, 4, 25)},
         {"VIGEFIM", D(2027, 4, 24)}});
    // Competition revoked, with a complement.
    Process("CONCORRÊNCIA", "2026", 1, 4, D(2026, 2, 10), D(2026, 3, 10),
            {{"COMPL", T("A")}});
    // The year boundary: started in December 2025, closed in January.
    Process("TOMADA DE PREÇOS", "2025", 1, 1, D(2025, 12, 20), D(2026, 1, 5));
    Bid("TOMADA DE PREÇOS", "2025", 1, 1, kC, 45000,
        {{"TIPO", T("CT")},
         {"CONTRATO", T("00725")},
         {"CTR", T("00425")},
         {"VIGEINI", D(2026, 1, 6)},
         {"VIGEFIM", D(2026, 3, 31)}});
    Process("TOMADA DE PREÇOS", "2026", 2, 6, D(2025, 12, 31), expr::Value());

    // Partial orders against contract 001/26 and 002/26.
    Add("EMITIDOS", "DOC",
        {{"CTR", T("00126")},
         {"TIPO", T("OC")},
         {"NDOC", T("00826")},
         {"DATA", D(2026, 3, 1)},
         {"VALOR", N(1000)}});
    Add("EMITIDOS", "DOC",
        {{"CTR", T("00226")},
         {"TIPO", T("OF")},
         {"NDOC", T("00926")},
         {"DATA", D(2026, 4, 1)},
         {"VALOR", N(2500.75)}});
    Add("EMITIDOS", "DOC",
        {{"CTR", T("00226")},
         {"TIPO", T("OF")},
         {"NDOC", T("00125")},
         {"DATA", D(2025, 12, 1)},
         {"VALOR", N(9)}});
    // Amendments: 001/26 extended beyond today; 004/25 expired; 002/26
    // amended without a deadline.
    Add("TERMOS", "TA",
        {{"CTR", T("00126")},
         {"TA", T("00126")},
         {"TOUA", T("T")},
         {"DATA", D(2026, 4, 25)},
         {"TIPO", T("P")},
         {"ATUALIZADO", N(90000)},
         {"VALOR", N(4999.75)},
         {"PRAZO", D(2026, 12, 31)},
         {"OBJETO", T("PRORROGAÇÃO DE PRAZO\nSEGUNDA LINHA")}});
    Add("TERMOS", "TA",
        {{"CTR", T("00126")},
         {"TA", T("00226")},
         {"TOUA", T("A")},
         {"DATA", D(2026, 3, 1)},
         {"TIPO", T("R")},
         {"ATUALIZADO", N(86000)}});
    Add("TERMOS", "TA",
        {{"CTR", T("00425")},
         {"TA", T("00126")},
         {"TOUA", T("T")},
         {"DATA", D(2026, 3, 1)},
         {"TIPO", T("P")},
         {"PRAZO", D(2026, 4, 30)}});
    Add("TERMOS", "TA",
        {{"CTR", T("00226")},
         {"TA", T("00326")},
         {"TOUA", T("T")},
         {"DATA", D(2026, 4, 28)},
         {"TIPO", T("O")}});
    // Price registration: record 001/26 on lot 1 of the on-site pregão.
    Add("LOTES", "LT",
        {{"MODALIDADE", T("PREGÃO PRESENCIAL")},
         {"ANO", T("2026")},
         {"NUMERO", N(1)},
         {"COMPL", T(" ")},
         {"ITEMLOTE", N(1)},
         {"DESCRICAO", T("PAPEL A4 BRANCO 75G")},
         {"QUANTIDADE", N(1000)}});
    for (int k = 0; k < 2; ++k) {
      Add("CONTRATOS", "CTR",
          {{"MODALIDADE", T("PREGÃO PRESENCIAL")},
           {"ANO", T("2026")},
           {"NUMERO", N(1)},
           {"COMPL", T(" ")},
           {"ITEMLOTE", N(1)},
           {"ATA", T("00126")},
           {"CTR", T(k ? "01126" : "01026")},
           {"VIGEINI", D(2026, 4, 20 + k)},
           {"VIGEFIM", D(2027, 4, 19)},
           {"QUANTIDADE", N(300 + 100 * k)},
           {"VALOR", N(30000 + 10000 * k)}});
    }
    // Execution stages: 003/26 executed before and after 30/04/2026.
    Add("ESTAGIO", "EST",
        {{"CTR", T("00326")},
         {"EXECUTADO", N(7500)},
         {"DEXECUTADO", D(2026, 4, 28)}});
    Add("ESTAGIO", "EST",
        {{"CTR", T("00326")},
         {"EXECUTADO", N(15000)},
         {"DEXECUTADO", D(2026, 5, 2)}});
    Add("ESTAGIO", "EST",
        {{"CTR", T("00226")},
         {"EXECUTADO", N(100)},
         {"DEXECUTADO", D(2026, 6, 1)}});
    Entry("CONVITE", "2026", 1, D(2026, 2, 16), "HOMOLOGADO", "COMPRAS");
    Entry("TOMADA DE PREÇOS", "2026", 2, D(2026, 1, 2), "AGUARDA PARECER", "");
  }
};

}  // namespace vendarim::reports::testing
