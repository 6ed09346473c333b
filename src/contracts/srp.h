#pragma once
// SRP: the contracts signed against a price-registration record (ata) of
// one lot of one process (table CONTRATOS, alias CTR), kept within the
// record's quantity and value: every contract's value is its quantity
// times the unit price (the winner's value over the lot's quantity).
// The screen also lets the user fill in the ata's number and validity on
// the winner row when they are missing (written under LOCKREG).
//
// Shared with LIMITECT by name for the screen's run: NATUAL (record
// value), NLIMITE (value balance), NSOMA (value total), NQTD (quantity
// total), NESTOQUE (quantity balance), NPOSQTD (record quantity), NPRECO
// (unit price). Sums and balances are kept in whole cents.
//
// INSCT appends a contract of the chosen lot (INSERE), copies the lot key
// and the ata's number, saves it before the user types and walks the
// cells; a walk left with Esc before a quantity or value was given removes
// the row again, so no contract without number and value stays behind.
// LIMITECT checks a typed quantity or value against the balances read
// afresh (the record's value and quantity, the lot's contracts through
// CONTRATOS' own tag LICITACAO, every station's rows, the row itself left
// out); the cell is then stored through StoreDraw (contracts/draw.h): the
// row's lock, the lot's hold in CONTRATOS, the same check again, both
// amounts written, the release. A contract another station stored
// meanwhile is counted, and an amount that no longer fits is refused with
// "Quantidade excedida! Corrija a quantidade." or "Valor excedido! Corrija
// o valor." and the cell is read again. Without a browse LIMITECT only
// recomputes the totals; the table stays on its record.
//
// Temporary orders (winner rows with a value on EMP, the lot's contracts
// on CTR) are closed, their files deleted, when their pass ends. Not
// thread-safe (one thread).

#include "expr/registry.h"
#include "tui/browse.h"

namespace vendarim::contracts {

void Srp();
void InsCt(tui::Browse& browse);
bool LimiteCt(double value, tui::Browse* browse);

// SRP, INSCT, LIMITECT.
void RegisterSrp(expr::Registry& registry);

}  // namespace vendarim::contracts
