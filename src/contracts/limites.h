#pragma once
// LIMITES: how far a contract's amendments have raised or lowered its
// contracted value against the legal limit (25 % of the contracted value,
// 50 % for works), shown in the amendments screen and warned about on the
// message bar. It never refuses a value.
//
// The walk (ComputeLimits) goes through the contract's amendments by date,
// skipping those whose ATUALIZADO is 0, from a running value that starts at
// the contracted value: an "A" amendment above the running value adds the
// rise to the increase and its VALOR to the typed increases; an "S"
// amendment below it adds the fall to the reduction and |VALOR| to the
// typed reductions; either moves the running value. Any other amendment
// (a reajuste, or a kind against the direction of the change) moves
// nothing. All sums and comparisons are in whole cents, so a typed value
// that matches to the cent never gives a mismatch warning.
//
// Limites(initial): with initial false it is the validation of the value
// columns of the amendments browse: it first stores the typed value in the
// browse's current field (under LOCKREG) when it differs from the stored
// one, so the walk sees it; then it walks the amendments table in the
// order in force (the screen's order of this contract's amendments), puts
// the record back, shows the shares at 6,59 and 6,65 and the first warning
// for a second. Always true.

#include <string>
#include <vector>

#include "expr/registry.h"

namespace vendarim::contracts {

struct AmendmentValues {
  std::string tipo;  // TIPO
  double atualizado = 0;
  double valor = 0;
};

struct LimitResult {
  long long increase = 0;  // cents
  long long reduction = 0;
  long long typed_increase = 0;
  long long typed_reduction = 0;
  double increase_share = 0;  // percent of the contracted value
  double reduction_share = 0;
  std::string warning;  // code page 850; "" when none
};

// limit: 25 or 50 (percent).
LimitResult ComputeLimits(double contratado,
                          const std::vector<AmendmentValues>& by_date,
                          int limit);

// A share as the box shows it: rounded to a whole number in two
// characters ("**" when it does not fit), then "%".
std::string ShareText(double share);

// 50 when the definition is "OBRA", else 25.
int LegalLimit(const std::string& definicao);

bool Limites(bool initial);

}  // namespace vendarim::contracts
