// FTP client against a real pyftpdlib server on 127.0.0.1.
#include "net/ftp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <random>

#include "peers/peer.h"

namespace vendarim::net {
namespace {

using testpeers::Peer;
using testpeers::RandomBytes;
using testpeers::ReadFileBytes;
using testpeers::TempDir;
using testpeers::WriteFileBytes;

class FtpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    ASSERT_TRUE(server_.Start()) << server_.error();
  }
  FtpAccount Account(std::string password = "s3cret!") {
    return {"127.0.0.1", server_.port(), "vendarim", std::move(password)};
  }

  TempDir root_;
  TempDir local_;
  Peer server_{
      "ftp_server.py",
      {"--root", root_.path(), "--user", "vendarim", "--password", "s3cret!"}};
};

TEST_F(FtpTest, FoldersUploadListDownloadRoundTrip) {
  FtpClient ftp(Account());
  ASSERT_TRUE(ftp.Connect().ok());
  EXPECT_EQ(ftp.current_dir(), "/");

  // The backup layout: a product folder with per-customer folders.
  ASSERT_TRUE(ftp.MakeDir("vendarim").ok());
  ASSERT_TRUE(ftp.ChangeDir("/vendarim").ok());
  ASSERT_TRUE(ftp.MakeDir("clientes").ok());
  ASSERT_TRUE(ftp.ChangeDir("clientes").ok());
  ASSERT_TRUE(ftp.MakeDir("12345678000199").ok());
  // Creating an existing folder is fine.
  ASSERT_TRUE(ftp.MakeDir("12345678000199").ok());
  ASSERT_TRUE(ftp.ChangeDir("12345678000199").ok());
  EXPECT_EQ(ftp.current_dir(), "/vendarim/clientes/12345678000199");
  struct stat st {};
  EXPECT_EQ(stat((root_ / "vendarim/clientes/12345678000199").c_str(), &st), 0);

  // Bytes that a text-mode transfer would damage: CR LF, lone LF, NUL, 0xFF.
  std::string data = RandomBytes(300000, 7) + "\r\n\n\r\0\xff";
  WriteFileBytes(local_ / "BACKUP13R.ZIP", data);
  std::vector<std::pair<int64_t, int64_t>> calls;
  Status up = ftp.Upload(local_ / "BACKUP13R.ZIP", "BACKUP13R.ZIP",
                         [&](int64_t done, int64_t total) {
                           calls.emplace_back(done, total);
                           return true;
                         });
  ASSERT_TRUE(up.ok()) << up.ToString();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().first, static_cast<int64_t>(data.size()));
  EXPECT_EQ(calls.back().second, static_cast<int64_t>(data.size()));
  EXPECT_EQ(
      ReadFileBytes(root_ / "vendarim/clientes/12345678000199/BACKUP13R.ZIP"),
      data);

  auto list = ftp.List();
  ASSERT_TRUE(list.ok()) << list.status().ToString();
  const FtpEntry* found = nullptr;
  for (const auto& e : *list) {
    if (e.name == "BACKUP13R.ZIP") found = &e;
  }
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->size, static_cast<int64_t>(data.size()));
  EXPECT_FALSE(found->is_dir);
  EXPECT_EQ(found->time.size(), 5u);  // a fresh file is listed with its time

  ASSERT_TRUE(ftp.ChangeDir("/").ok());
  Status down = ftp.Download("vendarim/clientes/12345678000199/BACKUP13R.ZIP",
                             local_ / "copy.zip");
  ASSERT_TRUE(down.ok()) << down.ToString();
  EXPECT_EQ(ReadFileBytes(local_ / "copy.zip"), data);

  // The folder listing shows the product folder as a folder.
  auto top = ftp.List();
  ASSERT_TRUE(top.ok());
  bool dir_seen = false;
  for (const auto& e : *top) dir_seen |= e.name == "vendarim" && e.is_dir;
  EXPECT_TRUE(dir_seen);
}

TEST_F(FtpTest, OldFilesAreListedWithTheirYearAndNoTime) {
  WriteFileBytes(root_ / "manual.pdf", "12345");
  // 5 January 2020, 12:00 UTC: the server lists it with a year.
  struct timeval tv[2] = {{1578225600, 0}, {1578225600, 0}};
  ASSERT_EQ(utimes((root_ / "manual.pdf").c_str(), tv), 0);
  FtpClient ftp(Account());
  ASSERT_TRUE(ftp.Connect().ok());
  auto list = ftp.List();
  ASSERT_TRUE(list.ok()) << list.status().ToString();
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].name, "manual.pdf");
  EXPECT_EQ((*list)[0].size, 5);
  EXPECT_EQ((*list)[0].date, base::Date::FromYmd(2020, 1, 5));
  EXPECT_EQ((*list)[0].time, "");
}

TEST_F(FtpTest, WrongPasswordIsRefusedWithTheServersReply) {
  FtpClient ftp(Account("wrong-password"));
  Status st = ftp.Connect();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.code(), StatusCode::kPermissionDenied) << st.ToString();
  EXPECT_NE(st.message().find("530"), std::string::npos) << st.message();
  EXPECT_EQ(st.message().find("wrong-password"), std::string::npos);
}

// A server that holds its 530 back (pyftpdlib waits 3 s by default, against
// password guessing) well past the 3 s connection time-out: still a refusal,
// never a time-out.
TEST(FtpRefusalTest, ALateRefusalIsStillARefusal) {
  TempDir root;
  Peer slow("ftp_server.py", {"--root", root.path(), "--user", "vendarim",
                              "--password", "s3cret!", "--refusal-delay", "6.5"});
  ASSERT_TRUE(slow.Start()) << slow.error();
  FtpClient ftp({"127.0.0.1", slow.port(), "vendarim", "wrong-password"});
  Status st = ftp.Connect();
  EXPECT_EQ(st.code(), StatusCode::kPermissionDenied) << st.ToString();
  EXPECT_NE(st.message().find("530"), std::string::npos) << st.message();
  // The right password on the same server logs in at once.
  FtpClient right({"127.0.0.1", slow.port(), "vendarim", "s3cret!"});
  EXPECT_TRUE(right.Connect().ok());
}

TEST_F(FtpTest, EmptyHostUserOrPasswordIsRefusedWithoutContactingTheServer) {
  for (FtpAccount a : {FtpAccount{"", 1, "x", "x"},
                       FtpAccount{"127.0.0.1", 1, "", "x"},
                       FtpAccount{"127.0.0.1", 1, "x", ""}}) {
    FtpClient ftp(a);
    EXPECT_EQ(ftp.Connect().code(), StatusCode::kInvalidArgument);
  }
}

TEST_F(FtpTest, MissingFolderAndFileFailWithReplyAndKeepState) {
  FtpClient ftp(Account());
  ASSERT_TRUE(ftp.Connect().ok());
  Status cd = ftp.ChangeDir("/nowhere");
  EXPECT_EQ(cd.code(), StatusCode::kNotFound) << cd.ToString();
  EXPECT_NE(cd.message().find("550"), std::string::npos) << cd.ToString();
  EXPECT_EQ(ftp.current_dir(), "/");

  WriteFileBytes(local_ / "manual.pdf", "old manual");
  Status dl = ftp.Download("manual.pdf", local_ / "manual.pdf");
  EXPECT_EQ(dl.code(), StatusCode::kNotFound) << dl.ToString();
  EXPECT_NE(dl.message().find("550"), std::string::npos) << dl.ToString();
  // A failed download leaves the earlier local file as it was.
  EXPECT_EQ(ReadFileBytes(local_ / "manual.pdf"), "old manual");

  EXPECT_EQ(ftp.Upload(local_ / "absent.zip", "absent.zip").code(),
            StatusCode::kNotFound);
}

TEST_F(FtpTest, ProgressCallbackCancelsTheTransfer) {
  WriteFileBytes(root_ / "vendarim.zip", RandomBytes(2000000, 3));
  FtpClient ftp(Account());
  ASSERT_TRUE(ftp.Connect().ok());
  Status st = ftp.Download("vendarim.zip", local_ / "vendarim.zip",
                           [](int64_t done, int64_t) { return done == 0; });
  EXPECT_EQ(st.code(), StatusCode::kCancelled) << st.ToString();
  struct stat sb {};
  EXPECT_NE(stat((local_ / "vendarim.zip").c_str(), &sb), 0);
}

// Nothing of a stopped download stays in the target's folder.
bool FolderIsEmpty(const std::string& folder) {
  std::string out;
  testpeers::RunProgram({"ls", "-A", folder}, &out);
  return out.empty();
}

// A server that sends 50 bytes a second, against a floor of 500 and a base
// of 1 s: a 1,000-byte file may take 3 s and would need 20.
TEST(FtpSlowServerTest, TransfersEndAtTheTimeLimitOfTheirSize) {
  TempDir root, local;
  Peer slow("ftp_server.py", {"--root", root.path(), "--user", "vendarim",
                              "--password", "s3cret!", "--rate", "50"});
  ASSERT_TRUE(slow.Start()) << slow.error();
  FtpOptions options;
  options.transfer_base = std::chrono::milliseconds(1000);
  options.floor_bytes_per_second = 500;
  const std::string data = RandomBytes(1000, 5);
  WriteFileBytes(root / "vendarim.zip", data);
  WriteFileBytes(local / "BACKUP13R.ZIP", data);
  ASSERT_EQ(::mkdir((local / "in").c_str(), 0777), 0);
  // With the listed size, and without it (the size the server announces).
  for (int64_t listed : {int64_t{1000}, int64_t{-1}}) {
    SCOPED_TRACE(listed);
    FtpClient ftp({"127.0.0.1", slow.port(), "vendarim", "s3cret!"}, options);
    ASSERT_TRUE(ftp.Connect().ok());
    Status down = ftp.Download("vendarim.zip", local / "in/vendarim.zip",
                               nullptr, listed);
    EXPECT_EQ(down.code(), StatusCode::kTimeout) << down.ToString();
    EXPECT_NE(down.message().find("not done within"), std::string::npos)
        << down.ToString();
    EXPECT_TRUE(FolderIsEmpty(local / "in"));
  }
  FtpClient ftp({"127.0.0.1", slow.port(), "vendarim", "s3cret!"}, options);
  ASSERT_TRUE(ftp.Connect().ok());
  Status up = ftp.Upload(local / "BACKUP13R.ZIP", "BACKUP13R.ZIP");
  EXPECT_EQ(up.code(), StatusCode::kTimeout) << up.ToString();
  EXPECT_NE(up.message().find("allowed for 1000 bytes"), std::string::npos)
      << up.ToString();
  // The partial file the server began is gone.
  struct stat sb {};
  EXPECT_NE(stat((root / "BACKUP13R.ZIP").c_str(), &sb), 0);
}

TEST_F(FtpTest, ADownloadStopsPastTheListedSizeOrTheFreeSpace) {
  WriteFileBytes(root_ / "vendarim.zip", RandomBytes(300000, 9));
  FtpClient ftp(Account());
  ASSERT_TRUE(ftp.Connect().ok());
  ASSERT_EQ(::mkdir((local_ / "in").c_str(), 0777), 0);
  Status more = ftp.Download("vendarim.zip", local_ / "in/vendarim.zip",
                             nullptr, 1000);
  EXPECT_EQ(more.code(), StatusCode::kCorrupt) << more.ToString();
  EXPECT_NE(more.message().find("more than the 1000 bytes listed"),
            std::string::npos)
      << more.ToString();
  EXPECT_TRUE(FolderIsEmpty(local_ / "in"));
  // Listed larger than the disk can take: refused before any byte comes.
  Status space = ftp.Download("vendarim.zip", local_ / "in/vendarim.zip",
                              nullptr, int64_t{1} << 60);
  EXPECT_EQ(space.code(), StatusCode::kIoError) << space.ToString();
  EXPECT_TRUE(FolderIsEmpty(local_ / "in"));
  // The listed size itself comes whole.
  Status exact = ftp.Download("vendarim.zip", local_ / "in/vendarim.zip",
                              nullptr, 300000);
  EXPECT_TRUE(exact.ok()) << exact.ToString();
  EXPECT_EQ(ReadFileBytes(local_ / "in/vendarim.zip"),
            ReadFileBytes(root_ / "vendarim.zip"));
}

// A server that announces more than the listing gave, or than the disk
// holds, is stopped before its bytes are taken.
TEST(FtpAnnouncingServerTest, AnAnnouncedSizePastTheBoundStopsAtOnce) {
  TempDir root, local;
  Peer server("ftp_server.py",
              {"--root", root.path(), "--user", "vendarim", "--password",
               "s3cret!", "--announce", std::to_string(int64_t{1} << 60)});
  ASSERT_TRUE(server.Start()) << server.error();
  WriteFileBytes(root / "vendarim.zip", RandomBytes(300000, 4));
  ASSERT_EQ(::mkdir((local / "in").c_str(), 0777), 0);
  FtpClient ftp({"127.0.0.1", server.port(), "vendarim", "s3cret!"});
  ASSERT_TRUE(ftp.Connect().ok());
  struct Case {
    int64_t listed;
    StatusCode code;
  } cases[] = {{300000, StatusCode::kCorrupt}, {-1, StatusCode::kIoError}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listed);
    int64_t most = 0;
    Status st = ftp.Download("vendarim.zip", local / "in/vendarim.zip",
                             [&most](int64_t done, int64_t) {
                               most = std::max(most, done);
                               return true;
                             },
                             c.listed);
    EXPECT_EQ(st.code(), c.code) << st.ToString();
    EXPECT_EQ(most, 0);  // no byte was taken
    EXPECT_TRUE(FolderIsEmpty(local / "in"));
  }
}

// A download of no known size (no listing, no SIZE reply) stops while the
// reserve of free space remains, also when others fill the disk meanwhile,
// and leaves nothing behind; the status says why.
TEST(FtpFreeSpaceTest, ADownloadOfNoKnownSizeKeepsTheReserveFree) {
  TempDir root, local;
  constexpr int64_t kFile = 3 << 20;
  WriteFileBytes(root / "vendarim.txt", RandomBytes(kFile, 5));
  ASSERT_EQ(::mkdir((local / "in").c_str(), 0777), 0);
  struct Case {
    const char* what;
    std::vector<std::string> server;
    int64_t free_first;  // the free space at the start
    int64_t free_later;  // read again during the download
    bool ok;
  } cases[] = {
      {"no SIZE, room for less", {"--no-size"}, kFreeSpaceReserve + 1000,
       kFreeSpaceReserve + 1000, false},
      {"SIZE given, room for less", {}, kFreeSpaceReserve + 1000,
       kFreeSpaceReserve + 1000, false},
      {"no SIZE, the disk fills meanwhile", {"--no-size"},
       kFreeSpaceReserve + 10 * kFile, kFreeSpaceReserve + 1000, false},
      {"no SIZE, room enough", {"--no-size"}, kFreeSpaceReserve + 10 * kFile,
       kFreeSpaceReserve + 10 * kFile, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--root", root.path(), "--user",
                                     "vendarim", "--password", "s3cret!"};
    args.insert(args.end(), c.server.begin(), c.server.end());
    Peer server("ftp_server.py", args);
    ASSERT_TRUE(server.Start()) << server.error();
    int reads = 0;
    SetFreeSpaceForTesting([&](const std::string&) {
      return reads++ == 0 ? c.free_first : c.free_later;
    });
    FtpClient ftp({"127.0.0.1", server.port(), "vendarim", "s3cret!"});
    ASSERT_TRUE(ftp.Connect().ok());
    Status st = ftp.Download("vendarim.txt", local / "in/vendarim.txt");
    SetFreeSpaceForTesting(nullptr);
    if (c.ok) {
      EXPECT_TRUE(st.ok()) << st.ToString();
      EXPECT_EQ(ReadFileBytes(local / "in/vendarim.txt"),
                ReadFileBytes(root / "vendarim.txt"));
      ASSERT_EQ(::unlink((local / "in/vendarim.txt").c_str()), 0);
      continue;
    }
    EXPECT_EQ(st.code(), StatusCode::kIoError) << st.ToString();
    EXPECT_NE(st.message().find("to keep " + std::to_string(kFreeSpaceReserve) +
                                " bytes free"),
              std::string::npos)
        << st.ToString();
    EXPECT_TRUE(FolderIsEmpty(local / "in"));
  }
  // A listed size past the free space less the reserve is refused before
  // anything is asked.
  Peer server("ftp_server.py", {"--root", root.path(), "--user", "vendarim",
                                "--password", "s3cret!"});
  ASSERT_TRUE(server.Start()) << server.error();
  SetFreeSpaceForTesting(
      [](const std::string&) { return kFreeSpaceReserve + kFile - 1; });
  FtpClient ftp({"127.0.0.1", server.port(), "vendarim", "s3cret!"});
  ASSERT_TRUE(ftp.Connect().ok());
  Status st = ftp.Download("vendarim.txt", local / "in/vendarim.txt", nullptr, kFile);
  SetFreeSpaceForTesting(nullptr);
  EXPECT_EQ(st.code(), StatusCode::kIoError) << st.ToString();
  EXPECT_TRUE(FolderIsEmpty(local / "in"));
}

// Port 1, where nothing listens: the connection is refused.
TEST(FtpRefusedTest, AClosedPortIsUnavailable) {
  FtpClient ftp({"127.0.0.1", 1, "u", "p"});
  Status st = ftp.Connect();
  EXPECT_EQ(st.code(), StatusCode::kUnavailable) << st.ToString();
}

TEST(FtpTimeoutTest, SilentServerTimesOut) {
  Peer silent("silent_server.py", {});
  ASSERT_TRUE(silent.Start()) << silent.error();
  FtpOptions options;
  options.reply_timeout = std::chrono::milliseconds(1000);
  FtpClient ftp({"127.0.0.1", silent.port(), "u", "p"}, options);
  Status st = ftp.Connect();
  EXPECT_EQ(st.code(), StatusCode::kTimeout) << st.ToString();
}

// A request held to its limit ends there, whatever else would let it go on:
// a download dripping far inside its transfer time.
TEST(FtpTimeoutTest, ARequestEndsAtItsLimit) {
  TempDir root, local;
  WriteFileBytes(root / "vendarim.txt", "1.60\r\n" + std::string(34, ' '));
  Peer drip("ftp_server.py", {"--root", root.path(), "--user", "vendarim",
                              "--password", "s3cret!", "--rate", "2"});
  ASSERT_TRUE(drip.Start()) << drip.error();
  FtpOptions options;
  options.request_limit = std::chrono::milliseconds(1000);
  FtpClient ftp({"127.0.0.1", drip.port(), "vendarim", "s3cret!"}, options);
  ASSERT_TRUE(ftp.Connect().ok());
  Status st = ftp.Download("vendarim.txt", local / "vendarim.txt");
  EXPECT_EQ(st.code(), StatusCode::kTimeout) << st.ToString();
  EXPECT_TRUE(FolderIsEmpty(local.path()));
}

}  // namespace
}  // namespace vendarim::net
