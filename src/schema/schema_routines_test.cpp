// The schema routines reached by name from evaluated text.
#include "schema/schema_routines.h"

#include <gtest/gtest.h>

#include "expr/compiler.h"
#include "expr/interpreter.h"
#include "schema/schema_test_util.h"
#include "term/backend.h"
#include "term/keys.h"

namespace vendarim::schema {
namespace {

using expr::Value;

class SchemaRoutinesTest : public testing::SchemaTest {
 protected:
  void SetUp() override {
    SchemaTest::SetUp();
    RegisterSchemaRoutines(expr::Interpreter::Get().registry());
  }
  Value Eval(const std::string& text) {
    auto v = expr::Evaluate(text);
    EXPECT_TRUE(v.ok()) << text << ": " << v.status().ToString();
    return v.ok() ? *v : Value();
  }
};

TEST_F(SchemaRoutinesTest, CmpStruByNameOnlyWhenTheFourthArgumentIsGiven) {
  const std::string a = "{{'A','C',1,0},{'B','N',2,0}}";
  const std::string b = "{{'B','N',2,0},{'A','C',1,0}}";
  EXPECT_TRUE(Eval("CMPSTRU(" + a + "," + b + ",4,{})").logical());
  EXPECT_FALSE(Eval("CMPSTRU(" + a + "," + b + ",4)").logical());
  EXPECT_TRUE(Eval("CMPSTRU({'AB',1},{'A',1})").logical());
}

TEST_F(SchemaRoutinesTest, CriaDbfThenAtualizaWithARenameList) {
  Eval("CRIADBF()");
  EXPECT_TRUE(Exists("GRUPOS.DBF"));
  WriteTable("GRUPOS", {{"GRUPO", 'N', 2, 0}, {"NOME", 'C', 35, 0}},
             {{Value::Number(4), Value::Text("ALIMENTOS")}});
  backend_->FeedKeys({term::kKeyEnter});  // Ok at the notice
  Eval("ATUALIZA({{'GRUPO','N',2,0},{'NOMEGRP','C',35,0}},'GRUPOS','GRP',{{'NOME','NOMEGRP'}})");
  auto rows = ReadTable("GRUPOS");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Get("NOMEGRP").text().substr(0, 9), "ALIMENTOS");
  EXPECT_FALSE(Exists("GRUPOS.CDX"));  // the schema check builds it again
}

// Entries of the rename list that are not pairs of names are passed over;
// the pairs among them still carry their fields.
TEST_F(SchemaRoutinesTest, AtualizaPassesOverRenameEntriesThatAreNotPairs) {
  Eval("CRIADBF()");
  WriteTable("GRUPOS", {{"GRUPO", 'N', 2, 0}, {"NOME", 'C', 35, 0}},
             {{Value::Number(4), Value::Text("ALIMENTOS")}});
  backend_->FeedKeys({term::kKeyEnter});  // Ok at the notice
  Eval("ATUALIZA({{'GRUPO','N',2,0},{'NOMEGRP','C',35,0}},'GRUPOS','GRP',"
       "{'NOME',{'NOME'},{1,'NOMEGRP'},{'NOME','NOMEGRP'}})");
  auto rows = ReadTable("GRUPOS");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Get("GRUPO").number(), 4);
  EXPECT_EQ(rows[0].Get("NOMEGRP").text().substr(0, 10), "ALIMENTOS ");
  EXPECT_EQ(backend_->PendingKeys(), 0);
}

}  // namespace
}  // namespace vendarim::schema
