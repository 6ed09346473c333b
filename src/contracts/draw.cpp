#include "contracts/draw.h"

#include "contracts/contract_kit.h"
#include "dbf/work_areas.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::contracts {

ui::CellStore StoreDraw(dbf::WorkArea& area, const std::string& key,
                        const std::function<bool()>& fits,
                        const std::function<void()>& write) {
  if (area.Eof()) return ui::CellStore::kKept;
  dbf::ScopedSelect sel(ui::TheWorkAreas(), area.number());
  const uint32_t rec = area.RecNo();
  // The record's own lock first: nobody waits for anything under the hold.
  if (!ui::LockCurrentRecord()) return ui::CellStore::kKept;
  if (!ui::HoldKey(area, key)) {
    Report(area.Unlock());
    return ui::CellStore::kKept;
  }
  // Under the hold no other station stores a draw on this key, so the
  // balance read now is the one the draw is stored against.
  bool ok = fits();
  Report(area.GoTo(rec));
  if (ok) {
    ui::StampAudit();
    write();
    Report(area.Unlock());
    Report(area.Commit());
  } else {
    Report(area.Unlock());
  }
  ui::ReleaseKey(area, key);
  return ok ? ui::CellStore::kStored : ui::CellStore::kRefused;
}

}  // namespace vendarim::contracts
