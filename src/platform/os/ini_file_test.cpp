/*
 * Exercises IniFile only through its public calls: Parse of text with sections, keys and comments,
 * lookups that ignore letter case, Set followed by ToText and a second Parse, and Save, SaveNew
 * and Load against a temporary folder. Parse errors must name the offending line. The file tests
 * check the written mode and the status codes for a missing file and for one that is already
 * there.
 */
#include "os/ini_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

namespace vendarim::os {
namespace {

// Creates a fresh folder under /tmp for one test and removes it, with everything in it, when the
// test ends.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/vnd-os-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place, so the template has to be a writable array
    // and not a string literal.
    path_ = mkdtemp(tmpl);
  }
  // The path is quoted for the shell; the folder's name comes only from the fixed template.
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(IniFileTest, ParsesSectionsKeysAndComments) {
  // The lookups below mix letter case freely and expect the spaces around the value and the
  // trailing carriage return to be gone.
  auto ini = IniFile::Parse(
      "; top comment\n[FTP]\nHost = ftp.example.org \r\nport=2121\n\n"
      "[Support]\n# hash comment\nEmail = a@b.c\n");
  ASSERT_TRUE(ini.ok()) << ini.status().ToString();
  EXPECT_EQ(ini->GetOr("ftp", "HOST", "x"), "ftp.example.org");
  EXPECT_EQ(ini->GetOr("FTP", "Port", "x"), "2121");
  EXPECT_EQ(ini->GetOr("support", "email", "x"), "a@b.c");
  EXPECT_EQ(ini->GetOr("support", "phone", "none"), "none");
  EXPECT_FALSE(ini->Get("nosuch", "host").has_value());
}

TEST(IniFileTest, RejectsMalformedLinesNamingTheLine) {
  // Each bad text is paired with the line number that its error message must contain.
  struct Case {
    const char* text;
    const char* line;
  } cases[] = {
      {"[A]\nno equals sign\n", "line 2"},
      {"key = value\n", "line 1"},
      {"[A\n", "line 1"},
      {"[A]\n = value\n", "line 2"},
  };
  for (const auto& c : cases) {
    auto ini = IniFile::Parse(c.text);
    ASSERT_FALSE(ini.ok()) << c.text;
    EXPECT_NE(ini.status().message().find(c.line), std::string::npos)
        << ini.status().message();
  }
}

TEST(IniFileTest, SetReplacesOrAppendsAndRoundTripsKeepingComments) {
  auto ini = IniFile::Parse("[A]\n; why\nk = 1\n");
  ASSERT_TRUE(ini.ok());
  // Matching ignores case, so this replaces k in [A] rather than adding a second key.
  ini->Set("a", "K", "2");
  // The value holds its own " = ", and it must come back whole after the round trip.
  ini->Set("a", "other", "x = y");
  // Creates section B; after the round trip an empty value must read as empty, not as missing.
  ini->Set("B", "n", "");
  auto again = IniFile::Parse(ini->ToText());
  ASSERT_TRUE(again.ok()) << ini->ToText();
  EXPECT_EQ(again->GetOr("A", "k", ""), "2");
  EXPECT_EQ(again->GetOr("A", "other", ""), "x = y");
  EXPECT_EQ(again->GetOr("B", "n", "missing"), "");
  // The comment under [A] must survive both Set and ToText.
  EXPECT_NE(ini->ToText().find("; why"), std::string::npos);
}

// Comments before the first section are written at the top with no section
// line; a file whose top comments sit under "[]" (as earlier versions wrote
// it) reads the same and is written back without that line.
TEST(IniFileTest, TopCommentsHaveNoSectionLine) {
  IniFile made;
  made.AddComment("", "first");
  made.AddComment("", "second");
  made.Set("A", "k", "1");
  EXPECT_EQ(made.ToText(), "; first\n; second\n\n[A]\nk = 1\n");

  auto old = IniFile::Parse("[]\n; first\n; second\n\n[A]\nk = 1\n");
  ASSERT_TRUE(old.ok()) << old.status().ToString();
  EXPECT_EQ(old->GetOr("A", "k", ""), "1");
  EXPECT_EQ(old->ToText(), made.ToText());
  // Only at the top: a setting under "[]" is still outside any section.
  EXPECT_FALSE(IniFile::Parse("[]\nk = 1\n").ok());
}

TEST(IniFileTest, SaveWritesExactModeIgnoringUmask) {
  TempDir dir;
  std::string path = dir.path() + "/S.INI";
  IniFile ini;
  ini.Set("X", "secret", "abc");
  // With umask 0 nothing is masked off, so the check below sees 0660 only if Save sets exactly
  // that mode.
  mode_t old = umask(0);
  Status st = ini.Save(path, 0660);
  umask(old);
  ASSERT_TRUE(st.ok()) << st.ToString();
  struct stat s {};
  ASSERT_EQ(stat(path.c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 0777, 0660u);
  auto back = IniFile::Load(path);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->GetOr("x", "SECRET", ""), "abc");
  // Nothing is left beside the file.
  EXPECT_EQ(std::system(("test $(ls '" + dir.path() + "' | wc -l) -eq 1").c_str()), 0);
}

TEST(IniFileTest, SaveNewNeverReplacesAnExistingFile) {
  TempDir dir;
  std::string path = dir.path() + "/S.INI";
  IniFile first;
  first.Set("K", "key", "FIRST");
  IniFile second;
  second.Set("K", "key", "SECOND");
  // The second SaveNew must fail and leave the first file's contents in place.
  ASSERT_TRUE(first.SaveNew(path, 0660).ok());
  Status st = second.SaveNew(path, 0660);
  EXPECT_EQ(st.code(), StatusCode::kAlreadyExists);
  EXPECT_EQ(IniFile::Load(path)->GetOr("K", "key", ""), "FIRST");
}

TEST(IniFileTest, LoadOfMissingFileIsNotFound) {
  auto ini = IniFile::Load("/nonexistent/folder/X.INI");
  EXPECT_EQ(ini.status().code(), StatusCode::kNotFound);
}

}  // namespace
}  // namespace vendarim::os
