/*
 * Sends one mail. SendMail validates the addresses, then builds the whole MIME text in memory with
 * a fresh date, boundary and Message-ID. When a POP3 server is named it makes a POP3 log-in, then
 * hands the text to a libcurl SMTP upload. ReadMessage feeds that text to libcurl from a Source
 * cursor that lives on SendMail's stack for the length of the transfer. RandomHex supplies the
 * random tokens and Angle wraps the envelope addresses.
 */
#include "net/smtp.h"

#include <algorithm>
#include <ctime>
#include <random>

#include "net/curl_session.h"
#include "net/mime.h"
#include "net/pop3.h"

namespace vendarim::net {
namespace {

// Read cursor over the message text. The text must outlive the transfer; offset counts the bytes
// already given to libcurl.
struct Source {
  const std::string* text;
  size_t offset = 0;
};

// libcurl read callback: copies up to size*n bytes starting at offset, and returns 0 once offset
// reaches the end, which ends the upload. A 10-byte text read into a 4-byte buffer gives calls
// returning 4, 4, 2, 0.
size_t ReadMessage(char* buffer, size_t size, size_t n, void* p) {
  auto* src = static_cast<Source*>(p);
  size_t left = src->text->size() - src->offset;
  size_t count = std::min(left, size * n);
  std::copy_n(src->text->data() + src->offset, count, buffer);
  src->offset += count;
  return count;
}

std::string RandomHex(int bytes) {
  // Each thread has its own generator, seeded once from random_device, so concurrent senders never
  // share generator state.
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < bytes; ++i) {
    // Each random byte becomes two hex digits, so RandomHex(12) yields 24 characters.
    unsigned v = static_cast<unsigned>(rng() & 0xFF);
    out += kHex[v >> 4];
    out += kHex[v & 15];
  }
  return out;
}

// An address that already begins with '<' passes unchanged; "a@b" becomes "<a@b>".
std::string Angle(const std::string& address) {
  if (!address.empty() && address.front() == '<') return address;
  return "<" + address + ">";
}

}  // namespace

Status SendMail(const SmtpAccount& account, const MailMessage& message) {
  if (account.server.empty()) return InvalidArgument("mail: no SMTP server");
  if (message.from.empty()) return InvalidArgument("mail: no sender address");
  // A message with only bcc recipients is still accepted.
  if (message.to.empty() && message.cc.empty() && message.bcc.empty()) {
    return InvalidArgument("mail: no recipient");
  }

  MimeOptions mime;
  mime.date = MailDateNow();
  mime.boundary = "----=_Part_" + RandomHex(12);
  size_t at = message.from.find('@');
  std::string domain =
      at == std::string::npos ? "localhost" : message.from.substr(at + 1);
  if (!domain.empty() && domain.back() == '>') domain.pop_back();
  mime.message_id = "<" + RandomHex(16) + "@" + domain + ">";
  // Attachments are read before any connection: an unreadable one fails the
  // sending without bothering the server.
  VND_ASSIGN_OR_RETURN(std::string text, BuildMimeMessage(message, mime));

  if (!account.pop3_server.empty()) {
    Pop3Account pop;
    pop.server = account.pop3_server;
    pop.port = account.pop3_port;
    pop.user = account.user;
    pop.password = account.password;
    pop.require_tls = account.pop3_require_tls;
    // Short: callers name the SMTP host as POP3 server even where it has
    // none, and a filtered port would otherwise delay every message.
    pop.connect_timeout =
        std::min(account.connect_timeout, std::chrono::milliseconds(3000));
    // The SMTP server judges whether it needed this log-in; a mailbox that
    // does not exist on that host must not stop the mail.
    (void)Pop3Login(pop);
  }

  internal::CurlSession s;
  if (!s.ok()) return Internal("mail: cannot create a libcurl handle");
  CURL* c = s.get();
  const int port = account.port > 0 ? account.port : 25;
  // Port 465 selects smtps, with TLS from the first byte. Any other port starts in clear text, and
  // CURLOPT_USE_SSL decides whether STARTTLS is required or only tried.
  std::string scheme = port == 465 ? "smtps://" : "smtp://";
  std::string url = scheme + account.server + ":" + std::to_string(port);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(c, CURLOPT_USE_SSL,
                   static_cast<long>(account.require_tls ? CURLUSESSL_ALL
                                                         : CURLUSESSL_TRY));
  if (!account.user.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, account.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, account.password.c_str());
    // Limits SASL to the LOGIN and PLAIN mechanisms.
    curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN;AUTH=PLAIN");
  }
  std::string from = Angle(message.from);
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  curl_slist* rcpt = nullptr;
  // Envelope order is to, then cc, then bcc, each in list order. Duplicates are kept, so an
  // address listed twice gets two RCPT TO commands.
  for (const auto* list : {&message.to, &message.cc, &message.bcc}) {
    for (const auto& a : *list)
      rcpt = curl_slist_append(rcpt, Angle(a).c_str());
  }
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
  // src and rcpt must stay alive until Perform returns, because libcurl keeps only pointers to
  // them.
  Source src{&text};
  curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadMessage);
  curl_easy_setopt(c, CURLOPT_READDATA, &src);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  s.SetTimeouts(account.connect_timeout, account.timeout);

  Status st = s.Perform("mail via " + account.server);
  // The recipient list is freed after Perform whatever the result; the earlier returns happen
  // before any list exists.
  curl_slist_free_all(rcpt);
  return st;
}

}  // namespace vendarim::net
