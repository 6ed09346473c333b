#pragma once
// ATUCTR: what a contract was signed for (initial value and term, from its
// winner row in EMPRESAS) and where it stands after its amendments in
// TERMOS (current value and current end of the term).
//
// Current value: the ATUALIZADO of the newest amendment that carries one
// (tag TODOS: newest date first, on one date the latest deadline first);
// amendments with ATUALIZADO 0 are passed over. Current end: the first
// amendment of the contract in tag PRAZO, whose FOR condition keeps only
// deadlines not past when the record's key was written or the index was
// last built; the rebuild of every index at the first start of each day
// re-evaluates it, so between rebuilds a deadline that has passed still
// counts. Without such amendments the current values are 0 and the empty
// date, or the signed ones with `fill`.
//
// Every contract screen and report takes a contract's current value and
// end of term from here: the managers screen and the contract sheet without
// fill, the orders screen with fill, and the contracts in force (the
// consultation and the signed-contracts report) through ContractStateOf.
//
// Side effects: opens TERMOS as TA with ABREDBF when it is not open (that
// area then becomes the current one; an open TA is put back on its first
// tag before anything is remembered). The orders and records of EMP and TA
// are restored. Read-only: takes no locks; it sees what the shared index
// shows at the moment of each seek. Never fails: a contract that does not
// exist gives zeros and empty dates.

#include <string>

#include "base/date.h"
#include "dbf/work_area.h"
#include "expr/value.h"

namespace vendarim::contracts {

struct ContractState {
  double valor_inicial = 0;
  double valor_atual = 0;
  base::Date vigencia_inicial;
  base::Date vigencia_final;
  base::Date vigencia_atual;
};

ContractState AtuCtr(const std::string& ctr, bool fill = false);

// The rule itself, for a caller that walks many contracts with EMP and TA
// already open (the contracts in force): reads the state of `ctr` through
// `emp` and `ta` exactly as AtuCtr does and leaves EMP on the contract's
// winner row (past the end when there is none) in tag CTR and TA wherever
// the walk ended, in tag PRAZO. `spin` turns the busy spinner once per
// amendment passed over. Either area may be null (its values stay 0 and
// empty, or the signed ones with `fill`).
ContractState ContractStateOf(dbf::WorkArea* emp, dbf::WorkArea* ta,
                              const std::string& ctr, bool fill, bool spin);

// The state as the map that evaluated text reads: "VALOR" -> {"INICIAL",
// "ATUAL"}, "VIGENCIA" -> {"INICIAL", "FINAL", "ATUAL"}.
expr::Value ContractStateMap(const ContractState& state);

}  // namespace vendarim::contracts
