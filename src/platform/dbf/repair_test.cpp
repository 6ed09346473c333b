// The table engine after a writer died or a file was damaged: index files
// left half-changed are rebuilt by the next opener, a removal that finds no
// entry is reported, a killed appender leaves no live blank record, a
// half-done swap for new files is finished by any open, replaced files keep
// their mode and group, damaged headers and memo pointers are Corrupt, and
// the rules of the lock protocol that only a real bug breaks (re-read after
// lock, record before count, memo allocation under its lock).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <chrono>
#include <thread>
#include <map>

#include "dbf/cdx/cdx.h"
#include "dbf/cdx/write_fault.h"
#include "dbf/dbf_test_util.h"
#include "dbf/locks.h"
#include "dbf/table.h"
#include "dbf/table_swap.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "peers/child.h"

namespace vendarim::dbf {
namespace {

using expr::Value;
using testing::WaitChild;

const Structure kPeople = {
    {"ID", 'N', 6, 0}, {"NOME", 'C', 12, 0}, {"OBS", 'M', 10, 0}};

std::string Bytes(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
void PutBytes(const std::string &p, const std::string &data) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << data;
}

class RepairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::MakeTempDir("repair");
    expr::Interpreter::Get().Reset();
    expr::Interpreter::Get().set_data(&areas_);
  }
  void TearDown() override {
    (void)areas_.CloseAll();
    expr::Interpreter::Get().set_data(nullptr);
    std::filesystem::remove_all(dir_);
  }
  std::string P(const std::string &name) const { return dir_ + "/" + name; }

  // PEOPLE with n records (ID i, NOME "N<i>") and the tag NOME on NOME.
  void MakePeople(int n) {
    ASSERT_TRUE(Table::Create(P("PEOPLE"), kPeople).ok());
    ASSERT_TRUE(areas_.Use(P("PEOPLE"), "", {.exclusive = true}).ok());
    WorkArea *a = areas_.Current();
    for (int i = 1; i <= n; ++i) {
      ASSERT_TRUE(a->Append().ok());
      ASSERT_TRUE(a->PutField(0, Value::Number(i)).ok());
      ASSERT_TRUE(a->PutField(1, Value::Text("N" + std::to_string(i))).ok());
    }
    ASSERT_TRUE(a->OrdCreate({.tag = "NOME", .key = "NOME"}).ok());
    ASSERT_TRUE(areas_.CloseAll().ok());
  }
  WorkArea *OpenPeople(bool read_only = false) {
    Status s = areas_.Use(P("PEOPLE"), "", {.read_only = read_only});
    EXPECT_TRUE(s.ok()) << s.ToString();
    WorkArea *a = areas_.Current();
    last_ = a->OrdListAdd(P("PEOPLE"));
    return a;
  }
  // The tag holds exactly one entry per record, with the record's key, and
  // every record is found by its key.
  void ExpectIndexMatchesTable(WorkArea *a) {
    auto cdx = CdxFile::Open(P("PEOPLE.CDX"), true);
    ASSERT_TRUE(cdx.ok()) << cdx.status().ToString();
    EXPECT_FALSE((*cdx)->HalfChanged());
    EXPECT_TRUE((*cdx)->Check().ok());
    auto t = Table::Open(P("PEOPLE"), {.read_only = true});
    ASSERT_TRUE(t.ok());
    std::map<uint32_t, std::string> want, got, live;
    Record r;
    for (uint32_t i = 1; i <= (*t)->record_count(); ++i) {
      ASSERT_TRUE((*t)->ReadRecord(i, &r).ok());
      want[i] = r.Text(1);
      if (!r.deleted()) live[i] = r.Text(1);
    }
    CdxTag *tag = (*cdx)->FindTag("NOME");
    ASSERT_NE(tag, nullptr);
    auto first = tag->First();
    ASSERT_TRUE(first.ok());
    CdxEntry e = first->value_or(CdxEntry{});
    for (bool more = first->has_value(); more; more = tag->Step(e).value_or(false)) {
      EXPECT_TRUE(got.emplace(e.recno, e.key).second) << e.recno;
    }
    EXPECT_EQ(got, want);
    for (const auto &[recno, key] : live) {
      ASSERT_TRUE(a->Seek(Value::Text(key)).ok());
      EXPECT_TRUE(a->Found()) << key;
    }
  }

  std::string dir_;
  WorkAreas areas_;
  Status last_;
};

// Runs fn in a child process; the child ends with fn's code, or is killed
// by it (raise(SIGKILL) or the write seam). Returns WaitChild's value.
int InChild(const std::function<int()> &fn) {
  testpeers::Child child;
  pid_t pid = child.Fork();
  if (pid == 0) _exit(fn());
  return WaitChild(pid);
}

TEST_F(RepairTest, OpenerRebuildsAnIndexADeadWriterLeftHalfChanged) {
  MakePeople(50);
  // Another user has the table and its index open before the writer dies.
  WorkAreas other;
  ASSERT_TRUE(other.Use(P("PEOPLE")).ok());
  expr::Interpreter::Get().set_data(&other);
  ASSERT_TRUE(other.Current()->OrdListAdd(P("PEOPLE")).ok());
  expr::Interpreter::Get().set_data(&areas_);
  // The writer dies half-way through a change (a stray entry is in).
  EXPECT_EQ(InChild([&] {
              auto f = CdxFile::Open(P("PEOPLE.CDX"), false);
              if (!f.ok() || !(*f)->BeginUpdate().ok()) return 1;
              (void)(*f)->FindTag("NOME")->Insert(CdxCharacterKey("STRAY", 12),
                                                  9999);
              raise(SIGKILL);
              return 2;
            }),
            100 + SIGKILL);
  // A read-only open cannot rebuild it and says so.
  WorkArea *ro = OpenPeople(true);
  EXPECT_EQ(last_.code(), StatusCode::kCorrupt) << last_.ToString();
  ASSERT_TRUE(areas_.Close(ro->alias()).ok());
  // A writable open rebuilds it and goes on.
  WorkArea *a = OpenPeople();
  ASSERT_TRUE(last_.ok()) << last_.ToString();
  EXPECT_EQ(*a->OrdKeyCount(), 50u);
  ExpectIndexMatchesTable(a);
  // The user who had it open before goes on too.
  expr::Interpreter::Get().set_data(&other);
  WorkArea *o = other.Current();
  ASSERT_TRUE(o->Seek(Value::Text("N17")).ok());
  EXPECT_TRUE(o->Found());
  EXPECT_EQ(o->RecNo(), 17u);
  ASSERT_TRUE(other.CloseAll().ok());
  expr::Interpreter::Get().set_data(&areas_);
}

// An index file left from a longer table (the table's file put back from
// an older copy) is marked at open and rebuilt before its first use,
// whatever tags it holds: with plain tags one of them is counted at open,
// a bag of FOR and unique tags alone has those counted.
TEST_F(RepairTest, AnIndexLeftFromALongerTableIsRebuiltBeforeUse) {
  struct Case {
    const char* name;
    std::vector<OrderSpec> tags;
    std::vector<uint32_t> keys;  // per tag, once a fourth record is added
    const char* by_name;         // a tag on NOME
  };
  const OrderSpec nome{.tag = "NOME", .key = "NOME"};
  const OrderSpec id{.tag = "ID", .key = "ID"};
  const OrderSpec for_tag{.tag = "FROM2", .key = "NOME", .for_cond = "ID > 1"};
  const OrderSpec unique{.tag = "FIRST", .key = "LEFT(NOME,1)", .unique = true};
  const Case cases[] = {
      {"plain, FOR and unique tags", {nome, id, for_tag, unique}, {4, 4, 3, 1},
       "NOME"},
      {"FOR and unique tags alone", {for_tag, unique}, {3, 1}, "FROM2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)areas_.CloseAll();
    for (const char* f : {"PEOPLE.DBF", "PEOPLE.FPT", "PEOPLE.CDX"}) {
      std::filesystem::remove(P(f));
    }
    ASSERT_TRUE(Table::Create(P("PEOPLE"), kPeople).ok());
    ASSERT_TRUE(areas_.Use(P("PEOPLE"), "", {.exclusive = true}).ok());
    WorkArea* a = areas_.Current();
    auto append = [&](int i) {
      ASSERT_TRUE(a->Append().ok());
      ASSERT_TRUE(a->PutField(0, Value::Number(i)).ok());
      ASSERT_TRUE(a->PutField(1, Value::Text("N" + std::to_string(i))).ok());
    };
    for (int i = 1; i <= 3; ++i) append(i);
    ASSERT_TRUE(a->Commit().ok());
    const std::string three = Bytes(P("PEOPLE.DBF"));
    for (int i = 4; i <= 6; ++i) append(i);
    for (const OrderSpec& t : c.tags) ASSERT_TRUE(a->OrdCreate(t).ok());
    ASSERT_TRUE(areas_.CloseAll().ok());
    PutBytes(P("PEOPLE.DBF"), three);
    a = OpenPeople();
    ASSERT_TRUE(last_.ok()) << last_.ToString();
    // Record 4 again, now N9: a stale entry would still find it as N4.
    ASSERT_TRUE(a->Append().ok());
    ASSERT_TRUE(a->PutField(0, Value::Number(9)).ok());
    ASSERT_TRUE(a->PutField(1, Value::Text("N9")).ok());
    ASSERT_TRUE(a->Unlock().ok());
    ASSERT_TRUE(a->SetOrder(c.by_name).ok());
    ASSERT_TRUE(a->Seek(Value::Text("N4")).ok());
    EXPECT_FALSE(a->Found());
    ASSERT_TRUE(a->Seek(Value::Text("N9")).ok());
    EXPECT_TRUE(a->Found());
    EXPECT_EQ(a->RecNo(), 4u);
    for (size_t k = 0; k < c.tags.size(); ++k) {
      ASSERT_TRUE(a->SetOrder(c.tags[k].tag).ok());
      Result<uint32_t> n = a->OrdKeyCount();
      ASSERT_TRUE(n.ok()) << n.status().ToString();
      EXPECT_EQ(*n, c.keys[k]) << c.tags[k].tag;
    }
  }
}

// A seek reads the index without a lock only while no index file carries
// the mark of a change. Here another open is half-way through a change (it
// holds the index lock, the counter is odd) and finishes it well after the
// index file's own wait for a moving counter gives up: the seek must wait
// for the writer on the index lock and find the key the change added.
TEST_F(RepairTest, ASeekMeetingAChangeInProgressWaitsForTheWriter) {
  MakePeople(50);
  WorkArea *a = OpenPeople();
  ASSERT_TRUE(last_.ok()) << last_.ToString();
  ASSERT_TRUE(a->Seek(Value::Text("N17")).ok());  // pages cached
  auto writer_table = Table::Open(P("PEOPLE"));
  ASSERT_TRUE(writer_table.ok());
  ASSERT_TRUE((*writer_table)->LockIndex(true).ok());
  auto f = CdxFile::Open(P("PEOPLE.CDX"), false);
  ASSERT_TRUE(f.ok());
  ASSERT_TRUE((*f)->BeginUpdate().ok());
  ASSERT_TRUE(
      (*f)->FindTag("NOME")->Insert(CdxCharacterKey("ZNEW", 12), 17).ok());
  ASSERT_TRUE((*f)->HalfChanged() == false);  // its own update is running
  Status ended;
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ended = (*f)->EndUpdate();
    if (ended.ok()) ended = (*writer_table)->UnlockIndex();
  });
  Status s = a->Seek(Value::Text("ZNEW"));
  writer.join();
  ASSERT_TRUE(ended.ok()) << ended.ToString();
  ASSERT_TRUE(s.ok()) << s.ToString();
  EXPECT_TRUE(a->Found());
  EXPECT_EQ(a->RecNo(), 17u);
}

TEST_F(RepairTest, ARemovalThatFindsNoEntryIsReportedAndRepaired) {
  MakePeople(20);
  {
    auto f = CdxFile::Open(P("PEOPLE.CDX"), false);
    ASSERT_TRUE(f.ok());
    ASSERT_TRUE(
        (*f)->FindTag("NOME")->Remove(CdxCharacterKey("N7", 12), 7).ok());
  }
  WorkArea *a = OpenPeople();
  ASSERT_TRUE(last_.ok());
  ASSERT_TRUE(a->GoTo(7).ok());
  ASSERT_TRUE(a->Lock().ok());
  ASSERT_TRUE(a->PutField(1, Value::Text("SETE")).ok());
  Status s = a->Unlock();
  EXPECT_EQ(s.code(), StatusCode::kCorrupt) << s.ToString();
  // The record is written; the index was marked and the next use rebuilds it.
  ASSERT_TRUE(a->Seek(Value::Text("SETE")).ok());
  EXPECT_TRUE(a->Found());
  EXPECT_EQ(a->RecNo(), 7u);
  ExpectIndexMatchesTable(a);
}

TEST_F(RepairTest, AKilledAppenderLeavesNoLiveBlankRecord) {
  MakePeople(3);
  EXPECT_EQ(InChild([&] {
              WorkAreas mine;
              expr::Interpreter::Get().set_data(&mine);
              if (!mine.Use(P("PEOPLE")).ok()) return 1;
              if (!mine.Current()->OrdListAdd(P("PEOPLE")).ok()) return 2;
              if (!mine.Current()->Append().ok()) return 3;
              raise(SIGKILL);  // before the new record was written
              return 4;
            }),
            100 + SIGKILL);
  auto t = Table::Open(P("PEOPLE"));
  ASSERT_TRUE(t.ok());
  ASSERT_EQ((*t)->record_count(), 4u);
  Record r;
  ASSERT_TRUE((*t)->ReadRecord(4, &r).ok());
  EXPECT_TRUE(r.deleted());
  t->reset();
  WorkArea *a = OpenPeople();
  ASSERT_TRUE(last_.ok());
  ExpectIndexMatchesTable(a);
  // Written once, the appended record is live.
  ASSERT_TRUE(a->Append().ok());
  ASSERT_TRUE(a->Unlock().ok());
  ASSERT_TRUE(a->GoTo(5).ok());
  EXPECT_FALSE(a->Deleted());
}

TEST_F(RepairTest, PackZapAndSwapKeepTheFilesModeAndGroup) {
  MakePeople(6);
  // A group of ours other than the primary one, when there is one.
  gid_t groups[64];
  int n = getgroups(64, groups);
  gid_t group = getegid();
  for (int i = 0; i < n; ++i) {
    if (groups[i] != getegid()) group = groups[i];
  }
  for (const char *f : {"PEOPLE.DBF", "PEOPLE.FPT"}) {
    ASSERT_EQ(chown(P(f).c_str(), static_cast<uid_t>(-1), group), 0);
    ASSERT_EQ(chmod(P(f).c_str(), 0664), 0);
  }
  auto mode_and_group = [&](const char *f) {
    struct stat st;
    EXPECT_EQ(stat(P(f).c_str(), &st), 0);
    return std::make_pair(st.st_mode & 07777, st.st_gid);
  };
  const auto want = std::make_pair(mode_t{0664}, group);
  ASSERT_TRUE(areas_.Use(P("PEOPLE"), "", {.exclusive = true}).ok());
  WorkArea *a = areas_.Current();
  ASSERT_TRUE(a->OrdListAdd(P("PEOPLE")).ok());
  ASSERT_TRUE(a->GoTo(2).ok());
  ASSERT_TRUE(a->Delete().ok());
  ASSERT_TRUE(a->Pack().ok());
  EXPECT_EQ(mode_and_group("PEOPLE.DBF"), want);
  ASSERT_TRUE(a->Zap().ok());
  EXPECT_EQ(mode_and_group("PEOPLE.DBF"), want);
  EXPECT_EQ(mode_and_group("PEOPLE.FPT"), want);
  ASSERT_TRUE(areas_.CloseAll().ok());
}

// A swap for new files that stopped between the memo rename and the table
// rename: the old table beside the new memo file must never be opened.
TEST_F(RepairTest, AnyOpenFinishesAPendingSwap) {
  ASSERT_TRUE(
      Table::Create(P("DOCS"), {{"A", 'C', 4, 0}, {"M", 'M', 10, 0}}).ok());
  ASSERT_TRUE(
      Table::Create(P("MIG_DOCS"),
                    {{"A", 'C', 4, 0}, {"B", 'N', 3, 0}, {"M", 'M', 10, 0}})
          .ok());
  {
    auto t = Table::Open(P("MIG_DOCS"));
    ASSERT_TRUE(t.ok());
    auto n = (*t)->AppendBlank(false);
    Record r;
    ASSERT_TRUE((*t)->ReadRecord(*n, &r).ok());
    r.SetText(0, "novo");
    r.SetMemoBlock(2, *(*t)->WriteMemo("texto novo", 0));
    ASSERT_TRUE((*t)->WriteRecord(*n, r).ok());
  }
  PutBytes(P("DOCS.CDX"), "old index");
  PutBytes(P("MIG_DOCS.OK"), "FPT\n");
  // Killed after the memo rename.
  ASSERT_EQ(rename(P("MIG_DOCS.FPT").c_str(), P("DOCS.FPT").c_str()), 0);
  auto t = Table::Open(P("DOCS"));
  ASSERT_TRUE(t.ok()) << t.status().ToString();
  EXPECT_EQ((*t)->structure().size(), 3u);
  Record r;
  ASSERT_TRUE((*t)->ReadRecord(1, &r).ok());
  EXPECT_EQ(*(*t)->ReadMemo(r.MemoBlock(2)), "texto novo");
  for (const char *gone : {"MIG_DOCS.OK", "MIG_DOCS.DBF", "DOCS.CDX"}) {
    EXPECT_FALSE(std::filesystem::exists(P(gone))) << gone;
  }
}

// Two processes: one holds the table while it finishes the swap and builds
// the new index; the other waited for the table meanwhile and, once it has
// it, must find the marker gone and leave the new files alone.
TEST_F(RepairTest, ASwapFinishedWhileWaitingIsNotDoneAgain) {
  ASSERT_TRUE(Table::Create(P("DOCS"), {{"A", 'C', 4, 0}}).ok());
  ASSERT_TRUE(
      Table::Create(P("MIG_DOCS"), {{"A", 'C', 4, 0}, {"B", 'N', 3, 0}}).ok());
  PutBytes(P("MIG_DOCS.OK"), "DBF\n");
  testing::Pipe holding, go;
  testpeers::Child child;
  pid_t pid = child.Fork();
  if (pid == 0) {
    // The swapper holds the old and the new table file.
    int fd = open(P("DOCS.DBF").c_str(), O_RDWR);
    int nfd = open(P("MIG_DOCS.DBF").c_str(), O_RDWR);
    if (fd < 0 || !OfdLock(fd, kOpenByte, 1, LockKind::kExclusive, false).ok())
      _exit(1);
    if (nfd < 0 ||
        !OfdLock(nfd, kOpenByte, 1, LockKind::kExclusive, false).ok())
      _exit(1);
    holding.Send();
    go.Receive();
    if (!CompleteSwap(P("DOCS")).ok()) _exit(2);
    PutBytes(P("DOCS.CDX"), "new index");
    _exit(0);
  }
  ASSERT_EQ(holding.Receive(), 'x');
  // Marker seen; the other process finishes while this one waits.
  SetSwapLockHook([&] { go.Send(); });
  Result<bool> done = FinishPendingSwap(P("DOCS"), true);
  SetSwapLockHook(nullptr);
  EXPECT_EQ(WaitChild(pid), 0);
  ASSERT_TRUE(done.ok()) << done.status().ToString();
  EXPECT_FALSE(*done);
  EXPECT_EQ(Bytes(P("DOCS.CDX")), "new index");
  auto t = Table::Open(P("DOCS"));
  ASSERT_TRUE(t.ok());
  EXPECT_EQ((*t)->structure().size(), 2u);
}

TEST_F(RepairTest, DamagedHeadersAndMemoPointersAreCorruptNamingTheFile) {
  ASSERT_TRUE(Table::Create(P("GOOD"), {{"NOME", 'C', 8, 0},
                                        {"CODE", 'C', 8, 0},
                                        {"OBS", 'M', 10, 0}})
                  .ok());
  {
    auto t = Table::Open(P("GOOD"));
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE((*t)->AppendBlank(false).ok());
    Record r;
    ASSERT_TRUE((*t)->ReadRecord(1, &r).ok());
    r.SetMemoBlock(2, *(*t)->WriteMemo("um texto", 0));
    ASSERT_TRUE((*t)->WriteRecord(1, r).ok());
  }
  const std::string dbf = Bytes(P("GOOD.DBF")), fpt = Bytes(P("GOOD.FPT"));
  struct Case {
    const char *what;
    std::function<void(std::string &dbf, std::string &fpt)> damage;
    bool at_open;  // Corrupt from Open, else from the memo read or write
  };
  const size_t first_record = dbf.size() - 1 - (1 + 8 + 8 + 10);
  const std::vector<Case> cases = {
      {"unknown field type",
       [](std::string &d, std::string &) { d[32 + 32 + 11] = 'Q'; }, true},
      {"duplicate field names",
       [](std::string &d, std::string &) { d.replace(32 + 32, 4, "NOME"); },
       true},
      {"memo pointer with letters",
       [&](std::string &d, std::string &) {
         d.replace(first_record + 17, 10, "      1A2B");
       },
       false},
      {"memo allocation pointer past the end",
       [](std::string &, std::string &f) {
         f.replace(0, 4, std::string("\0\0\x10\0", 4));
       },
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string d = dbf, f = fpt;
    c.damage(d, f);
    PutBytes(P("BAD.DBF"), d);
    PutBytes(P("BAD.FPT"), f);
    auto t = Table::Open(P("BAD"));
    Status s = t.status();
    if (!c.at_open) {
      ASSERT_TRUE(t.ok()) << s.ToString();
      Record r;
      ASSERT_TRUE((*t)->ReadRecord(1, &r).ok());
      s = (*t)->ReadMemoField(r, 2).status();
      if (s.ok()) s = (*t)->WriteMemo(std::string(200, 'x'), 0).status();
    }
    EXPECT_EQ(s.code(), StatusCode::kCorrupt) << s.ToString();
    EXPECT_NE(s.message().find("BAD."), std::string::npos) << s.ToString();
  }
}

// RLOCK re-reads the record: changes start from what the previous holder
// wrote, not from the copy read before the lock.
TEST_F(RepairTest, LockingARecordReReadsIt) {
  MakePeople(3);
  WorkArea *a = OpenPeople();
  ASSERT_TRUE(a->GoTo(2).ok());
  EXPECT_EQ(a->GetField(1)->text(), "N2          ");
  WorkAreas other;
  expr::Interpreter::Get().set_data(&other);
  ASSERT_TRUE(other.Use(P("PEOPLE")).ok());
  WorkArea *b = other.Current();
  ASSERT_TRUE(b->OrdListAdd(P("PEOPLE")).ok());
  ASSERT_TRUE(b->GoTo(2).ok());
  ASSERT_TRUE(b->Lock().ok());
  ASSERT_TRUE(b->PutField(1, Value::Text("OUTRO")).ok());
  ASSERT_TRUE(b->Unlock().ok());
  ASSERT_TRUE(other.CloseAll().ok());
  expr::Interpreter::Get().set_data(&areas_);
  ASSERT_TRUE(a->Lock().ok());
  EXPECT_EQ(a->GetField(1)->text(), "OUTRO       ");
  ASSERT_TRUE(a->PutField(0, Value::Number(22)).ok());
  ASSERT_TRUE(a->Unlock().ok());
  ExpectIndexMatchesTable(a);
}

// An append writes the record (and the end mark) before the count: killed
// before any of its writes, the table either has the old count or a count
// whose last record is completely written.
TEST_F(RepairTest, AnAppendWritesTheRecordBeforeTheCount) {
  ASSERT_TRUE(
      Table::Create(P("LOG"), {{"SEQ", 'N', 8, 0}, {"TEXT", 'C', 40, 0}}).ok());
  auto append = [&] {
    auto t = Table::Open(P("LOG"));
    if (!t.ok()) return 1;
    Record r(&(*t)->layout());
    r.SetNumber(0, 12345678);
    r.SetText(1, std::string(40, 'z'));
    return (*t)->AppendRecord(r, true).ok() ? 0 : 2;
  };
  long start = WritesSeen();
  ASSERT_EQ(append(), 0);
  const long writes = WritesSeen() - start;
  ASSERT_GE(writes, 2);
  for (long k = 1; k <= writes; ++k) {
    SCOPED_TRACE("killed before write " + std::to_string(k));
    EXPECT_EQ(InChild([&] {
                KillAtWrite(k);
                return append();
              }),
              100 + SIGKILL);
    auto t = Table::Open(P("LOG"));
    ASSERT_TRUE(t.ok()) << t.status().ToString();
    for (uint32_t i = 1; i <= (*t)->record_count(); ++i) {
      Record r;
      ASSERT_TRUE((*t)->ReadRecord(i, &r).ok());
      EXPECT_EQ(r.Number(0), 12345678) << i;
      EXPECT_EQ(r.Text(1), std::string(40, 'z')) << i;
    }
  }
}

// A new memo block is allocated under the memo lock: every write of the
// allocation (the text at the end and the next-free pointer) happens while
// another open of the table sees the memo byte taken.
int g_probe_fd = -1;
int g_writes_unlocked = 0;
void CheckMemoLocked() {
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kMemoByte;
  fl.l_len = 1;
  if (fcntl(g_probe_fd, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK)
    ++g_writes_unlocked;
}

TEST_F(RepairTest, MemoAllocationHoldsTheMemoLock) {
  ASSERT_TRUE(Table::Create(P("NOTES"), {{"M", 'M', 10, 0}}).ok());
  auto t = Table::Open(P("NOTES"));
  ASSERT_TRUE(t.ok());
  g_probe_fd = open((*t)->path().c_str(), O_RDWR);
  ASSERT_GE(g_probe_fd, 0);
  g_writes_unlocked = 0;
  long start = WritesSeen();
  WriteHook() = &CheckMemoLocked;
  Result<uint32_t> block = (*t)->WriteMemo("a text that needs new blocks", 0);
  WriteHook() = nullptr;
  ASSERT_TRUE(block.ok());
  EXPECT_GE(WritesSeen() - start, 2);
  EXPECT_EQ(g_writes_unlocked, 0);
  close(g_probe_fd);
}

// Two processes allocate memo blocks at once: no block is handed out twice,
// every text reads back as written.
TEST_F(RepairTest, TwoProcessesWritingMemosGetTheirOwnBlocks) {
  ASSERT_TRUE(Table::Create(P("NOTES"), {{"M", 'M', 10, 0}}).ok());
  constexpr int kEach = 400;
  testing::Pipe go, results;
  std::vector<pid_t> pids;
  std::vector<testpeers::Child> children(2);
  for (int p = 0; p < 2; ++p) {
    pid_t pid = children[p].Fork();
    if (pid == 0) {
      auto t = Table::Open(P("NOTES"));
      if (!t.ok()) _exit(1);
      go.Receive();
      for (int i = 0; i < kEach; ++i) {
        std::string text = "p" + std::to_string(p) + "-" + std::to_string(i) +
                           std::string(i % 150, 'x');
        Result<uint32_t> b = (*t)->WriteMemo(text, 0);
        if (!b.ok()) _exit(2);
        uint32_t msg[2] = {*b, uint32_t(p * 100000 + i)};
        if (write(results.fd[1], msg, sizeof msg) != sizeof msg) _exit(3);
      }
      _exit(0);
    }
    pids.push_back(pid);
  }
  go.Send();
  go.Send();
  for (pid_t pid : pids) EXPECT_EQ(WaitChild(pid), 0);
  close(results.fd[1]);
  results.fd[1] = open("/dev/null", O_WRONLY);
  auto t = Table::Open(P("NOTES"));
  ASSERT_TRUE(t.ok());
  std::map<uint32_t, uint32_t> seen;
  uint32_t msg[2];
  while (read(results.fd[0], msg, sizeof msg) == sizeof msg) {
    EXPECT_TRUE(seen.emplace(msg[0], msg[1]).second)
        << "block " << msg[0] << " twice";
    int p = msg[1] / 100000, i = msg[1] % 100000;
    EXPECT_EQ(*(*t)->ReadMemo(msg[0]), "p" + std::to_string(p) + "-" +
                                           std::to_string(i) +
                                           std::string(i % 150, 'x'));
  }
  EXPECT_EQ(seen.size(), size_t{2 * kEach});
}

// The next-free pointer is trusted only inside the file: below the end
// (a writer died after its text, before the pointer) the new text goes
// after the end; past the end it is Corrupt (the damaged case above).
TEST_F(RepairTest, MemoAllocationTrustsNoPointerBelowTheEnd) {
  ASSERT_TRUE(Table::Create(P("NOTES"), {{"M", 'M', 10, 0}}).ok());
  auto t = Table::Open(P("NOTES"));
  ASSERT_TRUE(t.ok());
  uint32_t first = *(*t)->WriteMemo("first", 0);
  const std::string pointer = Bytes(P("NOTES.FPT")).substr(0, 4);
  uint32_t second =
      *(*t)->WriteMemo("second, written by a writer that died", 0);
  // That writer's pointer never reached the header.
  std::string f = Bytes(P("NOTES.FPT"));
  f.replace(0, 4, pointer);
  PutBytes(P("NOTES.FPT"), f);
  uint32_t third = *(*t)->WriteMemo("third", 0);
  EXPECT_GT(third, second);
  EXPECT_EQ(*(*t)->ReadMemo(first), "first");
  EXPECT_EQ(*(*t)->ReadMemo(second), "second, written by a writer that died");
  EXPECT_EQ(*(*t)->ReadMemo(third), "third");
}

}  // namespace
}  // namespace vendarim::dbf
