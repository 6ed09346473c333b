#pragma once
// PRNTA: the complete sheet of the contract of the current winner row
// (EMP), printed in portrait through the report context: process, company
// with its register data and partners, contract data with its current
// value and term, manager and inspector, every amendment with its object
// texts as numbered notes and, when the process demands a guarantee, the
// guarantees. It is the print routine of the amendments and guarantees
// browses; their arguments are not used.
//
// Read-only. Tables it needs and finds closed are opened with ABREDBF; the
// current work area, the amendments table's record and order and the users
// area's record are put back. Not thread-safe (one thread).

#include <string>
#include <vector>

#include "expr/registry.h"

namespace vendarim::contracts {

void Prnta();

// The lines of a memo text at `width` columns (MEMOLINE): paragraphs end
// at line ends, long ones break at the last blank that fits, or at the
// width; trailing empty lines are dropped. The memo editor's soft return
// (byte 141 before the line end) is its own wrap point, standing for a
// blank: it joins the two lines, which are then wrapped at `width`.
std::vector<std::string> MemoLines(const std::string& text, int width);

// PRNTA.
void RegisterPrnta(expr::Registry& registry);

}  // namespace vendarim::contracts
