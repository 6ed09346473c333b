#pragma once
// CADLIC: the companies that took the bidding documents of a process (table
// CADLIC, alias LIC), by CNPJ, with the company name from the register
// (CADASTRO, alias CRC) through a relation on the CNPJ. The list of a
// process is every row with its modality, year and number, whatever its
// complement (rows are written with a blank complement).
//
// INSLIC (Ins) appends a row for the process and edits its CNPJ cell,
// validated by LISTACGC; it needs the insert right (or user "001"). Enter
// is off; Del is the browser's default delete under the delete right (or
// group "001"). F2 prints PRNLIC (reached by name) only with the print
// right.
//
// LISTACGC(text) validates a CNPJ field (the CNPJ cell here and the CNPJ
// prompt of the company form): right check digits pass; otherwise the user
// may pick a company from the register's list, a nested browse whose Enter
// is PEGA. PEGA puts the highlighted company's CNPJ into the field being
// read, ends that read and closes the list. The list cannot insert nor
// delete companies (it runs inside another screen's read).
//
// Writes: INSERE appends the row locked; the CNPJ cell is written by the
// browser's editor under LOCKREG; the row is unlocked and committed after.
// Not thread-safe (one thread).

#include <string>

#include "expr/registry.h"
#include "tui/browse.h"

namespace vendarim::processes {

void Cadlic();
void InsLic(tui::Browse &browse);
bool ListaCgc(const std::string &text);
bool Pega();

// The list of the process on which PRO stands: selects LIC, limits it to
// the process's rows, relates it to CRC on the CNPJ and goes to its first
// row. CRC is put in its CNPJ order.
void SelectInterested();
// Takes the limit and the relation off LIC again.
void ReleaseInterested();

// CADLIC, INSLIC, LISTACGC, PEGA.
void RegisterCadlic(expr::Registry &registry);

}  // namespace vendarim::processes
