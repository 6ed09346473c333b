#pragma once
// POSICAO: the dated progress history of a tender process (table POSICAO,
// alias POS), with the publication and session dates of the process
// (DATAS window), the priority notice, the history browse, its insert
// routine INSPOS and the stage pick list SITUACAO.
//
// Each pass over a process makes a temporary order of POS (the process's
// rows by date and hour) and closes it, deleting its file, when the pass
// ends, whatever way the browse was left.
//
// Rights: the screen opens with the consult right (the menu tests it);
// INSPOS adds a row only with the insert right (or user "001"); Enter and
// Del are the browser's defaults with their rights tests; the DATAS window
// needs the change right.
//
// Writes: INSPOS appends with INSERE, writes the key, date and hour, then
// unlocks and commits before the row entry starts (no lock while the user
// types); SITUACAO and the DATAS window write only when LOCKREG obtains the
// record, then unlock and commit.
//
// Esc in the key entry or in the DATAS window leaves the screen.
//
// The modality entered is the screen's private CLICITA, which SITUACAO
// reads to choose between the stage lists ASITUDIR (direct contracting)
// and ASITULIC.
// Not thread-safe (one thread).

#include <string>

#include "expr/registry.h"
#include "tui/browse.h"

namespace vendarim::processes {

void Posicao();
void InsPos(tui::Browse &browse);
// Always false (the browser's own editor never opens the history cell).
bool Situacao(const std::string &text);

// POSICAO, INSPOS, SITUACAO.
void RegisterPosicao(expr::Registry &registry);

} // namespace vendarim::processes
