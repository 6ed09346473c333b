/*
 * Checks the catalogue properties that the file format, the schema check and the key expressions
 * depend on: the table order, name lengths, field types, audit field layouts, and a few rows that
 * need special handling.
 */
#include "schema/catalogue.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

namespace vendarim::schema {
namespace {

TEST(CatalogueTest, TablesInSchemaCheckOrder) {
  const char* expected[] = {"UNIDADE",  "PROCESSO", "LOTES",    "EMPRESAS",  "CADASTRO",
                            "VEDADAS",  "SOCIOS",   "POSICAO",  "COMISSAO",  "CPL",
                            "GESTAO",   "GARANTIA", "RESPONSA", "PEDIDO",    "CADLIC",
                            "ESPECIAL", "GRUPOS",   "SUBGRUPO", "CONTRATOS", "EMITIDOS",
                            "TERMOS",   "USUARIOS", "GRUPOUS",  "ACESSO",    "PLANO",
                            "ESTAGIO"};
  // The size is checked first, so the loop below never indexes past the end of the catalogue.
  ASSERT_EQ(Catalogue().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(Catalogue()[i].name, expected[i]);
}

TEST(CatalogueTest, NamesFitTheFileFormat) {
  std::set<std::string> aliases;
  int with_index = 0;
  for (const TableDef& t : Catalogue()) {
    if (!t.alias.empty()) {
      // Only non-empty aliases must be unique; any number of tables may have no alias.
      EXPECT_TRUE(aliases.insert(t.alias).second) << t.alias;
    }
    if (!t.tags.empty()) ++with_index;
    for (const FieldDef& f : t.fields) {
      // Field and tag names are held to at most 10 characters, and field types to the five letters
      // C N D L M.
      EXPECT_LE(f.name.size(), 10u) << t.name << "." << f.name;
      EXPECT_NE(std::string("CNDLM").find(f.type), std::string::npos) << f.name;
    }
    for (const TagDef& g : t.tags) EXPECT_LE(g.name.size(), 10u) << t.name << "." << g.name;
  }
  // 25 of the 26 tables have tags; the check on UNIDADE below names the one table without an index
  // file.
  EXPECT_EQ(with_index, 25);
  EXPECT_LE(kUsersTable.size(), 8u);
  EXPECT_TRUE(FindTable("unidade")->tags.empty());
}

// Every bare name in a key or condition (a name not followed by "(") must be
// a field of the table: the keys are evaluated against its records.
TEST(CatalogueTest, KeysUseOnlyTheirTablesFields) {
  for (const TableDef& t : Catalogue()) {
    for (const TagDef& g : t.tags) {
      for (const std::string& text : {g.key, g.for_cond}) {
        // Example: "!EMPTY(PRAZO) .AND. PRAZO>=DATE()" gives EMPTY and DATE as calls and AND as an
        // operator after a dot, and it checks PRAZO twice as a field.
        for (size_t i = 0; i < text.size();) {
          if (std::isalpha(static_cast<unsigned char>(text[i])) || text[i] == '_') {
            size_t j = i;
            while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
            std::string word = text.substr(i, j - i);
            bool is_call = j < text.size() && text[j] == '(';
            bool is_operator = i > 0 && text[i - 1] == '.';
            if (!is_call && !is_operator) {
              EXPECT_NE(t.field(word), nullptr) << t.name << "." << g.name << ": " << word;
            }
            i = j;
          } else {
            // Digits, spaces and symbols are skipped one character at a time, so a word never
            // starts with a digit.
            ++i;
          }
        }
      }
    }
  }
}

TEST(CatalogueTest, AuditLayouts) {
  for (const TableDef& t : Catalogue()) {
    ASSERT_GE(t.fields.size(), 5u);
    const FieldDef& last = t.fields.back();
    if (t.layout == Layout::kA) {
      EXPECT_EQ(last.name, "SIGN") << t.name;
      EXPECT_EQ(last.len, 2) << t.name;
    } else {
      EXPECT_EQ(last.name, "MUDANCA") << t.name;
      // In layout B the fifth field from the end is SIGN with width 3, and the four other audit
      // fields follow it.
      EXPECT_EQ(t.fields[t.fields.size() - 5].name, "SIGN") << t.name;
      EXPECT_EQ(t.fields[t.fields.size() - 5].len, 3) << t.name;
    }
  }
  std::set<std::string> layout_b;
  for (const TableDef& t : Catalogue())
    if (t.layout == Layout::kB) layout_b.insert(t.name);
  // Exactly these five tables use layout B; every other table is layout A.
  EXPECT_EQ(layout_b, (std::set<std::string>{"USUARIOS", "GRUPOUS", "ACESSO", "PLANO", "ESTAGIO"}));
}

TEST(CatalogueTest, SpecialRows) {
  EXPECT_EQ(FindTable("UNIDADE")->fields.size(), 43u);
  const TableDef* termos = FindTable("TERMOS");
  ASSERT_EQ(termos->tags.size(), 4u);
  // Tag 1 of TERMOS is an ordinary tag and tag 2 is additive.
  EXPECT_FALSE(termos->tags[1].additive);
  EXPECT_TRUE(termos->tags[2].additive);
  EXPECT_EQ(termos->tags[3].for_cond, "!EMPTY(PRAZO) .AND. PRAZO>=DATE()");
  EXPECT_TRUE(termos->has_memo());
  EXPECT_TRUE(FindTable("VEDADAS")->has_memo());
  EXPECT_FALSE(FindTable("PROCESSO")->has_memo());
  const TableDef* grupos = FindByAlias("grp");
  ASSERT_NE(grupos, nullptr);
  ASSERT_EQ(grupos->renames.size(), 1u);
  EXPECT_EQ(grupos->renames[0], (std::pair<std::string, std::string>{"NOME", "NOMEGRP"}));
  EXPECT_EQ(FindTable("SUBGRUPO")->mode, Mode::kMigrateByPosition);
  EXPECT_EQ(FindTable("GESTAO")->rebuild, Rebuild::kUpTo146OrUnset);
  EXPECT_EQ(FindTable("USUARIOS")->rebuild, Rebuild::kSetAndUpTo146);
  EXPECT_EQ(FindTable("CPL")->alias, "");
  // The process key fields add up to 28 characters.
  const TableDef* pro = FindTable("PROCESSO");
  // The widths of MODALIDADE, ANO and COMPL plus 3 must add up to 28, so widening one of these
  // fields breaks this test unless another one narrows.
  EXPECT_EQ(pro->field("MODALIDADE")->len + pro->field("ANO")->len + 3 + pro->field("COMPL")->len, 28);
}

TEST(CatalogueTest, SeedsNameExistingFields) {
  for (const char* name : {"USUARIOS", "GRUPOUS"}) {
    const TableDef* t = FindTable(name);
    ASSERT_FALSE(t->seed.empty()) << name;
    for (const auto& [field, value] : t->seed) EXPECT_NE(t->field(field), nullptr) << field;
  }
  int seeded = 0;
  for (const TableDef& t : Catalogue()) seeded += !t.seed.empty();
  // USUARIOS and GRUPOUS are both seeded and the count is 2, so no other table carries a seed
  // record.
  EXPECT_EQ(seeded, 2);
}

}  // namespace
}  // namespace vendarim::schema
