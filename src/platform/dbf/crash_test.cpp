// Writers killed while they append, edit an indexed field, delete or pack a
// table with an index tag: at random moments (a seeded random schedule; the
// seed is printed and VENDARIM_CRASH_SEED replays it) and before every
// single write of each kind of change (the write seam of the file layer).
// Tag builds, into the table's index file and into a new one, are killed
// before every write too: afterwards the new tag is either absent or
// complete, and the next edit goes through.
// After each kill the next open repairs what needs repair and then: the
// tag holds exactly one entry per record with the record's key, every live
// record is found by its key, no committed change is lost, and no blank
// record is live. The next exclusive open removes every file the killed
// writer left beside the table (a pack's new table, a new index file never
// renamed into place, an index file made without a tag yet); a file a live
// writer is making is left alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "dbf/cdx/cdx.h"
#include "dbf/cdx/write_fault.h"
#include "dbf/dbf_test_util.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "peers/child.h"

namespace vendarim::dbf {
namespace {

using expr::Value;
using testing::Pipe;
using testing::WaitChild;

const Structure kItems = {
    {"ID", 'N', 8, 0}, {"NOME", 'C', 10, 0}, {"OBS", 'C', 20, 0}};

// A change and its record: id, and the key it gets (appends and edits).
struct Op {
  char kind = 0;  // 'A'ppend, 'E'dit the key, 'D'elete, 'P'ack
  int32_t id = 0;
  int32_t key = 0;
};
std::string KeyText(int32_t key) {
  char b[16];
  std::snprintf(b, sizeof b, "K%08d", key);
  return b;
}

// id -> key of every live record, as committed.
using Model = std::map<int32_t, int32_t>;

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::MakeTempDir("crash");
    ASSERT_TRUE(Table::Create(dir_ + "/ITEMS", kItems).ok());
    WorkAreas areas;
    expr::Interpreter::Get().Reset();
    expr::Interpreter::Get().set_data(&areas);
    ASSERT_TRUE(areas.Use(dir_ + "/ITEMS", "", {.exclusive = true}).ok());
    ASSERT_TRUE(
        areas.Current()->OrdCreate({.tag = "NOME", .key = "NOME"}).ok());
    ASSERT_TRUE(areas.CloseAll().ok());
    expr::Interpreter::Get().set_data(nullptr);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Opens ITEMS with its index in `areas` (shared or exclusive).
  Status Open(WorkAreas &areas, bool exclusive) {
    expr::Interpreter::Get().set_data(&areas);
    VND_RETURN_IF_ERROR(
        areas.Use(dir_ + "/ITEMS", "", {.exclusive = exclusive}));
    return areas.Current()->OrdListAdd(dir_ + "/ITEMS");
  }

  // Opens ITEMS exclusively and closes it again (what a pack, a re-index
  // or the daily check does first).
  void OpenExclusively() {
    WorkAreas areas;
    expr::Interpreter::Get().set_data(&areas);
    Status s = areas.Use(dir_ + "/ITEMS", "", {.exclusive = true});
    EXPECT_TRUE(s.ok()) << s.ToString();
    EXPECT_TRUE(areas.CloseAll().ok());
    expr::Interpreter::Get().set_data(nullptr);
  }

  // Files of the test folder written beside a table or index file and not
  // renamed into place: "<name>.PK$", "<name>.CDX.tmp<digits>".
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> found;
    for (const auto &f : std::filesystem::directory_iterator(dir_)) {
      std::string name = f.path().filename().string();
      if (name.ends_with(".PK$") || name.find(".CDX.tmp") != std::string::npos) {
        found.push_back(name);
      }
    }
    return found;
  }

  // The bytes of a file of the test folder.
  std::string Bytes(const std::string &f) const {
    std::ifstream in(dir_ + "/" + f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // A change run in a child process; with `open_first` ITEMS is opened
  // shared before it, outside what is counted or killed.
  using Change = std::function<Status(WorkAreas &)>;

  // How many writes `change` makes, counted in a child (0 when it failed).
  int32_t WritesOf(bool open_first, const Change &change) {
    Pipe count;
    testpeers::Child child;
    pid_t pid = child.Fork();
    if (pid == 0) {
      WorkAreas areas;
      if (open_first && !Open(areas, false).ok()) _exit(1);
      long start = WritesSeen();
      if (!change(areas).ok()) _exit(2);
      int32_t n = static_cast<int32_t>(WritesSeen() - start);
      if (write(count.fd[1], &n, 4) != 4) _exit(3);
      _exit(0);
    }
    EXPECT_EQ(WaitChild(pid), 0);
    int32_t writes = 0;
    EXPECT_EQ(read(count.fd[0], &writes, 4), 4);
    return writes;
  }

  // Runs `change` in a child that the write layer kills before its k-th
  // write; the child's exit status as WaitChild gives it.
  int KilledBeforeWrite(long k, bool open_first, const Change &change) {
    testpeers::Child child;
    pid_t pid = child.Fork();
    if (pid == 0) {
      WorkAreas areas;
      if (open_first && !Open(areas, false).ok()) _exit(1);
      KillAtWrite(k);
      (void)change(areas);
      _exit(0);
    }
    return WaitChild(pid);
  }

  // Carries out one change completely (written and unlocked).
  Status Run(WorkAreas &areas, const Op &op, const Model &model) {
    WorkArea *a = areas.Current();
    switch (op.kind) {
      case 'A':
        VND_RETURN_IF_ERROR(a->Append(true));
        VND_RETURN_IF_ERROR(a->PutField(0, Value::Number(op.id)));
        VND_RETURN_IF_ERROR(a->PutField(1, Value::Text(KeyText(op.key))));
        VND_RETURN_IF_ERROR(
            a->PutField(2, Value::Text("item " + std::to_string(op.id))));
        return a->Unlock();
      case 'E':
      case 'D': {
        VND_RETURN_IF_ERROR(a->Seek(Value::Text(KeyText(model.at(op.id)))));
        if (!a->Found())
          return NotFound("no key for id " + std::to_string(op.id));
        VND_RETURN_IF_ERROR(a->Lock(true));
        if (op.kind == 'E') {
          VND_RETURN_IF_ERROR(a->PutField(1, Value::Text(KeyText(op.key))));
        } else {
          VND_RETURN_IF_ERROR(a->Delete());
        }
        return a->Unlock();
      }
      default:
        VND_RETURN_IF_ERROR(areas.CloseAll());
        VND_RETURN_IF_ERROR(Open(areas, true));
        VND_RETURN_IF_ERROR(areas.Current()->Pack());
        VND_RETURN_IF_ERROR(areas.CloseAll());
        return Open(areas, false);
    }
  }

  // The checks after a kill; `in_flight` is the change the writer was in
  // (it may have happened or not). Returns the model as found.
  Model Verify(const Model &model, const std::optional<Op> &in_flight) {
    Model found;
    WorkAreas areas;
    Status s = Open(areas, false);
    EXPECT_TRUE(s.ok()) << s.ToString();
    if (!s.ok()) return model;
    WorkArea *a = areas.Current();
    std::map<uint32_t, std::string> records;
    std::map<int32_t, std::pair<uint32_t, std::string>> live;
    {
      auto t = Table::Open(dir_ + "/ITEMS", {.read_only = true});
      EXPECT_TRUE(t.ok());
      Record r;
      for (uint32_t i = 1; t.ok() && i <= (*t)->record_count(); ++i) {
        EXPECT_TRUE((*t)->ReadRecord(i, &r).ok());
        records[i] = r.Text(1);
        if (r.deleted()) continue;
        int32_t id = static_cast<int32_t>(r.Number(0));
        EXPECT_NE(id, 0) << "a blank record is live: " << i;
        EXPECT_TRUE(live.emplace(id, std::make_pair(i, r.Text(1))).second)
            << "id twice " << id;
      }
    }
    // The tag: one entry per record, with its key.
    {
      auto cdx = CdxFile::Open(dir_ + "/ITEMS.CDX", true);
      EXPECT_TRUE(cdx.ok());
      if (cdx.ok()) {
        EXPECT_FALSE((*cdx)->HalfChanged());
        EXPECT_TRUE((*cdx)->Check().ok()) << (*cdx)->Check().ToString();
        std::map<uint32_t, std::string> entries;
        CdxTag *tag = (*cdx)->FindTag("NOME");
        auto first = tag->First();
        EXPECT_TRUE(first.ok());
        CdxEntry e = first->value_or(CdxEntry{});
        for (bool more = first->has_value(); more;
             more = tag->Step(e).value_or(false)) {
          EXPECT_TRUE(entries.emplace(e.recno, e.key).second);
        }
        EXPECT_EQ(entries, records);
      }
    }
    // Every live record by its key.
    for (const auto &[id, where] : live) {
      EXPECT_TRUE(a->Seek(Value::Text(where.second)).ok());
      EXPECT_TRUE(a->Found() && a->RecNo() == where.first) << where.second;
      found[id] = std::atoi(where.second.c_str() + 1);
    }
    // Nothing committed is lost; only the change in flight may differ.
    Model expected = model;
    for (const auto &[id, key] : model) {
      bool touched = in_flight && in_flight->id == id;
      auto it = found.find(id);
      if (touched && in_flight->kind == 'D' && it == found.end()) {
        expected.erase(id);
        continue;
      }
      if (it == found.end()) {
        ADD_FAILURE() << "lost id " << id;
        continue;
      }
      if (touched && in_flight->kind == 'E' && it->second == in_flight->key) {
        expected[id] = in_flight->key;
        continue;
      }
      EXPECT_EQ(it->second, key) << "id " << id;
    }
    for (const auto &[id, key] : found) {
      if (model.count(id)) continue;
      // Only the record of an append in flight, complete.
      EXPECT_TRUE(in_flight && in_flight->kind == 'A' && in_flight->id == id &&
                  in_flight->key == key)
          << "unexpected id " << id;
      expected[id] = key;
    }
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(areas.CloseAll().ok());
    expr::Interpreter::Get().set_data(nullptr);
    return found;
  }

  std::string dir_;
};

// The random schedule: each round a writer runs a random mix of changes
// and is killed a random number of changes and microseconds in. 150 rounds
// with about 12 changes each put kills in every phase of every kind of
// change many times over (the seam test below covers each write exactly).
TEST_F(CrashTest, WritersKilledAtRandomMoments) {
  unsigned seed = std::random_device{}();
  if (const char *s = std::getenv("VENDARIM_CRASH_SEED"))
    seed = std::strtoul(s, nullptr, 10);
  std::printf("crash test seed %u (VENDARIM_CRASH_SEED=%u replays it)\n", seed,
              seed);
  RecordProperty("seed", std::to_string(seed));
  std::mt19937 rng(seed);
  Model model;
  int32_t next_id = 1, next_key = 1;
  constexpr int kRounds = 150;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round) + ", seed " +
                 std::to_string(seed));
    // The schedule of this round, decided here so the parent knows it.
    std::vector<Op> ops;
    Model m = model;
    for (int i = 0; i < 12; ++i) {
      int dice = std::uniform_int_distribution<int>(0, 99)(rng);
      if (m.empty() || dice < 45) {
        Op op{'A', next_id++, next_key++};
        m[op.id] = op.key;
        ops.push_back(op);
      } else if (dice < 80) {
        auto it = std::next(m.begin(), std::uniform_int_distribution<size_t>(
                                           0, m.size() - 1)(rng));
        Op op{'E', it->first, next_key++};
        it->second = op.key;
        ops.push_back(op);
      } else if (dice < 93) {
        auto it = std::next(m.begin(), std::uniform_int_distribution<size_t>(
                                           0, m.size() - 1)(rng));
        ops.push_back({'D', it->first, 0});
        m.erase(it);
      } else {
        ops.push_back({'P', 0, 0});
      }
    }
    const int kill_after = std::uniform_int_distribution<int>(0, 12)(rng);
    const int delay_us = std::uniform_int_distribution<int>(0, 3000)(rng);
    Pipe go, done;
    testpeers::Child child;
    pid_t pid = child.Fork();
    if (pid == 0) {
      WorkAreas areas;
      if (!Open(areas, false).ok()) _exit(1);
      Model cm = model;
      for (const Op &op : ops) {
        if (go.Receive() != 'x') _exit(5);  // one change at a time
        if (!Run(areas, op, cm).ok()) _exit(2);
        if (op.kind == 'A' || op.kind == 'E') cm[op.id] = op.key;
        if (op.kind == 'D') cm.erase(op.id);
        done.Send();
      }
      _exit(0);
    }
    // Kill during change number kill_after (or let the round finish).
    int finished = 0;
    std::optional<Op> in_flight;
    for (; finished < kill_after && finished < int(ops.size()); ++finished) {
      go.Send();
      ASSERT_EQ(done.Receive(), 'x');
    }
    if (finished < int(ops.size())) {
      go.Send();
      usleep(delay_us);
      kill(pid, SIGKILL);
      in_flight = ops[finished];
      int code = WaitChild(pid);
      ASSERT_TRUE(code == 100 + SIGKILL || code == 0) << code;
      close(done.fd[1]);
      done.fd[1] = -1;
      if (done.Receive() == 'x') {  // it finished before the kill
        ++finished;
        in_flight.reset();
      }
    } else {
      ASSERT_EQ(WaitChild(pid), 0);
    }
    for (int i = 0; i < finished; ++i) {
      const Op &op = ops[i];
      if (op.kind == 'A' || op.kind == 'E') model[op.id] = op.key;
      if (op.kind == 'D') model.erase(op.id);
    }
    model = Verify(model, in_flight);
    OpenExclusively();
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
    if (HasFatalFailure()) return;
  }
}

// The seam: each kind of change, killed before each of its writes in turn,
// from the same starting table.
TEST_F(CrashTest, WritersKilledBeforeEveryWrite) {
  Model base;
  {
    WorkAreas areas;
    ASSERT_TRUE(Open(areas, false).ok());
    for (int32_t id = 1; id <= 40; ++id) {
      ASSERT_TRUE(Run(areas, {'A', id, id * 10}, base).ok());
      base[id] = id * 10;
    }
    for (int32_t id : {3, 17, 30}) {
      ASSERT_TRUE(Run(areas, {'D', id, 0}, base).ok());
      base.erase(id);
    }
    ASSERT_TRUE(areas.CloseAll().ok());
    expr::Interpreter::Get().set_data(nullptr);
  }
  const std::string dbf0 = Bytes("ITEMS.DBF"), cdx0 = Bytes("ITEMS.CDX");
  auto restore = [&] {
    std::ofstream(dir_ + "/ITEMS.DBF", std::ios::binary | std::ios::trunc)
        << dbf0;
    std::ofstream(dir_ + "/ITEMS.CDX", std::ios::binary | std::ios::trunc)
        << cdx0;
  };
  const std::vector<Op> kinds = {
      {'A', 100, 1000}, {'E', 8, 2000}, {'D', 9, 0}, {'P', 0, 0}};
  long total = 0;
  for (const Op &op : kinds) {
    const Change change = [&](WorkAreas &areas) { return Run(areas, op, base); };
    restore();
    const int32_t writes = WritesOf(/*open_first=*/true, change);
    ASSERT_GT(writes, 0);
    total += writes;
    for (long k = 1; k <= writes; ++k) {
      SCOPED_TRACE(std::string("change ") + op.kind + " killed before write " +
                   std::to_string(k) + " of " + std::to_string(writes));
      restore();
      ASSERT_EQ(KilledBeforeWrite(k, /*open_first=*/true, change), 100 + SIGKILL);
      Verify(base, op);
      OpenExclusively();
      EXPECT_EQ(Leftovers(), std::vector<std::string>());
      if (HasFatalFailure()) return;
    }
  }
  std::printf("%ld kills, one before each write of the four kinds of change\n",
              total);
}

// A tag build killed before each of its writes, into the index file the
// table already has and into a new one. After the kill the next open
// repairs what needs it; every tag of every index file then holds one entry
// per record with the record's key (the new tag may be missing, never
// partly filled), and an edit of the table goes through.
TEST_F(CrashTest, TagBuildKilledBeforeEveryWrite) {
  constexpr int32_t kRecords = 3000;
  {
    WorkAreas areas;
    ASSERT_TRUE(Open(areas, true).ok());
    Model none;
    for (int32_t id = 1; id <= kRecords; ++id) {
      ASSERT_TRUE(Run(areas, {'A', id, (id * 7919) % 100000}, none).ok());
    }
    ASSERT_TRUE(areas.CloseAll().ok());
    expr::Interpreter::Get().set_data(nullptr);
  }
  const std::string dbf0 = Bytes("ITEMS.DBF"), cdx0 = Bytes("ITEMS.CDX");
  auto restore = [&](bool with_index) {
    for (const auto &f : std::filesystem::directory_iterator(dir_)) {
      std::filesystem::remove(f.path());
    }
    std::ofstream(dir_ + "/ITEMS.DBF", std::ios::binary) << dbf0;
    if (with_index) std::ofstream(dir_ + "/ITEMS.CDX", std::ios::binary) << cdx0;
  };
  // The key each tag gives a record.
  auto key_of = [](const std::string &tag, const Record &r) {
    if (tag == "NOME") return r.Text(1);
    if (tag == "OBS") return r.Text(2);
    return CdxNumericKey(r.Number(0));
  };
  const std::vector<std::string> tags = {"NOME", "OBS", "ID"};
  struct Build {
    const char *what;
    OrderSpec spec;
    bool table_has_index = true;
  };
  const std::vector<Build> builds = {
      {"into the table's index file", {.tag = "OBS", .key = "OBS"}},
      {"into a new index file", {.bag = "EXTRA", .tag = "ID", .key = "ID"}},
      {"into the table's own index file, made new", {.tag = "NOME", .key = "NOME"},
       false},
  };
  long total = 0;
  for (const Build &b : builds) {
    // The build opens the table exclusively itself, inside what is counted.
    const Change build = [&](WorkAreas &areas) -> Status {
      expr::Interpreter::Get().set_data(&areas);
      VND_RETURN_IF_ERROR(
          areas.Use(dir_ + "/ITEMS", "", {.exclusive = true}));
      if (b.table_has_index) {
        VND_RETURN_IF_ERROR(areas.Current()->OrdListAdd(dir_ + "/ITEMS"));
      }
      OrderSpec s = b.spec;
      if (!s.bag.empty()) s.bag = dir_ + "/" + s.bag;
      return areas.Current()->OrdCreate(s);
    };
    restore(b.table_has_index);
    const int32_t writes = WritesOf(/*open_first=*/false, build);
    ASSERT_GT(writes, 0);
    total += writes;
    for (long k = 1; k <= writes; ++k) {
      SCOPED_TRACE(std::string("tag build ") + b.what + " killed before write " +
                   std::to_string(k) + " of " + std::to_string(writes));
      restore(b.table_has_index);
      ASSERT_EQ(KilledBeforeWrite(k, /*open_first=*/false, build), 100 + SIGKILL);
      // The next exclusive open removes what the build left beside the
      // table; an index file of its own without a tag counts as missing.
      OpenExclusively();
      EXPECT_EQ(Leftovers(), std::vector<std::string>());
      const bool own = std::filesystem::exists(dir_ + "/ITEMS.CDX");
      EXPECT_TRUE(own || !b.table_has_index);
      // The next open repairs (the new index file too, when it is there).
      WorkAreas areas;
      expr::Interpreter::Get().set_data(&areas);
      ASSERT_TRUE(areas.Use(dir_ + "/ITEMS", "").ok());
      WorkArea *a = areas.Current();
      if (own) ASSERT_TRUE(a->OrdListAdd(dir_ + "/ITEMS").ok());
      const bool extra = std::filesystem::exists(dir_ + "/EXTRA.CDX");
      if (extra) {
        ASSERT_TRUE(a->OrdListAdd(dir_ + "/EXTRA").ok());
      }
      std::map<std::string, std::map<uint32_t, std::string>> want;
      {
        auto t = Table::Open(dir_ + "/ITEMS", {.read_only = true});
        ASSERT_TRUE(t.ok());
        ASSERT_EQ((*t)->record_count(), uint32_t(kRecords));
        Record r;
        for (uint32_t i = 1; i <= (*t)->record_count(); ++i) {
          ASSERT_TRUE((*t)->ReadRecord(i, &r).ok());
          for (const std::string &tag : tags) want[tag][i] = key_of(tag, r);
        }
      }
      for (std::string file : {"ITEMS.CDX", "EXTRA.CDX"}) {
        if (file == "EXTRA.CDX" && !extra) continue;
        if (file == "ITEMS.CDX" && !own) continue;
        auto cdx = CdxFile::Open(dir_ + "/" + file, true);
        ASSERT_TRUE(cdx.ok()) << file;
        EXPECT_FALSE((*cdx)->HalfChanged()) << file;
        // The table's own index file holds its tag (one without a tag was
        // removed as what a killed creation leaves).
        if (file == "ITEMS.CDX") EXPECT_FALSE((*cdx)->tags().empty());
        EXPECT_TRUE((*cdx)->Check().ok()) << (*cdx)->Check().ToString();
        for (CdxTag *tag : (*cdx)->tags()) {
          std::map<uint32_t, std::string> got;
          auto first = tag->First();
          EXPECT_TRUE(first.ok());
          CdxEntry e = first->value_or(CdxEntry{});
          for (bool more = first->has_value(); more;
               more = tag->Step(e).value_or(false)) {
            EXPECT_TRUE(got.emplace(e.recno, e.key).second);
          }
          EXPECT_EQ(got, want[tag->info().name])
              << file << " tag " << tag->info().name;
        }
      }
      // An edit of a record with every order open goes through.
      ASSERT_TRUE(a->GoTo(kRecords / 2).ok());
      ASSERT_TRUE(a->Lock(true).ok());
      Status s = a->PutField(2, Value::Text("edited"));
      if (s.ok()) s = a->Unlock();
      EXPECT_TRUE(s.ok()) << s.ToString();
      ASSERT_TRUE(areas.CloseAll().ok());
      expr::Interpreter::Get().set_data(nullptr);
      if (HasFatalFailure()) return;
    }
  }
  std::printf("%ld kills, one before each write of the three tag builds\n",
              total);
}

// A new index file being written beside its final name while another
// process opens the table exclusively: its file stays (the clean-up only
// takes what a dead writer left), and the writer finishes. A file left by
// a dead writer goes in the same clean-up.
int g_hold_fd = -1;
int g_resume_fd = -1;
void PauseBeforeRename() {
  WriteHook() = nullptr;
  char c = 'w';
  if (write(g_hold_fd, &c, 1) != 1) _exit(4);
  if (read(g_resume_fd, &c, 1) != 1) _exit(5);
}

TEST_F(CrashTest, LiveWritersFileIsNotRemoved) {
  // What a writer killed before its rename left.
  std::ofstream(dir_ + "/OLD.CDX.tmp123456") << "half a file";
  Pipe paused, resume;
  testpeers::Child child;
  pid_t pid = child.Fork();
  if (pid == 0) {
    // Only the parent keeps these ends, so the child's wait ends (the read
    // sees the end of the pipe) when the parent stops early.
    close(paused.fd[0]);
    close(resume.fd[1]);
    paused.fd[0] = resume.fd[1] = -1;
    g_hold_fd = paused.fd[1];
    g_resume_fd = resume.fd[0];
    WriteHook() = PauseBeforeRename;  // Create's last write is its rename
    _exit(CdxFile::Create(dir_ + "/EXTRA.CDX").ok() ? 0 : 1);
  }
  ASSERT_EQ(paused.Receive(), 'w');
  std::vector<std::string> live = Leftovers();
  ASSERT_EQ(live.size(), 2u);
  OpenExclusively();
  // The live writer's file is there still; the dead one's is gone.
  std::vector<std::string> after = Leftovers();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_TRUE(after[0].starts_with("EXTRA.CDX.tmp")) << after[0];
  resume.Send();
  ASSERT_EQ(WaitChild(pid), 0);
  EXPECT_EQ(Leftovers(), std::vector<std::string>());
  auto cdx = CdxFile::Open(dir_ + "/EXTRA.CDX", true);
  EXPECT_TRUE(cdx.ok());
}

}  // namespace
}  // namespace vendarim::dbf
