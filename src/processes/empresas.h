#pragma once
// EMPRESAS: the result of a tender process (status and date in PROCESSO)
// and its participant and winner rows (table EMPRESAS, alias EMP), with the
// insert routine INSPARTS (CNPJ read digit by digit with a live prefix
// search of the company register), the Enter action EDIPARTS and the column
// helpers EMPRESA, CTR, DATA1, DT_NE and PARTCNPJ.
//
// The browse runs over a temporary order of EMP that holds the rows of the
// process on screen (by item or lot, then by contracted value from the
// highest). Its FOR text carries the process key as a literal, so writes
// made while PRO stands elsewhere never move rows in or out of it; the
// order's file is deleted when the pass over the process ends. It is built
// from the rows the LICITACAO index holds under the process key (a seek
// and a walk over the process's own rows), not from the whole table.
//
// A row's EMPRESA names the company of its CNPJ: every write of the CNPJ
// (the insert, and Enter on the CNPJ cell) writes the register's RAZAO, or
// the name given for a company the register lacks, with it under one lock.
//
// Writes (multi-user safety): every row, register record and process
// record is written under LOCKREG/INSERE, then unlocked and committed. The
// only lock held while the user types is the one on a new row between its
// append and its first write (the CNPJ entry and the name prompt); Esc
// there unlocks the row, which keeps the process key only.
//
// Contract numbers (CTR) of winner rows are unique among the winner rows
// and the price-registration contracts (CONTRATOS): a duplicate is refused
// with the "JÁ EXISTE!" alert.
//
// Not thread-safe (one thread).

#include <optional>
#include <string>

#include "base/date.h"
#include "expr/registry.h"
#include "tui/browse.h"
#include "ui/navegar.h"

namespace vendarim::processes {

// The lists of the participants and winners browse: the proposal
// modalities' set or the other one, "Nº Ata" titles and hints for price
// registration, the audit columns for the supervisor group, and the action
// list (Ins INSPARTS, Enter EDIPARTS, Del the default delete).
ui::NavegarArgs ParticipantLists(bool proposal, bool srp, bool supervisor);

// Modalities that take bids on proposals ("R$ PROPOSTA" column, DT_NE).
bool ProposalModality(const std::string& modality);

// The stored order number of an edit buffer "nnn/yy": the number part as
// three digits with leading zeros, then the two year digits; a blank
// number part stays blank.
std::string OrderNumber(const std::string& buffer);

// "99.999.999/9999-99" filled with `digits` and cut before the first
// position no digit reaches (the whole mask once 14 digits are typed).
std::string FormatCnpjPrefix(const std::string& digits);

// The digit-by-digit CNPJ entry at (row, col): the register is searched by
// the typed prefix after every digit and Backspace, Enter with fewer than
// 14 digits takes the company of the last successful search. A number of
// other than 14 digits and one with wrong check digits are refused with
// CGC's alert and the entry starts again. nullopt on Esc. Each key is
// waited for without a time limit (no CPU, no sound while waiting).
std::optional<std::string> ReadCnpj(int row, int col);

// Column helpers (see the header comment).
bool Empresa();
bool Ctr(const std::string& buffer);
// DATA1: accepted unless after the row's end; an accepted, non-empty date
// becomes the process's result date with the status REALIZADA.
bool Data1(const std::string& buffer);
bool DtNe(base::Date date);
// Validation of an edited CNPJ: 14 digits and right check digits.
bool PartCnpj(const std::string& buffer);
// Validation of a winner's contract number; false (after the alert) when
// another winner row or a price-registration contract has it.
bool CtrFree(const std::string& buffer);

void InsParts(tui::Browse& browse);
void EdiParts(tui::Browse& browse, int column);

// The screen (main menu Resultado, " 1. Licitação").
void Empresas();

// EMPRESAS, INSPARTS, EDIPARTS, EMPRESA, CTR, DATA1, DT_NE, PARTCNPJ,
// CTRLIVRE.
void RegisterEmpresas(expr::Registry& registry);

}  // namespace vendarim::processes
