/*
 * Tests the table engine end to end through Table::Create and Table::Open. Tables are written
 * through the engine and read back with Python's dbfread and Perl's XBase. Tables written by
 * python3-dbf are read through the engine. Bad structures and damaged headers must give
 * InvalidArgument or Corrupt instead of crashing. The rest checks shared and exclusive opens
 * against each other, record and file locks, Pack and Zap, that the exclusive cache and shared
 * reads always match the file, and that stored numbers parse exactly as base::Val parses them.
 */
#include "dbf/table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "base/date.h"
#include "base/number.h"
#include "dbf/dbf_test_util.h"

namespace vendarim::dbf {
namespace {

using testing::MakeTempDir;
using testing::RunPerl;
using testing::RunPython;

// Fields 0 to 5 in this order are what the tests address by index; field 5 (NOTES) is a memo, so
// Create also makes the .FPT checked below.
const Structure kAllTypes = {
    {"NAME", 'C', 12, 0}, {"AMOUNT", 'N', 10, 2}, {"QTY", 'N', 5, 0},
    {"BORN", 'D', 8, 0},  {"OK", 'L', 1, 0},      {"NOTES", 'M', 10, 0},
};

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string because
// the iterator starts at its end.
std::string ReadFile(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
// Truncates first, so each damaged case fully replaces the previous BAD.DBF and no tail of a
// longer earlier case survives.
void WriteFile(const std::string& p, const std::string& data) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << data;
}

TEST(TableTest, EveryFieldTypeReadsBackInDbfread) {
  std::string dir = MakeTempDir("types");
  ASSERT_TRUE(Table::Create(dir + "/people", kAllTypes).ok());
  auto t = Table::Open(dir + "/people.dbf");
  ASSERT_TRUE(t.ok()) << t.status().ToString();
  struct Row {
    std::string name;
    double amount;
    int qty;
    base::Date born;
    bool ok;
    std::string notes;
  };
  std::vector<Row> rows = {
      {"Jo\x80o", 1234.5, 7, base::Date::FromYmd(2024, 2, 29), true,
       std::string(200, 'x') + "\r\nend"},  // "Joço": 0x80 is Ç in cp850
      {"", -0.25, -12, base::Date(), false, ""},
      {"LONGER THAN TWELVE", 99999.999, 123456, base::Date::FromYmd(1999, 12, 31),
       true, "short"},
  };
  for (const Row& r : rows) {
    // An appended record is left locked by this open (see RecordAndFileLocksConflictBetweenOpens),
    // which is why UnlockAll comes before the close.
    auto n = (*t)->AppendBlank(false);
    ASSERT_TRUE(n.ok()) << n.status().ToString();
    Record rec;
    ASSERT_TRUE((*t)->ReadRecord(*n, &rec).ok());
    rec.SetText(0, r.name);
    rec.SetNumber(1, r.amount);
    rec.SetNumber(2, r.qty);
    rec.SetDate(3, r.born);
    rec.SetLogical(4, r.ok);
    // The memo text goes to the .FPT first and only its block number is stored in the record.
    auto block = (*t)->WriteMemo(r.notes, 0);
    ASSERT_TRUE(block.ok());
    rec.SetMemoBlock(5, *block);
    ASSERT_TRUE((*t)->WriteRecord(*n, rec).ok());
  }
  ASSERT_TRUE((*t)->UnlockAll().ok());
  // Destroying the Table closes its files, so the external readers below see everything that was
  // written.
  t->reset();
  // The file names are upper case whatever the caller wrote.
  EXPECT_TRUE(access((dir + "/PEOPLE.DBF").c_str(), F_OK) == 0);
  EXPECT_TRUE(access((dir + "/PEOPLE.FPT").c_str(), F_OK) == 0);

  std::string out = RunPython(
      "import dbfread\n"
      "t = dbfread.DBF('" + dir + "/PEOPLE.DBF', encoding='cp850', "
      "char_decode_errors='strict')\n"
      "print([(f.name, f.type, f.length, f.decimal_count) for f in t.fields])\n"
      "for r in t:\n"
      "  print(repr(r['NAME']), r['AMOUNT'], r['QTY'], r['BORN'], r['OK'], "
      "repr(r['NOTES']))\n");
  // The 12-wide NAME keeps "LONGER THAN " (12 characters), which dbfread returns without the
  // trailing blank; the blank date and the empty memo both read as None.
  std::string want =
      "[('NAME', 'C', 12, 0), ('AMOUNT', 'N', 10, 2), ('QTY', 'N', 5, 0), "
      "('BORN', 'D', 8, 0), ('OK', 'L', 1, 0), ('NOTES', 'M', 10, 0)]\n"
      "'JoÇo' 1234.5 7 2024-02-29 True '" + std::string(200, 'x') +
      "\\r\\nend'\n"
      "'' -0.25 -12 None False None\n"
      "'LONGER THAN' 100000.0 None 1999-12-31 True 'short'\n";
  // 99999.999 rounds to 100000.00, which fits N10,2; 123456 does not fit N5
  // and is stored as asterisks, which dbfread reads as None.
  EXPECT_EQ(out, want);

  // The Perl XBase module reads the same table, memos included.
  out = testing::RunPerl(
      "use XBase;\n"
      "my $t = new XBase '" + dir + "/PEOPLE.DBF' or die XBase->errstr;\n"
      "for my $i (0 .. $t->last_record) {\n"
      "  my @r = $t->get_record($i);\n"
      "  $r[6] = length($r[6] // '');\n"
      "  print join('|', map { $_ // 'undef' } @r), \"\\n\";\n"
      "}\n");
  // Perl's first column is the deletion flag, and dates come as raw YYYYMMDD; the memo is replaced
  // by its length, 200 + 2 + 3 = 205 for the first row.
  EXPECT_EQ(out,
            "0|Jo\x80o|1234.5|7|20240229|1|205\n"
            "0||-0.25|-12|undef|0|0\n"
            "0|LONGER THAN|100000|undef|19991231|1|5\n");
}

TEST(TableTest, ReadsFoxProTableWrittenByPythonDbf) {
  std::string dir = MakeTempDir("pydbf");
  // The Python script prints nothing on success, so any output means it failed.
  std::string out = RunPython(
      "import dbf, datetime\n"
      "t = dbf.Table('" + dir + "/pyfox.dbf', 'name C(10); amount N(8,2); "
      "birth D; ok L; notes M', dbf_type='fp', codepage='cp850')\n"
      "t.open(dbf.READ_WRITE)\n"
      "t.append(('Joao', 12.5, datetime.date(2020,1,2), True, 'memo ' * 40))\n"
      "t.append(('\\u00c7a', -3.25, None, False, ''))\n"
      "t.close()\n");
  ASSERT_EQ(out, "");
  // Found whatever the case of the name.
  auto t = Table::Open(dir + "/PYFOX", {.read_only = true});
  ASSERT_TRUE(t.ok()) << t.status().ToString();
  ASSERT_EQ((*t)->record_count(), 2u);
  const Structure& s = (*t)->structure();
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[1], (FieldDef{"AMOUNT", 'N', 8, 2}));
  Record r;
  ASSERT_TRUE((*t)->ReadRecord(1, &r).ok());
  // Text returns the field padded to its width of 10 and is not trimmed.
  EXPECT_EQ(r.Text(0), "Joao      ");
  EXPECT_EQ(r.Number(1), 12.5);
  EXPECT_EQ(r.DateValue(2), base::Date::FromYmd(2020, 1, 2));
  EXPECT_TRUE(r.Logical(3));
  auto memo = (*t)->ReadMemo(r.MemoBlock(4));
  ASSERT_TRUE(memo.ok()) << memo.status().ToString();
  std::string want;
  for (int i = 0; i < 40; ++i) want += "memo ";
  EXPECT_EQ(*memo, want);
  ASSERT_TRUE((*t)->ReadRecord(2, &r).ok());
  // Text gives the stored cp850 byte and not a UTF-8 string for the character Python wrote, padded
  // to the width.
  EXPECT_EQ(r.Text(0), "\x80" "a        ");
  EXPECT_EQ(r.Number(1), -3.25);
  EXPECT_TRUE(r.DateValue(2).empty());
  EXPECT_FALSE(r.Logical(3));
  // value_or("?") turns a failed read into "?", so this checks both that the empty memo reads
  // without error and that it is empty.
  EXPECT_EQ((*t)->ReadMemo(r.MemoBlock(4)).value_or("?"), "");
}

// The tables python3-dbf's own tests build: FoxPro, Visual FoxPro (4-byte
// binary memo pointers, a longer header) and dBase III without memos.
TEST(TableTest, ReadsTheTablesOfPythonDbfsOwnTests) {
  std::string dir = MakeTempDir("pydbf-kinds");
  for (std::string kind : {"fp", "vfp", "db3"}) {
    // The db3 table has no memo field, so the field list and each appended tuple leave it out.
    bool memo = kind != "db3";
    std::string out = RunPython(
        "import dbf, datetime\n"
        "t = dbf.Table('" + dir + "/t_" + kind + "', 'name C(25); hiredate D; "
        "male L; " + (memo ? "wisdom M; " : "") + "qty N(3,0); weight F(7,3)', "
        "dbf_type='" + kind + "')\n"
        "t.open(dbf.READ_WRITE)\n"
        "t.append(('Ann', datetime.date(2001,2,3), True, " +
        (memo ? "'wise words ' * 10, " : "") + "42, 3.125))\n"
        "t.append(('Bob', None, False, " + (memo ? "'', " : "") + "-7, -0.5))\n"
        "t.close()\n");
    ASSERT_EQ(out, "") << kind;
    // kind stays lower case here ("T_fp.DBF"), so the lookup must match the file whatever the case
    // of each part of the name.
    auto t = Table::Open(dir + "/T_" + kind + ".DBF", {.read_only = true});
    ASSERT_TRUE(t.ok()) << kind << ": " << t.status().ToString();
    ASSERT_EQ((*t)->record_count(), 2u) << kind;
    const Structure& st = (*t)->structure();
    // Looked up by name because QTY and WEIGHT move down one place when the db3 table has no memo
    // field.
    int qty = FindField(st, "QTY"), weight = FindField(st, "WEIGHT");
    ASSERT_GE(qty, 0);
    ASSERT_GE(weight, 0);
    Record r;
    ASSERT_TRUE((*t)->ReadRecord(1, &r).ok());
    EXPECT_EQ(r.Text(0).substr(0, 4), "Ann ") << kind;
    EXPECT_EQ(r.DateValue(1), base::Date::FromYmd(2001, 2, 3)) << kind;
    EXPECT_TRUE(r.Logical(2)) << kind;
    EXPECT_EQ(r.Number(qty), 42) << kind;
    // WEIGHT is an F field and is read through the same Number accessor as the N fields.
    EXPECT_EQ(r.Number(weight), 3.125) << kind;
    if (memo) {
      std::string want;
      for (int i = 0; i < 10; ++i) want += "wise words ";
      EXPECT_EQ((*t)->ReadMemo(r.MemoBlock(3)).value_or("?"), want) << kind;
    }
    ASSERT_TRUE((*t)->ReadRecord(2, &r).ok());
    EXPECT_TRUE(r.DateValue(1).empty()) << kind;
    EXPECT_FALSE(r.Logical(2)) << kind;
    EXPECT_EQ(r.Number(qty), -7) << kind;
    EXPECT_EQ(r.Number(weight), -0.5) << kind;
    if (memo) {
      EXPECT_EQ((*t)->ReadMemo(r.MemoBlock(3)).value_or("?"), "") << kind;
    }
  }
}

TEST(TableTest, CreateRejectsBadStructures) {
  std::string dir = MakeTempDir("bad");
  // Cases in order: no fields, a name starting with a digit, width 0, width 256, 4 decimals in a
  // width of 5, an unknown type, two names equal but for case, and an 11-character name.
  const std::vector<Structure> bad = {
      {},
      {{"1ABC", 'C', 5, 0}},
      {{"A", 'C', 0, 0}},
      {{"A", 'C', 256, 0}},
      {{"A", 'N', 5, 4}},
      {{"A", 'X', 5, 0}},
      {{"A", 'C', 5, 0}, {"a", 'N', 5, 0}},
      {{"ELEVENCHARS", 'C', 5, 0}},
  };
  for (const Structure& s : bad) {
    EXPECT_EQ(Table::Create(dir + "/X", s).code(), StatusCode::kInvalidArgument);
  }
}

TEST(TableTest, MalformedFilesGiveStatus) {
  std::string dir = MakeTempDir("malformed");
  ASSERT_TRUE(Table::Create(dir + "/GOOD", kAllTypes).ok());
  {
    auto t = Table::Open(dir + "/GOOD");
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE((*t)->AppendBlank(false).ok());
    Record rec;
    ASSERT_TRUE((*t)->ReadRecord(1, &rec).ok());
    // Block 99999 lies past the end of the memo file, so ReadMemo at the end of this test must
    // report Corrupt for it.
    rec.SetMemoBlock(5, 99999);  // garbage memo pointer
    ASSERT_TRUE((*t)->WriteRecord(1, rec).ok());
  }
  std::string good = ReadFile(dir + "/GOOD.DBF");
  struct Case {
    const char* what;
    std::function<std::string(std::string)> mangle;
  };
  // Sets two header bytes (a 16-bit little-endian value) at `at`.
  auto poke16 = [](size_t at, int v) {
    return [=](std::string s) {
      s.replace(at, 2, std::string{static_cast<char>(v & 0xFF),
                                   static_cast<char>(v >> 8)});
      return s;
    };
  };
  // Header offsets used: 4 is the record count (only its low 16 bits are set), 8 the header
  // length, 10 the record length, and 32 + 16 the width byte of the first field descriptor. For
  // example, the count becomes 9 while the file holds one record.
  std::vector<Case> cases = {
      {"empty", [](std::string) { return std::string(); }},
      {"truncated header", [](std::string s) { return s.substr(0, 40); }},
      {"header length past end", poke16(8, 0x7FFF)},
      {"header length tiny", poke16(8, 10)},
      {"record count past end", poke16(4, 9)},
      {"record length shorter than fields", poke16(10, 3)},
      {"zero-length field", poke16(32 + 16, 0)},
      {"truncated records", [](std::string s) { return s.substr(0, s.size() - 20); }},
  };
  // Each case replaces BAD.DBF, and Open must refuse it with Corrupt: not succeed, not crash, and
  // not give some other code.
  for (const Case& c : cases) {
    WriteFile(dir + "/BAD.DBF", c.mangle(good));
    auto t = Table::Open(dir + "/BAD.DBF");
    EXPECT_FALSE(t.ok()) << c.what;
    if (!t.ok()) {
      EXPECT_EQ(t.status().code(), StatusCode::kCorrupt) << c.what << ": "
                                                         << t.status().ToString();
    }
  }
  auto t = Table::Open(dir + "/GOOD");
  ASSERT_TRUE(t.ok());
  Record rec;
  ASSERT_TRUE((*t)->ReadRecord(1, &rec).ok());
  EXPECT_EQ((*t)->ReadMemo(rec.MemoBlock(5)).status().code(),
            StatusCode::kCorrupt);
  EXPECT_EQ((*t)->ReadMemo(1).status().code(), StatusCode::kCorrupt);  // header
  // A missing table is NotFound, kept apart from the Corrupt of a damaged one.
  EXPECT_EQ(Table::Open(dir + "/MISSING").status().code(), StatusCode::kNotFound);
}

TEST(TableTest, SharedAndExclusiveOpensExcludeEachOther) {
  std::string dir = MakeTempDir("share");
  ASSERT_TRUE(Table::Create(dir + "/T", {{"A", 'C', 3, 0}}).ok());
  {
    auto a = Table::Open(dir + "/T");
    ASSERT_TRUE(a.ok());
    auto b = Table::Open(dir + "/T");
    ASSERT_TRUE(b.ok());  // two shared opens
    // Any number of shared opens may coexist, but while even one is alive an exclusive open is
    // refused with Busy, not Locked.
    EXPECT_EQ(Table::Open(dir + "/T", {.exclusive = true}).status().code(),
              StatusCode::kBusy);
  }
  // The inner scope closed both shared opens, so the exclusive open now succeeds and then shuts
  // out shared and read-only opens alike.
  auto x = Table::Open(dir + "/T", {.exclusive = true});
  ASSERT_TRUE(x.ok());
  EXPECT_EQ(Table::Open(dir + "/T").status().code(), StatusCode::kBusy);
  EXPECT_EQ(Table::Open(dir + "/T", {.read_only = true}).status().code(),
            StatusCode::kBusy);
}

TEST(TableTest, RecordAndFileLocksConflictBetweenOpens) {
  std::string dir = MakeTempDir("locks");
  ASSERT_TRUE(Table::Create(dir + "/T", {{"A", 'C', 3, 0}}).ok());
  auto a = Table::Open(dir + "/T");
  auto b = Table::Open(dir + "/T");
  ASSERT_TRUE(a.ok() && b.ok());
  // Two appends make records 1 and 2, both locked by a; only record 2 is released, so b can then
  // take it.
  ASSERT_TRUE((*a)->AppendBlank(false).ok());  // record 1 stays locked by a
  ASSERT_TRUE((*a)->AppendBlank(false).ok());
  ASSERT_TRUE((*a)->UnlockRecord(2).ok());
  EXPECT_TRUE((*a)->HoldsRecordLock(1));
  EXPECT_EQ((*b)->LockRecord(1, false).code(), StatusCode::kLocked);
  EXPECT_TRUE((*b)->LockRecord(2, false).ok());
  // a's own file lock fails while b holds record 2, so a file lock needs every record free of
  // other opens.
  EXPECT_EQ((*a)->LockFile(false).code(), StatusCode::kLocked);
  // Closing another descriptor of the same file never drops a's lock.
  int other = open((dir + "/T.DBF").c_str(), O_RDONLY);
  close(other);
  EXPECT_EQ((*b)->LockRecord(1, false).code(), StatusCode::kLocked);
  ASSERT_TRUE((*a)->UnlockAll().ok());
  ASSERT_TRUE((*b)->UnlockAll().ok());
  // With both sides unlocked, a's file lock now blocks b's record locks.
  EXPECT_TRUE((*a)->LockFile(false).ok());
  EXPECT_EQ((*b)->LockRecord(2, false).code(), StatusCode::kLocked);
  // Another user's file lock makes an append Busy (a network error).
  EXPECT_EQ((*b)->AppendBlank(false).status().code(), StatusCode::kBusy);
  // The refused append leaves the record count unchanged.
  EXPECT_EQ((*b)->record_count(), 2u);
}

TEST(TableTest, PackAndZap) {
  std::string dir = MakeTempDir("pack");
  ASSERT_TRUE(Table::Create(dir + "/T", {{"N", 'N', 4, 0}, {"M", 'M', 10, 0}}).ok());
  auto t = Table::Open(dir + "/T", {.exclusive = true});
  ASSERT_TRUE(t.ok());
  // Records 3, 6 and 9 are marked deleted, so Pack must keep 7 of the 10.
  for (int i = 1; i <= 10; ++i) {
    auto n = (*t)->AppendBlank(false);
    ASSERT_TRUE(n.ok());
    Record r;
    ASSERT_TRUE((*t)->ReadRecord(*n, &r).ok());
    r.SetNumber(0, i);
    r.SetMemoBlock(1, *(*t)->WriteMemo("memo " + std::to_string(i), 0));
    r.set_deleted(i % 3 == 0);
    ASSERT_TRUE((*t)->WriteRecord(*n, r).ok());
  }
  EXPECT_EQ((*t)->Pack().code(), StatusCode::kOk);
  EXPECT_EQ((*t)->record_count(), 7u);
  std::vector<int> left;
  for (uint32_t i = 1; i <= 7; ++i) {
    Record r;
    ASSERT_TRUE((*t)->ReadRecord(i, &r).ok());
    left.push_back(static_cast<int>(r.Number(0)));
    // Every memo still reads with its own record's number, so Pack keeps each record's memo with
    // it.
    EXPECT_EQ(*(*t)->ReadMemo(r.MemoBlock(1)), "memo " + std::to_string(left.back()));
  }
  EXPECT_EQ(left, (std::vector<int>{1, 2, 4, 5, 7, 8, 10}));
  // Still exclusive after the file was replaced.
  EXPECT_EQ(Table::Open(dir + "/T").status().code(), StatusCode::kBusy);
  ASSERT_TRUE((*t)->Zap().ok());
  EXPECT_EQ((*t)->record_count(), 0u);
  t->reset();
  auto s = Table::Open(dir + "/T");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ((*s)->record_count(), 0u);
  // Pack on a shared open is refused with Busy and needs an exclusive open.
  EXPECT_EQ((*s)->Pack().code(), StatusCode::kBusy);
}

}  // namespace
}  // namespace vendarim::dbf

namespace vendarim::dbf {
namespace {

// An exclusive table keeps what it read: random reads, read-ahead, its own
// writes, appends still in memory and a last chunk that grew after it was
// read must all read back as a fresh open reads the file.
TEST(TableTest, ExclusiveReadsMatchTheFileThroughTheirCache) {
  std::string dir = MakeTempDir("cache");
  // The file is created as lower-case "c" but opened as "C.DBF".
  ASSERT_TRUE(Table::Create(dir + "/c", {{"N", 'N', 7, 0}, {"T", 'C', 30, 0}}).ok());
  auto t = Table::Open(dir + "/C.DBF", {.exclusive = true});
  ASSERT_TRUE(t.ok()) << t.status().ToString();
  Table& tab = **t;
  std::vector<std::string> want;  // record images by number - 1
  auto append = [&](int n) {
    for (int i = 0; i < n; ++i) {
      Record r(&tab.layout());
      r.SetNumber(0, double(want.size() + 1));
      r.SetText(1, "R" + std::to_string(want.size() + 1));
      // AppendRecord puts the record in memory; Commit below writes the records to disk.
      ASSERT_TRUE(tab.AppendRecord(r, false).ok());
      want.push_back(r.bytes());
    }
  };
  append(5000);
  ASSERT_TRUE(tab.Commit().ok());
  std::mt19937 rng(7);
  Record r;
  auto check = [&](uint32_t n) {
    ASSERT_TRUE(tab.ReadRecord(n, &r).ok()) << n;
    ASSERT_EQ(r.bytes(), want[n - 1]) << "record " << n;
  };
  // Fixed seeds keep the random reads the same on every run, so a failure can be reproduced.
  for (int i = 0; i < 3000; ++i) check(rng() % want.size() + 1);
  for (uint32_t n = 1; n <= want.size(); ++n) check(n);  // read-ahead
  for (int i = 0; i < 200; ++i) {
    uint32_t n = rng() % want.size() + 1;
    // A Record is built from the image it is expected to hold, so only field 1 changes, and the
    // read right after must show this open's own write.
    r = Record(&tab.layout(), want[n - 1]);
    r.SetText(1, "W" + std::to_string(i));
    ASSERT_TRUE(tab.WriteRecord(n, r).ok());
    want[n - 1] = r.bytes();
    check(n);
  }
  check(uint32_t(want.size()));  // the last chunk, partly filled
  // 37 more records exist only in memory, for 5037 in all; reading 4990 to 5037 spans records on
  // disk and records not yet written.
  append(37);                    // in memory
  for (uint32_t n = 4990; n <= want.size(); ++n) check(n);
  ASSERT_TRUE(tab.Commit().ok());  // now on disk: the partial chunk grows
  for (uint32_t n = 4990; n <= want.size(); ++n) check(n);
  std::string block;
  // 38 records from 4999 cover 4999 to 5036, so the block must begin with want[4998] and end with
  // want[5035].
  ASSERT_TRUE(tab.ReadRecords(4999, 38, &block).ok());
  EXPECT_EQ(block.substr(0, want[4998].size()), want[4998]);
  EXPECT_EQ(block.substr(block.size() - want[5035].size()), want[5035]);
  t->reset();
  // After closing, a fresh read-only open compares every record with the file alone, with no cache
  // of the writer involved.
  auto fresh = Table::Open(dir + "/C.DBF", {.read_only = true});
  ASSERT_TRUE(fresh.ok());
  for (uint32_t n = 1; n <= want.size(); ++n) {
    ASSERT_TRUE((*fresh)->ReadRecord(n, &r).ok());
    ASSERT_EQ(r.bytes(), want[n - 1]) << "record " << n << " on disk";
  }
}

// A table larger than the exclusive cache: records share slots, read-ahead
// stops where the slots wrap, and walks forwards and backwards, jumps and
// the table's own writes must all read what the file holds.
TEST(TableTest, ExclusiveCacheOfATableLargerThanItStaysTrue) {
  std::string dir = MakeTempDir("bigcache");
  Structure wide = {{"N", 'N', 7, 0}};
  // N7 plus 16 fields of 250 make each record about 4 KB, so 5000 records fill about 20 MB.
  for (int f = 0; f < 16; ++f) {
    wide.push_back({"C" + std::to_string(f), 'C', 250, 0});
  }
  ASSERT_TRUE(Table::Create(dir + "/w", wide).ok());
  auto t = Table::Open(dir + "/W.DBF", {.exclusive = true});
  ASSERT_TRUE(t.ok()) << t.status().ToString();
  Table& tab = **t;
  const uint32_t total = 5000;  // about 20 MB: more than twice the cache
  std::vector<std::string> want;
  for (uint32_t i = 1; i <= total; ++i) {
    Record r(&tab.layout());
    r.SetNumber(0, i);
    // Each record fills one of the 16 text fields, chosen by i % 16, so neighbouring records
    // differ in where their text is.
    r.SetText(1 + i % 16, "R" + std::to_string(i));
    ASSERT_TRUE(tab.AppendRecord(r, false).ok());
    want.push_back(r.bytes());
  }
  ASSERT_TRUE(tab.Commit().ok());
  Record r;
  auto check = [&](uint32_t n) {
    ASSERT_TRUE(tab.ReadRecord(n, &r).ok()) << n;
    ASSERT_EQ(r.bytes(), want[n - 1]) << "record " << n;
  };
  std::mt19937 rng(11);
  for (int round = 0; round < 2; ++round) {
    for (uint32_t n = 1; n <= total; ++n) check(n);  // forwards
    for (uint32_t n = total; n >= 1; --n) check(n);  // backwards
    for (int i = 0; i < 4000; ++i) check(rng() % total + 1);
    // Short runs both ways from random places.
    for (int i = 0; i < 300; ++i) {
      uint32_t at = rng() % total + 1;
      // Forward runs of up to 40 records, cut off at the last record.
      for (uint32_t k = at; k < std::min(total + 1, at + 40); ++k) check(k);
      // Backward runs of up to 40 records; k >= 1 stops the unsigned count before it wraps below
      // record 1.
      for (uint32_t k = at; k >= 1 && k + 40 > at; --k) check(k);
    }
    for (int i = 0; i < 300; ++i) {
      uint32_t n = rng() % total + 1;
      Record w(&tab.layout(), want[n - 1]);
      // 1 + rng() % 16 chooses one of the text fields 1 to 16 and never the number in field 0.
      w.SetText(0 + 1 + rng() % 16, "W" + std::to_string(round * 1000 + i));
      ASSERT_TRUE(tab.WriteRecord(n, w).ok());
      want[n - 1] = w.bytes();
      check(n);
      // n % total + 1 is the next record, and for the last record it wraps to record 1.
      check(n % total + 1);
    }
  }
}

// A shared open never answers from what it read before: every read shows
// what another open wrote since, whatever the pattern of reads before it.
TEST(TableTest, SharedReadsShowEveryWriteOfAnotherOpen) {
  std::string dir = MakeTempDir("sharedread");
  ASSERT_TRUE(
      Table::Create(dir + "/s", {{"N", 'N', 7, 0}, {"T", 'C', 30, 0}}).ok());
  // Both opens are shared and in one process; each change must reach the reader's next read with
  // no refresh in between.
  auto reader = Table::Open(dir + "/S.DBF");
  auto writer = Table::Open(dir + "/S.DBF");
  ASSERT_TRUE(reader.ok() && writer.ok());
  Table& w = **writer;
  Table& rd = **reader;
  const uint32_t total = 3000;
  for (uint32_t i = 1; i <= total; ++i) {
    Record r(&w.layout());
    r.SetNumber(0, i);
    ASSERT_TRUE(w.AppendRecord(r, false).ok());
  }
  // Releases the locks the appends left, so the per-record locks below can be taken.
  ASSERT_TRUE(w.UnlockAll().ok());
  // The reader opened when the table was empty, and it sees the 3000 appended records only after
  // RefreshCount.
  ASSERT_TRUE(rd.RefreshCount().ok());
  std::mt19937 rng(5);
  Record r;
  for (int i = 0; i < 600; ++i) {
    uint32_t n = rng() % total + 1;
    // The reader has just read the record (and, every other time, its
    // neighbours in order, as a walk does).
    ASSERT_TRUE(rd.ReadRecord(n, &r).ok());
    // Every odd round also reads up to 8 records onward, the pattern that can fill read-ahead
    // before the write lands.
    if (i % 2) {
      for (uint32_t k = n; k <= std::min(total, n + 8); ++k) {
        ASSERT_TRUE(rd.ReadRecord(k, &r).ok());
      }
    }
    // The write is made under the writer's record lock and released before the reader reads the
    // record again.
    ASSERT_TRUE(w.LockRecord(n, false).ok());
    Record c(&w.layout());
    c.SetNumber(0, n);
    c.SetText(1, "CHANGE " + std::to_string(i));
    ASSERT_TRUE(w.WriteRecord(n, c).ok());
    ASSERT_TRUE(w.UnlockRecord(n).ok());
    ASSERT_TRUE(rd.ReadRecord(n, &r).ok());
    ASSERT_EQ(r.bytes(), c.bytes()) << "record " << n << " after change " << i;
  }
}

// Stored numbers read exactly as the text conversion reads them, for every
// shape a field may hold: blanks, signs, points, junk, long digit strings.
TEST(TableTest, StoredNumbersReadAsTheTextConversionReadsThem) {
  std::vector<std::string> cases = {"",
                                    "          ",
                                    "         0",
                                    "        -0",
                                    "      12.5",
                                    "     -12.50",
                                    "  +7",
                                    "1.",
                                    ".5",
                                    "-.25",
                                    "-",
                                    "+",
                                    ".",
                                    "1 2",
                                    "12x4",
                                    "--5",
                                    "  1e5",
                                    "0.1",
                                    "0.3",
                                    "123456789012345",
                                    "1234567890123456",
                                    "9007199254740993",
                                    "0.000000000000001",
                                    "99999999.99999999",
                                    "-0.0000",
                                    "*****",
                                    "12345.6789012345678",
                                    "  3.14159265358979",
                                    "1234567890.12345"};
  std::mt19937 rng(3);
  const std::string alphabet = "0123456789 -+.x";
  // 20000 random strings of 0 to 20 characters are added to the fixed cases.
  for (int i = 0; i < 20000; ++i) {
    std::string s(rng() % 21, ' ');
    for (char& c : s) {
      int k = rng() % 40;
      c = k < 10 ? alphabet[k] : k < 30 ? alphabet[k % 10] : alphabet[k % 15];
    }
    cases.push_back(s);
  }
  for (const std::string& text : cases) {
    Layout layout(Structure{{"N", 'N', 20, 5}});
    Record r(&layout);
    // The comparison uses what SetRaw actually stored in the 20-wide field, read back through Raw,
    // and not the text passed in.
    r.SetRaw(0, text);
    std::string stored(r.Raw(0));
    // base::Val gets the stored text from its first non-blank character; an all-blank field gives
    // it an empty string.
    double want = base::Val(
        stored.substr(stored.find_first_not_of(' ') == std::string::npos
                          ? stored.size()
                          : stored.find_first_not_of(' ')));
    double got = r.Number(0);
    // memcmp compares the bit patterns of the two doubles, so a -0.0 against a 0.0 is a mismatch
    // that == would miss.
    ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0)
        << "'" << stored << "' read " << got << ", want " << want;
  }
}

}  // namespace
}  // namespace vendarim::dbf
