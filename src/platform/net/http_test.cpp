// HTTP GET against python's http.server on 127.0.0.1.
#include "net/http.h"

#include <gtest/gtest.h>

#include "peers/peer.h"

namespace vendarim::net {
namespace {

using testpeers::Peer;
using testpeers::PeerScript;
using testpeers::TempDir;
using testpeers::WriteFileBytes;

// Wraps a URL in an HttpRequest with every other field left at its default, so each test sets only
// what it checks.
HttpRequest Req(std::string url) {
  HttpRequest r;
  r.url = std::move(url);
  return r;
}

// Each test gets a fresh temporary root and its own server; Url builds addresses against whatever
// port that server reports.
class HttpTest : public ::testing::Test {
 protected:
  // A server that fails to start ends the test at once and reports the peer's own error text.
  void SetUp() override { ASSERT_TRUE(server_.Start()) << server_.error(); }
  std::string Url(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(server_.port()) + path;
  }
  // root_ must stay declared before server_, because members are built in declaration order and
  // server_'s arguments read root_.path().
  TempDir root_;
  Peer server_{"http_server.py", {"--root", root_.path()}};
};

TEST_F(HttpTest, GetReturnsStatusAndBodyBytes) {
  // The length 13 covers the literal's twelve characters plus its terminating NUL. The body
  // therefore holds NUL bytes, a CR LF and 0xFF, and comparing it whole shows the reply is kept as
  // raw bytes.
  std::string pdf = std::string("%PDF-1.4\0\r\n\xff", 13);
  WriteFileBytes(root_ / "cert.pdf", pdf);
  auto reply = HttpGet(Req(Url("/files/cert.pdf")));
  ASSERT_TRUE(reply.ok()) << reply.status().ToString();
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, pdf);
}

TEST_F(HttpTest, SendsRequestHeaders) {
  HttpRequest req = Req(Url("/echo"));
  req.headers = {{"Authorization", "key-123"}, {"Accept", "application/json"}};
  auto reply = HttpGet(req);
  ASSERT_TRUE(reply.ok()) << reply.status().ToString();
  // The assertions expect /echo to return the received headers as quoted name-value pairs.
  EXPECT_NE(reply->body.find("\"Authorization\": \"key-123\""),
            std::string::npos)
      << reply->body;
  EXPECT_NE(reply->body.find("\"Accept\": \"application/json\""),
            std::string::npos);
}

TEST_F(HttpTest, ErrorStatusesAreRepliesAndRedirectsAreFollowed) {
  // Statuses 404 and 500 must come back as ordinary replies with their status and body, not as
  // errors.
  for (int code : {404, 500}) {
    auto reply = HttpGet(Req(Url("/status/" + std::to_string(code))));
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply->status, code);
    EXPECT_EQ(reply->body, "status " + std::to_string(code));
  }
  // One redirect is followed, and the caller sees the final status, 201.
  auto moved = HttpGet(Req(Url("/redirect/status/201")));
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(moved->status, 201);
  // An address that sends us back to itself, and a chain past the limit.
  for (const char* path :
       {"/loop", "/redirect/redirect/redirect/redirect/redirect/redirect/"
                 "status/200"}) {
    SCOPED_TRACE(path);
    // Both a redirect back to the same address and the six-hop chain must end in kNotFound instead
    // of a reply.
    auto loop = HttpGet(Req(Url(path)));
    ASSERT_FALSE(loop.ok());
    EXPECT_EQ(loop.status().code(), StatusCode::kNotFound)
        << loop.status().ToString();
  }
}

// Every body is made by the server while it is sent; none is held whole.
TEST_F(HttpTest, RepliesAreBoundedOnTheWireAndExpanded) {
  // 1 MiB is 1048576 bytes.
  constexpr size_t kMiB = size_t{1} << 20;
  struct Case {
    const char* name;
    std::string path;
    size_t limit;  // 0: the default bound
    bool accepted;
  };
  const Case cases[] = {
      {"at the bound", "/big/" + std::to_string(kMiB), kMiB, true},
      {"expanded to the bound", "/gzip/" + std::to_string(kMiB), kMiB, true},
      {"announced one byte over", "/big/" + std::to_string(kMiB + 1), kMiB,
       false},
      {"64 MiB without a length", "/stream/" + std::to_string(64 * kMiB), kMiB,
       false},
      {"gzip bomb", "/gzip/" + std::to_string(64 * kMiB), kMiB, false},
      {"gzip bomb, default bound", "/gzip/" + std::to_string(64 * kMiB), 0,
       false},
      {"compressed nothing, endless", "/gzip-empty/" + std::to_string(4 * kMiB),
       kMiB, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest req = Req(Url(c.path));
    // A zero limit leaves max_body_bytes at its default, which the message check below reads back
    // from req.
    if (c.limit != 0) req.max_body_bytes = c.limit;
    auto reply = HttpGet(req);
    if (c.accepted) {
      ASSERT_TRUE(reply.ok()) << reply.status().ToString();
      // Accepted cases must deliver exactly the limit, 1048576 bytes, both sent plainly and after
      // gzip expansion.
      EXPECT_EQ(reply->body.size(), c.limit);
      continue;
    }
    // The streamed text is only evaluated when the assertion fails, which means reply is ok, so
    // reading its body there is valid.
    ASSERT_FALSE(reply.ok()) << "accepted " << reply->body.size() << " bytes";
    EXPECT_EQ(reply.status().code(), StatusCode::kCorrupt)
        << reply.status().ToString();
    // The refusal must name the bound in force, e.g. "larger than 1048576 bytes", so the
    // default-bound case checks the default's own value.
    EXPECT_NE(
        reply.status().message().find(
            "larger than " + std::to_string(req.max_body_bytes) + " bytes"),
        std::string::npos)
        << reply.status().message();
  }
}

TEST_F(HttpTest, CredentialsGoOnlyToTheHostAsked) {
  const std::string key = "key-123";
  // Asks the server to redirect to /echo on the given host name and the same port, and reports
  // whether the Authorization value reached the echoed body.
  auto sent_key = [&](const std::string& host) {
    HttpRequest req = Req(Url("/location?http://" + host + ":" +
                              std::to_string(server_.port()) + "/echo"));
    req.headers = {{"Authorization", key}};
    auto reply = HttpGet(req);
    EXPECT_TRUE(reply.ok()) << reply.status().ToString();
    // Falls back to 0 so that a failed reply is never dereferenced.
    EXPECT_EQ(reply.ok() ? reply->status : 0, 200);
    return reply.ok() && reply->body.find(key) != std::string::npos;
  };
  EXPECT_TRUE(sent_key("127.0.0.1"));
  // localhost reaches the same server, but it is a different host name from the one asked, so the
  // header must be dropped on that redirect.
  EXPECT_FALSE(sent_key("localhost"));
}

TEST(HttpsRedirectTest, NoRedirectLeavesHttps) {
  Peer tls("http_server.py", {"--tls"});
  Peer plain("http_server.py", {});
  ASSERT_TRUE(tls.Start()) << tls.error();
  ASSERT_TRUE(plain.Start()) << plain.error();
  auto get = [&](const std::string& path) {
    HttpRequest req =
        Req("https://127.0.0.1:" + std::to_string(tls.port()) + path);
    // Trusting the test certificate is what lets these requests pass verification, unlike in
    // HttpsTest below.
    req.ca_file = PeerScript("test_tls.crt");
    req.headers = {{"Authorization", "key-123"}};
    return HttpGet(req);
  };
  // A redirect that stays on the same HTTPS server keeps the Authorization header.
  auto secure = get("/redirect/echo");
  ASSERT_TRUE(secure.ok()) << secure.status().ToString();
  EXPECT_EQ(secure->status, 200);
  EXPECT_NE(secure->body.find("key-123"), std::string::npos);

  std::string plain_echo =
      "http://127.0.0.1:" + std::to_string(plain.port()) + "/echo";
  // A redirect from HTTPS to plain HTTP must be refused with kPermissionDenied instead of being
  // followed.
  auto down = get("/location?" + plain_echo);
  ASSERT_FALSE(down.ok()) << "followed to plain HTTP: " << down->body;
  EXPECT_EQ(down.status().code(), StatusCode::kPermissionDenied)
      << down.status().ToString();
  EXPECT_NE(down.status().message().find("would leave HTTPS"),
            std::string::npos)
      << down.status().message();
}

TEST(HttpTimeoutTest, SilentServerTimesOutAndClosedPortIsUnavailable) {
  Peer silent("silent_server.py", {});
  ASSERT_TRUE(silent.Start()) << silent.error();
  HttpRequest req =
      Req("http://127.0.0.1:" + std::to_string(silent.port()) + "/x?key=abc");
  // With a one-second timeout, the request to the silent peer must end in kTimeout.
  req.timeout = std::chrono::milliseconds(1000);
  auto reply = HttpGet(req);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.status().code(), StatusCode::kTimeout);
  // The error text must not repeat the query string, which here carries a key.
  EXPECT_EQ(reply.status().message().find("key=abc"), std::string::npos);

  // The port is saved before Stop, so the next request targets a port nothing listens on, and that
  // must map to kUnavailable.
  int port = silent.port();
  silent.Stop();
  auto closed = HttpGet(Req("http://127.0.0.1:" + std::to_string(port) + "/"));
  EXPECT_EQ(closed.status().code(), StatusCode::kUnavailable);
}

TEST(HttpsTest, UntrustedCertificateIsRefused) {
  // The test server's certificate is self-signed: verification must fail.
  Peer tls("http_server.py", {"--tls"});
  ASSERT_TRUE(tls.Start()) << tls.error();
  // No ca_file is set, so default verification applies.
  auto reply =
      HttpGet(Req("https://127.0.0.1:" + std::to_string(tls.port()) + "/echo"));
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.status().code(), StatusCode::kPermissionDenied)
      << reply.status().ToString();
  EXPECT_NE(reply.status().message().find("certificate"), std::string::npos)
      << reply.status().ToString();
}

TEST(HttpSchemeTest, OnlyHttpAndHttps) {
  // A file URL must be refused; only the failure is checked, not its code.
  auto reply = HttpGet(Req("file:///etc/passwd"));
  EXPECT_FALSE(reply.ok());
}

}  // namespace
}  // namespace vendarim::net
