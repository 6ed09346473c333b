/*
 * Produces the full text of a mail message. BuildMimeMessage refuses line breaks in header fields,
 * writes the headers, and converts subject, body and attachment names from code page 850 to
 * Windows-1252. It then emits either a single quoted-printable text part or a multipart/mixed
 * message whose attachments are read whole and base64 encoded. Non-ASCII header text goes through
 * EncodedWords and the body through QuotedPrintable. The date, boundary and message id written
 * come from MimeOptions, while MailDateNow and MimeTypeFor supply a date value and attachment
 * types.
 */
#include "net/mime.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "base/cp850.h"
#include "net/base64.h"
#include "net/regex.h"

namespace vendarim::net {
namespace {

// Used both in encoded words and in the text part's Content-Type, so the two name the same
// charset.
constexpr char kCharset[] = "windows-1252";
constexpr char kHex[] = "0123456789ABCDEF";

// Tab counts as a control byte here, so text holding one is encoded too.
bool NeedsEncoding(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80 || c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

bool HasLineBreak(std::string_view s) {
  return s.find('\r') != std::string_view::npos ||
         s.find('\n') != std::string_view::npos;
}

// RFC 2047 "Q" encoded words, each at most 75 characters, joined by folding
// white space so no header line grows past 78 characters.
std::string EncodedWords(std::string_view bytes) {
  const std::string open = std::string("=?") + kCharset + "?Q?";
  // The opener "=?windows-1252?Q?" is 17 characters, so the payload is at most 75 - 17 - 2 = 56
  // and each word with its "?=" is at most 75.
  const size_t kMaxPayload = 75 - open.size() - 2;
  std::string out;
  std::string word;
  auto flush = [&] {
    if (word.empty()) return;
    if (!out.empty()) out += "\r\n ";
    out += open + word + "?=";
    word.clear();
  };
  for (unsigned char c : bytes) {
    std::string piece;
    if (c == ' ') {
      // An underscore stands for a space in Q encoding; a literal underscore is not in the plain
      // set below, so it goes out as =5F.
      piece = "_";
    } else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
               (c >= 'a' && c <= 'z') || c == '!' || c == '*' || c == '+' ||
               c == '-' || c == '/') {
      piece = static_cast<char>(c);
    } else {
      piece = {'=', kHex[c >> 4], kHex[c & 15]};
    }
    // Flushing before appending keeps a three-character =XX escape whole within one word.
    if (word.size() + piece.size() > kMaxPayload) flush();
    word += piece;
  }
  flush();
  return out;
}

std::string HeaderText(std::string_view cp1252) {
  // Plain ASCII passes through untouched.
  return NeedsEncoding(cp1252) ? EncodedWords(cp1252) : std::string(cp1252);
}

// Quoted-printable (RFC 2045 6.7) of text whose lines end in LF or CR LF;
// lines come out ending in CR LF and never longer than 76 characters.
std::string QuotedPrintable(std::string_view text) {
  std::string out;
  size_t start = 0;
  // Using <= lets the segment after a final line break be examined. Empty text yields an empty
  // result.
  while (start <= text.size()) {
    size_t eol = text.find('\n', start);
    bool last = eol == std::string_view::npos;
    if (last) eol = text.size();
    std::string_view line = text.substr(start, eol - start);
    // Dropping the CR makes both LF and CR LF input end in CR LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string encoded;
    size_t column = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(line[i]);
      bool at_end = i + 1 == line.size();
      std::string piece;
      // Space and tab stay literal except as a line's last character, where they are encoded
      // instead: a final space becomes =20.
      if ((c == ' ' || c == '\t') && !at_end) {
        piece = static_cast<char>(c);
      } else if (c >= 33 && c <= 126 && c != '=' &&
                 !(c == '.' && column == 0)) {
        piece = static_cast<char>(c);
      } else {
        piece = {'=', kHex[c >> 4], kHex[c & 15]};
      }
      // 75 characters plus the "=" soft break make 76. A line of 200 letters is sent as 75, 75 and
      // 50.
      if (column + piece.size() > 75) {
        encoded += "=\r\n";
        column = 0;
        // After a soft break the piece starts a new line, so a dot there is encoded as well.
        if (piece == ".") piece = "=2E";  // keep a dot off a line start
      }
      encoded += piece;
      column += piece.size();
    }
    // Text ending in a line break already got its CR LF, so no empty line is added; text without
    // one still gets a final CR LF.
    if (last && line.empty()) break;  // text ended with a line break
    out += encoded + "\r\n";
    if (last) break;
    start = eol + 1;
  }
  return out;
}

std::string BareName(const std::string& path) {
  // Without a slash, the whole path is the name.
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Result<std::string> ReadWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // Any failure to read an attachment is the same to the sender: IoError.
  if (fd < 0)
    return IoError(ErrnoStatus("mail attachment " + path, errno).message());
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0) {
      // A read interrupted by a signal is retried instead of reported.
      if (errno == EINTR) continue;
      // errno is saved before close, which may overwrite it.
      int err = errno;
      ::close(fd);
      return IoError(ErrnoStatus("mail attachment " + path, err).message());
    }
    if (r == 0) break;
    data.append(buf, static_cast<size_t>(r));
  }
  ::close(fd);
  return data;
}

std::string JoinAddresses(const std::vector<std::string>& list) {
  std::string out;
  for (const auto& a : list) {
    if (!out.empty()) out += ",\r\n ";
    out += a;
  }
  return out;
}

}  // namespace

std::string MailDateNow() {
  // Fixed English tables, so the day and month names ignore the locale.
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed",
                                      "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr",
                                        "May", "Jun", "Jul", "Aug",
                                        "Sep", "Oct", "Nov", "Dec"};
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_gmtoff is in seconds east of UTC, so -10800 becomes -180 minutes and is written as "-0300".
  long offset = tm.tm_gmtoff / 60;
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                kDays[tm.tm_wday], tm.tm_mday, kMonths[tm.tm_mon],
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, sign,
                offset / 60, offset % 60);
  return buf;
}

std::string MimeTypeFor(const std::string& file_name) {
  struct Type {
    const char* pattern;
    const char* type;
  };
  // Each pattern is anchored at the end, so only the last extension counts: "arquivo.pdf.exe"
  // matches none.
  static const Type kTypes[] = {
      {R"(\.pdf$)", "application/pdf"},
      {R"(\.zip$)", "application/zip"},
      {R"(\.(txt|log)$)", "text/plain"},
      {R"(\.csv$)", "text/csv"},
      {R"(\.html?$)", "text/html"},
      {R"(\.xml$)", "application/xml"},
      {R"(\.rtf$)", "application/rtf"},
      {R"(\.doc$)", "application/msword"},
      {R"(\.docx$)",
       "application/"
       "vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {R"(\.xls$)", "application/vnd.ms-excel"},
      {R"(\.xlsx$)",
       "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {R"(\.odt$)", "application/vnd.oasis.opendocument.text"},
      {R"(\.ods$)", "application/vnd.oasis.opendocument.spreadsheet"},
      {R"(\.jpe?g$)", "image/jpeg"},
      {R"(\.png$)", "image/png"},
      {R"(\.gif$)", "image/gif"},
      {R"(\.bmp$)", "image/bmp"},
  };
  // Compiled once on the first call and shared by later calls. The caseless flag makes
  // "EDITAL.PDF" match the pdf pattern.
  static const std::vector<std::pair<Regex, const char*>> kCompiled = [] {
    std::vector<std::pair<Regex, const char*>> v;
    for (const auto& t : kTypes) {
      v.emplace_back(Regex::Compile(t.pattern, Regex::kCaseless).value(),
                     t.type);
    }
    return v;
  }();
  // The first matching pattern wins.
  for (const auto& [re, type] : kCompiled) {
    if (re.Matches(file_name)) return type;
  }
  return "application/octet-stream";
}

Result<std::string> BuildMimeMessage(const MailMessage& message,
                                     const MimeOptions& options) {
  // A line break in an address or the subject would let it add headers.
  std::vector<const std::string*> header_fields = {&message.from,
                                                   &message.subject};
  // Bcc addresses are checked here but are never written into any header below.
  for (const auto* list : {&message.to, &message.cc, &message.bcc}) {
    for (const auto& a : *list) header_fields.push_back(&a);
  }
  for (const auto* f : header_fields) {
    if (HasLineBreak(*f)) {
      return InvalidArgument("mail: line break in an address or the subject");
    }
  }

  std::string h;
  // date and message_id are copied from options unchanged.
  h += "Date: " + options.date + "\r\n";
  h += "From: " + message.from + "\r\n";
  if (!message.to.empty()) h += "To: " + JoinAddresses(message.to) + "\r\n";
  if (!message.cc.empty()) h += "Cc: " + JoinAddresses(message.cc) + "\r\n";
  h += "Subject: " + HeaderText(base::Cp850ToCp1252(message.subject)) + "\r\n";
  if (!options.message_id.empty())
    h += "Message-ID: " + options.message_id + "\r\n";
  h += "MIME-Version: 1.0\r\n";
  // 2 or less is high and 4 or more is low, so only 3 is normal. Priority 1 gives "X-Priority: 1
  // (Highest)" and "Importance: High".
  const char* level = message.priority <= 2   ? "High"
                      : message.priority >= 4 ? "Low"
                                              : "Normal";
  const char* x_priority = message.priority <= 2   ? "1 (Highest)"
                           : message.priority >= 4 ? "5 (Lowest)"
                                                   : "3 (Normal)";
  h += std::string("X-Priority: ") + x_priority + "\r\n";
  h += std::string("X-MSMail-Priority: ") + level + "\r\n";
  h += std::string("Importance: ") + level + "\r\n";
  if (message.read_receipt) {
    // The receipt request goes back to the sender's own address.
    h += "Disposition-Notification-To: " + message.from + "\r\n";
  }

  const std::string text_headers =
      std::string("Content-Type: text/plain; charset=") + kCharset +
      "\r\nContent-Transfer-Encoding: quoted-printable\r\n";
  const std::string body = QuotedPrintable(base::Cp850ToCp1252(message.body));

  if (message.attachments.empty()) {
    // Without attachments, the text part's headers join the message headers directly, with no
    // multipart wrapper.
    return h + text_headers + "\r\n" + body;
  }

  std::string out = h + "Content-Type: multipart/mixed; boundary=\"" +
                    options.boundary + "\"\r\n\r\n" +
                    "This is a multi-part message in MIME format.\r\n";
  // The CR LF before a delimiter belongs to the delimiter, so each part
  // gets one more to keep its own last line break.
  out += "--" + options.boundary + "\r\n" + text_headers + "\r\n" + body;
  for (const auto& path : message.attachments) {
    // The first unreadable attachment aborts the whole message with IoError.
    VND_ASSIGN_OR_RETURN(std::string data, ReadWholeFile(path));
    std::string name = BareName(path);
    std::string shown = base::Cp850ToCp1252(name);
    // A quote or a non-ASCII byte would break the quoted parameter, so such names are carried as
    // encoded words inside the quotes.
    std::string param =
        NeedsEncoding(shown) || shown.find('"') != std::string::npos
            ? "\"" + EncodedWords(shown) + "\""
            : "\"" + shown + "\"";
    // The leading CR LF ends the previous part, as described above.
    out += "\r\n--" + options.boundary + "\r\n";
    out += "Content-Type: " + MimeTypeFor(name) + "; name=" + param + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment; filename=" + param + "\r\n\r\n";
    out += Base64Encode(data, 76);
  }
  // The closing delimiter carries two trailing dashes.
  out += "\r\n--" + options.boundary + "--\r\n";
  return out;
}

}  // namespace vendarim::net
