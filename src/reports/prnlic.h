#pragma once
// PRNLIC: the printed list of the companies that took the bidding
// documents of the process on which PRO stands, from the rows of LIC as the
// interested bidders' screen holds them (limited to the process, related to
// CRC on the CNPJ), from the first row whatever row the list is on; LIC is
// put back on its row afterwards. Portrait; a new page (CABLIC) when the
// line counter passes 60.
//
// CABLIC: the foot "Página n" of the page just filled (from the second page
// on), then the letterhead and the report's heading. The last page carries
// its page number too, and the company count is printed with every digit
// (two at least).
//
// Rights are the caller's: the screen's F2 tests the print right.

#include "expr/registry.h"
#include "print/report_context.h"

namespace vendarim::reports {

void Prnlic();
void Cablic(print::ReportContext& ctx);

// PRNLIC (CABLIC acts on the running report's context and is called by
// PRNLIC only).
void RegisterPrnlic(expr::Registry& registry);

}  // namespace vendarim::reports
