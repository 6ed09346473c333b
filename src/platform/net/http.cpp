#include "net/http.h"

#include "net/curl_session.h"

namespace vendarim::net {
namespace {

size_t Collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

}  // namespace

Result<HttpReply> HttpGet(const HttpRequest& request) {
  internal::CurlSession s;
  if (!s.ok()) return Internal("HTTP: cannot create a libcurl handle");
  CURL* c = s.get();
  HttpReply reply;
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");  // any the build knows
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply.body);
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

  // The address may carry a key in its query; name only scheme and host.
  std::string where = request.url.substr(0, request.url.find('?'));
  Status st = s.Perform("HTTP GET " + where);
  curl_slist_free_all(headers);
  if (!st.ok()) return st;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
  return reply;
}

}  // namespace vendarim::net
