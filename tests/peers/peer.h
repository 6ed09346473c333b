#pragma once
// Test servers for the tests: each peer is a python script in tests/peers
// run by /usr/bin/python3 (Debian's interpreter, which has pyftpdlib and
// aiosmtpd). The script listens on 127.0.0.1 on a free port, prints
// "PORT <n>" as its first line, and serves until it is killed.
//
//   vendarim::testpeers::TempDir root;
//   vendarim::testpeers::Peer ftp("ftp_server.py",
//                                 {"--root", root.path(), "--user", "u"});
//   ASSERT_TRUE(ftp.Start()) << ftp.error();
//   ... connect to 127.0.0.1:ftp.port() ...
//
// The destructor kills the script's process group and reaps it; the
// script also dies with the test program (peers/child.h). Peers are
// independent of each other, so tests may run in parallel.
//
// Scripts: ftp_server.py (--root --user --password; --rate, --listed-size
// and --announce make a slow or lying server; --port a fixed port in place
// of a free one), smtp_server.py
// (--spool [--user --password]), pop3_server.py (--user --password --log),
// http_server.py (--root, --tls for HTTPS with an untrusted certificate),
// replies_server.py (--replies --log: prepared replies, requests recorded),
// silent_server.py (accepts, never answers), and
// mail_dump.py, a reader of spooled mail (see RunPython).

#include <sys/types.h>

#include <string>
#include <vector>

#include "peers/child.h"

namespace vendarim::testpeers {

// Absolute path of a file in tests/peers.
std::string PeerScript(const std::string& name);

class Peer {
 public:
  Peer(std::string script, std::vector<std::string> args);
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  // Starts the script and waits (up to 30 s) for its port. False on
  // failure, with error() telling why (including what the script printed).
  bool Start();
  int port() const { return port_; }
  const std::string& error() const { return error_; }
  void Stop();

 private:
  std::string script_;
  std::vector<std::string> args_;
  Child child_;
  int port_ = 0;
  std::string error_;
  std::string log_path_;
};

// A fresh folder under $TMPDIR (or /tmp), removed with its contents by the
// destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string operator/(const std::string& name) const {
    return path_ + "/" + name;
  }

 private:
  std::string path_;
};

// Runs /usr/bin/python3 with a script of tests/peers and the arguments;
// returns its exit status (-1 when it could not run), its output in *output
// when given.
int RunPython(const std::string& script, const std::vector<std::string>& args,
              std::string* output = nullptr);

// Runs a program (argv[0] looked up in PATH) with its output collected in
// *output when given; returns its exit status, -1 when it could not run.
int RunProgram(const std::vector<std::string>& argv,
               std::string* output = nullptr);

// Whole file as bytes ("" when missing); writing replaces the file.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// n pseudo-random bytes, the same for the same seed.
std::string RandomBytes(size_t n, unsigned seed);

}  // namespace vendarim::testpeers
