#pragma once
// The progress reports and the page protocol they share.
//
// Every report runs inside one print::ReportContext (its private LL, NPAG
// and page length; the output opened at construction and closed on every
// path, also when the report stops early). A line is written at row LL and
// LL advances; when LL has passed the report's limit the report's page
// header runs first: the footer of the page that ends (not on the first
// page), LL 0, NPAG + 1, the letterhead CAB and the report's title rows.
//
//  - RLTPOS(mode): the open processes of the working year with their
//    newest progress entry (1) or all their entries (2); the concluded
//    processes with winners and participants (3). Portrait, MAXPROW rows.
//  - RLTPOSS(mode): one row per open process with its newest entry, newest
//    first (2) or by location (5). Landscape, MAXPROW(.T.) rows.
//  - RLTSCONC(): the winning rows of the concluded processes with totals by
//    modality, for the report and by expense nature. Landscape, 34 rows.
// The tables are opened with ABREDBF; the working year is XANO. Data from
// the tables goes out through the markup's data escape.

#include "expr/registry.h"

namespace vendarim::reports {

void RltPos(int mode);
void RltPoss(int mode);
void RltSconc();

// RLTPOS, RLTPOSS, RLTSCONC and the menu items that reach them.
void RegisterProgressReports(expr::Registry& registry);

}  // namespace vendarim::reports
