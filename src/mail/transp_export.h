#pragma once
// The transparency-portal export: the tenders ("LC"), items ("LI") and
// control ("CONT") files in the portal's fixed-width layout, and their
// validation.
//
// Contract:
// - Records are built in code page 850, cut or padded to each column's
//   width (a value longer than its column is cut, so later columns never
//   shift), and written in the Windows code page. A file begins with CR LF
//   and has CR LF between records, none after the last.
// - Each file is written beside its name and renamed over it when
//   complete: a crash leaves the old file or the new one. Files of the same
//   minute are replaced.
// - Failures: IoError naming the file that could not be written; the
//   caller reports it.
// - Not shared state: one export runs at a time per data folder; two users
//   exporting in the same minute write the same names, each complete.

#include <map>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/date.h"
#include "base/status.h"

namespace vendarim::mail {

struct PortalUnit {
  std::string orgaosup, orgao, tiporgao, uasg, emailcgu;
  std::string endereco, bairro, cep;
  std::string municipio, uf;  // installation settings
};

struct PortalProcess {
  std::string modalidade, tipo, complement, ano;
  int numero = 0;
  bool internac = false;
  std::string processo, protocolo, objeto, sessaohora, respnome;
  base::Date sessao, publicacao, inicio, dresultado;
  int tresultado = 0;
};

struct PortalParticipant {
  std::string modalidade, ano, complement, cnpj, empresa;
  int numero = 0;
  int itemlote = 0;
  double contratado = 0;
};

struct PortalLot {
  std::string modalidade, ano, complement, descricao;
  int numero = 0;
  int itemlote = 0;
  double quantidade = 0;
};

struct PortalData {
  PortalUnit unit;
  std::vector<PortalProcess> processes;
  std::vector<PortalParticipant> participants;
  std::vector<PortalLot> lots;
  std::map<std::string, std::string> razao;  // trimmed CNPJ -> RAZAO
  std::vector<std::string> results;          // ARESULTA, 1-based by index+1
};

struct PortalFile {
  std::string name;  // without ".txt"
  std::string path;
  int records = 0;
  long long bytes = 0;
};

struct PortalExport {
  PortalFile lc, li, cont;
  long long total_cents = 0;
  base::Date first_publication, last_publication;
  base::Date first_start, last_result;
};

// The portal's modality code of a process, "" when it has none.
std::string PortalModalityCode(const std::string& modalidade,
                               const std::string& tipo, bool internac);

// The 14-character tender number.
std::string TenderNumber(const PortalProcess& p);

// Writes the three files into `folder` (created when missing) for the
// processes whose year lies between `first_year` and `last_year`.
Result<PortalExport> WritePortalFiles(const PortalData& data,
                                      const std::string& first_year,
                                      const std::string& last_year,
                                      const std::string& folder);

struct Finding {
  std::string location;
  std::string message;
};

// Reads the two files back (one record per line; the empty first line is
// the file's framing and is skipped) and lists what the portal would
// refuse, closing pairs included when there is any.
Result<std::vector<Finding>> ValidatePortalFiles(const PortalExport& files);

// The four report lines (three files and the period).
std::vector<std::string> ReportLines(const PortalExport& files);

// Writes "PORTAL.LOG" in `folder` (replacing an older one).
Status WritePortalLog(const std::string& folder, const PortalExport& files,
                      const std::vector<Finding>& findings);

// Date text of the program ("dd/mm/yy").
std::string ShownDate(base::Date d);

}  // namespace vendarim::mail
