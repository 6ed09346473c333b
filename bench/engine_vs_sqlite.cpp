// The table engine against SQLite on one workload, in one program:
//
//   engine_vs_sqlite [records] [folder] [rounds] [steps]
//
// steps: a comma-separated list of the step names below (e.g.
// "build,shared build,prefix build"); only those are timed and printed, and
// a table whose steps are all left out is not made (appends are always
// made: they fill the table). Default: every step.
//
// Records (default 1,000,000) of KEY C20 (a random permutation of the
// record numbers), NUM N10, DAY D8, NAME C40. Steps, first on a table opened
// exclusively, then on one opened shared:
//   append   every record appended and filled (shared: each append under
//            its record lock, unlocked after its fields are written)
//   build    the tag on KEY (SQLite: CREATE INDEX)
//   seek     as many random seeks as records, each reading NUM
//   walk     every record in key order, reading NUM
// SQLite runs in WAL mode; its exclusive steps run in one transaction, its
// shared writes commit record by record (autocommit, synchronous NORMAL).
// Then a second table of the same records whose keys share a long prefix
// (16 zeros, then the number in base 36), exclusive and shared:
//   synced append   (exclusive) the appends and one commit that reaches the
//                   disk on both sides (SQLite: synchronous FULL)
//   prefix build    the tag on KEY
// The rounds (default 5) interleave the two engines; each step's median
// wall time is printed with the ratio engine/SQLite, then the ratio of the
// medians of CPU time (user and system), then the peak resident memory of
// the whole run.
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"

using namespace vendarim;
using Clock = std::chrono::steady_clock;

namespace {

void Check(const Status& s, const char* what) {
  if (!s.ok()) {
    std::fprintf(stderr, "%s: %s\n", what, s.ToString().c_str());
    std::exit(1);
  }
}

void CheckSql(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

std::string KeyText(uint32_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "K%019u", v);
  return buf;
}

// The same 20 characters with 16 leading zeros: the number in base 36.
std::string PrefixKeyText(uint32_t v) {
  std::string s(20, '0');
  for (size_t i = s.size(); v > 0 && i > 0; v /= 36) {
    s[--i] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[v % 36];
  }
  return s;
}

struct Workload {
  long n = 0;
  std::vector<uint32_t> keys;   // key of record i (a permutation)
  std::vector<uint32_t> seeks;  // keys to seek, in random order
};

// Which table a run builds: the bench's own keys with every step, or the
// keys with a long common prefix (append and build only).
enum class Keys { kPlain, kPrefix };

std::string KeyOf(Keys k, uint32_t v) {
  return k == Keys::kPlain ? KeyText(v) : PrefixKeyText(v);
}

// The steps the run times; empty = all.
class StepFilter {
 public:
  explicit StepFilter(const std::string& list) {
    size_t at = 0;
    while (at <= list.size() && !list.empty()) {
      size_t comma = list.find(',', at);
      if (comma == std::string::npos) comma = list.size();
      if (comma > at) wanted_.push_back(list.substr(at, comma - at));
      at = comma + 1;
    }
  }
  bool Wants(const std::string& step) const {
    return wanted_.empty() ||
           std::find(wanted_.begin(), wanted_.end(), step) != wanted_.end();
  }

 private:
  std::vector<std::string> wanted_;
};

struct Lap {
  double wall = 0, cpu = 0;
};
using Times = std::map<std::string, Lap>;

double CpuSeconds() {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec +
         (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

class Timer {
 public:
  explicit Timer(Times* t)
      : times_(t), start_(Clock::now()), cpu_(CpuSeconds()) {}
  void Lap(const std::string& step) {
    auto now = Clock::now();
    double cpu = CpuSeconds();
    (*times_)[step] = {std::chrono::duration<double>(now - start_).count(),
                       cpu - cpu_};
    start_ = now;
    cpu_ = cpu;
  }

 private:
  Times* times_;
  Clock::time_point start_;
  double cpu_;
};

// ---- the table engine ----

void EngineRun(const Workload& w, const std::string& dir, bool shared,
               Keys keys, const StepFilter& f, Times* times) {
  std::string table = dir + "/EVSBENCH.DBF";
  std::string cdx = dir + "/EVSBENCH.CDX";
  unlink(table.c_str());
  unlink(cdx.c_str());
  Check(dbf::Table::Create(table, {{"KEY", 'C', 20, 0},
                                   {"NUM", 'N', 10, 0},
                                   {"DAY", 'D', 8, 0},
                                   {"NAME", 'C', 40, 0}}),
        "create");
  std::string p = shared ? "shared " : "";
  if (keys == Keys::kPrefix) p += shared ? "prefix " : "synced ";
  dbf::WorkAreas areas;
  expr::Interpreter::Get().Reset();
  expr::Interpreter::Get().set_data(&areas);
  areas.RegisterFunctions(expr::Interpreter::Get().registry());
  Check(areas.Use(table, "B", {.exclusive = !shared}), "use");
  dbf::WorkArea* a = areas.Current();
  base::Date day0 = base::Date::FromYmd(2024, 1, 1);
  double sum = 0;
  Timer t(times);
  for (long i = 0; i < w.n; ++i) {
    Check(a->Append(), "append");
    Check(a->PutField(0, expr::Value::Text(KeyOf(keys, w.keys[i]))), "put");
    Check(a->PutField(1, expr::Value::Number(static_cast<double>(i))), "put");
    Check(a->PutField(2, expr::Value::FromDate(day0 + i % 3650)), "put");
    Check(a->PutField(3, expr::Value::Text("NAME " + std::to_string(i))),
          "put");
    if (shared) Check(a->Unlock(), "unlock");
  }
  Check(a->Commit(), "commit");
  t.Lap(p + "append");
  if (keys == Keys::kPrefix) p = shared ? "shared prefix " : "prefix ";
  Check(a->OrdCreate({.tag = "KEY", .key = "KEY"}), "index");
  t.Lap(p + "build");
  if (keys == Keys::kPrefix) {
    Check(areas.CloseAll(), "close");
    expr::Interpreter::Get().set_data(nullptr);
    unlink(table.c_str());
    unlink(cdx.c_str());
    return;
  }
  if (f.Wants(p + "seek")) {
    for (long i = 0; i < w.n; ++i) {
      Check(a->Seek(expr::Value::Text(KeyText(w.seeks[i]))), "seek");
      if (!a->Found()) {
        std::fprintf(stderr, "seek %ld: key not found\n", i);
        std::exit(1);
      }
      sum += a->GetField(1)->number();
    }
    t.Lap(p + "seek");
  }
  long seen = w.n;
  if (f.Wants(p + "walk")) {
    seen = 0;
    Check(a->GoTop(), "top");
    while (!a->Eof()) {
      sum += a->GetField(1)->number();
      ++seen;
      Check(a->Skip(), "skip");
    }
    t.Lap(p + "walk");
  }
  Check(areas.CloseAll(), "close");
  expr::Interpreter::Get().set_data(nullptr);
  if (seen != w.n) {
    std::fprintf(stderr, "walked %ld of %ld records\n", seen, w.n);
    std::exit(1);
  }
  unlink(table.c_str());
  unlink(cdx.c_str());
}

// ---- SQLite ----

void Exec(sqlite3* db, const char* sql) {
  CheckSql(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql);
}

void SqliteRun(const Workload& w, const std::string& dir, bool shared,
               Keys keys, const StepFilter& f, Times* times) {
  std::string path = dir + "/evsbench.sqlite";
  for (const char* ext : {"", "-wal", "-shm"}) unlink((path + ext).c_str());
  sqlite3* db;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::exit(1);
  Exec(db, "PRAGMA journal_mode=WAL");
  const bool synced = keys == Keys::kPrefix && !shared;
  Exec(db, synced ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
  Exec(db,
       "CREATE TABLE b(key TEXT NOT NULL, num INTEGER, day TEXT, name TEXT)");
  std::string p = shared ? "shared " : "";
  if (keys == Keys::kPrefix) p += shared ? "prefix " : "synced ";
  base::Date day0 = base::Date::FromYmd(2024, 1, 1);
  double sum = 0;
  sqlite3_stmt* ins;
  CheckSql(sqlite3_prepare_v2(db, "INSERT INTO b VALUES(?,?,?,?)", -1, &ins,
                              nullptr),
           db, "prepare");
  Timer t(times);
  if (!shared) Exec(db, "BEGIN");
  for (long i = 0; i < w.n; ++i) {
    std::string key = KeyOf(keys, w.keys[i]);
    std::string d = base::Dtos(day0 + i % 3650);
    std::string name = "NAME " + std::to_string(i);
    sqlite3_bind_text(ins, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(ins, 2, i);
    sqlite3_bind_text(ins, 3, d.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 4, name.c_str(), -1, SQLITE_TRANSIENT);
    CheckSql(sqlite3_step(ins), db, "insert");
    sqlite3_reset(ins);
  }
  if (!shared) Exec(db, "COMMIT");
  t.Lap(p + "append");
  if (keys == Keys::kPrefix) p = shared ? "shared prefix " : "prefix ";
  Exec(db, "CREATE INDEX b_key ON b(key)");
  t.Lap(p + "build");
  if (keys == Keys::kPrefix) {
    sqlite3_finalize(ins);
    sqlite3_close(db);
    for (const char* ext : {"", "-wal", "-shm"}) unlink((path + ext).c_str());
    return;
  }
  sqlite3_stmt* sel;
  CheckSql(sqlite3_prepare_v2(db, "SELECT num FROM b WHERE key=?", -1, &sel,
                              nullptr),
           db, "prepare");
  if (!shared) Exec(db, "BEGIN");
  if (f.Wants(p + "seek")) {
    for (long i = 0; i < w.n; ++i) {
      std::string key = KeyText(w.seeks[i]);
      sqlite3_bind_text(sel, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(sel) != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite seek %ld: not found\n", i);
        std::exit(1);
      }
      sum += sqlite3_column_int64(sel, 0);
      sqlite3_reset(sel);
    }
    t.Lap(p + "seek");
  }
  sqlite3_stmt* walk;
  CheckSql(sqlite3_prepare_v2(db, "SELECT num FROM b ORDER BY key", -1, &walk,
                              nullptr),
           db, "prepare");
  long seen = w.n;
  if (f.Wants(p + "walk")) {
    seen = 0;
    while (sqlite3_step(walk) == SQLITE_ROW) {
      sum += sqlite3_column_int64(walk, 0);
      ++seen;
    }
    t.Lap(p + "walk");
  }
  if (!shared) Exec(db, "COMMIT");
  sqlite3_finalize(ins);
  sqlite3_finalize(sel);
  sqlite3_finalize(walk);
  sqlite3_close(db);
  for (const char* ext : {"", "-wal", "-shm"}) unlink((path + ext).c_str());
  if (seen != w.n) {
    std::fprintf(stderr, "sqlite walked %ld of %ld rows\n", seen, w.n);
    std::exit(1);
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  Workload w;
  w.n = argc > 1 ? std::atol(argv[1]) : 1000000;
  std::string dir = argc > 2 ? argv[2] : "/tmp";
  int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  const StepFilter filter(argc > 4 ? argv[4] : "");
  if (w.n < 1 || rounds < 1) {
    std::fprintf(stderr,
                 "usage: engine_vs_sqlite [records] [folder] [rounds] "
                 "[steps]\n");
    return 2;
  }
  const char* const kSteps[] = {
      "append",        "build",       "seek",         "walk",
      "shared append", "shared build", "shared seek", "shared walk",
      "synced append", "prefix build", "shared prefix build"};
  // The steps of each table, by (keys, shared): a table is made when one
  // of them is wanted.
  auto table_wanted = [&](Keys keys, bool shared) {
    const std::string p = shared ? "shared " : "";
    if (keys == Keys::kPlain) {
      for (const char* s : {"append", "build", "seek", "walk"}) {
        if (filter.Wants(p + s)) return true;
      }
      return false;
    }
    return shared ? filter.Wants("shared prefix build")
                  : filter.Wants("synced append") ||
                        filter.Wants("prefix build");
  };
  std::mt19937 rng(20261214);
  w.keys.resize(w.n);
  std::iota(w.keys.begin(), w.keys.end(), 1u);
  std::shuffle(w.keys.begin(), w.keys.end(), rng);
  w.seeks = w.keys;
  std::shuffle(w.seeks.begin(), w.seeks.end(), rng);

  std::map<std::string, std::vector<double>> engine, sqlite, engine_cpu,
      sqlite_cpu;
  for (int r = 0; r < rounds; ++r) {
    for (Keys keys : {Keys::kPlain, Keys::kPrefix}) {
      for (bool shared : {false, true}) {
        if (!table_wanted(keys, shared)) continue;
        Times te, ts;
        EngineRun(w, dir, shared, keys, filter, &te);
        SqliteRun(w, dir, shared, keys, filter, &ts);
        for (auto& [k, v] : te) {
          engine[k].push_back(v.wall);
          engine_cpu[k].push_back(v.cpu);
        }
        for (auto& [k, v] : ts) {
          sqlite[k].push_back(v.wall);
          sqlite_cpu[k].push_back(v.cpu);
        }
      }
    }
    std::fprintf(stderr, "round %d of %d done\n", r + 1, rounds);
  }
  std::printf("%ld records, %d rounds, medians in seconds\n", w.n, rounds);
  std::printf("%-20s %10s %10s %8s %8s\n", "step", "engine", "sqlite", "ratio",
              "cpu");
  for (const char* step : kSteps) {
    if (!filter.Wants(step) || engine[step].empty()) continue;
    double e = Median(engine[step]), s = Median(sqlite[step]);
    double ec = Median(engine_cpu[step]), sc = Median(sqlite_cpu[step]);
    std::printf("%-20s %10.3f %10.3f %8.2f %8.2f\n", step, e, s, e / s,
                ec / sc);
  }
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  std::printf("peak memory    %.1f MB\n", ru.ru_maxrss / 1024.0);
  return 0;
}
