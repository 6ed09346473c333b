/*
 * Validates, builds and sends one mail message over SMTP through libcurl. SendMessage checks the
 * server, every address and that each attachment opens, then may log in to a POP3 mailbox first,
 * and only a permission refusal there stops the send. It then sets the URL and TLS mode, the
 * credentials, the envelope sender and the to and cc recipients, a header list and a MIME body.
 * The body is a quoted-printable text part plus one base64 part per attachment. The helpers above
 * it encode the subject, turn line ends into CRLF, format the Date header and make the Message-ID,
 * and the lists and MIME handle stay owned here until Perform has run.
 */
#include "mail/mail_message.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <random>

#include "base/cp850.h"
#include "net/base64.h"
#include "net/curl_session.h"
#include "net/pop3.h"

namespace vendarim::mail {
namespace {

// Charset label written into every RFC 2047 word that EncodeSubject builds.
constexpr char kCharset[] = "ISO-8859-1";

// Accepts the characters allowed in an address's local part apart from '.', which IsMailAddress
// checks separately for position and doubling; '@' is not among them.
bool IsAtext(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
      (c >= '0' && c <= '9'))
    return true;
  return std::string_view("!#$%&'*+/=?^_`{|}~-").find(static_cast<char>(c)) !=
         std::string_view::npos;
}

// A domain label must be 1 to 63 characters of letters, digits and '-', and must not start or end
// with '-': "mail-1" passes, "-mail" and "" fail.
bool IsDomainLabel(std::string_view label) {
  if (label.empty() || label.size() > 63) return false;
  if (label.front() == '-' || label.back() == '-') return false;
  for (unsigned char c : label) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// True only when every byte is in 0x20..0x7E; the empty string passes.
bool PrintableAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c < 0x20 || c >= 0x7F) return false;
  }
  return true;
}

// Builds "<32 hex digits@domain>" from two 64-bit draws of a per-thread generator, seeded once per
// thread. The domain is what follows the first '@' of from. SendMessage has already checked from
// with IsMailAddress, whose local part cannot hold '@', so this is the same split rfind made
// there.
std::string MessageId(const std::string& from) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char buf[40];
  std::snprintf(buf, sizeof buf, "%016llx%016llx",
                static_cast<unsigned long long>(rng()),
                static_cast<unsigned long long>(rng()));
  return "<" + std::string(buf) + "@" + from.substr(from.find('@') + 1) + ">";
}

std::string JoinAddresses(const std::vector<std::string>& list) {
  std::string out;
  for (const auto& a : list) {
    if (!out.empty()) out += ", ";
    out += "<" + a + ">";
  }
  return out;
}

// Deleters let unique_ptr free libcurl's MIME handle and string lists on every return path,
// including early error returns.
struct MimeDeleter {
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using MimePtr = std::unique_ptr<curl_mime, MimeDeleter>;
using ListPtr = std::unique_ptr<curl_slist, ListDeleter>;

// curl_slist_append returns the head of the list, which is a new node when the list was empty. The
// old pointer is released without freeing and the returned head adopted, so nodes are never freed
// twice. On a null return the list stays as it was and the line is silently not added.
void Append(ListPtr& list, const std::string& line) {
  curl_slist* l = curl_slist_append(list.get(), line.c_str());
  if (l != nullptr) {
    (void)list.release();
    list.reset(l);
  }
}

// Checks the sender, then that at least one To address exists, then every To and Cc address in
// order; the first failure is returned, with control bytes blanked by HeaderSafe so the message
// stays on one line.
Status CheckAddresses(const MailMessage& m) {
  if (!IsMailAddress(m.from))
    return InvalidArgument("mail: invalid sender address \"" +
                           HeaderSafe(m.from) + "\"");
  if (m.to.empty()) return InvalidArgument("mail: no recipient");
  for (const auto* list : {&m.to, &m.cc}) {
    for (const auto& a : *list) {
      if (!IsMailAddress(a))
        return InvalidArgument("mail: invalid address \"" + HeaderSafe(a) +
                               "\"");
    }
  }
  return Status::Ok();
}

// The Date header uses local time; its UTC offset comes from MailDate.
std::string MailDateNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return MailDate(local);
}

// Opens each attachment read-only and closes it at once, so an unreadable file is reported before
// any network work starts.
Status CheckAttachments(const MailMessage& m) {
  for (const auto& path : m.attachments) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return IoError("mail: cannot read the attachment " + path);
    ::close(fd);
  }
  return Status::Ok();
}

}  // namespace

// Zero or a negative setting falls back to 25.
int SmtpPort(int configured) { return configured > 0 ? configured : 25; }

bool IsMailAddress(std::string_view a) {
  if (a.empty() || a.size() > 254) return false;
  size_t at = a.rfind('@');
  if (at == std::string_view::npos || at == 0 || at > 64) return false;
  std::string_view local = a.substr(0, at);
  std::string_view domain = a.substr(at + 1);
  if (local.front() == '.' || local.back() == '.' ||
      local.find("..") != std::string_view::npos)
    return false;
  for (unsigned char c : local) {
    if (c != '.' && !IsAtext(c)) return false;
  }
  if (domain.find('.') == std::string_view::npos) return false;
  // Walks the labels between dots; a trailing or doubled dot yields an empty label, which
  // IsDomainLabel rejects.
  size_t start = 0;
  while (true) {
    size_t dot = domain.find('.', start);
    std::string_view label = domain.substr(start, dot == std::string_view::npos
                                                      ? std::string_view::npos
                                                      : dot - start);
    if (!IsDomainLabel(label)) return false;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return true;
}

// Replaces control bytes and DEL with spaces, keeping the length, so a value cannot break a header
// line; bytes above 0x7F are left unchanged.
std::string HeaderSafe(std::string_view value) {
  std::string out(value);
  for (char& c : out) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = ' ';
  }
  return out;
}

// Printable ASCII goes out unchanged, and so does an empty subject. Anything else is converted
// from CP850 and cut into 42-byte chunks, each a Base64 encoded word folded onto its own
// continuation line: 100 bytes give three words of 42, 42 and 16 bytes.
std::string EncodeSubject(std::string_view subject_cp850) {
  std::string safe = HeaderSafe(subject_cp850);
  if (PrintableAscii(safe)) return safe;
  std::string bytes = base::Cp850ToCp1252(safe);
  // 42 bytes give 56 Base64 characters: with "=?ISO-8859-1?B?" and "?=" a
  // word is 73 characters, within the 75 RFC 2047 allows.
  constexpr size_t kChunk = 42;
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += kChunk) {
    if (!out.empty()) out += "\r\n ";
    out += std::string("=?") + kCharset + "?B?" +
           net::Base64Encode(std::string_view(bytes).substr(i, kChunk)) + "?=";
  }
  return out;
}

// Turns a lone CR, a lone LF and a CRLF pair each into one CRLF: "a\rb\nc\r\n" becomes
// "a\r\nb\r\nc\r\n". The reserve adds room for the extra bytes.
std::string CrLfLines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Formats an RFC 5322 date. tm_gmtoff is in seconds: -10800 becomes -180 minutes, printed "-0300".
// The modulo keeps the day and month indexes inside the tables.
std::string MailDate(const std::tm& local) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed",
                                      "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr",
                                        "May", "Jun", "Jul", "Aug",
                                        "Sep", "Oct", "Nov", "Dec"};
  long offset = local.tm_gmtoff / 60;
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                kDays[local.tm_wday % 7], local.tm_mday,
                kMonths[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour,
                local.tm_min, local.tm_sec, sign, offset / 60, offset % 60);
  return buf;
}

// Every check runs before any connection, so a bad address or unreadable attachment never reaches
// a server.
Status SendMessage(const MailAccount& account, const MailMessage& message) {
  if (account.server.empty()) return InvalidArgument("mail: no SMTP server");
  VND_RETURN_IF_ERROR(CheckAddresses(message));
  VND_RETURN_IF_ERROR(CheckAttachments(message));

  if (!account.pop3_server.empty()) {
    net::Pop3Account pop;
    pop.server = account.pop3_server;
    pop.port = account.pop3_port;
    pop.user = account.user;
    pop.password = account.password;
    pop.require_tls = account.pop3_require_tls;
    // The POP3 login may wait at most 3 seconds to connect, even when the SMTP timeout is longer.
    pop.connect_timeout =
        std::min(account.connect_timeout, std::chrono::milliseconds(3000));
    Status st = Pop3Login(pop);
    // A host without a mailbox service must not stop the mail; a mailbox
    // that refuses the account is the server saying no.
    if (st.code() == StatusCode::kPermissionDenied) return st;
  }

  net::internal::CurlSession s;
  if (!s.ok()) return Internal("mail: cannot create a libcurl handle");
  CURL* c = s.get();
  const int port = SmtpPort(account.port);
  // Port 465 uses smtps with TLS from the start; any other port uses smtp, where USE_SSL either
  // demands STARTTLS or tries it when require_tls is false.
  std::string url = (port == 465 ? "smtps://" : "smtp://") + account.server +
                    ":" + std::to_string(port);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // Restricts libcurl to SMTP and SMTPS for this handle.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(
      c, CURLOPT_USE_SSL,
      static_cast<long>(account.require_tls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
  if (!account.ca_file.empty())
    curl_easy_setopt(c, CURLOPT_CAINFO, account.ca_file.c_str());
  // Credentials and the LOGIN/PLAIN login options are set only when a user is configured;
  // otherwise the session is unauthenticated.
  if (!account.user.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, account.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, account.password.c_str());
    curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN;AUTH=PLAIN");
  }
  std::string from = "<" + message.from + ">";
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  ListPtr rcpt;
  // The envelope recipients are the To addresses, then the Cc addresses; the Cc header is written
  // only when that list is non-empty.
  for (const auto* list : {&message.to, &message.cc}) {
    for (const auto& a : *list) Append(rcpt, "<" + a + ">");
  }
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());

  // The message's own headers; libcurl adds MIME-Version and the
  // multipart Content-Type of the top level.
  ListPtr headers;
  Append(headers, "Date: " + MailDateNow());
  Append(headers, "From: <" + message.from + ">");
  Append(headers, "To: " + JoinAddresses(message.to));
  if (!message.cc.empty()) Append(headers, "Cc: " + JoinAddresses(message.cc));
  Append(headers, "Message-ID: " + MessageId(message.from));
  Append(headers, "Subject: " + EncodeSubject(message.subject));
  if (message.priority == 1) {
    Append(headers, "X-Priority: 1 (Highest)");
    Append(headers, "Importance: High");
  }
  if (message.read_receipt)
    Append(headers, "Disposition-Notification-To: <" + message.from + ">");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

  MimePtr mime(curl_mime_init(c));
  // Line ends become CRLF before the code-page conversion, so the quoted-printable encoder sees
  // standard line breaks.
  std::string body = base::Cp850ToCp1252(CrLfLines(message.body));
  curl_mimepart* text = curl_mime_addpart(mime.get());
  curl_mime_data(text, body.data(), body.size());
  curl_mime_type(text, "text/plain; charset=ISO-8859-1");
  curl_mime_encoder(text, "quoted-printable");
  for (const auto& path : message.attachments) {
    curl_mimepart* part = curl_mime_addpart(mime.get());
    // Names the part by the file's bare name (Content-Disposition
    // attachment; filename=...).
    curl_mime_filedata(part, path.c_str());
    // libcurl writes the name into the header as given and has no RFC 2231
    // encoding: bytes outside printable ASCII, quotes and backslashes
    // become "_" so the header stays 7-bit and well formed.
    std::string name = path.substr(path.find_last_of('/') + 1);
    // The name is the text after the last '/', or the whole path when there is none (npos + 1 is
    // 0); "rel\"a.pdf" is sent as "rel_a.pdf".
    for (char& ch : name) {
      auto u = static_cast<unsigned char>(ch);
      if (u < 0x20 || u >= 0x7F || ch == '"' || ch == '\\') ch = '_';
    }
    curl_mime_filename(part, name.c_str());
    curl_mime_type(part, "application/octet-stream");
    curl_mime_encoder(part, "base64");
  }
  // rcpt, headers and mime stay alive until Perform returns, because the handle holds pointers to
  // them; Perform's status carries the server name as context.
  curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
  s.SetTimeouts(account.connect_timeout, account.timeout);
  return s.Perform("mail via " + account.server);
}

}  // namespace vendarim::mail
