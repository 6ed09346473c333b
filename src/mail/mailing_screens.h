#pragma once
// The supplier mailing screens of the "Email" menu: COTACAO (tender notice
// or quotation request to the suppliers of the process's activity),
// ORCAMENTO (quotation request, classifying the process when needed) and
// EMAILIC (to the companies interested in the process, read from CADLIC),
// and MEDIT, the status line of their memo editor.
//
// Each screen loops over processes until Esc at the process prompt. The
// mail password is typed masked for every run and never kept. Companies
// whose message was not accepted in full, or that have no usable address,
// go to the screen's log in the data folder (COTACAO.LOG, ORCAMENT.LOG,
// EMAILIC.LOG), written anew by each run that had failures.
//
// Tables: opened shared with ABREDBF; the mailing list is a work table in
// the temporary folder opened exclusively under MAIL and deleted at the end
// of the run. ORCAMENTO writes the group and subgroup into the process
// under its record lock.

#include "expr/registry.h"
#include "tui/memoedit.h"

namespace vendarim::mail {

void Cotacao();
void Orcamento();
void Emailic();

// The memo editor's user routine of the three screens.
int Medit(tui::MemoMode mode, int line, int col);

// The edited body with the editor's wrap points (and only them) turned
// into blanks; the line feed after each stays.
std::string BodyOf(const tui::MemoResult& edited);

void RegisterMailing(expr::Registry& registry);

}  // namespace vendarim::mail
