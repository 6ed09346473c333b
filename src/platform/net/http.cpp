#include "net/http.h"

#include <strings.h>

#include "net/curl_session.h"

namespace vendarim::net {
namespace {

// The body as it arrives, held to the request's bound.
struct Body {
  std::string bytes;
  size_t limit = 0;
  bool over = false;  // the bound was passed: the transfer was stopped
};

// Expanded bytes (libcurl hands them over after decoding).
size_t Collect(char* data, size_t size, size_t n, void* out) {
  auto* body = static_cast<Body*>(out);
  size_t count = size * n;
  if (count > body->limit - body->bytes.size()) {
    body->over = true;
    return 0;  // anything short of `count` stops the transfer
  }
  body->bytes.append(data, count);
  return count;
}

// Bytes on the wire: the announced length and what has come so far. A
// compressed body can arrive without ever expanding (empty blocks), so the
// write bound alone would not stop it.
int Watch(void* out, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* body = static_cast<Body*>(out);
  auto limit = static_cast<curl_off_t>(body->limit);
  if (total > limit || now > limit) {
    body->over = true;
    return 1;
  }
  return 0;
}

bool IsHttps(const std::string& url) {
  return strncasecmp(url.c_str(), "https:", 6) == 0;
}

// Scheme, host and path of an address, without its query (which may hold
// a key).
std::string Where(const char* url) {
  std::string s = url != nullptr ? url : "";
  return s.substr(0, s.find('?'));
}

}  // namespace

Result<HttpReply> HttpGet(const HttpRequest& request) {
  internal::CurlSession s;
  if (!s.ok()) return Internal("HTTP: cannot create a libcurl handle");
  CURL* c = s.get();
  Body body;
  body.limit = request.max_body_bytes;
  bool https = IsHttps(request.url);
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Once secure, always secure: a redirect to plain HTTP is not followed.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR,
                   https ? "https" : "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  // Credentials stay with the host first asked (libcurl's default, stated).
  curl_easy_setopt(c, CURLOPT_UNRESTRICTED_AUTH, 0L);
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");  // any the build knows
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Watch);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &body);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  if (!request.ca_file.empty())
    curl_easy_setopt(c, CURLOPT_CAINFO, request.ca_file.c_str());
  s.SetTimeouts(request.connect_timeout, request.timeout);
  // HTTP reply headers may carry cookies or tokens; do not capture them.
  curl_easy_setopt(c, CURLOPT_VERBOSE, 0L);

  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers) {
    std::string line = name + ": " + value;
    curl_slist* next = curl_slist_append(headers, line.c_str());
    if (next == nullptr) {
      curl_slist_free_all(headers);
      return Internal("HTTP: out of memory for request headers");
    }
    headers = next;
  }
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

  std::string what = "HTTP GET " + Where(request.url.c_str());
  Status st = s.Perform(what);
  curl_slist_free_all(headers);
  if (body.over) {
    return Corrupt(what + ": the reply is larger than " +
                   std::to_string(body.limit) + " bytes");
  }
  if (!st.ok() && https) {
    // A refused redirect leaves libcurl on the address it would not enter.
    char* now = nullptr;
    curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &now);
    if (now != nullptr && !IsHttps(now)) {
      return PermissionDenied(what + ": a redirect to " + Where(now) +
                              " would leave HTTPS");
    }
  }
  if (!st.ok()) return st;
  HttpReply reply;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
  reply.body = std::move(body.bytes);
  return reply;
}

}  // namespace vendarim::net
