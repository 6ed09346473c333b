#include "mail/mailing.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "archive/zip_archive.h"
#include "base/cp850.h"
#include "base/picture.h"
#include "mail/text_util.h"
#include "print/text_export.h"

namespace vendarim::mail {

using namespace vendarim::literals;

std::string CnpjShown(const std::string& cnpj) {
  static const base::Picture kPic = base::ParsePicture("@R 99.999.999/9999-99");
  return base::TransformText(cnpj, kPic);
}

std::string CompanyHeader(const Company& c) {
  std::string h = CnpjShown(c.cnpj) + " " + AllTrim(c.razao) + "\r\n";
  if (!AllTrim(c.contato).empty()) {
    h += "Att.: " + AllTrim(c.contato) + AllTrim(c.celular) + " " +
         AllTrim(c.telefone) + " " + AllTrim(c.fax);
  }
  h += "\r\n\r\n";
  return h;
}

std::vector<Company> OncePerCompany(const std::vector<Company>& listed) {
  std::vector<Company> out;
  std::set<std::string> seen;
  for (const auto& c : listed) {
    if (seen.insert(AllTrim(c.cnpj)).second) out.push_back(c);
  }
  return out;
}

std::string NoEmailText(const Company& c) {
  return CnpjShown(c.cnpj) + " não tem email cadastrado."_cp;
}

MailingOutcome SendToCompanies(MailingKind kind, const MailAccount& account,
                               const MailMessage& base,
                               const std::vector<Company>& companies,
                               const std::function<void(int)>& progress) {
  MailingOutcome out;
  int n = 0;
  for (const Company& c : OncePerCompany(companies)) {
    ++n;
    std::string first = base::Lower(AllTrim(c.email1));
    std::string second = base::Lower(AllTrim(c.email2));
    if (first.empty()) {
      out.failures.push_back(NoEmailText(c));
      continue;
    }
    if (progress) progress(n);
    MailMessage m = base;
    m.to = {first};
    if (!second.empty()) m.to.push_back(second);
    m.cc = {base.from};
    if (kind != MailingKind::kEmailic) m.body = CompanyHeader(c) + base.body;
    Status st = SendMessage(account, m);
    if (st.ok()) {
      ++out.sent;
    } else if (kind == MailingKind::kEmailic) {
      out.failures.push_back("Email para " + CnpjShown(c.cnpj) + " falhou.");
    } else {
      out.failures.push_back(CnpjShown(c.cnpj) + " " + RightTrim(c.name));
    }
  }
  return out;
}

bool OffersPacking(const std::string& path) {
  if (path.size() < 3) return true;
  return base::Upper(path.substr(path.size() - 3)) != "ZIP";
}

Result<std::string> PackAttachment(const std::string& path,
                                   const std::string& temp_dir) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  std::string zip_name =
      name.size() < 3 ? name + "ZIP" : name.substr(0, name.size() - 3) + "ZIP";
  std::string folder = temp_dir;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  folder += "ZIPXXXXXX";
  if (mkdtemp(folder.data()) == nullptr)
    return ErrnoStatus("cannot create a folder in " + temp_dir, errno);
  std::string zip_path = folder + "/" + zip_name;
  Status st = archive::CreateZip(zip_path, {path}, 6);
  if (!st.ok()) {
    ::rmdir(folder.c_str());
    return st;
  }
  return zip_path;
}

void RemovePacked(const std::string& zip_path) {
  ::unlink(zip_path.c_str());
  std::string folder = zip_path.substr(0, zip_path.find_last_of('/'));
  ::rmdir(folder.c_str());
}

Status WriteLogLines(const std::string& path,
                     const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& l : lines) bytes += base::Cp850ToCp1252(l) + "\r\n";
  return print::ReplaceFileContents(path, bytes);
}

Status WriteFailureLog(const std::string& path, const std::string& first_line,
                       const std::vector<std::string>& failures) {
  std::vector<std::string> lines = {
      first_line, "FALHA NO ENVIO DE EMAIL P/ AS SEGUINTES EMPRESAS:", ""};
  lines.insert(lines.end(), failures.begin(), failures.end());
  return WriteLogLines(path, lines);
}

}  // namespace vendarim::mail
