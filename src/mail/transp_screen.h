#pragma once
// TRANSP: the transparency-portal export screen (Auxiliares, "Exportar").
//
// Asks for the period (first and last year; Esc cancels the export and
// writes nothing), writes the three export files into the data folder's
// PORTAL subfolder, validates them, writes PORTAL.LOG when the portal would
// refuse something, and otherwise offers to mail the files zipped to the
// portal's mailbox from the installation's portal mail account. A file that
// cannot be written and a mail that was not accepted are reported.
//
// Tables: PROCESSO, EMPRESAS, LOTES, CADASTRO and UNIDADE, opened shared
// with ABREDBF and only read.

#include "expr/registry.h"
#include "mail/transp_export.h"

namespace vendarim::mail {

void Transp();

// The export's input read from the open tables and the installation
// settings (exposed for tests of the table reading).
PortalData ReadPortalData();

void RegisterTransp(expr::Registry& registry);

}  // namespace vendarim::mail
