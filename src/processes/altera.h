#pragma once
// ALTERA: the form that edits or deletes an existing tender process (43
// rows, one read with every opening field), guarded by the edit counter
// SIGN of the process record instead of a lock held while the user types.
//
// Edit counter protocol (multi-user safety):
//  1. Loading the form locks the record (LOCKREG, which re-reads it and
//     stamps the audit fields), raises SIGN by one (99 wraps to 0, so the
//     counter always moves), unlocks, commits and remembers the new value.
//  2. "Sim" and "Deleta" lock the record first, then compare the stored SIGN
//     with the remembered one, then write (or delete) or refuse, all under
//     that one lock: no other save can slip between compare and write.
//  3. Any other answer compares without a lock. A counter that moved means
//     another workstation loaded the form since: the alert names the user
//     of the last stamp and the screen ends without writing.
//
// Cascade delete: needs the delete right (or group "001"). Related rows
// (lots, participants and winners, progress, commission, purchase-request
// items) are deleted one by one under their own locks; a row another
// workstation holds is skipped after a few tries and counted, never waited
// for. The process record is deleted last and only when nothing of it was
// left; otherwise it stays, the message names the tables left, and a
// second "Deleta" finishes. The interested companies (CADLIC) are kept by
// number for every complement of it: they go only after the process
// record, and only when no process of that modality, year and number
// remains.
//
// Administrative process and protocol numbers: kept as their digits
// right-aligned in the field (the opening form's form), shown in the form
// as nine characters; a longer stored number is shown and saved whole.
//
// Not thread-safe (one thread).

#include <string>
#include <utility>
#include <vector>

#include "expr/registry.h"

namespace vendarim::processes {

// The next value of an edit counter of two digits.
int NextSign(int sign);

// The stored form of an administrative or protocol number typed as `text`
// in a field of `width` characters: its digits right-aligned.
std::string CanonicalNumber(const std::string& text, size_t width);
// The form's text of a stored number: its digits right-aligned in nine
// characters, or all of them when there are more.
std::string FormNumber(const std::string& stored);

// What the cascade delete left behind: table name and number of rows.
struct CascadeResult {
  std::vector<std::pair<std::string, int>> left;
  bool process_deleted = false;
};
// Deletes the process PRO stands on with its related rows (PRO's record
// must be locked by the caller; it is unlocked on return).
CascadeResult CascadeDelete();

// The screen (main menu Cadastro, " 2. Edita Licitação").
void Altera();

// ALTERA.
void RegisterAltera(expr::Registry& registry);

}  // namespace vendarim::processes
