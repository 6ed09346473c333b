#pragma once
// INSTALACAO and CONFIG: the installation of a new data folder and the
// institution form over the one record of UNIDADE (alias UG).
//
// Invariants:
//  1. The secrets of the record (FTPPASS, CHAVEAPI) are entered masked: the
//     field shows one "*" per stored character, never the text. A field the
//     user leaves without typing keeps the stored value; typing starts a new
//     value. They are written protected (settings_secret.h), never in clear.
//  2. The record is written only under its record lock (LOCKREG), and only
//     when the user's group has ALTERAR and the form did not end with Esc.
//  3. A table without a record in use (none, or only a deleted one) gets
//     its record appended only for a group with INSERIR; for a group
//     without it the form is shown and nothing is stored.
//  4. The installation keeps the data folder's name as typed (case
//     included) and records it for the user (data_folder_pref.h), so that
//     the next start finds the same folder without VENDARIM.
// Not thread-safe; the main thread alone calls it.

#include <string>

#include "expr/registry.h"

namespace vendarim::maintenance {

// CONFIG. Returns false when the first run ended with Esc (the caller, the
// installation, then ends the program); true otherwise.
bool Config();

// INSTALACAO: nothing when the data folder holds UNIDADE.DBF.
void Instalacao();

// Registers INSTALACAO and CONFIG.
void RegisterConfigRoutines(expr::Registry& registry);

}  // namespace vendarim::maintenance
