// Compound index tag against an SQLite index on the same 1,000,000 keys:
// building, random seeks and a full walk in key order. Prints seconds for
// each and the ratio (SQLite time / our time; above 1 means we are faster).
//
// usage: cdx_bench [records] [folder]

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dbf/cdx/cdx.h"

namespace {

using vendarim::dbf::CdxCharacterKey;
using vendarim::dbf::CdxEntry;
using vendarim::dbf::CdxFile;
using vendarim::dbf::CdxTagInfo;

// The text part is cut to 10 characters and the tail is 4 + 6 digits, so a key's text has at most
// 20 characters. For example, "CONVITE" plus "2001000042" gives 17 characters, which is then
// handed to CdxCharacterKey with this length.
constexpr int kKeyLen = 20;

// Seconds on the steady clock. Only differences between two calls are used, so the epoch does not
// matter.
double Now() {
  return std::chrono::duration<double>(
             std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Every failure ends the run at once with exit code 1, so no later step runs on a half-built index
// or database.
void Die(const std::string& what) {
  std::fprintf(stderr, "cdx_bench: %s\n", what.c_str());
  std::exit(1);
}

void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  // The error text from sqlite3_exec is used when there is one; otherwise the failing SQL itself
  // is shown.
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) Die(err ? err : sql);
}

// The ratio is theirs divided by ours. For example, ours 0.5 s and SQLite 1.0 s prints 2.00x.
void Line(const char* what, double ours, double theirs) {
  std::printf("%-34s %10.3f s %10.3f s %8.2fx\n", what, ours, theirs, theirs / ours);
}

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric argument makes strtoul return 0. Then no entries are made, and the walk stops
  // with "empty index".
  const size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  // The default folder name carries the process id, so two runs at once use different folders.
  const std::filesystem::path dir =
      argc > 2 ? std::filesystem::path(argv[2])
               : std::filesystem::temp_directory_path() /
                     ("cdx_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);

  // Keys like the system's: a text part with accented capitals, a year and
  // a number with leading zeros.
  std::mt19937 rng(42);
  const char* words[] = {"PREG\x8eO", "CONCORR\x90NCIA", "CONVITE", "TOMADA",
                         "LEIL\x8eO", "DISPENSA", "INEXIGIBILIDADE", "CHAMADA"};
  std::vector<CdxEntry> entries(n);
  for (size_t i = 0; i < n; ++i) {
    char tail[16];
    std::snprintf(tail, sizeof tail, "%04u%06u", 1990 + unsigned(rng() % 40),
                  unsigned(rng() % 1000000));
    entries[i].key = CdxCharacterKey(std::string(words[rng() % 8]).substr(0, 10) + tail, kKeyLen);
    entries[i].recno = uint32_t(i + 1);
  }
  std::vector<std::string> probes(n);
  // Each probe is a prefix of a real key, 10 to 20 characters long (10 + rng() % 11). A prefix
  // sorts at or before its key, so every seek must land on an entry, and found must reach n.
  for (size_t i = 0; i < n; ++i) {
    probes[i] = entries[rng() % n].key.substr(0, 10 + rng() % 11);
  }

  std::printf("%zu keys of %d characters\n", n, kKeyLen);
  std::printf("%-34s %12s %12s %9s\n", "", "vendarim", "sqlite", "ratio");

  // ---- ours
  const std::string cdx_path = (dir / "BENCH.CDX").string();
  auto file = CdxFile::Create(cdx_path);
  if (!file.ok()) Die(file.status().ToString());
  CdxTagInfo info;
  info.name = "CHAVE";
  info.key_expr = "MODALIDADE+ANO+STRZERO(NUMERO,6)";
  info.key_type = 'C';
  info.key_len = kKeyLen;
  auto tag_or = (*file)->AddTag(info);
  if (!tag_or.ok()) Die(tag_or.status().ToString());
  auto* tag = *tag_or;
  double t0 = Now();
  // Only the tag build is timed. The entries are passed in the order they were made, with random
  // keys.
  if (auto s = tag->Build(entries); !s.ok()) Die(s.ToString());
  double our_build = Now() - t0;
  // Seeks and the walk start from a file opened afresh.
  file->reset();
  auto reopened = CdxFile::Open(cdx_path, true);
  if (!reopened.ok()) Die(reopened.status().ToString());
  tag = (*reopened)->FindTag("CHAVE");

  t0 = Now();
  size_t found = 0;
  for (const std::string& p : probes) {
    auto e = tag->SeekGE(p);
    if (!e.ok()) Die(e.status().ToString());
    // has_value() adds 1 only when the seek found an entry at or after the probe.
    found += e->has_value();
  }
  double our_seek = Now() - t0;

  t0 = Now();
  size_t walked = 0;
  auto first = tag->First();
  if (!first.ok() || !first->has_value()) Die("empty index");
  CdxEntry at = **first;
  // Step moves `at` to the next entry in key order and returns false past the last one. Counting
  // before each step includes the first entry, so walked ends at n.
  for (;;) {
    ++walked;
    auto more = tag->Step(at);
    if (!more.ok()) Die(more.status().ToString());
    if (!*more) break;
  }
  double our_walk = Now() - t0;
  if (walked != n || found != n) Die("wrong counts from the index");

  // ---- SQLite
  const std::string db_path = (dir / "bench.sqlite").string();
  std::filesystem::remove(db_path);
  sqlite3* db = nullptr;
  if (sqlite3_open(db_path.c_str(), &db) != SQLITE_OK) Die("sqlite open");
  // With no journal and no syncs, SQLite's build and inserts skip journal writes and disk flushes.
  Exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  Exec(db, "CREATE TABLE t(k TEXT, r INTEGER)");
  // All rows go in one untimed transaction. Only CREATE INDEX below is timed, to match our Build.
  Exec(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?1, ?2)", -1, &ins, nullptr);
  for (const CdxEntry& en : entries) {
    sqlite3_bind_text(ins, 1, en.key.data(), int(en.key.size()), SQLITE_STATIC);
    sqlite3_bind_int64(ins, 2, en.recno);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  Exec(db, "COMMIT");
  t0 = Now();
  // The index covers (k, r), the same order the seek and walk queries ask for.
  Exec(db, "CREATE INDEX i ON t(k, r)");
  double sq_build = Now() - t0;
  sqlite3_close(db);
  // Closing and reopening the database mirrors the fresh open of our index file before the seeks.
  if (sqlite3_open(db_path.c_str(), &db) != SQLITE_OK) Die("sqlite open");

  sqlite3_stmt* seek = nullptr;
  // This query is SQLite's counterpart of SeekGE: the first row whose key is at or after the
  // probe.
  sqlite3_prepare_v2(db, "SELECT k, r FROM t WHERE k >= ?1 ORDER BY k, r LIMIT 1", -1,
                     &seek, nullptr);
  // One read transaction spans all the seeks and the walk; the COMMIT comes after the walk.
  Exec(db, "BEGIN");
  t0 = Now();
  size_t sq_found = 0;
  for (const std::string& p : probes) {
    sqlite3_bind_text(seek, 1, p.data(), int(p.size()), SQLITE_STATIC);
    if (sqlite3_step(seek) == SQLITE_ROW) {
      ++sq_found;
      (void)sqlite3_column_text(seek, 0);
      (void)sqlite3_column_int64(seek, 1);
    }
    sqlite3_reset(seek);
  }
  double sq_seek = Now() - t0;
  sqlite3_finalize(seek);

  sqlite3_stmt* walk = nullptr;
  sqlite3_prepare_v2(db, "SELECT k, r FROM t ORDER BY k, r", -1, &walk, nullptr);
  t0 = Now();
  size_t sq_walked = 0;
  while (sqlite3_step(walk) == SQLITE_ROW) {
    ++sq_walked;
    (void)sqlite3_column_text(walk, 0);
    (void)sqlite3_column_int64(walk, 1);
  }
  double sq_walk = Now() - t0;
  sqlite3_finalize(walk);
  Exec(db, "COMMIT");
  sqlite3_close(db);
  if (sq_walked != n || sq_found != n) Die("wrong counts from SQLite");

  Line("build the index", our_build, sq_build);
  Line("random seeks", our_seek, sq_seek);
  Line("full walk in key order", our_walk, sq_walk);
  std::filesystem::remove_all(dir);
  return 0;
}
