/*
 * Checks BuildMimeMessage output with fixed Options, so the date, boundary and message id are
 * known and exact substrings can be searched. The tests cover headers, Windows-1252 encoding of
 * subject and body, soft line breaks, refusal of bad input, attachment types by extension, and the
 * shape of MailDateNow's text.
 */
#include "net/mime.h"

#include <gtest/gtest.h>

#include <regex>

#include "base/cp850.h"

namespace vendarim::net {
namespace {

using namespace vendarim::literals;

MimeOptions Options() {
  return {"Mon, 14 Dec 2026 10:00:00 -0300", "BOUNDARY42", "<1@example.org>"};
}

TEST(MimeTest, TextMessageInWindows1252QuotedPrintable) {
  MailMessage m;
  m.from = "compras@example.org";
  m.to = {"a@example.com", "b@example.com"};
  m.cc = {"compras@example.org"};
  m.bcc = {"hidden@example.com"};
  m.subject = "PEDIDO DE COTAÇÃO"_cp;
  // The body mixes CR LF with a bare LF and has a line starting with a dot; every line must come
  // out ending in CR LF, with the dot encoded.
  m.body = "Prezados,\r\n\r\nSolicitação de orçamento.\r\n. ponto\nfim"_cp;
  // Priority 1 must map to the highest X-Priority and to High importance.
  m.priority = 1;
  m.read_receipt = true;
  auto text = BuildMimeMessage(m, Options());
  ASSERT_TRUE(text.ok()) << text.status().ToString();
  const std::string& t = *text;

  EXPECT_NE(t.find("From: compras@example.org\r\n"), std::string::npos);
  EXPECT_NE(t.find("To: a@example.com,\r\n b@example.com\r\n"),
            std::string::npos);
  EXPECT_NE(t.find("Cc: compras@example.org\r\n"), std::string::npos);
  // The Bcc address must not appear anywhere in the text.
  EXPECT_EQ(t.find("hidden@example.com"), std::string::npos);
  // Ç is 0xC7 and Ã 0xC3 in Windows-1252.
  EXPECT_NE(t.find("Subject: =?windows-1252?Q?PEDIDO_DE_COTA=C7=C3O?=\r\n"),
            std::string::npos);
  EXPECT_NE(t.find("X-Priority: 1 (Highest)\r\n"), std::string::npos);
  EXPECT_NE(t.find("Importance: High\r\n"), std::string::npos);
  EXPECT_NE(t.find("Disposition-Notification-To: compras@example.org\r\n"),
            std::string::npos);
  EXPECT_NE(t.find("Content-Type: text/plain; charset=windows-1252\r\n"),
            std::string::npos);
  // Body: ç 0xE7, ã 0xE3; a leading dot is encoded; lines end in CR LF.
  EXPECT_NE(
      t.find("\r\n\r\nPrezados,\r\n\r\nSolicita=E7=E3o de or=E7amento.\r\n"
             "=2E ponto\r\nfim\r\n"),
      std::string::npos)
      << t;
  // Every LF in the whole message, headers included, must follow a CR.
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\n') {
      ASSERT_TRUE(i > 0 && t[i - 1] == '\r') << "bare LF at " << i;
    }
  }
}

TEST(MimeTest, LongLinesAreSoftBrokenAndNormalPriority) {
  MailMessage m;
  m.from = "x@example.org";
  m.to = {"y@example.org"};
  m.subject = "plain";
  // 200 letters overflow the 76-character line, and the final '=' must be escaped as =3D at the
  // end of its line.
  m.body = std::string(200, 'a') + " =";
  auto text = BuildMimeMessage(m, Options());
  ASSERT_TRUE(text.ok());
  EXPECT_NE(text->find("Subject: plain\r\n"), std::string::npos);
  EXPECT_NE(text->find("X-Priority: 3 (Normal)\r\n"), std::string::npos);
  EXPECT_EQ(text->find("Disposition-Notification-To"), std::string::npos);
  EXPECT_NE(text->find("=3D\r\n"), std::string::npos);
  size_t start = 0;
  // Each line, found by its CR LF, must be at most 78 characters. The loop also requires the text
  // to end in CR LF, because an unterminated tail fails the ASSERT_NE.
  while (start < text->size()) {
    size_t eol = text->find("\r\n", start);
    ASSERT_NE(eol, std::string::npos);
    EXPECT_LE(eol - start, 78u);
    start = eol + 2;
  }
}

TEST(MimeTest, RefusesHeaderInjectionAndUnreadableAttachment) {
  MailMessage m;
  m.from = "x@example.org";
  // A CR LF in an address would start an extra Bcc header, so the call must fail.
  m.to = {"y@example.org\r\nBcc: victim@example.org"};
  EXPECT_EQ(BuildMimeMessage(m, Options()).status().code(),
            StatusCode::kInvalidArgument);
  m.to = {"y@example.org"};
  // Once the header checks pass, a missing attachment file must give IoError.
  m.attachments = {"/nonexistent/file.pdf"};
  EXPECT_EQ(BuildMimeMessage(m, Options()).status().code(),
            StatusCode::kIoError);
}

TEST(MimeTest, AttachmentTypesByExtension) {
  EXPECT_EQ(MimeTypeFor("EDITAL.PDF"), "application/pdf");
  EXPECT_EQ(MimeTypeFor("Portal.zip"), "application/zip");
  EXPECT_EQ(
      MimeTypeFor("planilha.xlsx"),
      "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_EQ(MimeTypeFor("foto.JPEG"), "image/jpeg");
  EXPECT_EQ(MimeTypeFor("LC202601.TXT"), "text/plain");
  // Only the last extension counts.
  EXPECT_EQ(MimeTypeFor("arquivo.pdf.exe"), "application/octet-stream");
  EXPECT_EQ(MimeTypeFor("semextensao"), "application/octet-stream");
}

TEST(MimeTest, DateIsRfc5322WithEnglishNames) {
  const std::string date = MailDateNow();
  // The seconds field allows 60, a leap second.
  EXPECT_TRUE(std::regex_match(
      date, std::regex(R"((Sun|Mon|Tue|Wed|Thu|Fri|Sat), [0-3][0-9] )"
                       R"((Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) )"
                       R"([0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [+-][0-9]{4})")))
      << date;
}

}  // namespace
}  // namespace vendarim::net
