#pragma once
// The institution letterheads at the top of a report page, written through
// the report context of the running report, so they move that report's own
// LL and NPAG (the private counters its context declares).
//
//  - Cab(ctx): rows 0 to 5 of the current page from the settings record of
//    the open UG area (the caller keeps UG open); LL ends at 6.
//  - NextPage(ctx, footer_row): when NPAG > 0 writes the footer "Página n"
//    of the page in progress at footer_row; LL 0, NPAG + 1 (row 0 starts
//    the new page).
//  - Cabecalho(ctx): NextPage(ctx, LL); opens UNIDADE as UG itself; rows 0
//    to 7; LL ends at 8.
// Every line is written even when its fields are empty. Names and addresses
// go out through the data escape; the letterhead's own markup does not.
// Neither reports an error.

#include "print/report_context.h"

namespace vendarim::reports {

void Cab(print::ReportContext& ctx);
void NextPage(print::ReportContext& ctx, int footer_row);
void Cabecalho(print::ReportContext& ctx);

}  // namespace vendarim::reports
