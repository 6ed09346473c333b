#pragma once
// Internal to vnd_net: a libcurl easy handle with the settings every client
// shares (time-outs, TLS verification, no signals) and the capture of the
// server's last reply line, which failures quote.
//
// Only lines the server sent are captured (never what we send, which holds
// the password), and only the last one is kept.

#include <curl/curl.h>

#include <chrono>
#include <string>

#include "base/status.h"

namespace vendarim::net::internal {

class CurlSession {
 public:
  CurlSession();
  ~CurlSession();
  CurlSession(const CurlSession&) = delete;
  CurlSession& operator=(const CurlSession&) = delete;

  CURL* get() const { return curl_; }
  bool ok() const { return curl_ != nullptr; }

  void SetTimeouts(std::chrono::milliseconds connect,
                   std::chrono::milliseconds total);

  // Runs the transfer; on failure a Status built from the curl code, the
  // error buffer and the last server reply, prefixed by `what`.
  Status Perform(const std::string& what);

  const std::string& last_reply() const { return last_reply_; }
  // libcurl's result of the last Perform.
  CURLcode last_code() const { return last_code_; }
  void ClearReply() {
    last_reply_.clear();
    partial_.clear();
  }

  // Status for a failed transfer, as Perform builds it.
  Status FailureStatus(CURLcode code, const std::string& what) const;

 private:
  static int Debug(CURL*, curl_infotype type, char* data, size_t size,
                   void* self);

  CURL* curl_ = nullptr;
  char error_[CURL_ERROR_SIZE] = {};
  std::string last_reply_;
  std::string partial_;
  bool quitting_ = false;
  CURLcode last_code_ = CURLE_OK;
};

}  // namespace vendarim::net::internal
