// Walks and seeks over shared orders while another process writes: every
// row that was in an order for the whole walk is met exactly once, in both
// directions, and every old key is found, whatever the writer inserts,
// removes or moves meanwhile (leaf splits, emptied leaves leaving the tree,
// the root growing).
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbf/dbf_test_util.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "peers/child.h"

namespace vendarim::dbf {
namespace {

using dbf::testing::Pipe;
using dbf::testing::WaitChild;
using expr::Value;

constexpr int kOld = 20000;
const Structure kRows = {{"ID", 'N', 8, 0}, {"NAME", 'C', 16, 0}};

// The key of old row i (1-based): old keys lie 1000 apart, so the writer's
// keys fall between them.
std::string OldName(int i) {
  char b[32];
  std::snprintf(b, sizeof b, "N%09d", i * 1000);
  return b;
}

struct Tally {
  int skipped = 0;  // old rows not met
  int twice = 0;    // old rows met more than once
  int out_of_order = 0;
  int missed = 0;   // old keys a seek did not find on their row
  std::string ToString() const {
    return "skipped " + std::to_string(skipped) + ", met twice " +
           std::to_string(twice) + ", out of order " +
           std::to_string(out_of_order) + ", seeks missed " +
           std::to_string(missed);
  }
};

// The orders walked: (tag, whether the walk meets old rows in ascending id).
struct Walked {
  const char* tag;
  bool ascending_ids;
};
constexpr Walked kOrders[] = {{"NAME", true}, {"ID", true}, {"NAMEDESC", false}};

void CreateTable(const std::string& path) {
  ASSERT_TRUE(Table::Create(path, kRows).ok());
  expr::Interpreter::Get().Reset();
  WorkAreas areas;
  expr::Interpreter::Get().set_data(&areas);
  ASSERT_TRUE(areas.Use(path, "", {.exclusive = true}).ok());
  WorkArea* a = areas.Current();
  for (int i = 1; i <= kOld; ++i) {
    ASSERT_TRUE(a->Append().ok());
    ASSERT_TRUE(a->PutField(0, Value::Number(i)).ok());
    ASSERT_TRUE(a->PutField(1, Value::Text(OldName(i))).ok());
  }
  ASSERT_TRUE(a->OrdCreate({.tag = "NAME", .key = "NAME"}).ok());
  ASSERT_TRUE(a->OrdCreate({.tag = "ID", .key = "ID"}).ok());
  ASSERT_TRUE(a->OrdCreate({.tag = "NAMEDESC", .key = "NAME",
                            .descending = true}).ok());
  ASSERT_TRUE(areas.CloseAll().ok());
  expr::Interpreter::Get().set_data(nullptr);
}

bool StopAsked(const Pipe& stop) {
  pollfd p{stop.fd[0], POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

// The other station: puts rows whose keys fall in clusters between two old
// keys (the leaves there split), then moves the cluster's keys past every
// old key and deletes those rows (the leaves holding only them empty and
// leave the tree). The first clusters are appended (ids grow past the old
// ones: the last leaf splits, the root grows); later ones reuse those rows,
// so the table stops growing and a walk's length stays bounded. It writes
// for a few seconds at most (a station that never pauses would keep a
// reader waiting for the index byte all along), or until told to stop.
// Exits with the number of changes made.
[[noreturn]] void Writer(const std::string& path, Pipe& started, Pipe& stop,
                         unsigned seed) {
  expr::Interpreter::Get().Reset();
  WorkAreas areas;
  expr::Interpreter::Get().set_data(&areas);
  if (!areas.Use(path).ok()) _exit(1);
  WorkArea* a = areas.Current();
  if (!a->OrdListAdd(path).ok()) _exit(2);
  std::mt19937 rng(seed);
  constexpr size_t kClusters = 20, kClusterRows = 120;
  std::vector<std::vector<uint32_t>> clusters;
  long changes = 0;
  int id = kOld;
  started.Send();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  while (!StopAsked(stop) && std::chrono::steady_clock::now() < end) {
    const int gap = std::uniform_int_distribution<int>(1, kOld - 1)(rng);
    const bool fresh = clusters.size() < kClusters;
    if (fresh) clusters.emplace_back();
    std::vector<uint32_t>& cluster = clusters[fresh ? clusters.size() - 1
                                                    : changes % kClusters];
    for (size_t j = 0; j < kClusterRows; ++j) {
      char name[32];
      std::snprintf(name, sizeof name, "N%09d", gap * 1000 + 1 + int(j));
      Status s;
      if (fresh) {
        while ((s = a->Append()).code() == StatusCode::kBusy) {
        }
        if (s.ok()) s = a->PutField(0, Value::Number(++id));
      } else {
        s = a->GoTo(cluster[j]);
        if (s.ok()) s = a->Lock(true);
      }
      if (!s.ok() || !a->PutField(1, Value::Text(name)).ok() ||
          !a->Unlock().ok()) {
        _exit(3);
      }
      if (fresh) cluster.push_back(a->RecNo());
      ++changes;
    }
    for (uint32_t r : cluster) {
      char name[32];
      std::snprintf(name, sizeof name, "Z%09u", r);
      if (!a->GoTo(r).ok() || !a->Lock(true).ok() ||
          !a->PutField(1, Value::Text(name)).ok() ||
          (fresh && !a->Delete().ok()) || !a->Unlock().ok()) {
        _exit(4);
      }
      ++changes;
    }
  }
  _exit(areas.CloseAll().ok() && changes > 0 ? 0 : 5);
}

// One walk of an order from one end to the other: where each move landed
// goes to `met` (an old row's id, 0 for a row of the writer's).
void WalkOrder(WorkArea* a, bool forward, long step, std::vector<int>* met) {
  met->clear();
  ASSERT_TRUE((forward ? a->GoTop() : a->GoBottom()).ok());
  while (!(forward ? a->Eof() : a->Bof())) {
    auto id = a->GetField(0);
    ASSERT_TRUE(id.ok());
    met->push_back(id->number() <= kOld ? static_cast<int>(id->number()) : 0);
    Status s = a->Skip(forward ? step : -step);
    ASSERT_TRUE(s.ok()) << s.ToString();
    if (!forward && a->Bof()) break;
  }
}

// Counts against the old rows: each met once, in the order's sequence; a
// walk of steps of `step` rows passes at most `step` old rows per step.
void Check(const std::vector<int>& met, bool ascending, long step,
           Tally* t) {
  std::vector<int> times(kOld + 1, 0);
  int last = 0;
  long moves = 0;  // since the last old row
  for (int id : met) {
    ++moves;
    if (id == 0) continue;
    if (++times[id] == 2) ++t->twice;
    if (last != 0) {
      const long d = ascending ? id - last : last - id;
      if (d <= 0 || (step > 1 && d > step * moves)) ++t->out_of_order;
    }
    last = id;
    moves = 0;
  }
  if (step == 1) {
    for (int i = 1; i <= kOld; ++i) t->skipped += times[i] == 0;
  }
}

TEST(ConcurrentWalkTest, WalksAndSeeksMeetEveryOldRowWhileAnotherProcessWrites) {
  std::string dir = testing::MakeTempDir("walk-writer");
  const std::string path = dir + "/ROWS";
  CreateTable(path);
  if (HasFatalFailure()) return;

  Pipe started, stop;
  testpeers::Child child;
  pid_t pid = child.Fork();
  if (pid == 0) Writer(path, started, stop, std::random_device{}());
  ASSERT_EQ(started.Receive(), 'x');

  expr::Interpreter::Get().Reset();
  WorkAreas areas;
  expr::Interpreter::Get().set_data(&areas);
  areas.set_hide_deleted(false);
  ASSERT_TRUE(areas.Use(path).ok());
  WorkArea* a = areas.Current();
  ASSERT_TRUE(a->OrdListAdd(path).ok());
  Tally t;
  std::vector<int> met;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (const Walked& o : kOrders) {
      SCOPED_TRACE(o.tag);
      ASSERT_TRUE(a->SetOrder(o.tag).ok());
      for (bool forward : {true, false}) {
        WalkOrder(a, forward, 1, &met);
        if (HasFatalFailure()) return;
        Check(met, o.ascending_ids == forward, 1, &t);
      }
      WalkOrder(a, true, 7, &met);
      if (HasFatalFailure()) return;
      Check(met, o.ascending_ids, 7, &t);
    }
    ASSERT_TRUE(a->SetOrder("NAME").ok());
    for (int i = 1; i <= kOld; ++i) {
      ASSERT_TRUE(a->Seek(Value::Text(OldName(i))).ok());
      auto id = a->GetField(0);
      if (!a->Found() || !id.ok() || id->number() != i) ++t.missed;
    }
    ASSERT_TRUE(a->SetOrder("ID").ok());
    for (int i = 1; i <= kOld; i += 7) {
      ASSERT_TRUE(a->Seek(Value::Number(i)).ok());
      if (!a->Found() || a->RecNo() != uint32_t(i)) ++t.missed;
    }
  }
  stop.Send();
  EXPECT_EQ(WaitChild(pid), 0);
  EXPECT_EQ(t.ToString(), Tally{}.ToString());
  ASSERT_TRUE(areas.CloseAll().ok());
  expr::Interpreter::Get().set_data(nullptr);
}

}  // namespace
}  // namespace vendarim::dbf
