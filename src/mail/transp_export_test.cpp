// The portal export files against golden files (byte for byte, Windows code
// page) from one fixture that meets every modality rule, and the validation
// log from a fixture with each kind of finding.
//
// The golden files live in src/mail/testdata; VENDARIM_UPDATE_GOLDEN=1
// rewrites them (then read the difference before committing it).

#include "mail/transp_export.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/cp850.h"
#include "peers/peer.h"
#include "schema/catalogue.h"

namespace vendarim::mail {
namespace {

using namespace vendarim::literals;
using base::Date;
using testpeers::ReadFileBytes;
using testpeers::TempDir;
using testpeers::WriteFileBytes;

// Golden paths point into the source tree, not the build folder, so update mode rewrites the
// committed copies.
std::string Golden(const std::string& name) {
  return std::string(VENDARIM_SOURCE_DIR) + "/src/mail/testdata/" + name;
}

// In update mode the golden file is rewritten before the comparison, so the expectation passes by
// construction; only a run without VENDARIM_UPDATE_GOLDEN checks anything.
void ExpectGolden(const std::string& path, const std::string& golden) {
  std::string got = ReadFileBytes(path);
  if (std::getenv("VENDARIM_UPDATE_GOLDEN") != nullptr)
    WriteFileBytes(Golden(golden), got);
  EXPECT_EQ(got, ReadFileBytes(Golden(golden))) << golden;
}

// The results are listed in order; tresultado selects entry tresultado-1. So 1 is REALIZADA and 3
// is DESERTA, while 0 and 9 fall outside the list.
const std::vector<std::string> kResults = {
    "REALIZADA", "FRACASSADA",   "DESERTA", "REVOGADA",
    "CANCELADA", "EM ANDAMENTO", "ANULADA", "SUSPENSA"};

// Every date is derived from the number so that processes differ. Day num % 28 + 1 is valid in
// every month: number 1 gets inicio 2 Jan, publicacao 2 Feb, sessao 2 Mar and dresultado 2 Apr
// 2026. Result 1 and year 2026 hold unless a test changes them.
PortalProcess Proc(const std::string& mod, const std::string& tipo, int num,
                   bool intl = false) {
  PortalProcess p;
  p.modalidade = mod;
  p.tipo = tipo;
  p.numero = num;
  // A single blank complement, which AsStored widens to the COMPL column.
  p.complement = " ";
  p.ano = "2026";
  p.internac = intl;
  p.objeto = "AQUISIÇÃO DE MATERIAL "_cp + std::to_string(num);
  p.sessao = Date::FromYmd(2026, 3, num % 28 + 1);
  p.sessaohora = "09:30";
  p.publicacao = Date::FromYmd(2026, 2, num % 28 + 1);
  p.inicio = Date::FromYmd(2026, 1, num % 28 + 1);
  p.dresultado = Date::FromYmd(2026, 4, num % 28 + 1);
  p.tresultado = 1;
  p.respnome = "MARIA DA SILVA";
  return p;
}

// A participant row copies the process key (modality, year, number, complement) so the export can
// match it to its process.
PortalParticipant Winner(const PortalProcess& p, int item, double value,
                         const std::string& cnpj, const std::string& name) {
  PortalParticipant w;
  w.modalidade = p.modalidade;
  w.ano = p.ano;
  w.numero = p.numero;
  w.complement = p.complement;
  w.itemlote = item;
  w.contratado = value;
  w.cnpj = cnpj;
  w.empresa = name;
  return w;
}

// A lot is keyed the same way as a participant row, so it pairs with the winner of the same
// process and item.
PortalLot Lot(const PortalProcess& p, int item, const std::string& text,
              double qty) {
  PortalLot l;
  l.modalidade = p.modalidade;
  l.ano = p.ano;
  l.numero = p.numero;
  l.complement = p.complement;
  l.itemlote = item;
  l.descricao = text;
  l.quantidade = qty;
  return l;
}

PortalUnit Unit() {
  PortalUnit u;
  u.orgaosup = "52000";
  u.orgao = "0000052121";
  u.tiporgao = "2";
  u.uasg = "160100";
  u.endereco = "AV. DUQUE DE CAXIAS, 1500";
  u.bairro = "CENTRO";
  u.cep = "70000123";
  u.municipio = "9701";
  u.uf = "DF";
  return u;
}

class TranspExportTest : public ::testing::Test {
 protected:
  // The clock is fixed at 14 Dec 2026 10:05:07 so file names are stable. LC, orgao 0000052121,
  // tiporgao 2, 20261214 and 1005 give LC00000521212202612141005; the seconds never appear.
  void SetUp() override {
    base::Clock::SetFixed(Date::FromYmd(2026, 12, 14), 10 * 3600 + 5 * 60 + 7);
  }
  // Restores the real clock so the fixed time does not leak into later tests.
  void TearDown() override { base::Clock::UseSystem(); }
  TempDir dir_;
};

// `value` blank-padded to the width of `table`'s `field`, as the export
// receives it from the table (a longer value, made to test cutting, stays).
std::string Stored(const char* table, const char* field, std::string value) {
  // The width comes from the schema, so the fixture follows any change to a column's size.
  size_t width =
      static_cast<size_t>(schema::FindTable(table)->field(field)->len);
  // Only shorter values are padded; a longer one is kept so that the export's cutting is
  // exercised.
  if (value.size() < width) value.resize(width, ' ');
  return value;
}

// The fixture with every table text as its table stores it.
PortalData AsStored(PortalData d) {
  PortalUnit& u = d.unit;
  // municipio and uf are not in this list and stay as given.
  for (auto [field, value] :
       {std::pair{"ORGAOSUP", &u.orgaosup}, {"ORGAO", &u.orgao},
        {"TIPORGAO", &u.tiporgao}, {"UASG", &u.uasg},
        {"EMAILCGU", &u.emailcgu}, {"ENDERECO", &u.endereco},
        {"BAIRRO", &u.bairro}, {"CEP", &u.cep}})
    *value = Stored("UNIDADE", field, *value);
  for (PortalProcess& p : d.processes) {
    for (auto [field, value] :
         {std::pair{"MODALIDADE", &p.modalidade}, {"TIPO", &p.tipo},
          {"COMPL", &p.complement}, {"ANO", &p.ano}, {"OBJETO", &p.objeto},
          {"SESSAOHORA", &p.sessaohora}, {"RESPNOME", &p.respnome},
          {"PROCESSO", &p.processo}, {"PROTOCOLO", &p.protocolo}})
      *value = Stored("PROCESSO", field, *value);
  }
  for (PortalParticipant& w : d.participants) {
    for (auto [field, value] :
         {std::pair{"MODALIDADE", &w.modalidade}, {"ANO", &w.ano},
          {"COMPL", &w.complement}, {"CNPJ", &w.cnpj},
          {"EMPRESA", &w.empresa}})
      *value = Stored("EMPRESAS", field, *value);
  }
  for (PortalLot& l : d.lots) {
    for (auto [field, value] :
         {std::pair{"MODALIDADE", &l.modalidade}, {"ANO", &l.ano},
          {"COMPL", &l.complement}, {"DESCRICAO", &l.descricao}})
      *value = Stored("LOTES", field, *value);
  }
  // Only the names are padded; the CNPJ keys stay trimmed, as the map's key rule requires.
  for (auto& [cnpj, razao] : d.razao) razao = Stored("CADASTRO", "RAZAO", razao);
  return d;
}

// One process per modality rule, plus those left out.
PortalData RulesFixture() {
  PortalData d;
  d.unit = Unit();
  d.results = kResults;
  // add returns its copy so winners and lots can be keyed to a process already added; later edits
  // to that copy do not reach d.processes.
  auto add = [&](PortalProcess p) {
    d.processes.push_back(p);
    return p;
  };
  auto convite = add(Proc("CONVITE", "MENOR PREÇO"_cp, 1));
  add(Proc("TOMADA DE PREÇOS"_cp, "MELHOR PREÇO E TÉCNICA"_cp, 2));
  add(Proc("TOMADA DE PREÇOS"_cp, "MENOR PREÇO"_cp, 3));
  add(Proc("CONCORRÊNCIA"_cp, "MELHOR PREÇO E TÉCNICA"_cp, 4));
  add(Proc("CONCORRÊNCIA"_cp, "MELHOR PREÇO E TÉCNICA"_cp, 5, true));
  add(Proc("CONCORRÊNCIA"_cp, "MENOR PREÇO"_cp, 6, true));
  add(Proc("CONCORRÊNCIA"_cp, "MENOR PREÇO"_cp, 7));
  add(Proc("PREGÃO PRESENCIAL"_cp, "MENOR PREÇO"_cp, 8));
  auto pe = add(Proc("PREGÃO ELETRÔNICO"_cp, "MENOR PREÇO"_cp, 9));
  add(Proc("PREGÃO ELETRÔNICO"_cp, "REGISTRO DE PREÇOS"_cp, 10));
  auto dl = add(Proc("DISPENSA", "MENOR PREÇO"_cp, 11));
  auto de = Proc("DISPENSA EMERGENCIAL", "MENOR PREÇO"_cp, 12);
  de.complement = "B";
  add(de);
  auto inex = Proc("INEXIGIBILIDADE", "INVIÁVEL COMPETIÇÃO"_cp, 13);
  // Administrative number and protocol: 15 + 1 + 10 characters, one more
  // than the column holds.
  inex.processo = "230690001232026";
  inex.protocolo = "PRT0000077";
  add(inex);
  auto concurso = Proc("CONCURSO", "MELHOR TÉCNICA"_cp, 14);
  concurso.processo = "23069.000050";
  concurso.protocolo = "P-12";
  // The process has no session date, no session time and no publication date, yet it is still one
  // of the 16 tender records.
  concurso.sessao = Date();
  concurso.sessaohora = "  :  ";
  concurso.publicacao = Date();
  add(concurso);
  auto leilao = add(Proc("LEILÃO"_cp, "MAIOR LANCE", 15));
  // Left out: no portal code, no result, another year.
  add(Proc("RDC PRESENCIAL", "MENOR PREÇO"_cp, 16));
  auto open = Proc("PREGÃO ELETRÔNICO"_cp, "MENOR PREÇO"_cp, 17);
  // tresultado 0 has no result text, so this process is left out.
  open.tresultado = 0;
  add(open);
  auto old = Proc("CONVITE", "MENOR PREÇO"_cp, 18);
  old.ano = "2024";
  add(old);
  // Realised but deserted: a tender line, no items.
  auto deserta = Proc("TOMADA DE PREÇOS"_cp, "MENOR PREÇO"_cp, 19);
  deserta.tresultado = 3;
  add(deserta);

  // The contracted values of the included processes sum to 901868.34: 1500.75 + 12.5 + 99999.99 +
  // 300 + 45.1 + 800000 + 10. The 2024 row and the zero-valued rows add nothing.
  d.participants = {
      Winner(convite, 0, 0, "11222333000181", "ALFA LTDA"),  // participation
      Winner(convite, 1, 1500.75, "11222333000181", "ALFA LTDA"),
      Winner(convite, 2, 0, "22333444000190", "BETA SA"),  // lost the item
      // Winners from item 4 on only.
      Winner(pe, 4, 12.5, "1234567000", "SEM CADASTRO COMERCIO"),
      Winner(pe, 6, 99999.99, "22333444000190", "BETA SA"),
      // A dispensation numbered 1, 2 in the file; item 9 has no lot row.
      Winner(dl, 5, 300, "22333444000190", "BETA SA"),
      Winner(dl, 9, 45.1, "11222333000181", "ALFA LTDA"),
      Winner(inex, 1, 800000, "11222333000181", "ALFA LTDA"),
      Winner(leilao, 1, 10, "33444555000102", "GAMA"),
      Winner(old, 1, 10, "33444555000102", "GAMA"),
  };
  d.lots = {
      Lot(convite, 1, "CANETA ESFEROGRÁFICA AZUL"_cp, 250),
      Lot(pe, 4, "PAPEL A4 75G"_cp, 1000),
      Lot(pe, 6, "TONER"_cp, 12),
      Lot(dl, 5, "CAFÉ TORRADO E MOÍDO"_cp, 40),
  };
  // Keys are trimmed CNPJs; the short CNPJ 1234567000 has no entry here.
  d.razao = {{"11222333000181", "ALFA COMÉRCIO LTDA"_cp},
             {"22333444000190", "BETA SERVIÇOS SA"_cp},
             {"33444555000102", "GAMA LEILÕES"_cp}};
  return d;
}

TEST_F(TranspExportTest, FilesMatchTheGoldenFilesByteForByte) {
  // Years 2025 to 2026 leave out process 18 (2024). The PORTAL subfolder does not exist yet, so
  // the export must create it.
  auto r = WritePortalFiles(AsStored(RulesFixture()), "2025", "2026", dir_ / "PORTAL");
  ASSERT_TRUE(r.ok()) << r.status().ToString();
  EXPECT_EQ(r->lc.name, "LC00000521212202612141005");
  EXPECT_EQ(r->li.name, "LI00000521212202612141005");
  EXPECT_EQ(r->cont.name, "CONT000005212122026121410052");
  // The 19 processes, minus those without a code, without a result or outside the years, give 16
  // tenders. The seven winner rows with both an item and a value give 7 items.
  EXPECT_EQ(r->lc.records, 16);
  EXPECT_EQ(r->li.records, 7);
  ExpectGolden(r->lc.path, "LC.txt");
  ExpectGolden(r->li.path, "LI.txt");
  ExpectGolden(r->cont.path, "CONT.txt");

  // Independent of the golden files: the framing and the widths.
  for (const auto& [f, width] :
       {std::pair{r->lc, 1301u}, std::pair{r->li, 673u},
        std::pair{r->cont, 67u}}) {
    std::string bytes = ReadFileBytes(f.path);
    ASSERT_EQ(bytes.substr(0, 2), "\r\n");
    EXPECT_NE(bytes.substr(bytes.size() - 2), "\r\n");
    size_t pos = 2;
    int n = 0;
    while (pos < bytes.size()) {
      size_t eol = bytes.find("\r\n", pos);
      // No CR LF follows the last record, so it runs to the end of the file.
      if (eol == std::string::npos) eol = bytes.size();
      EXPECT_EQ(eol - pos, width) << f.name << " record " << n;
      pos = eol + 2;
      ++n;
    }
    EXPECT_EQ(n, f.records);
  }
  std::string li = ReadFileBytes(r->li.path);
  // 12.50 in hundredths over 19 digits; the short CNPJ zero-filled.
  EXPECT_NE(li.find("0000000000000001250"
                    "00001234567000"),
            std::string::npos);
  // The dispensation's items are 00001 and 00002.
  EXPECT_NE(li.find("06"
                    "00000000112026"
                    "00001"
                    "CAF\xC9"),
            std::string::npos);
  // Item 9 has no lot row, so its description column holds the process object, written in Windows
  // code page bytes.
  EXPECT_NE(li.find("06"
                    "00000000112026"
                    "00002"
                    "AQUISI\xC7\xC3O"),
            std::string::npos);
  std::string lc = ReadFileBytes(r->lc.path);
  // The 26-character process text is cut to 25; the object still starts
  // at its own column.
  EXPECT_NE(lc.find("07"
                    "00000000132026"
                    "230690001232026-PRT000007"
                    "AQUISI"),
            std::string::npos);
  // The 16 characters after the first 25 are the first and last publication dates of the exported
  // processes. They are 2 Feb from process 1 and 20 Feb from process 19; process 14 has none.
  std::string cont = ReadFileBytes(r->cont.path);
  EXPECT_EQ(cont.substr(2 + 25, 16), "2026020220260220");
  // The record ends with the item count, 7, and the total in hundredths over 19 digits, 901868.34,
  // traced above.
  EXPECT_EQ(cont.substr(cont.size() - 26),
            "0000007"
            "0000000000090186834");
}

// The cases are written in UTF-8 and converted to code page 850 before each call. CONVITE with
// REGISTRO DE PREÇOS gives 50 while CONVITE otherwise gives 01, and the last three modalities get
// no code.
TEST_F(TranspExportTest, ModalityRulesFirstMatchWins) {
  struct Case {
    const char* mod;
    const char* tipo;
    bool intl;
    const char* code;
  } cases[] = {
      {"CONVITE", "REGISTRO DE PREÇOS", false, "50"},
      {"CONVITE", "MENOR PREÇO", false, "01"},
      {"TOMADA DE PREÇOS", "MELHOR PREÇO E TÉCNICA", true, "22"},
      {"TOMADA DE PREÇOS", "MENOR PREÇO", false, "02"},
      {"CONCORRÊNCIA", "MELHOR PREÇO E TÉCNICA", false, "33"},
      {"CONCORRÊNCIA", "MELHOR PREÇO E TÉCNICA", true, "44"},
      {"CONCORRÊNCIA", "MENOR PREÇO", true, "04"},
      {"CONCORRÊNCIA", "MENOR PREÇO", false, "03"},
      {"PREGÃO PRESENCIAL", "MENOR PREÇO", false, "05"},
      {"PREGÃO ELETRÔNICO", "MENOR PREÇO", false, "55"},
      {"DISPENSA EMERGENCIAL", "MENOR PREÇO", false, "06"},
      {"INEXIGIBILIDADE", "", false, "07"},
      {"CONCURSO", "", false, "20"},
      {"LEILÃO", "", false, "90"},
      {"RDC ELETRÔNICO", "MENOR PREÇO", false, ""},
      {"LICITAÇÃO ELETRÔNICA", "MENOR PREÇO", false, ""},
      {"ADESÃO À ATA", "MENOR PREÇO", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PortalModalityCode(base::Utf8ToCp850(c.mod),
                                 base::Utf8ToCp850(c.tipo), c.intl),
              c.code)
        << c.mod << " / " << c.tipo;
  }
}

// Each kind of finding once.
PortalData FindingsFixture() {
  PortalData d;
  d.unit = Unit();
  d.results = kResults;
  // Process 1 loses both its session date and time; process 2 loses only the date, keeping 09:30.
  auto no_session = Proc("CONCORRÊNCIA"_cp, "MENOR PREÇO"_cp, 1);
  no_session.sessao = Date();
  no_session.sessaohora = "  :  ";
  auto no_date_only = Proc("PREGÃO PRESENCIAL"_cp, "MENOR PREÇO"_cp, 2);
  no_date_only.sessao = Date();
  auto no_publication = Proc("TOMADA DE PREÇOS"_cp, "MENOR PREÇO"_cp, 3);
  no_publication.publicacao = Date();
  auto convite = Proc("CONVITE", "MENOR PREÇO"_cp, 4);  // no finding
  convite.publicacao = Date();
  auto no_status = Proc("LEILÃO"_cp, "MAIOR LANCE", 5);
  // 9 lies beyond the eight result texts.
  no_status.tresultado = 9;
  auto dispensa = Proc("DISPENSA", "MENOR PREÇO"_cp, 6);
  // The responsible name is emptied; AsStored pads it to blanks, and the dispensation also has no
  // session.
  dispensa.respnome = "";
  dispensa.sessao = Date();
  dispensa.sessaohora = "  :  ";
  // Two registration processes share number 7 and year 2026 under different modalities and
  // objects.
  auto pp = Proc("PREGÃO PRESENCIAL"_cp, "REGISTRO DE PREÇOS"_cp, 7);
  pp.objeto = "REGISTRO PRESENCIAL";
  auto pe = Proc("PREGÃO ELETRÔNICO"_cp, "REGISTRO DE PREÇOS"_cp, 7);
  pe.objeto = "REGISTRO ELETRONICO";
  d.processes = {no_session,
                 no_date_only,
                 no_publication,
                 convite,
                 no_status,
                 dispensa,
                 pp,
                 pe};
  // Two winners on the invitation's item 1, and a lot of process 1 whose description is all
  // blanks.
  d.participants = {Winner(convite, 1, 10, "11222333000181", "ALFA"),
                    Winner(convite, 1, 20, "22333444000190", "BETA"),
                    Winner(no_session, 2, 30, "11222333000181", "ALFA")};
  d.lots = {Lot(convite, 1, "LAPIS", 10), Lot(no_session, 2, "   ", 1)};
  return d;
}

TEST_F(TranspExportTest, ValidationLogMatchesTheGoldenFile) {
  // The files go straight into the temporary folder, which PORTAL.LOG then shares.
  auto r = WritePortalFiles(AsStored(FindingsFixture()), "2026", "2026", dir_.path());
  ASSERT_TRUE(r.ok()) << r.status().ToString();
  auto findings = ValidatePortalFiles(*r);
  ASSERT_TRUE(findings.ok()) << findings.status().ToString();
  ASSERT_TRUE(WritePortalLog(dir_.path(), *r, *findings).ok());
  ExpectGolden(dir_ / "PORTAL.LOG", "PORTAL.LOG");
  std::string log = ReadFileBytes(dir_ / "PORTAL.LOG");
  // The closing lines.
  EXPECT_NE(log.find("\r\n - \r\nMODALIDADE: - \r\n01=CONVITE;"),
            std::string::npos);
  // The log ends with CR LF after its last legend entry, modality 90, written in Windows code page
  // bytes.
  EXPECT_EQ(log.substr(log.size() - 15), "90=LEIL\xC3O. - \r\n");
}

TEST_F(TranspExportTest, CleanExportHasNoFindingsAndReportLines) {
  PortalData d;
  d.unit = Unit();
  d.results = kResults;
  // Number 1 sets this process's dates from 2 Jan to 2 Apr, which is the range shown on the period
  // line.
  auto p = Proc("PREGÃO ELETRÔNICO"_cp, "MENOR PREÇO"_cp, 1);
  d.processes = {p};
  d.participants = {Winner(p, 1, 10, "11222333000181", "ALFA")};
  d.lots = {Lot(p, 1, "LAPIS", 10)};
  auto r = WritePortalFiles(AsStored(d), "2026", "2026", dir_.path());
  ASSERT_TRUE(r.ok());
  auto findings = ValidatePortalFiles(*r);
  ASSERT_TRUE(findings.ok());
  EXPECT_TRUE(findings->empty());
  std::vector<std::string> lines = ReportLines(*r);
  ASSERT_EQ(lines.size(), 4u);
  // One record is 2 + 1301 = 1303 bytes, shown as 1.27 over 1024. CONT's two records are 2 + 67 +
  // 2 + 67 = 138 bytes, shown as 0.13.
  EXPECT_EQ(lines[0], "LC00000521212202612141005.txt, 1.27Kb, 1 registros;");
  EXPECT_EQ(lines[2],
            "CONT000005212122026121410052.txt, 0.13Kb, 2 "
            "registros;");
  EXPECT_EQ(lines[3], "Período 02/01/26 à 02/04/26."_cp);
}

// Only winner rows make items: a participation row (item 0) and a lot
// without a contracted value are left out, and so are their values.
TEST_F(TranspExportTest, ItemsAreTheRowsWithAnItemAndAContractedValue) {
  PortalData d;
  d.unit = Unit();
  d.results = kResults;
  auto p = Proc("PREGÃO ELETRÔNICO"_cp, "MENOR PREÇO"_cp, 1);
  d.processes = {p};
  // Item 0 with 500 is a participation row and item 2 has no contracted value. Only item 1's 10.00
  // counts, as 1000 hundredths.
  d.participants = {Winner(p, 0, 500, "22333444000190", "BETA"),
                    Winner(p, 1, 10, "11222333000181", "ALFA"),
                    Winner(p, 2, 0, "33444555000102", "GAMA")};
  d.lots = {Lot(p, 1, "LAPIS", 10), Lot(p, 2, "BORRACHA", 5)};
  auto r = WritePortalFiles(AsStored(d), "2026", "2026", dir_.path());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->li.records, 1);
  EXPECT_EQ(r->total_cents, 1000);
  std::string li = testpeers::ReadFileBytes(r->li.path);
  EXPECT_NE(li.find("ALFA"), std::string::npos);
  EXPECT_EQ(li.find("BETA"), std::string::npos);
  EXPECT_EQ(li.find("GAMA"), std::string::npos);
}

TEST_F(TranspExportTest, MissingFileIsReported) {
  PortalExport e;
  // Only the LC path is set, to a file that does not exist; validation returns kNotFound as its
  // status, not a list of findings.
  e.lc.path = dir_ / "NONE.txt";
  EXPECT_EQ(ValidatePortalFiles(e).status().code(), StatusCode::kNotFound);
}

}  // namespace
}  // namespace vendarim::mail
