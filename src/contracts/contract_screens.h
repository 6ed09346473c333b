#pragma once
// Small pieces the contract screens share: the screen frame with its
// name, clearing rows, the process key of a row and the process it names,
// the empty browse action, and an area put back on its order and record.
// Not thread-safe (one thread).

#include <string>

#include "dbf/work_area.h"
#include "expr/value.h"

namespace vendarim::contracts {

// CPROGRAMA := name, then DESKTOP (when registered).
void Desktop(const std::string& name);
void ClearRows(int top, int bottom, int left = 0, int right = -1);
// MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL of the area's current record.
std::string ProcessKeyOf(dbf::WorkArea* area);
// Positions PRO (tag PROC) on the process with that key; false when none.
bool SeekProcess(const std::string& key);
// An action that does nothing (UNPLUGGED).
expr::Value Unplugged();
// Reports a failed table operation in the error box.
void Report(const Status& s);

// Puts an area back on its order and record when the scope ends.
class KeepPlace {
 public:
  explicit KeepPlace(dbf::WorkArea* area);
  ~KeepPlace();
  KeepPlace(const KeepPlace&) = delete;
  KeepPlace& operator=(const KeepPlace&) = delete;

 private:
  dbf::WorkArea* area_;
  int order_;
  uint32_t recno_;
};

}  // namespace vendarim::contracts
