#pragma once
// The work tables of the contract listings: the contracts in force today
// (the consultation CONTRATOS and the second part of the signed-contracts
// report) and the contracts signed in the working year (the report's
// first part).
//
// A work table is made in the temporary folder XTEMP as "TEMP" + RAN(9999)
// (a name whose table or index file exists is never reused), with its
// index file of the same name and the tags CONTRATO
// "RIGHT(CTR,2)+LEFT(CTR,3)", EMPRESA, OBJETO "LEFT(OBJETO,100)", FIM
// "VIGEFIM", EXTRATO "DTOS(EXTRATO)+CTR" and ESTAGIO "DESCEND(ESTAGIO)",
// and opened exclusively under its alias in order CONTRATO. The contract
// number keeps its five characters and PI its eleven, as the source
// tables hold them, so the contract key sorts by year and a contract is
// found again by its key.
//
// In force: a contract with an amendment deadline not past (TERMOS, tag
// PRAZO), listed with that latest deadline and the newest non-zero updated
// value of its amendments (else its contracted value), whatever its
// process's status; or a winner row whose own end is set and not past and
// whose process's result status is 0, 1 or 6, listed with its contracted
// value and own end. Each contract number is listed once (a winner row in
// force without a number is listed once with an empty number).
//
// The builders need PRO, EMP, CRC, EST (tag POSICAO) and TA open; they put
// EMP and TA back on their orders and records. Files are the workstation's
// own; DropWorkTable closes the alias and deletes both files. Not
// thread-safe (one thread).

#include <string>

namespace vendarim::contracts {

struct WorkTable {
  std::string alias;
  std::string path;  // without extension; "" when it could not be made
  int count = 0;
  long long cents = 0;  // sum of VALOR
};

// Makes and opens an empty work table; `signed_part` adds the ATUALIZADO
// field of the report's first part.
WorkTable CreateWorkTable(const std::string& alias, bool signed_part);
// The contracts in force, appended to a new work table under `alias`.
WorkTable BuildInForce(const std::string& alias, bool spin = false);
// The winner rows signed in the working year, in contract key order.
WorkTable BuildSigned(const std::string& alias);
void DropWorkTable(const WorkTable& table);

}  // namespace vendarim::contracts
