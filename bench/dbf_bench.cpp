// Appends N records (default 1,000,000) to a table and reads them back, then
// runs the same workload in SQLite in the same program, and prints both
// times and their ratio.
//
//   dbf_bench [records] [folder] [shared]
//
// The table is opened exclusively (the migration's and the schema check's
// way of writing many records); with "shared" it is opened shared and every
// record is appended, written and unlocked as the record helpers do (each
// append takes the header lock). SQLite writes in one transaction.
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dbf/table.h"
#include "dbf/work_areas.h"

using namespace vendarim;
using Clock = std::chrono::steady_clock;

static double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

static void Check(const Status& s, const char* what) {
  if (!s.ok()) {
    std::fprintf(stderr, "%s: %s\n", what, s.ToString().c_str());
    std::exit(1);
  }
}

int main(int argc, char** argv) {
  long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  std::string dir = argc > 2 ? argv[2] : "/tmp";
  bool shared = argc > 3 && std::string(argv[3]) == "shared";
  std::string table = dir + "/BENCH.DBF";
  std::string db = dir + "/bench.sqlite";
  unlink(table.c_str());
  unlink(db.c_str());

  // ---- table engine ----
  Check(dbf::Table::Create(table, {{"CODE", 'N', 8, 0},
                                   {"NAME", 'C', 30, 0},
                                   {"VALUE", 'N', 12, 2},
                                   {"DAY", 'D', 8, 0}}),
        "create");
  dbf::WorkAreas areas;
  Check(areas.Use(table, "B", {.exclusive = !shared}), "use");
  dbf::WorkArea* a = areas.Current();
  base::Date day = base::Date::FromYmd(2024, 1, 1);
  auto t0 = Clock::now();
  for (long i = 0; i < n; ++i) {
    Check(a->Append(), "append");
    Check(a->PutField(0, expr::Value::Number(i)), "put");
    Check(a->PutField(1, expr::Value::Text("NAME " + std::to_string(i))), "put");
    Check(a->PutField(2, expr::Value::Number(i * 0.25, 2)), "put");
    Check(a->PutField(3, expr::Value::FromDate(day + i % 365)), "put");
    if (shared) Check(a->Unlock(), "unlock");
  }
  Check(a->Commit(), "commit");
  auto t1 = Clock::now();
  double sum = 0;
  long seen = 0;
  Check(a->GoTop(), "top");
  while (!a->Eof()) {
    sum += a->GetField(2)->number();
    (void)a->GetField(1);
    ++seen;
    Check(a->Skip(), "skip");
  }
  auto t2 = Clock::now();
  Check(areas.CloseAll(), "close");
  if (seen != n) {
    std::fprintf(stderr, "read %ld of %ld records\n", seen, n);
    return 1;
  }

  // ---- SQLite ----
  sqlite3* s;
  if (sqlite3_open(db.c_str(), &s) != SQLITE_OK) return 1;
  sqlite3_exec(s, "CREATE TABLE b(code INTEGER, name TEXT, value REAL, day TEXT)",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* ins;
  sqlite3_prepare_v2(s, "INSERT INTO b VALUES(?,?,?,?)", -1, &ins, nullptr);
  auto s0 = Clock::now();
  sqlite3_exec(s, "BEGIN", nullptr, nullptr, nullptr);
  for (long i = 0; i < n; ++i) {
    std::string name = "NAME " + std::to_string(i);
    std::string d = base::Dtos(day + i % 365);
    sqlite3_bind_int64(ins, 1, i);
    sqlite3_bind_text(ins, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(ins, 3, i * 0.25);
    sqlite3_bind_text(ins, 4, d.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_exec(s, "COMMIT", nullptr, nullptr, nullptr);
  auto s1 = Clock::now();
  sqlite3_stmt* sel;
  sqlite3_prepare_v2(s, "SELECT name, value FROM b ORDER BY rowid", -1, &sel,
                     nullptr);
  double ssum = 0;
  long sseen = 0;
  while (sqlite3_step(sel) == SQLITE_ROW) {
    (void)sqlite3_column_text(sel, 0);
    ssum += sqlite3_column_double(sel, 1);
    ++sseen;
  }
  auto s2 = Clock::now();
  sqlite3_finalize(ins);
  sqlite3_finalize(sel);
  sqlite3_close(s);
  unlink(table.c_str());
  unlink(db.c_str());

  double da = Seconds(t0, t1), dr = Seconds(t1, t2);
  double sa = Seconds(s0, s1), sr = Seconds(s1, s2);
  std::printf("records            %ld, table opened %s (sums %.2f / %.2f)\n", n,
              shared ? "shared" : "exclusive", sum, ssum);
  std::printf("append   dbf %8.3f s   sqlite %8.3f s   dbf/sqlite %.2f\n", da, sa,
              da / sa);
  std::printf("read     dbf %8.3f s   sqlite %8.3f s   dbf/sqlite %.2f\n", dr, sr,
              dr / sr);
  std::printf("total    dbf %8.3f s   sqlite %8.3f s   dbf/sqlite %.2f\n",
              da + dr, sa + sr, (da + dr) / (sa + sr));
  return sseen == n ? 0 : 1;
}
