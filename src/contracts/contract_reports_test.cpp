// The contract sheet and the signed-contracts report as golden spools on
// one fixture (clock 04/05/2026 10:00:00).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/number.h"
#include "contracts/contract_number.h"
#include "contracts/contract_tables_fixture.h"
#include "contracts/contrato.h"
#include "contracts/prnta.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "reports/report_fields.h"
#include "schema/catalogue.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::contracts {
namespace {

using expr::Value;

class ContractReportsTest : public testing::ContractTablesTest {
 protected:
  void SetUp() override {
    ContractTablesTest::SetUp();
    Settings({{"NOME", T("PREFEITURA MUNICIPAL DE VENDARIM")}});
    Orders();
  }

  void SheetData() {
    Add("CADASTRO", "CRC",
        {{"CNPJ", T("11222333000181")},
         {"RAZAO", T("PAPELARIA CENTRAL LTDA")},
         {"IESTADUAL", T("123456789")},
         {"IMUNICIPAL", T("98765")},
         {"ENDERECO", T("RUA DAS FLORES, 100")},
         {"COMPLEMENT", T("SALA 2")},
         {"BAIRRO", T("CENTRO")},
         {"CIDADE", T("VENDARIM")},
         {"UF", T("sp")},
         {"CEP", T("12345678")},
         {"ATIVIDADE", T("COMÉRCIO VAREJISTA DE PAPELARIA")},
         {"NATUREZA", T("SOCIEDADE EMPRESÁRIA LIMITADA")},
         {"FUNDACAO", D(2001, 3, 15)},
         {"CAPITAL", N(150000)},
         {"TELEFONE", T("1133334444")},
         {"CELULAR", T("11999998888")},
         {"CONTATO", T("JOÃO")},
         {"EMAIL1", T("vendas@papelaria.com.br")},
         {"EMAIL2", T("financeiro@papelaria.com.br")}});
    Add("SOCIOS", "SOC",
        {{"CNPJ", T("11222333000181")},
         {"NOME", T("MARIA DA SILVA")},
         {"FUNCAO", T("SÓCIA-ADMINISTRADORA")}});
    Add("SOCIOS", "SOC",
        {{"CNPJ", T("11222333000181")},
         {"NOME", T("ANTONIO PEREIRA")},
         {"FUNCAO", T("SÓCIO")}});
    // Amendments of 012/26 by date: a value increase with an object text,
    // the updated value (in force), a term extension with a long text.
    Add("TERMOS", "TA",
        {{"CTR", T("01226")},
         {"TA", T("00026")},
         {"TOUA", T("A")},
         {"DATA", D(2026, 2, 10)},
         {"TIPO", T("A")},
         {"VALOR", N(100)},
         {"ATUALIZADO", N(1100)},
         {"OBJETO", Value::Memo(base::Utf8ToCp850(
                        "ACRÉSCIMO DE CANETAS VERMELHAS AO OBJETO DO "
                        "CONTRATO\r\nCONFORME PEDIDO DA SECRETARIA"))}});
    Add("TERMOS", "TA",
        {{"CTR", T("01226")},
         {"TA", T("00226")},
         {"TOUA", T("T")},
         {"DATA", D(2026, 4, 1)},
         {"TIPO", T("P")},
         {"PRAZO", D(2027, 3, 31)},
         {"OBJETO", Value::Memo(std::string(60, 'X') + " " +
                                std::string(150, 'Y') + " [B]FIM")}});
    Add(std::string(schema::kUsersTable), "US",
        {{"CODIGO", T("005")},
         {"USUARIO", T("CARLOS")},
         {"NOME", T("CARLOS ALBERTO GESTOR")}});
    Add("GESTAO", "GES",
        {{"CODIGO", T("005")},
         {"CTR", T("01226")},
         {"GESTAO", T("G")},
         {"INICIO", D(2026, 2, 1)},
         {"NOMEACAO", T("PORTARIA 12/26")}});
    Add("GARANTIA", "GRT",
        {{"CTR", T("01226")},
         {"MODALIDADE", T("CAUÇÃO")},
         {"VALOR", N(50)},
         {"EMISSAO", D(2026, 2, 2)},
         {"INICIO", D(2026, 2, 2)},
         {"FIM", D(2026, 12, 31)}});
    Add("GARANTIA", "GRT",
        {{"CTR", T("00826")},
         {"MODALIDADE", T("SEGURO GARANTIA")},
         {"VALOR", N(45)},
         {"EMISSAO", D(2026, 3, 2)}});
    Add("CADASTRO", "CRC",
        {{"CNPJ", T("44555666000199")},
         {"RAZAO", T("TONERS DO BRASIL SA")},
         {"EMAIL2", T("contato@toners.com.br")}});
    dbf::WorkArea* pro = Area("PRO");
    ASSERT_TRUE(ui::TheWorkAreas().SelectAlias("PRO").ok());
    ASSERT_TRUE(pro->SetOrder(0).ok());
    ASSERT_TRUE(pro->GoTop().ok());
    ASSERT_TRUE(ui::LockReg());
    ASSERT_TRUE(pro->PutField("GRTCTR", Value::Logical(true)).ok());
    ASSERT_TRUE(pro->PutField("DPROCESSO", D(2026, 1, 20)).ok());
    ASSERT_TRUE(pro->PutField("SESSAO", D(2026, 1, 28)).ok());
    ASSERT_TRUE(pro->Unlock().ok());
    ASSERT_TRUE(pro->Commit().ok());
  }

  static dbf::WorkArea* Area(const char* alias) {
    return ui::TheWorkAreas().Find(alias);
  }

  // Thirty-six contracts signed this year, enough for page ends, one of
  // the previous year still in force and one of a cancelled process with
  // a deadline in force.
  void ReportData() {
    const char* companies[] = {"ALFA COMERCIO LTDA", "BETA SERVICOS SA",
                               "GAMA OBRAS LTDA", "DELTA LIMPEZA ME"};
    for (int n = 1; n <= 36; ++n) {
      Add("PROCESSO", "PRO",
          With(ProcessKey("CONCORRÊNCIA", 100 + n),
               {{"TRESULTADO", N(n == 7 ? 5 : 1)},
                {"OBJETO", T(("SERVIÇO " + std::string(1, char('A' + n % 26)) +
                              " NÚMERO " + std::to_string(n))
                                 .c_str())},
                {"PI", T(n % 2 ? "12345678901" : "2026.0001")},
                {"ND", T("339039")}}));
      std::string cnpj = base::StrZero(10000000000000.0 + n, 14);
      Add("CADASTRO", "CRC",
          {{"CNPJ", T(cnpj.c_str())}, {"RAZAO", T(companies[n % 4])}});
      std::string ctr = base::StrZero(100 + n, 3) + "26";
      Add("EMPRESAS", "EMP",
          With(ProcessKey("CONCORRÊNCIA", 100 + n),
               {{"ITEMLOTE", N(1)},
                {"CNPJ", T(cnpj.c_str())},
                {"CONTRATADO", N(1000 + n * 10.5)},
                {"CTR", T(ctr.c_str())},
                {"VIGEINI", D(2026, 1 + n % 4, 1 + n % 28)},
                {"VIGEFIM", D(2026, 4 + n % 9, 1 + n % 27)},
                {"EXTRATOCTR", n % 5 ? D(2026, 1 + n % 4, 2 + n % 25)
                                     : Value::FromDate(base::Date())}}));
      if (n % 3 == 0)
        Add("ESTAGIO", "EST",
            {{"CTR", T(ctr.c_str())},
             {"EXECUTADO", N(n * 25.25)},
             {"DEXECUTADO", D(2026, 4, n % 28 + 1)}});
    }
    Add("TERMOS", "TA",
        {{"CTR", T("10726")},
         {"DATA", D(2026, 3, 1)},
         {"ATUALIZADO", N(1500)},
         {"PRAZO", D(2026, 12, 1)}});
    Add("PROCESSO", "PRO",
        With(
            ProcessKey("CONVITE", 9, "2025"),
            {{"TRESULTADO", N(1)}, {"OBJETO", T("CONTRATO DO ANO ANTERIOR")}}));
    Add("EMPRESAS", "EMP",
        With(ProcessKey("CONVITE", 9, "2025"), {{"ITEMLOTE", N(1)},
                                                {"CNPJ", T("11222333000181")},
                                                {"CONTRATADO", N(777.77)},
                                                {"CTR", T("00925")},
                                                {"VIGEINI", D(2025, 6, 1)},
                                                {"VIGEFIM", D(2026, 6, 1)}}));
  }
};

TEST_F(ContractReportsTest, PrntaWithPartnersNotesAndGuarantees) {
  SheetData();
  dbf::WorkArea* ta = Area("TA");
  ASSERT_TRUE(ta->SetOrder("ULTIMO").ok());
  ASSERT_TRUE(ta->GoTop().ok());
  uint32_t at = ta->RecNo();
  ASSERT_TRUE(SeekWinnerRow(Area("EMP"), "01226"));
  std::string spool = Spool([] { Prnta(); });
  EXPECT_EQ(ta->OrdName(), "ULTIMO");
  EXPECT_EQ(ta->RecNo(), at);
  ExpectGolden("prnta_full", spool);
}

TEST_F(ContractReportsTest, PrntaWithoutPartnersAmendmentsOrDemandedGuarantee) {
  SheetData();
  ASSERT_TRUE(SeekWinnerRow(Area("EMP"), "00826"));
  std::string spool = Spool([] { Prnta(); });
  ExpectGolden("prnta_plain", spool);
}

// Texts from the tables reach the page as they were typed: markup, a
// backslash and a control byte in the process object print as characters,
// and an amendment object wrapped by the memo editor (its soft return,
// byte 141 before the line end) prints as one paragraph at the sheet's
// width.
TEST_F(ContractReportsTest, PrntaPrintsTableTextsAsTyped) {
  SheetData();
  dbf::WorkArea* pro = Area("PRO");
  ASSERT_TRUE(ui::TheWorkAreas().SelectAlias("PRO").ok());
  ASSERT_TRUE(pro->SetOrder(0).ok());
  ASSERT_TRUE(pro->GoTop().ok());
  ASSERT_TRUE(ui::LockReg());
  ASSERT_TRUE(pro->PutField("OBJETO",
                            Value::Text("PAPEL [B]A4 \\ BARRA\x01" "FIM"))
                  .ok());
  ASSERT_TRUE(pro->Unlock().ok());
  ASSERT_TRUE(pro->Commit().ok());
  Add("TERMOS", "TA",
      {{"CTR", T("01226")},
       {"TOUA", T("T")},
       {"DATA", D(2026, 4, 20)},
       {"TIPO", T("O")},
       {"OBJETO",
        Value::Memo("TROCA DAS CANETAS AZUIS POR CANETAS PRETAS\x8d\nDE MESMA "
                    "QUALIDADE [I]OU MELHOR\x8d\r\nCONFORME PARECER")}});
  ASSERT_TRUE(SeekWinnerRow(Area("EMP"), "01226"));
  std::string text = PdfText([] { Prnta(); });
  // pdftotext lays words out by their place on the page: one blank
  // between words is what a line holds.
  std::string words;
  for (char c : text)
    if (c != ' ' || words.empty() || words.back() != ' ') words += c;
  EXPECT_NE(words.find("CONTRATO Nº 012/26 PAPEL [B]A4 \\ BARRA FIM"),
            std::string::npos)
      << text;
  EXPECT_NE(words.find("PRETAS DE MESMA QUALIDADE [I]OU MELHOR CONFORME "
                       "PARECER"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("ì"), std::string::npos);
}

// The amendments block of the sheet (from its title to the legend), in
// the readable form of the goldens.
std::string AmendmentBlock(const std::string& readable) {
  size_t from = readable.find("[BIU]TERMOS ADITIVOS DO CONTRATO");
  size_t to = readable.find("[*CPI(25)]T=Termo Aditivo");
  if (from == std::string::npos || to == std::string::npos) return readable;
  return readable.substr(from, to - from);
}

// An object's reference is taken from its first line at the sheet's line
// width of 79: a first word followed by one too long for that line is
// the whole reference; the note prints the object whole.
TEST_F(ContractReportsTest, PrntaObjectReferenceIsCutAtTheLineWidth) {
  SheetData();
  const std::string object = std::string(30, 'A') + " " + std::string(49, 'B');
  Add("TERMOS", "TA",
      {{"CTR", T("01226")},
       {"TOUA", T("T")},
       {"DATA", D(2026, 4, 20)},
       {"TIPO", T("O")},
       {"OBJETO", Value::Memo(object)}});
  ASSERT_TRUE(SeekWinnerRow(Area("EMP"), "01226"));
  std::string block = AmendmentBlock(Readable(Spool([] { Prnta(); })));
  const std::string line =
      "\n   T        20/04/26   O            0,00                       " +
      std::string(30, 'A') + "[SOB]3[\\SOB]\n";
  EXPECT_NE(block.find(line), std::string::npos) << block;
  EXPECT_NE(block.find("\n[*CPI(23)][SOB]3[\\SOB]" + object + "\n"),
            std::string::npos)
      << block;
}

// An amendment whose object cannot be read (its memo file was cut short
// behind it) prints its line without a reference and without a note; the
// other amendments print as ever.
TEST_F(ContractReportsTest, PrntaAmendmentWithAnUnreadableObject) {
  SheetData();
  auto fpt = dbf::FindFileAnyCase(dir_ + "/TERMOS.FPT");
  ASSERT_TRUE(fpt.ok());
  const auto size = std::filesystem::file_size(*fpt);
  Add("TERMOS", "TA",
      {{"CTR", T("01226")},
       {"TOUA", T("T")},
       {"DATA", D(2026, 4, 20)},
       {"TIPO", T("O")},
       {"OBJETO", Value::Memo("TROCA DAS CANETAS")}});
  std::filesystem::resize_file(*fpt, size);
  ASSERT_TRUE(SeekWinnerRow(Area("EMP"), "01226"));
  std::string block = AmendmentBlock(Readable(Spool([] { Prnta(); })));
  EXPECT_NE(block.find("\n   T        20/04/26   O            0,00" +
                       std::string(23, ' ') + "\n"),
            std::string::npos)
      << block;
  EXPECT_NE(block.find("[SOB]2[\\SOB]\n"), std::string::npos) << block;
  EXPECT_EQ(block.find("[SOB]3[\\SOB]"), std::string::npos) << block;
}

// The rows the sheet chooses and the texts it falls back on, each shown by
// one change to the sheet's data: the company's name from the register
// when the winner row has none (and the winner row's own otherwise), the
// mobile alone on the telephone line, the guarantees by issue date, the
// manager whose role ends last, and, with no deadline in force, the
// deadline that equals the signed end in bold. The users work area comes
// back to the logged-in user.
TEST_F(ContractReportsTest, PrntaChoosesItsRowsAndFallsBack) {
  using reports::testing::Fields;
  // Changes the current record of `alias`.
  auto change = [](const char* alias, const Fields& fields) {
    dbf::WorkArea* a = Area(alias);
    ASSERT_TRUE(ui::TheWorkAreas().SelectAlias(alias).ok());
    ASSERT_FALSE(a->Eof());
    ASSERT_TRUE(ui::LockReg());
    for (const auto& [name, value] : fields)
      ASSERT_TRUE(a->PutField(name, value).ok()) << name;
    ASSERT_TRUE(a->Unlock().ok());
    ASSERT_TRUE(a->Commit().ok());
  };
  auto company = [] {
    ASSERT_TRUE(Area("CRC")->SetOrder("CNPJ").ok());
    ASSERT_TRUE(Area("CRC")->Seek(T("11222333000181")).ok());
  };
  struct Case {
    const char* name;
    const char* ctr;
    std::function<void()> data;
    std::string lines;  // consecutive lines of the readable spool
  } cases[] = {
      {"no name on the winner row", "01226",
       [&] {
         ASSERT_TRUE(SeekWinnerRow(Area("EMP"), "01226"));
         change("EMP", {{"EMPRESA", T("")}});
       },
       "[BIU]EMPRESA CONTRATADA[\\BIU]\nPAPELARIA CENTRAL LTDA\nCNPJ: "},
      {"the winner row's own name", "01226",
       [&] {
         ASSERT_TRUE(SeekWinnerRow(Area("EMP"), "01226"));
         change("EMP", {{"EMPRESA", T("PAPELARIA DO CENTRO")}});
       },
       "[BIU]EMPRESA CONTRATADA[\\BIU]\nPAPELARIA DO CENTRO\nCNPJ: "},
      {"the mobile alone", "01226",
       [&] {
         company();
         change("CRC", {{"TELEFONE", T("")}});
       },
       "[BIU]CONTATO[\\BIU]\n  Celular: 11999998888\nFalar com: "},
      {"guarantees by issue date", "01226",
       [&] {
         Add("GARANTIA", "GRT",
             {{"CTR", T("01226")},
              {"MODALIDADE", T("FIANÇA BANCÁRIA")},
              {"VALOR", N(70)},
              {"EMISSAO", D(2026, 1, 15)},
              {"INICIO", D(2026, 1, 15)},
              {"FIM", D(2026, 12, 31)}});
       },
       "FIM[\\B]\n"
       "   15/01/26 FIANÇA BANCÁRIA          70,00 15/01/26 31/12/26\n"
       "   02/02/26 CAUÇÃO                   50,00 02/02/26 31/12/26\n"},
      {"the manager whose role ends last", "01226",
       [&] {
         ASSERT_TRUE(Area("GES")->SetOrder(0).ok());
         ASSERT_TRUE(Area("GES")->GoTop().ok());
         change("GES", {{"FIM", D(2026, 3, 31)}});
         Add(std::string(schema::kUsersTable), "US",
             {{"CODIGO", T("006")},
              {"USUARIO", T("ANA")},
              {"NOME", T("ANA PAULA GESTORA")}});
         Add("GESTAO", "GES",
             {{"CODIGO", T("006")},
              {"CTR", T("01226")},
              {"GESTAO", T("G")},
              {"INICIO", D(2026, 4, 1)},
              {"FIM", D(2026, 12, 31)},
              {"NOMEACAO", T("PORTARIA 40/26")}});
       },
       "Gestor..........: ANA PAULA GESTORA                   desde: 01/04/26 "
       "via PORTARIA 40/26 \nFISCAL NÃO CADASTRADO\n"},
      {"no deadline in force", "00826",
       [&] {
         ASSERT_TRUE(SeekWinnerRow(Area("EMP"), "00826"));
         change("EMP", {{"VIGEFIM", D(2026, 4, 30)}});
         Add("TERMOS", "TA",
             {{"CTR", T("00826")},
              {"TA", T("00326")},
              {"TOUA", T("T")},
              {"DATA", D(2026, 3, 1)},
              {"TIPO", T("P")},
              {"PRAZO", D(2026, 4, 30)}});
       },
       "Vigência........: 10/01/26 à 30/04/26\n"
       "GESTOR NÃO CADASTRADO\nFISCAL NÃO CADASTRADO\n\n"
       "[BIU]TERMOS ADITIVOS DO CONTRATO[\\BIU]\n\n"
       "[B]   *     TA     DATA   TIPO   ATUALIZADO        VALOR VIGÊNCIA "
       "OBJETO[\\B]\n"
       "   T 003/26 01/03/26   P            0,00              "
       "[B]30/04/26[\\B] \n"},
  };
  // One change after the other on the same data: each shows in its own
  // lines of the sheet.
  SheetData();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.data();
    dbf::WorkArea* us = Area("US");
    ASSERT_TRUE(us->SetOrder("CODIGO").ok());
    ASSERT_TRUE(us->Seek(T("001")).ok());
    ASSERT_TRUE(SeekWinnerRow(Area("EMP"), c.ctr));
    std::string readable = Readable(Spool([] { Prnta(); }));
    EXPECT_NE(readable.find(c.lines), std::string::npos) << readable;
    EXPECT_EQ(reports::FieldText(us, "CODIGO"), "001");
  }
}

TEST_F(ContractReportsTest, ContratoInEachOrdering) {
  ReportData();
  for (int ordering = 1; ordering <= 6; ++ordering) {
    std::string spool = Spool([this, ordering] {
      term::TheKeyboard().Clear();
      backend_->FeedKeys({'S', '2'});  // the contracts in force; the printer
      Contrato(ordering);
    });
    ExpectGolden("contrato_" + std::to_string(ordering), spool);
    EXPECT_EQ(Area("TEMP"), nullptr);
    EXPECT_EQ(Area("TEMP2"), nullptr);
  }
  for (const auto& e : std::filesystem::directory_iterator(temp_))
    ADD_FAILURE() << "left behind: " << e.path();
}

// On paper, with and without the contracts in force, over a span of
// contracts that takes the text across the end of a page: every page holds
// data besides its footer and carries its own number.
TEST_F(ContractReportsTest, ContratoPagesEachHoldDataAndTheirNumber) {
  ReportData();
  // From 60 contracts on, the signed contracts' total and the titles that
  // follow it near the end of the second page.
  for (int n = 37; n <= 67; ++n) {
    Add("PROCESSO", "PRO",
        With(ProcessKey("CONCORRÊNCIA", 100 + n),
             {{"TRESULTADO", N(1)}, {"OBJETO", T("SERVIÇO DE LIMPEZA")}}));
    Add("EMPRESAS", "EMP",
        With(ProcessKey("CONCORRÊNCIA", 100 + n),
             {{"ITEMLOTE", N(1)},
              {"CNPJ", T("11222333000181")},
              {"CONTRATADO", N(500)},
              {"CTR", T((base::StrZero(100 + n, 3) + "26").c_str())},
              {"VIGEINI", D(2026, 2, 1)},
              {"VIGEFIM", D(2026, 12, 31)}}));
    if (n < 60) continue;
    for (char in_force : {'S', 'N'}) {
      size_t pages = ExpectNumberedPages(
          "CONTRATO " + std::string(1, in_force) + " with " +
              std::to_string(n),
          [this, in_force] {
            term::TheKeyboard().Clear();
            backend_->FeedKeys({in_force, '1'});
            Contrato(1);
          });
      EXPECT_GE(pages, 2u);
    }
  }
}

// The menu and the screens' texts reach every routine of the module by
// its name.
TEST_F(ContractReportsTest, EveryRoutineIsRegisteredByName) {
  const auto& registry = expr::Interpreter::Get().registry();
  for (const char* name :
       {"ATUCTR", "LIMITES", "GARANTIA", "INTA", "INGRT", "TERMOS", "GESTAO",
        "GESCTR", "VALUSER", "EXECTR", "ESTAGIO", "IESTCTR", "ODCODS",
        "INSODC", "LIMITEAD", "CONTRATOS", "CONTA", "CONGRT", "OBJETO", "OBJ",
        "SRP", "INSCT", "LIMITECT", "PRNTA", "CONTRATO"})
    EXPECT_TRUE(registry.Contains(name)) << name;
}

// Without the shared fixture's contracts: only what a test writes.
class ContratoAloneTest : public testing::ContractTablesTest {
 protected:
  void SetUp() override {
    ContractTablesTest::SetUp();
    Settings({{"NOME", T("PREFEITURA MUNICIPAL DE VENDARIM")}});
  }
};

// "Sim" with no contract in force: the second part prints neither its
// title nor a total, and the legend follows the first part's total.
TEST_F(ContratoAloneTest, ContratoWithNoContractInForce) {
  Add("PROCESSO", "PRO",
      With(ProcessKey("CONVITE", 41),
           {{"TRESULTADO", N(1)}, {"OBJETO", T("CADEIRAS")}}));
  Add("EMPRESAS", "EMP",
      With(ProcessKey("CONVITE", 41), {{"ITEMLOTE", N(1)},
                                       {"CNPJ", T("11222333000181")},
                                       {"CONTRATADO", N(500)},
                                       {"CTR", T("04126")},
                                       {"VIGEINI", D(2026, 1, 10)},
                                       {"VIGEFIM", D(2026, 3, 31)}}));
  std::string spool = Spool([this] {
    term::TheKeyboard().Clear();
    backend_->FeedKeys({'S', '2'});
    Contrato(1);
  });
  size_t total = spool.find("[B]TOTAL DE CONTRATOS ASSINADOS:001");
  ASSERT_NE(total, std::string::npos) << spool;
  size_t legend = spool.find("[U]LEGENDA:", total);
  ASSERT_NE(legend, std::string::npos);
  EXPECT_EQ(spool.find("CONTRATOS VIGENTES"), std::string::npos);
  EXPECT_EQ(spool.find("TOTAL DE CONTRATOS", total + 10), std::string::npos);
}

TEST_F(ContractReportsTest, ContratoWithoutTheContractsInForce) {
  ReportData();
  std::string spool = Spool([this] {
    term::TheKeyboard().Clear();
    backend_->FeedKeys({'N', '2'});
    Contrato(1);
  });
  EXPECT_EQ(spool.find("CONTRATOS VIGENTES NO MOMENTO"), std::string::npos);
  size_t total = spool.find("[B]TOTAL DE CONTRATOS ASSINADOS:");
  ASSERT_NE(total, std::string::npos);
  size_t legend = spool.find("[U]LEGENDA:", total);
  ASSERT_NE(legend, std::string::npos);
  EXPECT_EQ(spool.substr(total, legend - total).find("TOTAL DE CONTRATOS", 10),
            std::string::npos);
}

}  // namespace
}  // namespace vendarim::contracts
