/*
 * Tests of the path and folder helpers; each test that touches the disk works in a fresh folder
 * made by mkdtemp under /tmp and removes it with rm -rf at its end.
 */
#include "os/files.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

namespace vendarim::os {
namespace {

TEST(FilesTest, ListMatchingIgnoresCaseAndSkipsFolders) {
  char tmpl[] = "/tmp/vnd-files-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  // Of these only TEMP1.DBF and temp22.dbf fit TEMP*.DBF: TEMP3.CDX and TEMP.txt end otherwise,
  // TELA9.DBF lacks the TEMP start and XTEMP.DBF has a letter before it, so the pattern must match
  // the whole name.
  for (const char* name : {"TEMP1.DBF", "temp22.dbf", "TEMP3.CDX", "TELA9.DBF",
                           "XTEMP.DBF", "TEMP.txt"}) {
    std::ofstream(dir + "/" + name) << "x";
  }
  // A folder whose name fits the pattern, to show that only regular files are listed.
  mkdir((dir + "/TEMPDIR.DBF").c_str(), 0700);
  auto names = ListMatching(dir, "TEMP*.DBF");
  ASSERT_TRUE(names.ok());
  EXPECT_EQ(*names, (std::vector<std::string>{"TEMP1.DBF", "temp22.dbf"}));
  EXPECT_EQ(ListMatching(dir + "/none", "*").status().code(), StatusCode::kNotFound);
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(FilesTest, MakeDirectoriesCreatesParentsWithTheModeAsked) {
  char tmpl[] = "/tmp/vnd-files-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  // A trailing slash and three missing levels; the last level must get exactly 0700.
  std::string deep = dir + "/a/b/c/";
  ASSERT_TRUE(MakeDirectories(deep, 0700).ok());
  struct stat s {};
  ASSERT_EQ(stat(deep.c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 0777, 0700u);
  EXPECT_TRUE(MakeDirectories(deep, 0700).ok());  // exists already
  std::ofstream(dir + "/file") << "x";
  // A regular file in the folder's place is not an existing folder, so this fails.
  EXPECT_FALSE(MakeDirectories(dir + "/file", 0700).ok());
  std::system(("rm -rf '" + dir + "'").c_str());
}

// The folder takes the model's mode bits (less those withheld), whatever
// the umask; one already there only loses bits, never gains any.
TEST(FilesTest, MakeFolderLikeTakesTheModelsAccess) {
  struct Case {
    const char* what;
    mode_t model;
    unsigned withheld;
    int existing;  // -1: made here
    mode_t expected;
  } cases[] = {
      {"group folder", 0770, 0, -1, 0770},
      {"private folder", 0700, 0, -1, 0700},
      {"others' bits withheld", 0755, 0007, -1, 0750},
      {"an open folder narrowed", 0750, 0, 0777, 0750},
      {"a narrower folder kept", 0770, 0, 0700, 0700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char tmpl[] = "/tmp/vnd-files-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    ASSERT_EQ(chmod(dir.c_str(), c.model), 0);
    const std::string made = dir + "/BAK";
    // An existing folder is made beforehand with its own bits; the umask is changed around the
    // call and restored after it, so the expected bits show that the umask takes no part.
    if (c.existing >= 0) {
      ASSERT_EQ(mkdir(made.c_str(), 0700), 0);
      ASSERT_EQ(chmod(made.c_str(), static_cast<mode_t>(c.existing)), 0);
    }
    const mode_t old = umask(c.existing >= 0 ? 077 : 0);
    Status st = MakeFolderLike(made, dir, c.withheld);
    umask(old);
    EXPECT_TRUE(st.ok()) << st.ToString();
    struct stat ds {}, ms {};
    ASSERT_EQ(stat(dir.c_str(), &ds), 0);
    ASSERT_EQ(stat(made.c_str(), &ms), 0);
    // For example a 0770 model over an existing 0700 folder leaves 0700, while a 0750 model over
    // 0777 gives 0750; the group follows the model folder in every case.
    EXPECT_EQ(ms.st_mode & 07777, c.expected);
    EXPECT_EQ(ms.st_gid, ds.st_gid);
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  // A file in the folder's place is not a folder.
  char tmpl[] = "/tmp/vnd-files-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::ofstream(dir + "/BAK") << "x";
  EXPECT_FALSE(MakeFolderLike(dir + "/BAK", dir).ok());
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(FilesTest, JoinPath) {
  EXPECT_EQ(JoinPath("", "A.DBF"), "A.DBF");
  EXPECT_EQ(JoinPath("/data", "A.DBF"), "/data/A.DBF");
  EXPECT_EQ(JoinPath("/data/", "A.DBF"), "/data/A.DBF");
}

TEST(FilesTest, FolderOfAndBareName) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  };
  const Case cases[] = {
      {"/data/BAK/BACKUP01.ZIP", "/data/BAK", "BACKUP01.ZIP"},
      {"/data/BAK/", "/data", ""},
      {"/VENDARIM.LCK", "/", "VENDARIM.LCK"},
      {"CADASTRO.DBF", ".", "CADASTRO.DBF"},
      {"tmp/x", "tmp", "x"},
  };
  // A path ending in a slash yields the folder before that slash and an empty name, as
  // "/data/BAK/" gives "/data" and "".
  for (const Case& c : cases) {
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(BareName(c.path), c.name) << c.path;
  }
}

TEST(FilesTest, FreeDiskSpaceOfAnExistingFolderAndAMissingOne) {
  auto free = FreeDiskSpace("/tmp");
  ASSERT_TRUE(free.ok());
  EXPECT_GT(*free, 0u);
  EXPECT_FALSE(FreeDiskSpace("/nonexistent/folder").ok());
}

}  // namespace
}  // namespace vendarim::os
