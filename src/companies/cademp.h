#pragma once
// CADEMP: the company register screen (CADASTRO under CRC), with the
// company's specialities (ESPECIAL, ESP) and partners (SOCIOS, SOC) below
// the form; INSGRP and INSSOC, the insert actions of those two browses;
// SHOWSUB, the specialities' subgroup-name column.
//
// Modes: without a CNPJ the screen asks for one in its first pass and shows
// that company again after each answer (return mode from the second pass);
// with a CNPJ (the company consultation) it is in return mode at once and
// leaves at the next Esc or save with the console at 43 x 132 and CRC on
// its RAZAO order.
//
// Rights (ui/rights.h), tested before anything is written: registering a
// new company and the two insert actions need the browser's insert right,
// saving a registered company its change right, "Deleta" its delete right.
// A refusal shows "Negado" and writes nothing.
//
// Web fill: with CNPJALL on in the settings record, a company that is new
// or has no address is first filled from the company-register service; a
// company appended by that fill counts as registered (it is never appended
// again), and leaving its form with "NÃO" takes out what the fill appended.
//
// Writes go through INSERE/LOCKREG (ui/record_helpers.h): record locks, the
// change written and committed before the lock is released.
//
// Not thread-safe (one thread).

#include <string>

#include "expr/registry.h"
#include "tui/browse.h"

namespace vendarim::companies {

void Cademp(const std::string &cnpj = "");

// The insert actions (the running browse is the specialities' or the
// partners' one).
void InsGrp(tui::Browse &browse);
void InsSoc(tui::Browse &browse);

// SHOWSUB: name of subgroup `subgroup` of the group in the current record's
// GRUPO, or "NÃO CADASTRADO" padded to 35 characters.
std::string ShowSub(int subgroup);

// Registers CADEMP, INSGRP, INSSOC and SHOWSUB.
void RegisterCademp(expr::Registry &registry);

}  // namespace vendarim::companies
