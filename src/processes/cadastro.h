#pragma once
// CADASTRO: the form that opens a tender process (43 rows, three reads),
// with the routines it stands on: PROXPROC (number proposal), JAEXISTE
// (duplicate refusal), RESP (head of the procurement sector on a date) and
// SETORLIC (sector of the current head, the place of the first progress
// row).
//
// Tables, opened by the screen under their aliases: RESPONSA (RSP, order
// POSSE), GRUPOS (GRP), SUBGRUPO (SGR), POSICAO (POS), LOTES (LT) and
// PROCESSO (PRO, order PROC: modality + year + number + complement).
//
// Saving (multi-user safety): the process key is looked up again under
// PRO's file lock, and the record is appended, filled and unlocked while
// that lock is held, so two workstations that were offered the same number
// never both save it; the second sees the duplicate alert and goes back to
// the form with a new proposal. Only then is the first progress row
// appended to POS.
//
// Lots entered while the form runs are written at once (processes/lots.h).
// When the form gives up a key ("Aborta", Esc at the confirmation, "Sai",
// Esc in the first two reads, or a key changed after "Não" or after the
// duplicate alert) its lots are removed unless a saved process has the key.
//
// Numbers have three digits: the proposal refuses with an alert when the
// highest number of the modality and year is 999.
//
// Not thread-safe (one thread).

#include <string>

#include "base/date.h"
#include "expr/registry.h"

namespace vendarim::processes {

// The proposed number for prefix = modality (20) + year (4): the highest
// number stored for it plus one, right-aligned in three characters (" 12");
// "" when the highest is already 999. PRO's record and order are kept.
std::string ProxProc(const std::string& prefix);

// The alert "JÁ EXISTE!"; always false.
bool JaExiste();

// Sets CRESPN and CRESPC to the head whose term holds `date` (blanks when
// none); always true.
bool Resp(base::Date date);

// The LOTACAO of the user who is the current head of the procurement
// sector, else of user "001". Asks on screen before it writes the head's
// full name into a user's record; RSP and US keep their orders and records.
std::string SetorLic();

// The screen (main menu Cadastro, " 1. Licitação").
void Cadastro();

// CADASTRO, PROXPROC, JAEXISTE, RESP, SETORLIC, INSLOT and EDITARLIC.
void RegisterCadastro(expr::Registry& registry);

}  // namespace vendarim::processes
