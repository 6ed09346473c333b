#pragma once
// ODCODS: the orders and authorisations issued against one contract
// (table EMITIDOS, alias DOC), kept within the contract's balance: the
// current value minus the orders already issued.
//
// The contract is a contract of a winner row (its current value from the
// contract state) or a contract drawn from a price-registration record
// (CONTRATOS, its own value). A winner row of a price-registration process
// carries the record's number, not a contract: it never opens as a
// contract; the number is looked up among the record's contracts and, when
// none has it, refused with a message.
//
// The screen declares NATUAL (current value), NLIMITE (balance) and NSOMA
// (total of the orders) for its run; LIMITEAD sets them, reading the
// current value afresh each time (an amendment another station stored
// while the screen is open counts) and the orders through EMITIDOS' own
// tag CONTRATO (every station's orders).
//
// An order's value is stored through StoreDraw (contracts/draw.h): the
// order's lock, the contract's hold, LIMITEAD on the balance read afresh,
// the write, the release; a value that no longer fits is refused with
// "Limite excedido! Corrija o valor." and the cell is read again. Each
// contract chosen gets a temporary order of DOC holding its orders, closed
// (file deleted) when the next contract is chosen or the screen ends.
//
// INSODC appends the order (INSERE), writes its contract, date and sigla,
// saves it before the user types, then walks the cells; a walk left with
// Esc before the value was given removes the row again. Del is the
// browser's delete after the delete right, and the footer is computed
// afresh after it.
//
// Money is summed in whole cents. Not thread-safe (one thread).

#include "expr/registry.h"
#include "tui/browse.h"

namespace vendarim::contracts {

void Odcods();
void InsOdc(tui::Browse& browse);
// The balance test: without browse it only recomputes NSOMA and NLIMITE
// (the orders table stays on its record); with browse it leaves the
// current row out of the sum and writes the value column's footer.
bool LimiteAd(double value, tui::Browse* browse);

// ODCODS, INSODC, LIMITEAD.
void RegisterOdcods(expr::Registry& registry);

}  // namespace vendarim::contracts
