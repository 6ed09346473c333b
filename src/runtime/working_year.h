#pragma once
// The working year kept in the settings record (UNIDADE, alias UG).
//
// StoreWorkingYear stores `year` in ANO for a group with CONSULTAR or
// ALTERAR. A table with no live record (empty, or its one record deleted)
// gets a blank record first when the group has INSERIR; without INSERIR
// nothing is appended and nothing stored, and the year holds for this run
// only. The record is written under its lock (LOCKREG, which asks the clerk
// while another workstation holds it) and committed. Returns whether the
// year was stored. UG must be open (nothing happens otherwise); the current
// work area is kept. Failures of the table end the program (error dialog).
//
// The login passage and the main menu's "Exercício" both store through it.

#include <string>

#include "ui/rights.h"

namespace vendarim::runtime {

bool StoreWorkingYear(const std::string& year, const ui::GroupRights& rights);

}  // namespace vendarim::runtime
