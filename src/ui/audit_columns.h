#pragma once
// The audit columns a browse shows the supervisor group at its right end:
// who changed the row (user code and login name, through the column
// routine USER), on which computer, as which network user, and when
// (the fields LAST_USER, REDECOM, REDEUSU and MUDANCA that the record
// helpers stamp). They are read-only and have no pictures.
//
// AddAuditColumns appends the four columns to a browse's parallel lists:
// titles, column texts and (empty) pictures always; entry conditions
// (".F."), validations (".T.") and hints only when the options ask for
// them, since a browse that has no such list must not get a partial one.
//
// Pure: it only appends to the lists it is given.

#include <string>

#include "ui/navegar.h"

namespace vendarim::ui {

struct AuditColumnOptions {
  // A work area alias that qualifies the fields ("ESP" gives
  // "ESP->REDECOM"); empty for the browsed table's own fields.
  std::string alias;
  // The user column joins code and login with CHR(32) instead of ' '.
  bool chr_blank = false;
  bool conditions = true;    // entry conditions ".F."
  bool validations = false;  // validations ".T."
  bool hints = false;        // the four hints
};

void AddAuditColumns(NavegarArgs& args, const AuditColumnOptions& options = {});

}  // namespace vendarim::ui
