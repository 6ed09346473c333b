#pragma once
// The read-only contract consultations, each at 25 rows by 132 columns:
//   CONTRATOS  the contracts in force today with the value and end of term
//              their amendments brought them to (work table TEMP2 of the
//              in-force builder, deleted when the screen ends);
//   CONTA      every amendment of every contract with its process's object;
//   CONGRT     every guarantee of every contract with its process's object.
// No key changes data: Ins, Enter, Enter on a memo and Del do nothing. The
// supervisor group also sees the audit columns of CONTA and CONGRT.
//
// OBJETO() / OBJ(): the object of the process of the current amendment
// (TA) / guarantee (GRT): its winner row by contract key, its process by
// process key; blanks as wide as the process's object when the row has no
// contract number or either is missing.
//
// Not thread-safe (one thread).

#include <string>

#include "expr/registry.h"

namespace vendarim::contracts {

void Contratos();
void Conta();
void Congrt();
std::string ObjectOf(const char* alias);

// CONTRATOS, CONTA, CONGRT, OBJETO, OBJ.
void RegisterConsultations(expr::Registry& registry);

}  // namespace vendarim::contracts
