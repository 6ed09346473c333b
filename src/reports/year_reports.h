#pragma once
// The year's printed reports and the two spreadsheets, on the page protocol
// of progress_reports.h (one print::ReportContext per run, tables opened
// with ABREDBF, data through the markup's data escape). The processes are
// selected and ordered in memory from the tables' own orders, so these
// reports write no work table to disk.
//
//  - RLTODOS(): every process of the working year by modality.
//  - RLTMES(): the month's movement (asks month and year); MESES([len]).
//  - RLTSIMPLES(), RLTMOD(), RLTMODC(): period reports (ask the period).
//  - SESSAO(): public openings from today on. Landscape.
//  - RLTAUDI(kind): audit report of a period (asks period and options);
//    the spreadsheet option hands over to RLTXLS.
//  - RLTCTR(), RELTAS(), RLTSRP(): orders, amendments in force, price
//    registration contracts.
//  - RLTNE(model): commitments pending (1 analytic, 2 synthetic).
//  - CONTROLE(): pending fields of the year's processes.
//  - RLTLISTAXL(): the year's processes as a workbook.

#include <string>
#include <vector>

#include "base/date.h"
#include "expr/registry.h"

namespace vendarim::reports {

void RltTodos();
void RltMes();
// Runs the monthly report for a chosen month without the form; false when
// the month has no movement (nothing printed).
bool RltMesFor(int month, int year);
std::vector<std::string> Meses(int length = 0);

void RltSimples();
void RltMod();
void RltModc();
void RltSimplesFor(base::Date ini, base::Date fim);
void RltModFor(base::Date ini, base::Date fim);
void RltModcFor(base::Date ini, base::Date fim);
void Sessao();

struct AudiOptions {
  base::Date ini, fim;
  bool lplic = false, lpctr = false, lxls = false;
};
void RltAudi(int kind);
void RltAudiFor(int kind, const AudiOptions& options);

void RltCtr();
void Reltas();
void RltSrp();

void RltNe(int model);
void Controle();
void RltListaXl();

void RegisterYearReports(expr::Registry& registry);

}  // namespace vendarim::reports
