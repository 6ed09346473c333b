// Zip archives, checked against Info-ZIP's zip and unzip (traditional
// encryption) and 7z (AES-256), which is how other tools will read the
// backups and the update archive.
#include "archive/zip_archive.h"
#include "archive/deflate_pool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <random>

#include "peers/peer.h"

namespace vendarim::archive {
namespace {

using testpeers::RandomBytes;
using testpeers::ReadFileBytes;
using testpeers::RunProgram;
using testpeers::TempDir;
using testpeers::WriteFileBytes;

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

size_t CountFiles(const std::string& dir) {
  size_t n = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(dir);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    ++n;
  }
  return n;
}

// Each entry's Unix mode, as an unzip gives it back (0: none stored).
std::vector<mode_t> EntryModes(const std::string& zip) {
  std::vector<mode_t> modes;
  int err = 0;
  zip_t* za = zip_open(zip.c_str(), ZIP_RDONLY, &err);
  if (za == nullptr) return modes;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(za, static_cast<zip_uint64_t>(i), 0, &system, &attributes);
    modes.push_back(system == ZIP_OPSYS_UNIX ? static_cast<mode_t>(attributes >> 16) : 0);
  }
  zip_discard(za);
  return modes;
}

class ZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string text;
    for (int i = 0; i < 5000; ++i)
      text += "CONTRATO " + std::to_string(i) + "\r\n";
    contents_ = {{"PROCESSO.DBF", text},
                 {"PROCESSO.CDX", RandomBytes(70000, 1)},
                 {"PROCESSO.FPT", ""},
                 {"logo.bmp", RandomBytes(1000, 2)}};
    for (const auto& [name, data] : contents_) {
      WriteFileBytes(src_ / name, data);
      files_.push_back(src_ / name);
    }
  }
  void ExpectExtracted(const std::string& dir) {
    for (const auto& [name, data] : contents_) {
      EXPECT_EQ(ReadFileBytes(dir + "/" + name), data) << name;
    }
  }

  TempDir src_;
  TempDir work_;
  std::vector<std::pair<std::string, std::string>> contents_;
  std::vector<std::string> files_;
};

TEST_F(ZipTest, PasswordArchiveIsReadByInfoZipUnzip) {
  std::vector<std::tuple<std::string, int, int>> calls;
  Status st = CreateZip(work_ / "BACKUP13R.ZIP", files_, 9, "s3nha!",
                        [&](const std::string& name, int pos, int count) {
                          calls.emplace_back(name, pos, count);
                          return true;
                        });
  ASSERT_TRUE(st.ok()) << st.ToString();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], std::make_tuple(std::string("PROCESSO.DBF"), 1, 4));
  EXPECT_EQ(calls[3], std::make_tuple(std::string("logo.bmp"), 4, 4));

  std::string log;
  ASSERT_EQ(RunProgram({"unzip", "-P", "s3nha!", "-d", work_ / "out",
                        work_ / "BACKUP13R.ZIP"},
                       &log),
            0)
      << log;
  ExpectExtracted(work_ / "out");
  // Without the password Info-ZIP cannot read it.
  EXPECT_NE(RunProgram({"unzip", "-P", "wrong", "-d", work_ / "bad",
                        work_ / "BACKUP13R.ZIP"},
                       &log),
            0)
      << log;

  auto entries = ListZip(work_ / "BACKUP13R.ZIP");
  ASSERT_TRUE(entries.ok());
  ASSERT_EQ(entries->size(), 4u);
  EXPECT_EQ((*entries)[0].name, "PROCESSO.DBF");  // bare names, list order
  EXPECT_TRUE((*entries)[0].encrypted);
  EXPECT_EQ((*entries)[0].size, contents_[0].second.size());
  EXPECT_LT((*entries)[0].compressed_size, (*entries)[0].size);  // deflated
}

TEST_F(ZipTest, StoredArchiveWithoutPasswordRoundTrips) {
  ASSERT_TRUE(CreateZip(work_ / "Portal.zip", files_, 0).ok());
  auto entries = ListZip(work_ / "Portal.zip");
  ASSERT_TRUE(entries.ok());
  EXPECT_FALSE((*entries)[1].encrypted);
  EXPECT_EQ((*entries)[1].compressed_size, (*entries)[1].size);  // stored
  std::string log;
  ASSERT_EQ(RunProgram({"unzip", "-t", work_ / "Portal.zip"}, &log), 0) << log;
  ASSERT_TRUE(ExtractZip(work_ / "Portal.zip", work_ / "out").ok());
  ExpectExtracted(work_ / "out");
}

TEST_F(ZipTest, InfoZipPasswordArchiveIsReadHere) {
  std::string log;
  ASSERT_EQ(RunProgram({"zip", "-j", "-q", "-P", "s3nha!", work_ / "r.zip",
                        files_[0], files_[1], files_[2], files_[3]},
                       &log),
            0)
      << log;
  // No password: refused before anything is written.
  EXPECT_EQ(ExtractZip(work_ / "r.zip", work_ / "none").code(),
            StatusCode::kPermissionDenied);
  EXPECT_FALSE(Exists(work_ / "none/PROCESSO.DBF"));

  std::vector<int> positions;
  Status st = ExtractZip(work_ / "r.zip", work_ / "out", "s3nha!",
                         [&](const std::string&, int pos, int count) {
                           EXPECT_EQ(count, 4);
                           positions.push_back(pos);
                           return true;
                         });
  ASSERT_TRUE(st.ok()) << st.ToString();
  EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 4}));
  ExpectExtracted(work_ / "out");
}

TEST_F(ZipTest, WrongPasswordChangesNothing) {
  ASSERT_TRUE(CreateZip(work_ / "r.zip", files_, 9, "right").ok());
  ASSERT_EQ(::mkdir((work_ / "data").c_str(), 0777), 0);
  WriteFileBytes(work_ / "data/PROCESSO.DBF", "the table as it was");
  for (const char* pw : {"Xq9z", "righ", "right "}) {
    Status st = ExtractZip(work_ / "r.zip", work_ / "data", pw);
    EXPECT_EQ(st.code(), StatusCode::kPermissionDenied)
        << pw << " " << st.ToString();
    EXPECT_EQ(st.message().find(pw), std::string::npos) << st.message();
  }
  EXPECT_EQ(ReadFileBytes(work_ / "data/PROCESSO.DBF"), "the table as it was");
  EXPECT_EQ(CountFiles(work_ / "data"), 1u);  // no temporary files left
  // The right one replaces the file.
  ASSERT_TRUE(ExtractZip(work_ / "r.zip", work_ / "data", "right").ok());
  ExpectExtracted(work_ / "data");
}

// The bound is counted on the bytes inflated, entry after entry: the first
// byte past it fails the extraction with nothing left behind.
TEST_F(ZipTest, ExpansionPastTheBoundChangesNothing) {
  ASSERT_TRUE(CreateZip(work_ / "r.zip", files_, 9).ok());
  uint64_t total = 0;
  for (const auto& [name, data] : contents_) total += data.size();
  ASSERT_EQ(::mkdir((work_ / "data").c_str(), 0777), 0);
  WriteFileBytes(work_ / "data/PROCESSO.DBF", "the table as it was");
  for (uint64_t bound : {uint64_t{0}, uint64_t{1000}, total - 1}) {
    Status st = ExtractZip(work_ / "r.zip", work_ / "data", "", nullptr, bound);
    EXPECT_EQ(st.code(), StatusCode::kInvalidArgument) << bound;
    EXPECT_EQ(ReadFileBytes(work_ / "data/PROCESSO.DBF"), "the table as it was");
    EXPECT_EQ(CountFiles(work_ / "data"), 1u) << bound;
  }
  ASSERT_TRUE(ExtractZip(work_ / "r.zip", work_ / "data", "", nullptr, total).ok());
  ExpectExtracted(work_ / "data");
}

TEST_F(ZipTest, SymbolicLinkEntriesAreListedAsSuch) {
  std::string log;
  ASSERT_EQ(testpeers::RunProgram(
                {"/usr/bin/python3", "-c",
                 "import sys, zipfile\n"
                 "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                 "i = zipfile.ZipInfo('LINK.DBF')\n"
                 "i.external_attr = 0o120777 << 16\n"
                 "z.writestr(i, '/etc/passwd')\n"
                 "z.writestr('PLAIN.DBF', 'x')\n"
                 "z.close()\n",
                 work_ / "l.zip"},
                &log),
            0)
      << log;
  auto entries = ListZip(work_ / "l.zip");
  ASSERT_TRUE(entries.ok()) << entries.status().ToString();
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_TRUE((*entries)[0].is_symlink);
  EXPECT_FALSE((*entries)[1].is_symlink);
}

// Two entries of one name (zip tools write them): listed as they are,
// and an extraction refuses them, naming the entry, before writing any.
TEST(ZipRepeatTest, TwoEntriesOfOneNameAreListedAndNotExtracted) {
  TempDir work;
  int err = 0;
  zip_t* za = zip_open((work / "twice.zip").c_str(), ZIP_CREATE, &err);
  ASSERT_NE(za, nullptr);
  for (const char* name : {"GRUPOUS.DBF", "USUARIOS.DBF", "GRUPOUS.DBF"}) {
    // libzip refuses a second name through zip_file_add: the third entry
    // is added under another name and renamed in the bytes below.
    const char* stored = std::string(name) == "GRUPOUS.DBF" &&
                                 zip_name_locate(za, name, 0) >= 0
                             ? "GRUPOUS.XXX"
                             : name;
    zip_source_t* src = zip_source_buffer(za, "x", 1, 0);
    ASSERT_GE(zip_file_add(za, stored, src, ZIP_FL_ENC_RAW), 0) << name;
  }
  ASSERT_EQ(zip_close(za), 0);
  std::string bytes = ReadFileBytes(work / "twice.zip");
  for (size_t p = bytes.find("GRUPOUS.XXX"); p != std::string::npos;
       p = bytes.find("GRUPOUS.XXX", p + 1)) {
    bytes.replace(p, 11, "GRUPOUS.DBF");
  }
  WriteFileBytes(work / "twice.zip", bytes);

  auto entries = ListZip(work / "twice.zip");
  ASSERT_TRUE(entries.ok()) << entries.status().ToString();
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_EQ((*entries)[0].name, "GRUPOUS.DBF");
  EXPECT_EQ((*entries)[2].name, "GRUPOUS.DBF");
  Status st = ExtractZip(work / "twice.zip", work / "target");
  EXPECT_EQ(st.code(), StatusCode::kInvalidArgument) << st.ToString();
  EXPECT_NE(st.message().find("two entries named GRUPOUS.DBF"), std::string::npos)
      << st.ToString();
  EXPECT_FALSE(Exists(work / "target"));
}

// The hook sees every input file just before it is read, in the order
// given; its failure stops the archive and leaves the earlier one.
TEST_F(ZipTest, ReadHookRunsBeforeEachFileAndCanStopTheArchive) {
  std::vector<std::string> seen;
  // The hook of each file runs before the file is read: the progress of
  // the file before it has been called by then.
  std::vector<std::string> progressed;
  auto progress = [&](const std::string& name, int, int) {
    progressed.push_back(name);
    return true;
  };
  auto hook = [&](const std::string& path) {
    EXPECT_EQ(progressed.size(), seen.size()) << path;
    seen.push_back(path);
    return Status::Ok();
  };
  ASSERT_TRUE(CreateZip(work_ / "h.zip", files_, 9, "", progress,
                        ZipEncryption::kTraditional, hook)
                  .ok());
  EXPECT_EQ(seen, files_);
  ExpectExtracted(ExtractZip(work_ / "h.zip", work_ / "out").ok()
                      ? work_ / "out"
                      : std::string("<none>"));

  WriteFileBytes(work_ / "B.ZIP", "earlier archive");
  Status st = CreateZip(work_ / "B.ZIP", files_, 9, "", nullptr,
                        ZipEncryption::kTraditional,
                        [&](const std::string& path) {
                          return path == files_[2] ? Busy("held: " + path)
                                                   : Status::Ok();
                        });
  EXPECT_EQ(st.code(), StatusCode::kBusy) << st.ToString();
  EXPECT_EQ(ReadFileBytes(work_ / "B.ZIP"), "earlier archive");
}

// The progress names a file before it is read: what the file holds when
// its progress is called is what the archive gets (a display of it names
// the file being compressed, not the one before).
TEST_F(ZipTest, ProgressComesBeforeTheFileIsRead) {
  std::vector<std::string> named;
  auto progress = [&](const std::string& name, int pos, int count) {
    named.push_back(name + " " + std::to_string(pos) + "/" + std::to_string(count));
    // Same size, other bytes.
    const std::string path = files_[static_cast<size_t>(pos - 1)];
    std::string bytes = ReadFileBytes(path);
    for (char& ch : bytes) ch = 'z';
    WriteFileBytes(path, bytes);
    return true;
  };
  ASSERT_TRUE(CreateZip(work_ / "p.zip", files_, 9, "", progress).ok());
  EXPECT_EQ(named, (std::vector<std::string>{"PROCESSO.DBF 1/4", "PROCESSO.CDX 2/4",
                                             "PROCESSO.FPT 3/4", "logo.bmp 4/4"}));
  ASSERT_TRUE(ExtractZip(work_ / "p.zip", work_ / "out").ok());
  for (const auto& [name, data] : contents_) {
    EXPECT_EQ(ReadFileBytes(work_ / ("out/" + name)), std::string(data.size(), 'z'))
        << name;
  }
}

TEST(ZipEntryNameTest, SafeAndUnsafeNames) {
  const std::pair<const char*, bool> cases[] = {
      {"PROCESSO.DBF", true},
      {"sub/dir/file.txt", true},
      {"..file", true},
      {"a/b../c", true},
      {"../evil.txt", false},
      {"a/../../evil", false},
      {"a\\..\\evil", false},
      {"/etc/passwd", false},
      {"\\windows\\evil", false},
      {"C:\\evil.exe", false},
      {"c:evil", false},
      {"", false},
      {"..", false},
  };
  for (const auto& [name, safe] : cases) {
    EXPECT_EQ(IsSafeEntryName(name), safe) << name;
  }
}

TEST(ZipUnsafeTest, ArchiveWithEscapingEntryIsRefusedWhole) {
  TempDir work;
  // Build the hostile archive with libzip directly: zip tools refuse to.
  int err = 0;
  zip_t* za = zip_open((work / "evil.zip").c_str(), ZIP_CREATE, &err);
  ASSERT_NE(za, nullptr);
  for (const char* name : {"good.txt", "../evil.txt"}) {
    zip_source_t* src = zip_source_buffer(za, "x", 1, 0);
    ASSERT_GE(zip_file_add(za, name, src, ZIP_FL_ENC_RAW), 0) << name;
  }
  ASSERT_EQ(zip_close(za), 0);
  ASSERT_TRUE(::mkdir((work / "target").c_str(), 0777) == 0);
  Status st = ExtractZip(work / "evil.zip", work / "target");
  EXPECT_EQ(st.code(), StatusCode::kInvalidArgument) << st.ToString();
  EXPECT_FALSE(Exists(work / "evil.txt"));
  EXPECT_FALSE(Exists(work / "target/good.txt"));
}

TEST_F(ZipTest, FailuresLeaveTheEarlierArchive) {
  WriteFileBytes(work_ / "B.ZIP", "earlier archive");
  std::vector<std::string> with_missing = files_;
  with_missing.push_back(src_ / "ABSENT.DBF");
  EXPECT_EQ(CreateZip(work_ / "B.ZIP", with_missing, 9).code(),
            StatusCode::kNotFound);
  EXPECT_EQ(CreateZip(work_ / "B.ZIP", files_, 9, "",
                      [](const std::string&, int pos, int) { return pos < 2; })
                .code(),
            StatusCode::kCancelled);
  EXPECT_EQ(CreateZip(work_ / "B.ZIP", files_, 10).code(),
            StatusCode::kInvalidArgument);
  std::vector<std::string> twice = {files_[0], files_[0]};
  EXPECT_EQ(CreateZip(work_ / "B.ZIP", twice, 9).code(),
            StatusCode::kInvalidArgument);
  EXPECT_EQ(ReadFileBytes(work_ / "B.ZIP"), "earlier archive");
  EXPECT_EQ(CountFiles(work_.path()), 1u);

  EXPECT_EQ(ListZip(work_ / "B.ZIP").status().code(), StatusCode::kCorrupt);
  EXPECT_EQ(ListZip(work_ / "none.zip").status().code(), StatusCode::kNotFound);
  EXPECT_EQ(ExtractZip(work_ / "B.ZIP", work_ / "x").code(),
            StatusCode::kCorrupt);
}

TEST_F(ZipTest, DamagedDataIsRefused) {
  ASSERT_TRUE(CreateZip(work_ / "d.zip", files_, 0).ok());
  std::string bytes = ReadFileBytes(work_ / "d.zip");
  // Flip a byte inside the first stored entry's data.
  bytes[200] = static_cast<char>(bytes[200] ^ 0x55);
  WriteFileBytes(work_ / "d.zip", bytes);
  Status st = ExtractZip(work_ / "d.zip", work_ / "out");
  EXPECT_EQ(st.code(), StatusCode::kCorrupt) << st.ToString();
  EXPECT_FALSE(Exists(work_ / "out"));  // nothing left behind
}

TEST_F(ZipTest, AesArchiveIsReadBy7zAndHere) {
  ASSERT_TRUE(CreateZip(work_ / "R.ZIP", files_, 9, "s3nha!", nullptr,
                        ZipEncryption::kAes256)
                  .ok());
  auto entries = ListZip(work_ / "R.ZIP");
  ASSERT_TRUE(entries.ok());
  EXPECT_TRUE((*entries)[0].encrypted);
  // Info-ZIP's unzip has no AES: proof that the entries are not the
  // traditional kind.
  std::string log;
  EXPECT_NE(RunProgram({"unzip", "-P", "s3nha!", "-t", work_ / "R.ZIP"}, &log),
            0);
  ASSERT_EQ(RunProgram(
                {"7z", "x", "-ps3nha!", "-o" + (work_ / "7z"), work_ / "R.ZIP"},
                &log),
            0)
      << log;
  ExpectExtracted(work_ / "7z");
  EXPECT_NE(RunProgram({"7z", "t", "-pwrong", work_ / "R.ZIP"}, &log), 0);

  EXPECT_EQ(ExtractZip(work_ / "R.ZIP", work_ / "bad", "wrong").code(),
            StatusCode::kPermissionDenied);
  EXPECT_FALSE(Exists(work_ / "bad"));
  ASSERT_TRUE(ExtractZip(work_ / "R.ZIP", work_ / "out", "s3nha!").ok());
  ExpectExtracted(work_ / "out");
}

// An archive written by the program's earlier zip code (its own
// traditional cipher over deflate) still opens.
TEST(ZipEarlierTest, ArchiveOfTheEarlierCodeIsRead) {
  TempDir work;
  const std::string fixture = std::string(VENDARIM_SOURCE_DIR) +
                              "/src/platform/archive/testdata/"
                              "earlier_traditional.zip";
  ASSERT_TRUE(ExtractZip(fixture, work / "ours", "s3nha!").ok());
  std::string log;
  ASSERT_EQ(RunProgram({"unzip", "-q", "-P", "s3nha!", "-d", work / "infozip",
                        fixture},
                       &log),
            0)
      << log;
  std::string table;
  for (int i = 0; i < 200; ++i) table += "CONTRATO 1\r\nCONTRATO 2\r\n";
  EXPECT_EQ(ReadFileBytes(work / "ours/PROCESSO.DBF"), table);
  EXPECT_EQ(ReadFileBytes(work / "ours/logo.bmp"),
            ReadFileBytes(work / "infozip/logo.bmp"));
  EXPECT_EQ(ReadFileBytes(work / "ours/logo.bmp").size(), 3000u);
}

// A data folder without tables gives an archive without entries, which
// zip tools still read.
TEST(ZipEmptyTest, ArchiveWithoutEntries) {
  TempDir work;
  ASSERT_TRUE(CreateZip(work / "E.ZIP", {}, 9, "pw").ok());
  auto entries = ListZip(work / "E.ZIP");
  ASSERT_TRUE(entries.ok()) << entries.status().ToString();
  EXPECT_TRUE(entries->empty());
  std::string log;
  EXPECT_EQ(RunProgram({"7z", "t", work / "E.ZIP"}, &log), 0) << log;
  ASSERT_TRUE(ExtractZip(work / "E.ZIP", work / "out").ok());
}

TEST_F(ZipTest, TruncatedArchiveIsRefusedAndLeavesNothing) {
  ASSERT_TRUE(CreateZip(work_ / "t.zip", files_, 9, "pw", nullptr,
                        ZipEncryption::kAes256)
                  .ok());
  std::string bytes = ReadFileBytes(work_ / "t.zip");
  for (size_t keep : {bytes.size() / 2, bytes.size() - 30, size_t{10}}) {
    WriteFileBytes(work_ / "cut.zip", bytes.substr(0, keep));
    Status st = ExtractZip(work_ / "cut.zip", work_ / "out", "pw");
    EXPECT_EQ(st.code(), StatusCode::kCorrupt) << keep << " " << st.ToString();
    EXPECT_FALSE(Exists(work_ / "out")) << keep;
  }
}

// The archive made on every core holds what the one made file after file
// holds: the same entries in the same order, each inflating to its file's
// bytes with its CRC (Info-ZIP's unzip -t checks every CRC, 7z reads the
// AES kind). The files cross the pieces the compression cuts them into:
// one just over three pieces whose bytes repeat from piece to piece (the
// matches reach across the cuts), one of random bytes, an empty one.
TEST_F(ZipTest, ArchiveMadeOnEveryCoreIsTheOneMadeFileAfterFile) {
  // A block shorter than deflate's window, so a match reaches back to its
  // last copy wherever a piece starts.
  std::string block = RandomBytes(20000, 3);
  std::string repeating;
  while (repeating.size() < 3 * kPieceBytes + 12345) repeating += block;
  contents_.push_back({"EMPRESAS.DBF", repeating});
  contents_.push_back({"EMPRESAS.CDX", RandomBytes(kPieceBytes + 1, 4)});
  for (size_t i = contents_.size() - 2; i < contents_.size(); ++i) {
    WriteFileBytes(src_ / contents_[i].first, contents_[i].second);
    files_.push_back(src_ / contents_[i].first);
  }
  struct Case {
    const char* what;
    std::string password;
    ZipEncryption encryption;
    int threads;
  } cases[] = {
      {"plain, 3 threads", "", ZipEncryption::kTraditional, 3},
      {"plain, 1 thread", "", ZipEncryption::kTraditional, 1},
      {"AES, every core", "s3nha!", ZipEncryption::kAes256, 0},
  };
  // Each file's own mode goes with it.
  const mode_t modes[] = {0640, 0600, 0664, 0644, 0660, 0400};
  std::vector<mode_t> expected_modes;
  for (size_t i = 0; i < files_.size(); ++i) {
    ASSERT_EQ(::chmod(files_[i].c_str(), modes[i]), 0);
    expected_modes.push_back(S_IFREG | modes[i]);
  }
  ASSERT_TRUE(CreateZip(work_ / "one.zip", files_, 9).ok());
  auto one = ListZip(work_ / "one.zip");
  ASSERT_TRUE(one.ok());
  ASSERT_EQ(EntryModes(work_ / "one.zip"), expected_modes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string zip = work_ / "many.zip";
    std::vector<std::string> progress;
    {
      ZipBuilder builder(9, work_.path(), c.threads);
      for (const std::string& f : files_) ASSERT_TRUE(builder.Add(f).ok()) << f;
      Status st = builder.Finish(zip, c.password,
                                 [&](const std::string& name, int pos, int count) {
                                   progress.push_back(name + " " + std::to_string(pos) +
                                                      "/" + std::to_string(count));
                                   return true;
                                 },
                                 c.encryption);
      ASSERT_TRUE(st.ok()) << st.ToString();
    }
    ASSERT_EQ(progress.size(), files_.size());
    EXPECT_EQ(progress.front(), "PROCESSO.DBF 1/6");
    EXPECT_EQ(progress.back(), "EMPRESAS.CDX 6/6");
    auto many = ListZip(zip);
    ASSERT_TRUE(many.ok());
    ASSERT_EQ(many->size(), one->size());
    for (size_t i = 0; i < many->size(); ++i) {
      EXPECT_EQ((*many)[i].name, (*one)[i].name);
      EXPECT_EQ((*many)[i].size, (*one)[i].size);
      EXPECT_EQ((*many)[i].encrypted, !c.password.empty());
    }
    EXPECT_EQ(EntryModes(zip), expected_modes);
    // The repeating file deflated about as small as in one stream: each
    // piece finds the block before its cut (without it every piece would
    // cost a block more).
    EXPECT_LT((*many)[4].compressed_size, (*one)[4].compressed_size + block.size() / 4)
        << (*one)[4].compressed_size;
    std::string log;
    if (c.password.empty()) {
      ASSERT_EQ(RunProgram({"unzip", "-t", zip}, &log), 0) << log;
    } else {
      ASSERT_EQ(RunProgram({"7z", "t", "-p" + c.password, zip}, &log), 0) << log;
    }
    const std::string out = work_ / "out";
    ASSERT_TRUE(ExtractZip(zip, out, c.password).ok());
    ExpectExtracted(out);
    std::filesystem::remove_all(out);
    std::filesystem::remove(zip);
    // The compressed streams had no names: nothing is left but the
    // archive of one file after the other.
    EXPECT_EQ(CountFiles(work_.path()), 1u);
  }
}

// A builder given up half-way (the caller's Esc), cancelled by its
// progress, or refused by the check before the rename leaves the earlier
// archive and no file of its own.
TEST_F(ZipTest, ABuilderThatStopsLeavesTheEarlierArchive) {
  const std::string big = src_ / "BIG.DBF";
  WriteFileBytes(big, RandomBytes(4 * kPieceBytes, 5));
  files_.push_back(big);
  WriteFileBytes(work_ / "B.ZIP", "earlier archive");
  {
    ZipBuilder dropped(9, work_.path(), 2);
    for (const std::string& f : files_) ASSERT_TRUE(dropped.Add(f).ok());
  }
  {
    ZipBuilder cancelled(9, work_.path(), 2);
    for (const std::string& f : files_) ASSERT_TRUE(cancelled.Add(f).ok());
    EXPECT_EQ(cancelled
                  .Finish(work_ / "B.ZIP", "",
                          [](const std::string&, int pos, int) { return pos < 3; })
                  .code(),
              StatusCode::kCancelled);
  }
  {
    ZipBuilder refused(9, work_.path(), 2);
    for (const std::string& f : files_) ASSERT_TRUE(refused.Add(f).ok());
    EXPECT_EQ(refused
                  .Finish(work_ / "B.ZIP", "", nullptr, ZipEncryption::kTraditional,
                          [](const std::string&) { return Corrupt("refused"); })
                  .code(),
              StatusCode::kCorrupt);
  }
  {
    ZipBuilder wrong(9, work_.path());
    EXPECT_EQ(wrong.Add(src_ / "ABSENT.DBF").code(), StatusCode::kNotFound);
    ASSERT_TRUE(wrong.Add(files_[0]).ok());
    EXPECT_EQ(wrong.Add(files_[0]).code(), StatusCode::kInvalidArgument);
  }
  EXPECT_EQ(ZipBuilder(10, work_.path()).Add(files_[0]).code(),
            StatusCode::kInvalidArgument);
  EXPECT_EQ(ReadFileBytes(work_ / "B.ZIP"), "earlier archive");
  EXPECT_EQ(CountFiles(work_.path()), 1u);
}

}  // namespace
}  // namespace vendarim::archive
