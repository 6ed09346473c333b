#pragma once
// StoreDraw: the one place where a screen stores a draw against a balance:
// an order against its contract's current value (ODCODS), a contract's
// quantity and value against its price-registration record (SRP).
//
// Contract (docs/locking.md invariant 14):
//  1. The table's current record is the one that takes the draw (a new row
//     already appended and saved, or a row being edited). Its lock is taken
//     first (LOCKREG's in-use wait; Esc there gives up: kKept, nothing
//     written), then the hold of `key` on the same table (ui::HoldKey, the
//     same wait; Esc: the lock is let go, kKept).
//  2. Under the hold `fits` reads the balance afresh through the tables'
//     own index files (every station's stored rows and amendments, never a
//     station's temporary order), leaving the record itself out, and
//     answers whether the draw fits; it shows the refusal's message itself.
//     It may move the table; the record is put back before anything else.
//  3. When it fits, `write` assigns the fields (the record is stamped
//     first), then unlock and commit: kStored. Otherwise nothing is written
//     and the lock is let go: kRefused.
//  4. The hold is let go last, after the commit, so the next holder's
//     fresh read counts this draw.
// While it holds, the caller waits for nothing (no record lock, no clerk).
// Not thread-safe (one thread).

#include <functional>
#include <string>

#include "dbf/work_area.h"
#include "ui/navegar_context.h"

namespace vendarim::contracts {

ui::CellStore StoreDraw(dbf::WorkArea& area, const std::string& key,
                        const std::function<bool()>& fits,
                        const std::function<void()>& write);

}  // namespace vendarim::contracts
