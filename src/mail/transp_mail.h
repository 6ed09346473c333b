#pragma once
// The mail of the export files to the transparency portal: "Portal.zip"
// with the three files, sent from the installation's portal mail account.
//
// Contract:
// - The archive is written beside "Portal.zip" in the export folder and
//   renamed over it, so an older archive is replaced only by a complete one.
// - Success only when the server accepted the message for the portal's
//   mailbox (see mail_message.h); every refusal or failed connection is a
//   failure the caller reports. The export files and the archive stay.
// - The account's password is used, never shown nor logged.

#include <string>
#include <vector>

#include "base/status.h"
#include "mail/mail_message.h"
#include "mail/transp_export.h"

namespace vendarim::mail {

struct PortalMailSettings {
  MailAccount account;  // server, port, user, password, TLS
  std::string sender;
  std::string subject;  // code page 850
  std::string signature[3];
};

// The message body: greeting, period, the three file lines, signature.
std::string PortalMailBody(const PortalExport& files,
                           const PortalMailSettings& settings);

// Zips the three files into `folder`/Portal.zip; its size in *zip_bytes.
Result<std::string> PackPortalFiles(const std::string& folder,
                                    const PortalExport& files,
                                    long long* zip_bytes);

// Sends the archive to `recipient` (trimmed and lower-cased here).
Status SendPortalMail(const PortalMailSettings& settings,
                      const std::string& recipient, const std::string& zip,
                      const PortalExport& files);

}  // namespace vendarim::mail
