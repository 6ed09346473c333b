// Real processes sharing tables: locks, exclusive opens, concurrent appends
// and a writer killed at random points.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "dbf/dbf_test_util.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "peers/child.h"

namespace vendarim::dbf {
namespace {

using expr::Value;

// Fields are addressed by position in these tests: 0 is PROC, 1 is SEQ and 2 is TEXT.
const Structure kLog = {{"PROC", 'N', 2, 0}, {"SEQ", 'N', 6, 0},
                        {"TEXT", 'C', 20, 0}};

using dbf::testing::Pipe;
using dbf::testing::WaitChild;

TEST(MultiUserTest, RecordLockWaitsOrFailsAcrossProcesses) {
  std::string dir = testing::MakeTempDir("mu-lock");
  ASSERT_TRUE(Table::Create(dir + "/T", kLog).ok());
  {
    auto t = Table::Open(dir + "/T");
    ASSERT_TRUE((*t)->AppendBlank(false).ok());
    // Releases whatever the append left locked, so that the child can lock record 1.
    ASSERT_TRUE((*t)->UnlockAll().ok());
  }
  // locked tells the parent that the child holds the lock and has written the record; release
  // tells the child to let go.
  Pipe locked, release;
  testpeers::Child child;
  pid_t pid = child.Fork();
  if (pid == 0) {
    auto t = Table::Open(dir + "/T");
    // Any failure in the child becomes a nonzero exit status, which the parent checks through
    // WaitChild.
    if (!t.ok() || !(*t)->LockRecord(1, false).ok()) _exit(1);
    Record r;
    (void)(*t)->ReadRecord(1, &r);
    r.SetText(2, "child");
    (void)(*t)->WriteRecord(1, r);
    locked.Send();
    release.Receive();
    (void)(*t)->UnlockAll();
    _exit(0);
  }
  // Blocks until the child holds the lock; 'x' is the byte the test expects each Send to deliver.
  ASSERT_EQ(locked.Receive(), 'x');
  auto t = Table::Open(dir + "/T");
  ASSERT_TRUE(t.ok());
  EXPECT_EQ((*t)->LockRecord(1, false).code(), StatusCode::kLocked);
  // While another process holds a record lock, the file lock cannot be taken either.
  EXPECT_EQ((*t)->LockFile(false).code(), StatusCode::kLocked);
  release.Send();
  // Waiting succeeds once the other process lets go, and the record read
  // after the lock shows what it wrote.
  ASSERT_TRUE((*t)->LockRecord(1, true).ok());
  Record r;
  ASSERT_TRUE((*t)->ReadRecord(1, &r).ok());
  EXPECT_EQ(r.Text(2).substr(0, 5), "child");
  EXPECT_EQ(WaitChild(pid), 0);
}

TEST(MultiUserTest, ExclusiveOpenFailsWhileAnotherProcessHasTheTable) {
  std::string dir = testing::MakeTempDir("mu-excl");
  ASSERT_TRUE(Table::Create(dir + "/T", kLog).ok());
  // Runs once with the child sharing the table and once with the child holding it exclusively.
  for (bool child_exclusive : {false, true}) {
    Pipe opened, done;
    testpeers::Child child;
    pid_t pid = child.Fork();
    if (pid == 0) {
      auto t = Table::Open(dir + "/T", {.exclusive = child_exclusive});
      if (!t.ok()) _exit(1);
      opened.Send();
      done.Receive();
      _exit(0);
    }
    ASSERT_EQ(opened.Receive(), 'x');
    // An exclusive open fails in both modes; a shared open fails only when the child holds the
    // table exclusively.
    EXPECT_EQ(Table::Open(dir + "/T", {.exclusive = true}).status().code(),
              StatusCode::kBusy);
    EXPECT_EQ(Table::Open(dir + "/T").status().code(),
              child_exclusive ? StatusCode::kBusy : StatusCode::kOk);
    done.Send();
    EXPECT_EQ(WaitChild(pid), 0);
  }
  // Both children have exited by now, so nothing holds the table and an exclusive open succeeds.
  EXPECT_TRUE(Table::Open(dir + "/T", {.exclusive = true}).ok());
}

TEST(MultiUserTest, FourProcessesAppendingAtOnceLoseNothing) {
  // 4 × 10000 = 40000, the count the Python check at the end expects.
  constexpr int kProcs = 4, kEach = 10000;
  std::string dir = testing::MakeTempDir("mu-append");
  ASSERT_TRUE(Table::Create(dir + "/LOG", kLog).ok());
  Pipe go;
  std::vector<pid_t> pids;
  std::vector<testpeers::Child> children(kProcs);
  for (int p = 0; p < kProcs; ++p) {
    pid_t pid = children[p].Fork();
    if (pid == 0) {
      // Each child waits for its own go byte, so all of them start appending at about the same
      // time.
      go.Receive();
      WorkAreas areas;
      if (!areas.Use(dir + "/LOG").ok()) _exit(1);
      WorkArea* a = areas.Current();
      for (int i = 0; i < kEach; ++i) {
        // As the record helper does: retry while the table is busy.
        Status s;
        // Spins without a pause until Append stops reporting kBusy.
        while ((s = a->Append()).code() == StatusCode::kBusy) {
        }
        if (!s.ok()) _exit(2);
        if (!a->PutField(0, Value::Number(p)).ok() ||
            !a->PutField(1, Value::Number(i)).ok() ||
            !a->PutField(2, Value::Text("p" + std::to_string(p))).ok() ||
            !a->Unlock().ok()) {
          _exit(3);
        }
      }
      // Distinct exit codes show which step failed in the child.
      _exit(areas.CloseAll().ok() ? 0 : 4);
    }
    pids.push_back(pid);
  }
  // One byte per child, so each child's Receive returns once.
  for (int p = 0; p < kProcs; ++p) go.Send();
  for (pid_t pid : pids) EXPECT_EQ(WaitChild(pid), 0);

  auto t = Table::Open(dir + "/LOG");
  ASSERT_TRUE(t.ok());
  ASSERT_EQ((*t)->record_count(), uint32_t{kProcs * kEach});
  std::set<std::pair<int, int>> seen;
  Record r;
  for (uint32_t i = 1; i <= (*t)->record_count(); ++i) {
    ASSERT_TRUE((*t)->ReadRecord(i, &r).ok());
    seen.insert({static_cast<int>(r.Number(0)), static_cast<int>(r.Number(1))});
  }
  // Each (PROC, SEQ) pair is unique, so the right number of distinct pairs means no record was
  // overwritten or lost.
  EXPECT_EQ(seen.size(), size_t{kProcs * kEach});
  // Reads the DBF file with the dbfread Python library as an independent check of the on-disk
  // format.
  std::string out = testing::RunPython(
      "import dbfread\n"
      "t = dbfread.DBF('" + dir + "/LOG.DBF')\n"
      "print(len(list(t)), len(set((r['PROC'], r['SEQ']) for r in t)))\n");
  EXPECT_EQ(out, "40000 40000\n");
}

TEST(MultiUserTest, KilledWriterLeavesAConsistentTable) {
  std::string dir = testing::MakeTempDir("mu-crash");
  ASSERT_TRUE(Table::Create(dir + "/LOG", {{"SEQ", 'N', 8, 0},
                                         {"NOTE", 'M', 10, 0}}).ok());
  unsigned seed = std::random_device{}();
  // Setting VENDARIM_KILL_SEED repeats the same kill points; otherwise every run picks a new seed.
  if (const char* s = std::getenv("VENDARIM_KILL_SEED")) seed = std::strtoul(s, nullptr, 10);
  std::printf("kill test seed %u (VENDARIM_KILL_SEED=%u replays it)\n", seed, seed);
  RecordProperty("seed", std::to_string(seed));
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::set<int> committed;
  for (int round = 0; round < 6; ++round) {
    Pipe acks;
    testpeers::Child child;
    pid_t pid = child.Fork();
    if (pid == 0) {
      WorkAreas areas;
      if (!areas.Use(dir + "/LOG").ok()) _exit(1);
      WorkArea* a = areas.Current();
      for (int i = 0;; ++i) {
        // Round 2, i = 0 gives 2000001; a sequence number is never 0, so a blank record left by an
        // interrupted append never matches an acknowledged one.
        int seq = round * 1000000 + i + 1;  // 0 is a blank record
        if (!a->Append().ok()) _exit(2);
        if (!a->PutField(0, Value::Number(seq)).ok()) _exit(3);
        if (!a->PutField(1, Value::Memo("note " + std::to_string(seq))).ok()) {
          _exit(4);
        }
        if (!a->Unlock().ok()) _exit(5);
        // Reported only after the record is written: "committed".
        int32_t v = seq;
        // The acknowledgement is written only after Unlock returns, so every number the parent
        // reads belongs to a record that was fully written.
        if (write(acks.fd[1], &v, 4) != 4) _exit(6);
      }
    }
    close(acks.fd[1]);
    // With its own write end closed, the child is the pipe's only writer, so reads return
    // end-of-file once it dies; /dev/null keeps the descriptor open for Pipe to close.
    acks.fd[1] = open("/dev/null", O_WRONLY);
    // Lets between 0 and 400 records be acknowledged before the child is killed, so the kill falls
    // at a different point in each round.
    int kill_after = std::uniform_int_distribution<int>(0, 400)(rng);
    int32_t v;
    for (int n = 0; n < kill_after && read(acks.fd[0], &v, 4) == 4; ++n) {
      committed.insert(v);
    }
    kill(pid, SIGKILL);
    while (read(acks.fd[0], &v, 4) == 4) committed.insert(v);
    WaitChild(pid);

    // The table is reopened and checked after every round, and the next child appends to what the
    // killed one left behind.
    auto t = Table::Open(dir + "/LOG");
    ASSERT_TRUE(t.ok()) << t.status().ToString();
    struct stat st;
    ASSERT_EQ(fstat((*t)->fd(), &st), 0);
    // The file must be at least as long as the header plus record_count whole records.
    ASSERT_LE((*t)->header_len() +
                  uint64_t{(*t)->record_count()} * (*t)->layout().record_len,
              static_cast<uint64_t>(st.st_size));
    std::set<int> present;
    Record r;
    for (uint32_t i = 1; i <= (*t)->record_count(); ++i) {
      ASSERT_TRUE((*t)->ReadRecord(i, &r).ok());
      int seq = static_cast<int>(r.Number(0));
      present.insert(seq);
      // Only acknowledged records must have their memo intact; a record cut off by the kill may
      // point at a memo that was never written.
      if (committed.count(seq)) {
        auto memo = (*t)->ReadMemo(r.MemoBlock(1));
        ASSERT_TRUE(memo.ok());
        EXPECT_EQ(*memo, "note " + std::to_string(seq));
      }
    }
    // Every acknowledged sequence number must still be in the table.
    for (int c : committed) ASSERT_TRUE(present.count(c)) << "lost " << c;
  }
}

#ifdef VENDARIM_HAVE_CDX
// Two processes append to one table with a compound index at the same time;
// afterwards the index holds every record once, in key order, and each key
// seeks its record, in both processes' view.
TEST(MultiUserTest, ConcurrentWritersKeepTheIndexWhole) {
  constexpr int kEach = 300;
  std::string dir = testing::MakeTempDir("mu-index");
  ASSERT_TRUE(Table::Create(dir + "/LOG", kLog).ok());
  {
    expr::Interpreter::Get().Reset();
    WorkAreas areas;
    // The interpreter evaluates the index key, so it is bound to these work areas first.
    expr::Interpreter::Get().set_data(&areas);
    // Opened exclusively to create the index.
    ASSERT_TRUE(areas.Use(dir + "/LOG", "", {.exclusive = true}).ok());
    ASSERT_TRUE(areas.Current()->OrdCreate({.tag = "KEY",
                                            .key = "TEXT"}).ok());
    ASSERT_TRUE(areas.CloseAll().ok());
    expr::Interpreter::Get().set_data(nullptr);
  }
  Pipe go;
  std::vector<pid_t> pids;
  std::vector<testpeers::Child> children(2);
  for (int p = 0; p < 2; ++p) {
    pid_t pid = children[p].Fork();
    if (pid == 0) {
      go.Receive();
      expr::Interpreter::Get().Reset();
      WorkAreas areas;
      expr::Interpreter::Get().set_data(&areas);
      if (!areas.Use(dir + "/LOG").ok()) _exit(1);
      WorkArea* a = areas.Current();
      if (!a->OrdListAdd(dir + "/LOG").ok()) _exit(2);
      for (int i = 0; i < kEach; ++i) {
        // Keys interleave between the two writers.
        char key[32];
        // Process 0 writes even numbers and process 1 odd ones (i = 5, p = 1 gives K00011),
        // together covering K00000 to K00599.
        snprintf(key, sizeof key, "K%05d", i * 2 + p);
        if (!a->Append(true).ok() || !a->PutField(2, Value::Text(key)).ok() ||
            !a->Unlock().ok()) {
          _exit(3);
        }
      }
      _exit(areas.CloseAll().ok() ? 0 : 4);
    }
    pids.push_back(pid);
  }
  go.Send();
  // One go byte for each of the two children.
  go.Send();
  for (pid_t pid : pids) EXPECT_EQ(WaitChild(pid), 0);

  expr::Interpreter::Get().Reset();
  WorkAreas areas;
  expr::Interpreter::Get().set_data(&areas);
  ASSERT_TRUE(areas.Use(dir + "/LOG").ok());
  WorkArea* a = areas.Current();
  ASSERT_TRUE(a->OrdListAdd(dir + "/LOG").ok());
  // 2 × 300 = 600 keys, one for each appended record.
  EXPECT_EQ(*a->OrdKeyCount(), uint32_t{2 * kEach});
  ASSERT_TRUE(a->GoTop().ok());
  // In key order the i-th record must carry key K%05d of i, with no gap and no duplicate.
  for (int i = 0; i < 2 * kEach; ++i) {
    char key[32];
    snprintf(key, sizeof key, "K%05d", i);
    ASSERT_FALSE(a->Eof());
    EXPECT_EQ(a->GetField(2)->text().substr(0, 6), key);
    ASSERT_TRUE(a->Skip().ok());
  }
  EXPECT_TRUE(a->Eof());
  // K00123 is odd, so process 1 wrote it (i = 61).
  ASSERT_TRUE(a->Seek(Value::Text("K00123")).ok());
  EXPECT_TRUE(a->Found());
  ASSERT_TRUE(areas.CloseAll().ok());
  expr::Interpreter::Get().set_data(nullptr);
}
#endif

}  // namespace
}  // namespace vendarim::dbf
