/*
 * Packs the three portal files into one zip and mails it. PortalMailBody builds the text from
 * ReportLines and the export's dates. PackPortalFiles writes Portal.zip into the folder and can
 * also report its size. SendPortalMail attaches the path that PackPortalFiles returned, so the
 * files must be packed before the mail is sent.
 */
#include "mail/transp_mail.h"

#include <sys/stat.h>

#include "archive/zip_archive.h"
#include "base/cp850.h"
#include "mail/text_util.h"
#include "os/files.h"

namespace vendarim::mail {

using namespace vendarim::literals;

std::string PortalMailBody(const PortalExport& files,
                           const PortalMailSettings& settings) {
  std::vector<std::string> report = ReportLines(files);
  std::vector<std::string> lines = {
      "Prezados,", "",
      "Estamos encaminhando as informações da ULP-RIA/NORVEL para o Portal "
      "da Transparência referente ao período de "_cp +
          ShownDate(files.first_start) + " à "_cp +
          ShownDate(files.last_result) + "."};
  // Only the three file lines of ReportLines are taken, because the opening sentence already names
  // the period.
  lines.insert(lines.end(), report.begin(), report.begin() + 3);
  lines.push_back("Atenciosamente,");
  lines.push_back("");
  for (const auto& s : settings.signature) lines.push_back(s);
  std::string body;
  // The lines are joined with CR LF, with no break after the last one.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) body += "\r\n";
    body += lines[i];
  }
  return body;
}

Result<std::string> PackPortalFiles(const std::string& folder,
                                    const PortalExport& files,
                                    long long* zip_bytes) {
  std::string zip = os::JoinPath(folder, "Portal.zip");
  VND_RETURN_IF_ERROR(archive::CreateZip(
      zip, {files.lc.path, files.li.path, files.cont.path}, 6));
  struct stat st;
  if (zip_bytes != nullptr)
    *zip_bytes = ::stat(zip.c_str(), &st) == 0 ? st.st_size : 0;
  return zip;
}

Status SendPortalMail(const PortalMailSettings& settings,
                      const std::string& recipient, const std::string& zip,
                      const PortalExport& files) {
  MailMessage m;
  m.from = AllTrim(settings.sender);
  m.to = {base::Lower(AllTrim(recipient))};
  m.cc = {m.from};
  m.subject = settings.subject;
  m.body = PortalMailBody(files, settings);
  m.attachments = {zip};
  m.priority = 1;
  m.read_receipt = true;
  MailAccount account = settings.account;
  // Only the copy of the account gets its POP3 server set to the sending server; the settings stay
  // unchanged.
  account.pop3_server = account.server;
  return SendMessage(account, m);
}

}  // namespace vendarim::mail
