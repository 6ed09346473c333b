#include "os/held_temporary.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "os/files.h"
#include "peers/child.h"

namespace vendarim::os {
namespace {

class HeldTemporaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vnd-held-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::set<std::string> Names() const {
    auto all = ListMatching(dir_, "*");
    std::set<std::string> out(all->begin(), all->end());
    // Folders too: a companion may be one.
    for (const char* d : {"A.ZIP.tmp7.d"}) {
      struct stat st {};
      if (stat((dir_ + "/" + d).c_str(), &st) == 0) out.insert(d);
    }
    return out;
  }
  void Touch(const std::string& name) const { std::ofstream(dir_ + "/" + name) << "x"; }

  // A writer killed while it held its temporary and a companion of it.
  std::string KilledWriter(const std::string& target) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    testpeers::Child child;
    pid_t pid = child.Fork();
    if (pid == 0) {
      auto t = HeldTemporary::Create(dir_ + "/" + target);
      std::string name = t.ok() ? t->path().substr(dir_.size() + 1) : "";
      if (t.ok()) std::ofstream(t->Companion("z.Ab12Cd")) << "partial";
      (void)!write(fds[1], name.data(), name.size());
      close(fds[1]);
      pause();
      _exit(0);
    }
    close(fds[1]);
    char buf[256];
    ssize_t n = read(fds[0], buf, sizeof buf);
    close(fds[0]);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
  }

  std::string dir_;
};

// A dead writer's temporary and companions go; a live one's stay, and so
// do the files of stems the caller did not name and ordinary files.
TEST_F(HeldTemporaryTest, CleanUpRemovesOnlyDeadWritersFiles) {
  const std::string dead = KilledWriter("A.ZIP");
  ASSERT_FALSE(dead.empty());
  auto live = HeldTemporary::Create(dir_ + "/A.ZIP");
  ASSERT_TRUE(live.ok()) << live.status().ToString();
  std::ofstream(live->Companion("z.Xy98Zw")) << "being written";
  const std::string live_name = live->path().substr(dir_.size() + 1);
  // Companions whose temporary is gone (an older writer's leftovers), one
  // of them a folder; a foreign stem; files that only look alike.
  Touch("A.ZIP.tmp123456.Qw12Er");
  ASSERT_EQ(mkdir((dir_ + "/A.ZIP.tmp7.d").c_str(), 0700), 0);
  Touch("A.ZIP.tmp7.d/A.DBF");
  Touch("B.CDX.tmp99");
  Touch("A.ZIP");
  Touch("A.ZIP.tmp");
  Touch("A.ZIP.tmpX1");

  auto removed = RemoveDeadTemporaries(
      dir_, [](std::string_view stem) { return stem == "A.ZIP"; });
  ASSERT_TRUE(removed.ok()) << removed.status().ToString();
  EXPECT_EQ(*removed, 3);
  EXPECT_EQ(Names(), (std::set<std::string>{"A.ZIP", "A.ZIP.tmp", "A.ZIP.tmpX1",
                                            "B.CDX.tmp99", live_name,
                                            live_name + ".z.Xy98Zw"}));

  // Committed, the live one leaves nothing beside its final name.
  live->Discard();
  EXPECT_EQ(Names(), (std::set<std::string>{"A.ZIP", "A.ZIP.tmp", "A.ZIP.tmpX1",
                                            "B.CDX.tmp99"}));
  auto again = HeldTemporary::Create(dir_ + "/C.DAT");
  ASSERT_TRUE(again.ok());
  std::ofstream(again->path()) << "done";
  ASSERT_TRUE(again->Commit(dir_ + "/C.DAT").ok());
  EXPECT_TRUE(FileExists(dir_ + "/C.DAT"));
  EXPECT_EQ(Names().size(), 5u);
}

TEST_F(HeldTemporaryTest, CloneFileKeepsBytesAndTime) {
  std::ofstream(dir_ + "/S.DBF") << std::string(100000, 'q') << "end";
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir_ + "/S.DBF").c_str(), times, 0), 0);
  Touch("T.DBF");
  ASSERT_TRUE(CloneFile(dir_ + "/S.DBF", dir_ + "/T.DBF").ok());
  std::ifstream in(dir_ + "/T.DBF");
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes, std::string(100000, 'q') + "end");
  struct stat st {};
  ASSERT_EQ(stat((dir_ + "/T.DBF").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(CloneFile(dir_ + "/NONE", dir_ + "/U").code(), StatusCode::kNotFound);
}

}  // namespace
}  // namespace vendarim::os
