#pragma once
// PCMPPS: the items of the purchase requests (PCM/PPS) behind a process
// (table PEDIDO, alias PED). A request is named by the process's
// requesting sector (15 characters as stored) + request number (3 digits)
// + request year (4 digits); its items are the rows of the process's
// modality, year and number (requests ignore the complement) with that
// name. One request per call: the process key form, the request form (where
// the requesting sector can be changed: it is written to the process under
// its record lock), then the browse of the request's items.
//
// INSPCM (Ins) appends rows for the request until Esc, walking the new
// row's cells with the browser's editor; it needs the insert right (or
// user "001"). Enter and Del are the browser's defaults under their rights
// tests. The request name is the private CNOME of PCMPPS, which the
// browse's filter reads.
//
// Writes: INSERE appends the row locked with its key and name; each cell is
// written by the browser's editor under LOCKREG; the row is unlocked and
// committed when its walk ends. Not thread-safe (one thread).

#include "expr/registry.h"
#include "tui/browse.h"

namespace vendarim::processes {

void Pcmpps();
void InsPcm(tui::Browse &browse);

// PCMPPS, INSPCM.
void RegisterPcmpps(expr::Registry &registry);

}  // namespace vendarim::processes
