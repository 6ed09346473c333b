// HTTP GET against python's http.server on 127.0.0.1.
#include "net/http.h"

#include <gtest/gtest.h>

#include "peers/peer.h"

namespace vendarim::net {
namespace {

using testpeers::Peer;
using testpeers::TempDir;
using testpeers::WriteFileBytes;

HttpRequest Req(std::string url) {
  HttpRequest r;
  r.url = std::move(url);
  return r;
}

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.Start()) << server_.error(); }
  std::string Url(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(server_.port()) + path;
  }
  TempDir root_;
  Peer server_{"http_server.py", {"--root", root_.path()}};
};

TEST_F(HttpTest, GetReturnsStatusAndBodyBytes) {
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
  EXPECT_NE(reply->body.find("\"Authorization\": \"key-123\""),
            std::string::npos)
      << reply->body;
  EXPECT_NE(reply->body.find("\"Accept\": \"application/json\""),
            std::string::npos);
}

TEST_F(HttpTest, ErrorStatusesAreRepliesAndRedirectsAreFollowed) {
  for (int code : {404, 500}) {
    auto reply = HttpGet(Req(Url("/status/" + std::to_string(code))));
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply->status, code);
    EXPECT_EQ(reply->body, "status " + std::to_string(code));
  }
  auto moved = HttpGet(Req(Url("/redirect/status/201")));
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(moved->status, 201);
}

TEST(HttpTimeoutTest, SilentServerTimesOutAndClosedPortIsUnavailable) {
  Peer silent("silent_server.py", {});
  ASSERT_TRUE(silent.Start()) << silent.error();
  HttpRequest req =
      Req("http://127.0.0.1:" + std::to_string(silent.port()) + "/x?key=abc");
  req.timeout = std::chrono::milliseconds(1000);
  auto reply = HttpGet(req);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.status().code(), StatusCode::kTimeout);
  EXPECT_EQ(reply.status().message().find("key=abc"), std::string::npos);

  int port = silent.port();
  silent.Stop();
  auto closed = HttpGet(Req("http://127.0.0.1:" + std::to_string(port) + "/"));
  EXPECT_EQ(closed.status().code(), StatusCode::kUnavailable);
}

TEST(HttpsTest, UntrustedCertificateIsRefused) {
  // The test server's certificate is self-signed: verification must fail.
  Peer tls("http_server.py", {"--tls"});
  ASSERT_TRUE(tls.Start()) << tls.error();
  auto reply =
      HttpGet(Req("https://127.0.0.1:" + std::to_string(tls.port()) + "/echo"));
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.status().code(), StatusCode::kPermissionDenied)
      << reply.status().ToString();
  EXPECT_NE(reply.status().message().find("certificate"), std::string::npos)
      << reply.status().ToString();
}

TEST(HttpSchemeTest, OnlyHttpAndHttps) {
  auto reply = HttpGet(Req("file:///etc/passwd"));
  EXPECT_FALSE(reply.ok());
}

}  // namespace
}  // namespace vendarim::net
