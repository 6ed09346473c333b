#pragma once
// KeepPlace: remembers a work area's order in force and record number when
// it is made and puts both back when it goes out of scope, so that a helper
// may seek in a table the screen is showing. A failure to put them back is
// shown in the error box (tui::ReportError); a null area is left alone.
// Holds no lock. Not thread-safe (the main thread alone calls it).

#include <cstdint>

#include "dbf/work_area.h"
#include "tui/read.h"

namespace vendarim::ui {

class KeepPlace {
 public:
  explicit KeepPlace(dbf::WorkArea* area)
      : area_(area),
        order_(area ? area->OrdNumber() : 0),
        recno_(area ? area->RecNo() : 0) {}
  ~KeepPlace() {
    if (area_ == nullptr) return;
    Report(area_->SetOrder(order_));
    Report(area_->GoTo(recno_));
  }
  KeepPlace(const KeepPlace&) = delete;
  KeepPlace& operator=(const KeepPlace&) = delete;

 private:
  static void Report(const Status& s) {
    if (!s.ok()) tui::ReportError(s);
  }

  dbf::WorkArea* area_;
  int order_;
  uint32_t recno_;
};

}  // namespace vendarim::ui
