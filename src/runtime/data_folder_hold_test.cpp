// The data folder's maintenance hold between real processes: stations are
// forked children that take the hold of a folder and keep it until told to
// let go; the test's own process is one more station.

#include "runtime/data_folder_hold.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "base/cp850.h"
#include "peers/child.h"
#include "peers/peer.h"
#include "ui/tables.h"

namespace vendarim::runtime {
namespace {

using namespace vendarim::literals;
using testpeers::Child;
using testpeers::TempDir;

// What a station found when it tried the hold of its folder.
enum class Found : char { kHeld = 'h', kElsewhere = 'e', kFault = 'f' };

Found TryIn(const std::string& folder) {
  ui::TheWorkAreas().set_default_dir(folder);
  MaintenanceHold hold = MaintenanceHold::Try();
  // A hold that is neither held nor elsewhere says why.
  if (!hold.held() && !hold.elsewhere()) {
    EXPECT_FALSE(hold.fault().empty());
  }
  return hold.held() ? Found::kHeld : hold.elsewhere() ? Found::kElsewhere : Found::kFault;
}

// Another station: a child that tries the hold of `folder`, says what it
// found, keeps a hold it got until a byte comes (or it is killed, which the
// destructor does on every way out of a test), then lets go and says so.
class Station {
 public:
  explicit Station(const std::string& folder) {
    int said[2], go[2];
    EXPECT_EQ(::pipe(said), 0);
    EXPECT_EQ(::pipe(go), 0);
    if (child_.Fork() == 0) {
      ::close(said[0]);
      ::close(go[1]);
      ui::TheWorkAreas().set_default_dir(folder);
      auto hold = std::make_unique<MaintenanceHold>(MaintenanceHold::Try());
      const char c = static_cast<char>(hold->held()        ? Found::kHeld
                                       : hold->elsewhere() ? Found::kElsewhere
                                                           : Found::kFault);
      (void)!::write(said[1], &c, 1);
      char g;
      if (::read(go[0], &g, 1) == 1) {
        hold.reset();
        (void)!::write(said[1], "r", 1);
      }
      ::pause();
      ::_exit(0);
    }
    ::close(said[1]);
    ::close(go[0]);
    said_ = said[0];
    go_ = go[1];
    char c = 0;
    EXPECT_EQ(::read(said_, &c, 1), 1);
    found_ = static_cast<Found>(c);
  }
  ~Station() {
    child_.Kill();
    ::close(said_);
    ::close(go_);
  }
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  Found found() const { return found_; }
  // Lets go of its hold, and returns once it has.
  void LetGo() {
    ASSERT_EQ(::write(go_, "g", 1), 1);
    char c = 0;
    ASSERT_EQ(::read(said_, &c, 1), 1);
    ASSERT_EQ(c, 'r');
  }

 private:
  Child child_;
  int said_ = -1;
  int go_ = -1;
  Found found_ = Found::kFault;
};

class DataFolderHoldTest : public ::testing::Test {
 protected:
  void TearDown() override { ui::TheWorkAreas().set_default_dir(""); }
  TempDir dir_;
};

// The hold's file removed by hand while a station holds it: the next
// station finds the file's other name and the same lock, so it does not
// hold too; the holder's release removes nothing, so after it exactly one
// station holds at a time.
TEST_F(DataFolderHoldTest, ARemovedLockFileDoesNotLetTwoStationsHoldIt) {
  const std::string folder = dir_.path();
  Station first(folder);
  ASSERT_EQ(first.found(), Found::kHeld);
  ASSERT_EQ(::unlink((folder + "/" + kMaintenanceLockFile).c_str()), 0);
  {
    Station second(folder);
    EXPECT_EQ(second.found(), Found::kElsewhere);
  }
  EXPECT_EQ(TryIn(folder), Found::kElsewhere);
  first.LetGo();
  struct stat st {};
  EXPECT_EQ(::stat((folder + "/" + kMaintenanceLockFile).c_str(), &st), 0);
  Station third(folder);
  EXPECT_EQ(third.found(), Found::kHeld);
  Station fourth(folder);
  EXPECT_EQ(fourth.found(), Found::kElsewhere);
  EXPECT_EQ(TryIn(folder), Found::kElsewhere);
}

// A station that cannot open the hold's file (its name taken by a folder:
// the tests run as root, whom no file mode keeps out) holds nothing and
// says why; so does one whose data folder it cannot write in.
TEST_F(DataFolderHoldTest, AFileThatCannotBeOpenedIsNoHoldAndSaysWhy) {
  const std::string folder = dir_.path();
  ASSERT_EQ(::mkdir((folder + "/" + kMaintenanceLockFile).c_str(), 0700), 0);
  ui::TheWorkAreas().set_default_dir(folder);
  MaintenanceHold hold = MaintenanceHold::Try();
  EXPECT_FALSE(hold.held());
  EXPECT_FALSE(hold.elsewhere());
  EXPECT_EQ(hold.fault(),
            "Não foi possível usar o arquivo VENDARIM.LCK da pasta de dados: o nome é "
            "de uma pasta, não de um arquivo."_cp);
  DataFolderHold tables = HoldDataFolder();
  EXPECT_FALSE(tables.held);
  EXPECT_EQ(tables.busy, kMaintenanceLockFile);
  EXPECT_EQ(tables.fault, hold.fault());
  EXPECT_TRUE(tables.tables.empty());

  ui::TheWorkAreas().set_default_dir(folder + "/missing");
  EXPECT_EQ(MaintenanceHold::Try().fault(),
            "Não foi possível usar o arquivo VENDARIM.LCK da pasta de dados: a pasta "
            "não foi encontrada."_cp);
}

// Holds are counted per folder: taking and letting go of another folder's
// hold leaves this folder's held, and each goes with its own last holder.
TEST_F(DataFolderHoldTest, HoldsAreCountedPerFolder) {
  TempDir other;
  ui::TheWorkAreas().set_default_dir(dir_.path());
  MaintenanceHold mine = MaintenanceHold::Try();
  ASSERT_TRUE(mine.held());
  ui::TheWorkAreas().set_default_dir(other.path());
  {
    MaintenanceHold there = MaintenanceHold::Try();
    ASSERT_TRUE(there.held());
    MaintenanceHold shared = MaintenanceHold::Try();
    ASSERT_TRUE(shared.held());
    {
      Station station(other.path());
      EXPECT_EQ(station.found(), Found::kElsewhere);
    }
  }
  {
    Station station(other.path());
    EXPECT_EQ(station.found(), Found::kHeld);
  }
  {
    Station station(dir_.path());
    EXPECT_EQ(station.found(), Found::kElsewhere);
  }
  mine.Release();
  Station station(dir_.path());
  EXPECT_EQ(station.found(), Found::kHeld);
}

}  // namespace
}  // namespace vendarim::runtime
