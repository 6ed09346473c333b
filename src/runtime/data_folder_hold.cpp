#include "runtime/data_folder_hold.h"

#include "base/status.h"
#include "dbf/work_areas.h"
#include "os/files.h"
#include "tui/read.h"
#include "ui/error_dialog.h"
#include "ui/tables.h"

namespace vendarim::runtime {
namespace {

// Every table closed, the first area selected, no form pending.
void CloseEverything() {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  ui::EndOnFailure(areas.CloseAll());
  areas.SelectNumber(1);
  tui::PendingGets().clear();
}

}  // namespace

DataFolderHold HoldDataFolder() {
  DataFolderHold hold;
  CloseEverything();
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  const std::string dir = areas.default_dir();
  auto files = os::ListMatching(dir.empty() ? "." : dir, "*.DBF");
  if (!files.ok()) ui::RuntimeErrorDialog(files.status().ToString());
  for (const std::string& file : *files) {
    std::string alias = "MNT" + std::to_string(hold.tables.size() + 1);
    Status st = areas.Use(file, alias, {.exclusive = true});
    if (st.ok()) {
      hold.tables.push_back({file, alias});
      continue;
    }
    if (st.code() == StatusCode::kBusy || st.code() == StatusCode::kLocked) {
      hold.busy = file;
      hold.tables.clear();
      CloseEverything();
      return hold;
    }
    hold.skipped.push_back(file);
  }
  hold.held = true;
  return hold;
}

void ReleaseDataFolder() { CloseEverything(); }

}  // namespace vendarim::runtime
