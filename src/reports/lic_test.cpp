#include "reports/lic.h"

#include <gtest/gtest.h>

#include <string>

#include "expr/interpreter.h"
#include "reports/report_test_util.h"

namespace vendarim::reports {
namespace {

using expr::Value;

struct LicCase {
  const char* modality;  // UTF-8
  double number;
  const char* complement;
  const char* year;
  const char* expected;  // UTF-8
};

class LicTest : public testing::ReportTest {};

TEST_F(LicTest, EveryModalityAndForm) {
  const LicCase cases[] = {
      // The longer prefix wins over the shorter one it begins with.
      {"DISPENSA EMERGENCIAL", 5, " ", "2024", "DE 005/24 "},
      {"DISPENSA", 5, "B", "2024", "DL 005B/24"},
      {"INEXIGIBILIDADE", 12, " ", "2024", "IL 012/24 "},
      {"CONVITE", 1, " ", "24", "CL 001/24 "},
      {"TOMADA DE PREÇOS", 3, " ", "2023", "TP 003/23 "},
      {"CONCORRÊNCIA", 4, " ", "2023", "CP 004/23 "},
      {"PREGÃO PRESENCIAL", 7, "A", "2023", "PP 007A/23"},
      {"PREGÃO ELETRÔNICO", 12, " ", "2023", "PE 012/23 "},
      {"CONCURSO", 1, " ", "2023", "CC 001/23 "},
      {"LEILÃO", 2, " ", "2023", "LL 002/23 "},
      {"REGISTRO DE PREÇOS", 3, " ", "2023", "RG 003/23 "},
      {"RDC PRESENCIAL", 4, " ", "2023", "RP 004/23 "},
      {"RDC ELETRÔNICO", 5, " ", "2023", "RE 005/23 "},
      {"LICITAÇÃO ELETRÔNICA", 6, " ", "2023", "LE 006/23 "},
      {"ADESÃO À ATA", 999, " ", "2023", "AA 999/23 "},
      // Blanks around the modality do not matter.
      {"  CONVITE           ", 8, " ", "2023", "CL 008/23 "},
      // No code: the result begins with the blank after the code.
      {"CHAMAMENTO PÚBLICO", 5, " ", "2024", " 005/24 "},
      // A year of another length is used unchanged.
      {"CONVITE", 1, " ", "202", "CL 001/202 "},
  };
  auto& registry = expr::Interpreter::Get().registry();
  for (const LicCase& c : cases) {
    std::string modality = T(c.modality).text();
    modality.resize(20, ' ');
    std::string expected = T(c.expected).text();
    EXPECT_EQ(Lic(modality, c.number, c.complement, c.year), expected)
        << c.modality;
    // By name, as browse columns call it.
    Value args[] = {Value::Text(modality), Value::Number(c.number),
                    Value::Text(c.complement), Value::Text(c.year)};
    auto r = registry.Call("LIC", expr::Args(args, 4));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->text(), expected) << c.modality;
  }
  // With a code and a 4-digit year the code is always 10 characters.
  EXPECT_EQ(Lic(T("PREGÃO ELETRÔNICO").text(), 1, " ", "2026").size(), 10u);
}

TEST_F(LicTest, EmptyModalityTakesTheCurrentProcess) {
  auto& registry = expr::Interpreter::Get().registry();
  // Without PRO open the arguments are used.
  Value none[] = {Value::Text(""), Value::Number(5), Value::Text(" "),
                  Value::Text("2024")};
  EXPECT_EQ(registry.Call("LIC", expr::Args(none, 4))->text(), " 005/24 ");
  Add("PROCESSO", "PRO",
      {{"MODALIDADE", T("PREGÃO ELETRÔNICO")},
       {"ANO", T("2026")},
       {"NUMERO", N(12)},
       {"COMPL", T("A")}});
  // The other arguments are ignored, and no argument at all works too.
  EXPECT_EQ(registry.Call("LIC", expr::Args(none, 4))->text(), "PE 012A/26");
  EXPECT_EQ(registry.Call("LIC", {})->text(), "PE 012A/26");
  // A modality given wins over the record (as a browse column passes it:
  // the stored field, blank-padded to its 20 characters).
  std::string convite = "CONVITE";
  convite.resize(20, ' ');
  Value given[] = {Value::Text(convite), Value::Number(3), Value::Text(" "),
                   Value::Text("2025")};
  EXPECT_EQ(registry.Call("LIC", expr::Args(given, 4))->text(), "CL 003/25 ");
}

}  // namespace
}  // namespace vendarim::reports
