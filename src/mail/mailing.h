#pragma once
// The sending half of the supplier mailings (COTACAO, ORCAMENTO, EMAILIC):
// one message per company, the failure list, the log.
//
// Contract:
// - A company appears once in a run whatever number of times it was listed
//   (two specialities, interested twice): companies are kept by CNPJ, the
//   first listing wins.
// - Each company's recipients are its first and (when set) second address,
//   trimmed and lower-cased; the sender's address goes as copy.
// - A company without a first address, with an address that is not a plain
//   mail address, or whose message the server did not accept in full
//   (log-in, sender, any recipient or the data refused, server out of
//   reach, attachment unreadable) gets one text in the failure list; no
//   other company is held up by it. `sent` counts the messages accepted.
// - The log is written anew (beside its name, then renamed over it) in the
//   Windows code page with CR LF line ends.

#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "mail/mail_message.h"

namespace vendarim::mail {

enum class MailingKind { kCotacao, kOrcamento, kEmailic };

// The fields as the tables store them (blank-padded); whatever trimming a
// rule needs is done here.
struct Company {
  std::string cnpj;  // as stored
  std::string name;  // the listing's name (MAIL->NOME, CADASTRO->RAZAO)
  std::string razao, contato, celular, telefone, fax;
  std::string email1, email2;
  bool registered = true;  // found in CADASTRO
};

struct MailingOutcome {
  int sent = 0;
  std::vector<std::string> failures;
};

// "@R 99.999.999/9999-99" of a stored CNPJ.
std::string CnpjShown(const std::string& cnpj);

// The header put before the body of COTACAO and ORCAMENTO messages.
std::string CompanyHeader(const Company& company);

// The companies with later listings of an already listed CNPJ removed.
std::vector<Company> OncePerCompany(const std::vector<Company>& listed);

// The failure text of a company without e-mail.
std::string NoEmailText(const Company& company);

// Sends `base` (sender, subject, body, attachments, priority, receipt) to
// each company in turn. `progress(i)` is called before the i-th message
// (counting from 1).
MailingOutcome SendToCompanies(MailingKind kind, const MailAccount& account,
                               const MailMessage& base,
                               const std::vector<Company>& companies,
                               const std::function<void(int)>& progress = {});

// True when the screen offers to pack the attachment: its name does not end
// in "ZIP" (letter case ignored).
bool OffersPacking(const std::string& path);

// Zips `path` into a fresh folder of its own under `temp_dir`, as the file
// named like it with its last three characters replaced by "ZIP"; returns
// the archive's path. Nothing outside that new folder is written, so no
// file is ever overwritten and the source is never packed into itself.
// RemovePacked removes the archive and its folder.
Result<std::string> PackAttachment(const std::string& path,
                                   const std::string& temp_dir);
void RemovePacked(const std::string& zip_path);

// Writes the log: `first_line`, "FALHA NO ENVIO DE EMAIL P/ AS SEGUINTES
// EMPRESAS:", an empty line, then the failures, one a line.
Status WriteFailureLog(const std::string& path, const std::string& first_line,
                       const std::vector<std::string>& failures);

// Writes `lines` (code page 850) to `path` in the Windows code page, CR LF
// after each line, replacing the file atomically.
Status WriteLogLines(const std::string& path,
                     const std::vector<std::string>& lines);

}  // namespace vendarim::mail
