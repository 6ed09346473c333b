#include "dbf/work_area.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "base/date.h"
#include "dbf/dbf_test_util.h"
#include "dbf/memory_index.h"
#include "dbf/structure_value.h"
#include "dbf/work_area_test_util.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"

namespace vendarim::dbf {
namespace {

using expr::Value;

// Runs with the in-memory index (false) and with the default index format,
// the compound index files when they are built in (true).
class WorkAreaTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    dir_ = testing::MakeTempDir("wa");
    testing::UseWorkAreas(areas_, dir_, GetParam() ? nullptr : &factory_);
  }
  void TearDown() override {
    ASSERT_TRUE(areas_.CloseAll().ok());
    expr::Interpreter::Get().set_data(nullptr);
  }

  // PEOPLE: NAME C10, AGE N3, BORN D, OK L; rows given as (name, age).
  WorkArea* MakePeople(const std::vector<std::pair<std::string, int>>& rows,
                       const std::string& file = "PEOPLE") {
    EXPECT_TRUE(Table::Create(dir_ + "/" + file, {{"NAME", 'C', 10, 0},
                                                  {"AGE", 'N', 3, 0},
                                                  {"BORN", 'D', 8, 0},
                                                  {"OK", 'L', 1, 0}})
                    .ok());
    EXPECT_TRUE(areas_.Use(file).ok());
    WorkArea* a = areas_.Current();
    for (const auto& [name, age] : rows) {
      EXPECT_TRUE(a->Append().ok());
      EXPECT_TRUE(a->PutField("NAME", Value::Text(name)).ok());
      EXPECT_TRUE(a->PutField("AGE", Value::Number(age)).ok());
      EXPECT_TRUE(a->Unlock().ok());
    }
    EXPECT_TRUE(a->GoTop().ok());
    return a;
  }

  // Names in the area's current order from the top.
  std::vector<std::string> Names(WorkArea* a) {
    std::vector<std::string> out;
    EXPECT_TRUE(a->GoTop().ok());
    while (!a->Eof()) {
      std::string n = a->GetField("NAME")->text();
      while (!n.empty() && n.back() == ' ') n.pop_back();
      out.push_back(n);
      EXPECT_TRUE(a->Skip().ok());
    }
    return out;
  }
  std::vector<std::string> NamesBackwards(WorkArea* a) {
    std::vector<std::string> out;
    EXPECT_TRUE(a->GoBottom().ok());
    while (!a->Bof() && !a->Eof()) {
      std::string n = a->GetField("NAME")->text();
      while (!n.empty() && n.back() == ' ') n.pop_back();
      out.push_back(n);
      EXPECT_TRUE(a->Skip(-1).ok());
    }
    return out;
  }

  std::string dir_;
  WorkAreas areas_;
  MemoryIndexFactory factory_;
};

using V = std::vector<std::string>;

TEST_P(WorkAreaTest, NavigationAndPhantomRecord) {
  WorkArea* a = MakePeople({{"ANA", 30}, {"BIA", 20}, {"CAIO", 40}});
  EXPECT_EQ(a->RecNo(), 1u);
  EXPECT_FALSE(a->Bof());
  ASSERT_TRUE(a->Skip(-1).ok());
  EXPECT_TRUE(a->Bof());
  EXPECT_EQ(a->RecNo(), 1u);
  ASSERT_TRUE(a->GoBottom().ok());
  EXPECT_EQ(a->RecNo(), 3u);
  ASSERT_TRUE(a->Skip().ok());
  EXPECT_TRUE(a->Eof());
  EXPECT_EQ(a->RecNo(), 4u);
  // The phantom record reads blank values of every type.
  EXPECT_EQ(a->GetField("NAME")->text(), std::string(10, ' '));
  EXPECT_EQ(a->GetField("AGE")->number(), 0);
  EXPECT_TRUE(a->GetField("BORN")->date().empty());
  EXPECT_FALSE(a->GetField("OK")->logical());
  ASSERT_TRUE(a->Skip(-1).ok());
  EXPECT_EQ(a->RecNo(), 3u);
  ASSERT_TRUE(a->GoTo(99).ok());
  EXPECT_TRUE(a->Eof());
  EXPECT_EQ(*a->RecCount(), 3u);
  // Bare names and table functions resolve against the current area.
  ASSERT_TRUE(a->GoTo(2).ok());
  EXPECT_EQ(expr::Evaluate("AGE + 1")->number(), 21);
  EXPECT_EQ(expr::Evaluate("PEOPLE->NAME")->text(), "BIA       ");
  EXPECT_EQ(expr::Evaluate("RECNO()")->number(), 2);
  EXPECT_EQ(expr::Evaluate("RECCOUNT()")->number(), 3);
  EXPECT_TRUE(expr::Evaluate("USED()")->logical());
  EXPECT_EQ(expr::Evaluate("ALIAS()")->text(), "PEOPLE");
  // The structure as DBSTRUCT() gives it, and back.
  Result<Value> st = expr::Evaluate("DBSTRUCT()");
  ASSERT_TRUE(st.ok());
  auto back = StructureFromValue(*st);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, a->structure());
  EXPECT_EQ((*back)[1], (FieldDef{"AGE", 'N', 3, 0}));
  EXPECT_EQ(StructureFromValue(Value::Text("x")).status().code(),
            StatusCode::kInvalidArgument);
}

TEST_P(WorkAreaTest, SkipSeesRecordsAnotherOpenAppended) {
  WorkArea* a = MakePeople({{"ANA", 1}});
  ASSERT_TRUE(areas_.Use("PEOPLE", "P2").ok());
  WorkArea* b = areas_.Current();
  ASSERT_TRUE(b->Append().ok());
  ASSERT_TRUE(b->PutField("NAME", Value::Text("BIA")).ok());
  ASSERT_TRUE(b->Unlock().ok());
  ASSERT_TRUE(a->Skip().ok());
  EXPECT_FALSE(a->Eof());
  EXPECT_EQ(a->GetField("NAME")->text(), "BIA       ");
  ASSERT_TRUE(a->Skip().ok());
  EXPECT_TRUE(a->Eof());
  EXPECT_EQ(a->RecNo(), 3u);
  ASSERT_TRUE(b->Append().ok());
  ASSERT_TRUE(b->Unlock().ok());
  ASSERT_TRUE(a->Skip(-1).ok());  // from EOF: the last record, as it is now
  EXPECT_EQ(a->RecNo(), 3u);
}

TEST_P(WorkAreaTest, EmptyTableIsBofAndEof) {
  WorkArea* a = MakePeople({});
  EXPECT_TRUE(a->Bof());
  EXPECT_TRUE(a->Eof());
  EXPECT_EQ(a->RecNo(), 1u);
}

TEST_P(WorkAreaTest, ChangesNeedTheLock) {
  WorkArea* a = MakePeople({{"ANA", 30}});
  EXPECT_EQ(a->PutField("AGE", Value::Number(1)).code(), StatusCode::kLocked);
  EXPECT_EQ(a->Delete().code(), StatusCode::kLocked);
  ASSERT_TRUE(a->Lock().ok());
  EXPECT_EQ(a->PutField("AGE", Value::Text("x")).code(),
            StatusCode::kInvalidArgument);
  ASSERT_TRUE(a->PutField("AGE", Value::Number(31)).ok());
  ASSERT_TRUE(a->PutField("BORN", Value::FromDate(base::Date::FromYmd(2001, 5, 6))).ok());
  ASSERT_TRUE(a->Unlock().ok());
  // Another open of the table sees the change once unlocked.
  ASSERT_TRUE(areas_.Use("PEOPLE", "P2").ok());
  EXPECT_EQ(areas_.Current()->GetField("AGE")->number(), 31);
  EXPECT_EQ(base::Dtos(areas_.Current()->GetField("BORN")->date()), "20010506");
  // ... and cannot lock the record while the first holds it.
  ASSERT_TRUE(a->Lock().ok());
  WorkArea* b = areas_.Current();
  EXPECT_EQ(b->Lock().code(), StatusCode::kLocked);
  // An append keeps only the new record locked.
  ASSERT_TRUE(a->Append().ok());
  EXPECT_TRUE(b->Lock().ok());
  EXPECT_EQ(b->LockRecord(2).code(), StatusCode::kLocked);
}

TEST_P(WorkAreaTest, DeletedRecordsAndFiltersAreHidden) {
  WorkArea* a = MakePeople({{"ANA", 30}, {"BIA", 20}, {"CAIO", 40}, {"DAVI", 25}});
  ASSERT_TRUE(a->GoTo(2).ok());
  ASSERT_TRUE(a->Lock().ok());
  ASSERT_TRUE(a->Delete().ok());
  ASSERT_TRUE(a->Unlock().ok());
  EXPECT_EQ(Names(a), (V{"ANA", "CAIO", "DAVI"}));
  EXPECT_EQ(*a->RecCount(), 4u);  // deleted records still counted
  ASSERT_TRUE(a->SetFilter("AGE > 26").ok());
  EXPECT_EQ(Names(a), (V{"ANA", "CAIO"}));
  EXPECT_EQ(NamesBackwards(a), (V{"CAIO", "ANA"}));
  areas_.set_hide_deleted(false);
  ASSERT_TRUE(a->SetFilter("").ok());
  EXPECT_EQ(Names(a), (V{"ANA", "BIA", "CAIO", "DAVI"}));
  EXPECT_EQ(a->SetFilter("AGE >").code(), StatusCode::kInvalidArgument);
}

TEST_P(WorkAreaTest, OrdersSeekSkipAndStayCurrent) {
  WorkArea* a = MakePeople(
      {{"MARIA", 30}, {"ANA", 20}, {"\x90RICA", 40}, {"ZECA", 25}, {"EDU", 33}});
  // "\x90" is É in code page 850: it sorts right after E.
  ASSERT_TRUE(a->OrdCreate({.tag = "NAME", .key = "NAME"}).ok());
  ASSERT_TRUE(a->OrdCreate({.tag = "AGE", .key = "AGE", .descending = true}).ok());
  EXPECT_EQ(a->OrdCount(), 2);
  EXPECT_EQ(a->OrdName(), "AGE");
  EXPECT_EQ(Names(a), (V{"\x90RICA", "EDU", "MARIA", "ZECA", "ANA"}));
  ASSERT_TRUE(a->SetOrder("name").ok());
  EXPECT_EQ(a->OrdKey(), "NAME");
  EXPECT_EQ(Names(a), (V{"ANA", "EDU", "\x90RICA", "MARIA", "ZECA"}));
  EXPECT_EQ(NamesBackwards(a), (V{"ZECA", "MARIA", "\x90RICA", "EDU", "ANA"}));

  struct SeekCase {
    const char* key;
    bool soft, last;
    bool found;
    const char* at;  // name at the position, "" for EOF
  };
  const SeekCase cases[] = {
      {"MA", false, false, true, "MARIA"},
      {"MARIA     ", false, false, true, "MARIA"},
      {"B", false, false, false, ""},
      {"B", true, false, false, "EDU"},
      {"ZZ", true, false, false, ""},
      {"E", false, false, true, "EDU"},
  };
  for (const SeekCase& c : cases) {
    ASSERT_TRUE(a->Seek(Value::Text(c.key), c.soft, c.last).ok());
    EXPECT_EQ(a->Found(), c.found) << c.key;
    std::string n = a->GetField("NAME")->text();
    n.erase(n.find_last_not_of(' ') + 1);
    EXPECT_EQ(n, c.at) << c.key;
    EXPECT_EQ(a->Eof(), std::string(c.at).empty()) << c.key;
  }
  // A change of a key field moves the record in every order.
  ASSERT_TRUE(a->Seek(Value::Text("ANA")).ok());
  ASSERT_TRUE(a->Lock().ok());
  ASSERT_TRUE(a->PutField("NAME", Value::Text("ZULU")).ok());
  ASSERT_TRUE(a->PutField("AGE", Value::Number(99)).ok());
  ASSERT_TRUE(a->Unlock().ok());
  EXPECT_EQ(Names(a), (V{"EDU", "\x90RICA", "MARIA", "ZECA", "ZULU"}));
  ASSERT_TRUE(a->SetOrder(2).ok());
  EXPECT_EQ(Names(a), (V{"ZULU", "\x90RICA", "EDU", "MARIA", "ZECA"}));
  // Appends enter every order; keys and positions are reported.
  ASSERT_TRUE(a->Append().ok());
  ASSERT_TRUE(a->PutField("NAME", Value::Text("BETO")).ok());
  ASSERT_TRUE(a->PutField("AGE", Value::Number(50)).ok());
  ASSERT_TRUE(a->Unlock().ok());
  EXPECT_EQ(*a->OrdKeyNo(), 2u);
  EXPECT_EQ(a->OrdKeyVal()->number(), 50);
  EXPECT_EQ(*a->OrdKeyCount(), 6u);
  ASSERT_TRUE(a->SetOrder(1).ok());
  EXPECT_EQ(Names(a), (V{"BETO", "EDU", "\x90RICA", "MARIA", "ZECA", "ZULU"}));
  // Runtime direction and seeks in a descending order.
  ASSERT_TRUE(a->SetDescending(true).ok());
  EXPECT_EQ(Names(a), (V{"ZULU", "ZECA", "MARIA", "\x90RICA", "EDU", "BETO"}));
  ASSERT_TRUE(a->Seek(Value::Text("F"), true).ok());
  EXPECT_FALSE(a->Found());
  EXPECT_EQ(a->GetField("NAME")->text(), "\x90RICA     ");
  // Deleted records leave navigation but stay in the order.
  ASSERT_TRUE(a->SetDescending(false).ok());
  ASSERT_TRUE(a->Seek(Value::Text("EDU")).ok());
  ASSERT_TRUE(a->Lock().ok());
  ASSERT_TRUE(a->Delete().ok());
  ASSERT_TRUE(a->Unlock().ok());
  EXPECT_EQ(Names(a), (V{"BETO", "\x90RICA", "MARIA", "ZECA", "ZULU"}));
  ASSERT_TRUE(a->Seek(Value::Text("EDU")).ok());
  EXPECT_FALSE(a->Found());
  EXPECT_EQ(a->Seek(Value::Number(3)).code(), StatusCode::kInvalidArgument);
  EXPECT_EQ(expr::Evaluate("ORDKEY()")->text(), "NAME");
  EXPECT_EQ(expr::Evaluate("ORDCOUNT()")->number(), 2);
}

TEST_P(WorkAreaTest, ForConditionsUniqueScopesAndDates) {
  WorkArea* a = MakePeople({{"ANA", 30}, {"BIA", 20}, {"ANA", 40},
                            {"CAIO", 20}, {"DAVI", 30}});
  ASSERT_TRUE(a->OrdCreate({.tag = "ADULT", .key = "NAME", .for_cond = "AGE >= 30"}).ok());
  EXPECT_EQ(Names(a), (V{"ANA", "ANA", "DAVI"}));
  EXPECT_EQ(a->OrdFor(), "AGE >= 30");
  // A change re-evaluates the FOR condition.
  ASSERT_TRUE(a->Seek(Value::Text("DAVI")).ok());
  ASSERT_TRUE(a->Lock().ok());
  ASSERT_TRUE(a->PutField("AGE", Value::Number(10)).ok());
  ASSERT_TRUE(a->Unlock().ok());
  EXPECT_EQ(Names(a), (V{"ANA", "ANA"}));

  ASSERT_TRUE(a->OrdCreate({.tag = "U", .key = "NAME", .unique = true}).ok());
  EXPECT_EQ(Names(a), (V{"ANA", "BIA", "CAIO", "DAVI"}));
  ASSERT_TRUE(a->Seek(Value::Text("ANA")).ok());
  EXPECT_EQ(a->RecNo(), 1u);  // the first record of the key

  ASSERT_TRUE(a->OrdCreate({.tag = "BYAGE", .key = "STR(AGE,3)+NAME"}).ok());
  ASSERT_TRUE(a->SetScope(Value::Text(" 20"), Value::Text(" 30")).ok());
  EXPECT_EQ(Names(a), (V{"BIA", "CAIO", "ANA"}));  // DAVI is 10 now
  EXPECT_EQ(*a->OrdKeyCount(), 3u);
  ASSERT_TRUE(a->Seek(Value::Text(" 40")).ok());
  EXPECT_FALSE(a->Found());  // outside the scope
  ASSERT_TRUE(a->ClearScope().ok());
  EXPECT_EQ(*a->OrdKeyCount(), 5u);

  ASSERT_TRUE(a->GoTop().ok());
  ASSERT_TRUE(a->Lock().ok());
  ASSERT_TRUE(a->PutField("BORN", Value::FromDate(base::Date::FromYmd(1990, 1, 2))).ok());
  ASSERT_TRUE(a->Unlock().ok());
  ASSERT_TRUE(a->OrdCreate({.tag = "BORN", .key = "BORN"}).ok());
  ASSERT_TRUE(a->Seek(Value::FromDate(base::Date::FromYmd(1990, 1, 2))).ok());
  EXPECT_TRUE(a->Found());
  ASSERT_TRUE(a->OrdCreate({.tag = "DESC", .key = "DESCEND(NAME)"}).ok());
  EXPECT_EQ(Names(a), (V{"DAVI", "CAIO", "BIA", "ANA", "ANA"}));

  // Keys and conditions that read DELETED() and RECNO() see the record they
  // are computed for, old and new images alike.
  areas_.set_hide_deleted(false);
  ASSERT_TRUE(a->OrdCreate({.tag = "LIVE", .key = "STR(RECNO(),3)",
                            .for_cond = "!DELETED()"}).ok());
  EXPECT_EQ(*a->OrdKeyCount(), 5u);
  ASSERT_TRUE(a->GoTo(2).ok());
  ASSERT_TRUE(a->Lock().ok());
  ASSERT_TRUE(a->Delete().ok());
  ASSERT_TRUE(a->Unlock().ok());
  EXPECT_EQ(*a->OrdKeyCount(), 4u);
  ASSERT_TRUE(a->Seek(Value::Text("  3")).ok());
  EXPECT_EQ(a->RecNo(), 3u);
  ASSERT_TRUE(a->GoTo(2).ok());
  ASSERT_TRUE(a->Lock().ok());
  ASSERT_TRUE(a->Recall().ok());
  ASSERT_TRUE(a->Unlock().ok());
  EXPECT_EQ(*a->OrdKeyCount(), 5u);
  EXPECT_EQ(a->Reindex().code(), StatusCode::kBusy);
  ASSERT_TRUE(a->LockFile().ok());
  ASSERT_TRUE(a->Reindex().ok());
  ASSERT_TRUE(a->Unlock().ok());
  EXPECT_EQ(*a->OrdKeyCount(), 5u);
}

TEST_P(WorkAreaTest, RelationsFollowTheParent) {
  WorkArea* groups = MakePeople({{"G1", 1}, {"G2", 2}}, "GROUPS");
  ASSERT_TRUE(groups->OrdCreate({.tag = "NAME", .key = "NAME"}).ok());
  ASSERT_TRUE(Table::Create(dir_ + "/USERS", {{"NAME", 'C', 10, 0},
                                             {"GRUPO", 'C', 10, 0}}).ok());
  ASSERT_TRUE(areas_.Use("USERS", "US").ok());
  WorkArea* us = areas_.Current();
  for (auto [n, g] : std::vector<std::pair<const char*, const char*>>{
           {"JOAO", "G2"}, {"PEDRO", "G9"}, {"LIA", "G1"}}) {
    ASSERT_TRUE(us->Append().ok());
    ASSERT_TRUE(us->PutField("NAME", Value::Text(n)).ok());
    ASSERT_TRUE(us->PutField("GRUPO", Value::Text(g)).ok());
  }
  ASSERT_TRUE(us->Unlock().ok());
  ASSERT_TRUE(us->SetRelation("GROUPS", "GRUPO").ok());
  ASSERT_TRUE(us->GoTop().ok());
  EXPECT_EQ(groups->GetField("AGE")->number(), 2);
  EXPECT_EQ(expr::Evaluate("GROUPS->AGE")->number(), 2);
  ASSERT_TRUE(us->Skip().ok());
  EXPECT_TRUE(groups->Eof());  // no such group: the phantom record
  ASSERT_TRUE(us->Skip().ok());
  EXPECT_EQ(groups->GetField("AGE")->number(), 1);
  // alias->(expr) evaluates in the other area.
  EXPECT_EQ(expr::Evaluate("GROUPS->(RECNO())")->number(), 1);
}

TEST_P(WorkAreaTest, TemporaryOrdersVanishOnClose) {
  MemoryIndexFactory* f = &factory_;
  (void)f;
  WorkArea* a = MakePeople({{"B", 1}, {"A", 2}});
  ASSERT_TRUE(a->OrdCreate({.tag = "TEMP", .key = "NAME", .temporary = true}).ok());
  ASSERT_TRUE(a->OrdCreate({.tag = "TEMP", .key = "AGE", .temporary = true}).ok());
  EXPECT_EQ(a->OrdCount(), 2);  // additive: each temporary order adds one
  EXPECT_EQ(Names(a), (V{"B", "A"}));
  ASSERT_TRUE(a->SetOrder(1).ok());
  EXPECT_EQ(Names(a), (V{"A", "B"}));
  std::string bag = a->OrdBag(1);
  EXPECT_EQ(bag.rfind(dir_ + "/TEMP", 0), 0u);
  ASSERT_TRUE(areas_.Close("PEOPLE").ok());
  EXPECT_NE(access(bag.c_str(), F_OK), 0);
  EXPECT_FALSE(areas_.Used());
}

TEST_P(WorkAreaTest, UseSelectCloseAndExclusive) {
  MakePeople({{"A", 1}});
  EXPECT_EQ(areas_.selected(), 1);
  ASSERT_TRUE(areas_.Use("people", "P2").ok());  // any case finds PEOPLE.DBF
  EXPECT_EQ(areas_.selected(), 2);
  EXPECT_EQ(areas_.Use("PEOPLE", "P2").code(), StatusCode::kAlreadyExists);
  ASSERT_TRUE(areas_.SelectAlias("people").ok());
  EXPECT_EQ(areas_.selected(), 1);
  EXPECT_EQ(areas_.SelectOf("P2"), 2);
  EXPECT_EQ(areas_.Use("PEOPLE", "X", {.exclusive = true}).code(),
            StatusCode::kBusy);
  EXPECT_TRUE(areas_.net_error());
  EXPECT_TRUE(expr::Evaluate("NETERR()")->logical());
  ASSERT_TRUE(areas_.CloseAll().ok());
  ASSERT_TRUE(areas_.Use("PEOPLE", "X", {.exclusive = true}).ok());
  EXPECT_FALSE(areas_.net_error());
  ASSERT_TRUE(areas_.Close().ok());
  EXPECT_EQ(areas_.Use("NOPE").code(), StatusCode::kNotFound);
}

TEST_P(WorkAreaTest, ReadOnlyOpensRefuseChanges) {
  MakePeople({{"A", 1}});
  ASSERT_TRUE(areas_.Use("PEOPLE", "RO", {.read_only = true}).ok());
  WorkArea* ro = areas_.Current();
  EXPECT_EQ(ro->GetField("NAME")->text(), "A         ");
  EXPECT_EQ(ro->Append().code(), StatusCode::kPermissionDenied);
  ASSERT_TRUE(ro->Lock().ok());  // nothing to lock on a read-only open
  EXPECT_EQ(ro->PutField("AGE", Value::Number(2)).code(),
            StatusCode::kPermissionDenied);
}

TEST_P(WorkAreaTest, MemosGrowAndShrinkAndReadBackInDbfread) {
  ASSERT_TRUE(Table::Create(dir_ + "/NOTES", {{"ID", 'N', 3, 0},
                                             {"TEXT", 'M', 10, 0}}).ok());
  ASSERT_TRUE(areas_.Use("NOTES").ok());
  WorkArea* a = areas_.Current();
  ASSERT_TRUE(a->Append().ok());
  ASSERT_TRUE(a->PutField("TEXT", Value::Memo(std::string(100, 'a'))).ok());
  uint32_t first = a->record().MemoBlock(1);
  // Shorter text stays in its blocks; longer text moves to new ones.
  ASSERT_TRUE(a->PutField("TEXT", Value::Memo("short")).ok());
  EXPECT_EQ(a->record().MemoBlock(1), first);
  ASSERT_TRUE(a->PutField("TEXT", Value::Memo(std::string(1000, 'b'))).ok());
  EXPECT_NE(a->record().MemoBlock(1), first);
  ASSERT_TRUE(a->Append().ok());
  ASSERT_TRUE(a->PutField("ID", Value::Number(2)).ok());
  ASSERT_TRUE(a->PutField("TEXT", Value::Text("\x87" "a")).ok());  // "ça"
  ASSERT_TRUE(a->Unlock().ok());
  ASSERT_TRUE(a->GoTop().ok());
  EXPECT_TRUE(a->GetField("TEXT")->is_memo());
  EXPECT_EQ(a->GetField("TEXT")->text(), std::string(1000, 'b'));
  ASSERT_TRUE(areas_.Close().ok());
  std::string out = testing::RunPython(
      "import dbfread\n"
      "for r in dbfread.DBF('" + dir_ + "/NOTES.DBF'):\n"
      "  print(r['ID'], len(r['TEXT']), r['TEXT'][:2])\n");
  EXPECT_EQ(out, "None 1000 bb\n2 2 \u00e7a\n");  // a blank number is None
}

TEST_P(WorkAreaTest, PackAndZapRebuildOrders) {
  WorkArea* a = MakePeople({{"C", 1}, {"B", 2}, {"A", 3}});
  ASSERT_TRUE(areas_.Close().ok());
  ASSERT_TRUE(areas_.Use("PEOPLE", "", {.exclusive = true}).ok());
  a = areas_.Current();
  ASSERT_TRUE(a->OrdCreate({.tag = "NAME", .key = "NAME"}).ok());
  ASSERT_TRUE(a->Seek(Value::Text("B")).ok());
  ASSERT_TRUE(a->Delete().ok());
  ASSERT_TRUE(a->Pack().ok());
  EXPECT_EQ(*a->RecCount(), 2u);
  areas_.set_hide_deleted(false);
  EXPECT_EQ(Names(a), (V{"A", "C"}));
  ASSERT_TRUE(a->Seek(Value::Text("C")).ok());
  EXPECT_EQ(a->RecNo(), 1u);
  ASSERT_TRUE(a->Zap().ok());
  EXPECT_TRUE(a->Eof());
  EXPECT_EQ(*a->OrdKeyCount(), 0u);
}

// Going to the record an area already stands on: an exclusive area keeps
// the copy it holds only while the table is unchanged since it was read (a
// pack renumbers, a write through the table changes it); a shared area
// reads it again, since another user may have written it.
TEST_P(WorkAreaTest, GoingToTheSameRecordShowsWhatTheFileHolds) {
  auto name = [](WorkArea* a) {
    std::string n = a->GetField("NAME")->text();
    return n.substr(0, n.find_last_not_of(' ') + 1);
  };
  WorkArea* a = MakePeople({{"ANA", 1}, {"BIA", 2}, {"CAIO", 3}});
  // Shared: another open writes record 2 between two visits.
  ASSERT_TRUE(a->GoTo(2).ok());
  EXPECT_EQ(name(a), "BIA");
  ASSERT_TRUE(areas_.Use("PEOPLE", "P2").ok());
  WorkArea* b = areas_.Current();
  ASSERT_TRUE(b->GoTo(2).ok());
  ASSERT_TRUE(b->Lock().ok());
  ASSERT_TRUE(b->PutField("NAME", Value::Text("BETO")).ok());
  ASSERT_TRUE(b->Unlock().ok());
  ASSERT_TRUE(a->GoTo(2).ok());
  EXPECT_EQ(name(a), "BETO");
  ASSERT_TRUE(areas_.CloseAll().ok());
  // Exclusive: a write through the table, then a pack.
  ASSERT_TRUE(areas_.Use("PEOPLE", "", {.exclusive = true}).ok());
  a = areas_.Current();
  areas_.set_hide_deleted(false);
  ASSERT_TRUE(a->GoTo(3).ok());
  EXPECT_EQ(name(a), "CAIO");
  Record r = a->record();
  r.SetText(0, "CELSO");
  ASSERT_TRUE(a->table().WriteRecord(3, r).ok());
  ASSERT_TRUE(a->GoTo(3).ok());
  EXPECT_EQ(name(a), "CELSO");
  ASSERT_TRUE(a->GoTo(1).ok());
  ASSERT_TRUE(a->Delete().ok());
  ASSERT_TRUE(a->Pack().ok());  // BETO is record 1 now
  ASSERT_TRUE(a->GoTo(1).ok());
  EXPECT_EQ(name(a), "BETO");
  EXPECT_FALSE(a->Deleted());
  // Its own change, written when the pointer moved, reads back.
  ASSERT_TRUE(a->PutField("NAME", Value::Text("BRUNO")).ok());
  ASSERT_TRUE(a->GoTo(2).ok());
  ASSERT_TRUE(a->GoTo(1).ok());
  EXPECT_EQ(name(a), "BRUNO");
  ASSERT_TRUE(a->Skip(0).ok());
  EXPECT_EQ(name(a), "BRUNO");
}

// A shared area's count only grows while it has the table open (nobody
// packs or zaps a table others have open), so going to a record within the
// count it knows reads no header; a record past it, and the phantom record,
// re-read the count, so what another user appended since shows.
TEST_P(WorkAreaTest, GoingPastTheKnownCountSeesAnotherUsersAppends) {
  WorkArea* a = MakePeople({{"ANA", 1}, {"BIA", 2}});
  ASSERT_TRUE(areas_.Use("PEOPLE", "P2").ok());
  WorkArea* b = areas_.Current();
  auto append = [&](const char* name) {
    ASSERT_TRUE(b->Append().ok());
    ASSERT_TRUE(b->PutField("NAME", Value::Text(name)).ok());
    ASSERT_TRUE(b->Unlock().ok());
  };
  append("CAIO");
  ASSERT_TRUE(a->GoTo(3).ok());
  EXPECT_FALSE(a->Eof());
  EXPECT_EQ(a->GetField("NAME")->text(), "CAIO      ");
  append("DORA");
  ASSERT_TRUE(a->GoTo(0).ok());
  EXPECT_TRUE(a->Eof());
  EXPECT_EQ(a->RecNo(), 5u);
  ASSERT_TRUE(a->GoTo(4).ok());
  EXPECT_EQ(a->GetField("NAME")->text(), "DORA      ");
}

// A read that fails half-way (another program cut the file inside the next
// record) leaves the area on the record it stood on, with that record's
// values, and a change made then still writes that record.
TEST_P(WorkAreaTest, AFailedReadLeavesTheAreaOnItsRecord) {
  WorkArea* a = MakePeople({{"ANA", 1}, {"BIA", 2}, {"CAIO", 3}});
  ASSERT_TRUE(a->GoTo(2).ok());
  const Layout& layout = a->table().layout();
  std::string path = dir_ + "/PEOPLE.DBF";
  off_t cut = static_cast<off_t>(a->table().header_len()) +
              2 * layout.record_len + 5;
  ASSERT_EQ(::truncate(path.c_str(), cut), 0);
  EXPECT_FALSE(a->Skip().ok());
  EXPECT_EQ(a->RecNo(), 2u);
  EXPECT_EQ(a->GetField("NAME")->text(), "BIA       ");
  EXPECT_EQ(a->GetField("AGE")->number(), 2);
  ASSERT_TRUE(a->Lock().ok());
  ASSERT_TRUE(a->PutField("AGE", Value::Number(20)).ok());
  ASSERT_TRUE(a->Unlock().ok());
  // The cut file no longer opens (its count passes its end): read the bytes.
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)),
                    std::istreambuf_iterator<char>());
  Record r(&layout, bytes.substr(a->table().header_len() + layout.record_len,
                                 layout.record_len));
  EXPECT_EQ(r.Text(0), "BIA       ");
  EXPECT_EQ(r.Number(1), 20);
}

INSTANTIATE_TEST_SUITE_P(Indexes, WorkAreaTest, ::testing::Values(false, true),
                         [](const auto& info) {
                           return info.param ? "DefaultIndex" : "MemoryIndex";
                         });

}  // namespace
}  // namespace vendarim::dbf
