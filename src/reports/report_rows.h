#pragma once
// Record walks shared by the printed reports: the processes of the working
// year, the participant rows and progress entries of one process, company
// names by CNPJ. Each returns record numbers of the named work area in the
// order stated, so a report may move between them freely (Bids returns the
// rows' printed fields instead, ForEachYearProcess visits each process
// where the walk stands); a missing area or order gives an empty list (the
// report then prints what it has).

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/date.h"
#include "dbf/work_area.h"

namespace vendarim::reports {

// UTF-8 source text to code page 850.
std::string Cp(const char* utf8);

// ABREDBF of each (file, alias); false at the first that fails.
bool OpenTables(std::initializer_list<std::pair<const char*, const char*>> t);

// Processes of PRO in key order (tag "PROC") that `keep` accepts.
std::vector<uint32_t> ProcessesWhere(
    const std::function<bool(dbf::WorkArea*)>& keep);
// Those of the working year XANO that `keep` accepts.
std::vector<uint32_t> YearProcesses(
    const std::function<bool(dbf::WorkArea*)>& keep);
// Calls `visit` with PRO standing on each process of the working year, in
// key order, as the walk reaches it (each process is read once); `visit`
// may move any area but PRO.
void ForEachYearProcess(const std::function<void(dbf::WorkArea*)>& visit);

// The rows of EMP for process `key` in item order.
std::vector<uint32_t> Participants(const std::string& key);
// A row of EMP as the walk over a process's rows read it: the fields a
// process block prints of a winner or a participant.
struct BidRow {
  double item = 0;   // ITEMLOTE
  double value = 0;  // CONTRATADO
  std::string cnpj, empresa, tipo, contrato, ctr;
  base::Date vigeini, vigefim;
};
// The same rows read in one walk, for a block that prints them in several
// parts (winners, participants) without going back to the table.
std::vector<BidRow> Bids(const std::string& key);
// The rows of POS for process `key` in date and hour order.
std::vector<uint32_t> Entries(const std::string& key);
// RAZAO of the company register for `cnpj` ("" when unknown).
std::string CompanyName(const std::string& cnpj);
// CNPJ with "@R 99.999.999/9999-99".
std::string Cnpj(const std::string& cnpj);
// The last key read was Esc.
bool Escaped();
// The status text of ARESULTA at its full width ("" when unset).
std::string StatusWide(double status);
// Whether the process has a row for item 001, 002 or 003.
bool HasWinners(const std::vector<BidRow>& bids);
bool HasWinners(const std::string& key);
// The first four characters of the modality of PRO.
std::string Kind4(dbf::WorkArea* pro);

// RIGHT(n,2)+LEFT(n,3) of a stored order or contract number (3-digit
// number, 2-digit year): the key of the tables' contract orders.
std::string YearFirst(const std::string& n);

// The standard frame DESKTOP with the program title and `screen_name`
// (nothing when the frame routine is not registered).
void Frame(const std::string& screen_name);
}  // namespace vendarim::reports
