// Where the remembered data folder is kept: under XDG_CONFIG_HOME when it
// is an absolute path, else under HOME's ".config"; written and read back.

#include "runtime/data_folder_pref.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vendarim::runtime {
namespace {

class DataFolderPrefTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vnd-pref-XXXXXX";
    dir_ = mkdtemp(tmpl);
    // A relative config home would name a folder here: kept in the test's own.
    char cwd[4096];
    cwd_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
      const char* v = std::getenv(name);
      saved_.push_back(v ? std::string(v) : std::string("\x01"));
    }
  }
  void TearDown() override {
    const char* names[] = {"XDG_CONFIG_HOME", "HOME"};
    for (int i = 0; i < 2; ++i) {
      if (saved_[i] == "\x01") {
        unsetenv(names[i]);
      } else {
        setenv(names[i], saved_[i].c_str(), 1);
      }
    }
    (void)!chdir(cwd_.c_str());
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string dir_, cwd_;
  std::vector<std::string> saved_;
};

TEST_F(DataFolderPrefTest, KeptUnderAnAbsoluteConfigHomeElseUnderHome) {
  struct Case {
    std::string config_home;
    std::string path;  // below dir_
  } cases[] = {
      {"/cfg", "/cfg/vendarim/pasta"},
      {"", "/home/.config/vendarim/pasta"},
      {"relativo/cfg", "/home/.config/vendarim/pasta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config_home);
    setenv("HOME", (dir_ + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", c.config_home.empty() || c.config_home[0] != '/'
                                  ? c.config_home.c_str()
                                  : (dir_ + c.config_home).c_str(),
           1);
    EXPECT_EQ(DataFolderPrefPath(), dir_ + c.path);
    ASSERT_TRUE(WriteDataFolderPref(dir_).ok());
    EXPECT_EQ(ReadDataFolderPref(), dir_);
    struct stat st {};
    EXPECT_EQ(stat((dir_ + c.path).c_str(), &st), 0);
  }
}

}  // namespace
}  // namespace vendarim::runtime
