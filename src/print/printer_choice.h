#pragma once
// TROCAPRN: on which printer a job goes, and whether it is a graphic job or
// a dot-matrix job.
//
// Printers are the engine's list (print/engine.h): its own "PDF"
// destination, then the CUPS destinations with name, default flag and the
// port derived from the device URI ("LPT1:", "USB001" ...).
// Dot-matrix printers are those with a row in PRINTER.DBF (data folder,
// alias PRN, opened shared and left open on the chosen row).
//
// TROCAPRN(mode) returns the printer name for a graphic job, "TXT" for a
// dot-matrix job whose output is already directed (the engine's
// DirectDotMatrix: the LPT port written directly, or a raw job for the
// printer whose name is also left in NOMEXXX), or "-1" when the user gave
// up or no printer is installed. Modes: 1 the default printer; 4 a choice from
// the installed printers with dot-matrix detection; 0 or empty: the print mode
// is asked first ("Grafico": the choice without detection; "Texto": a
// PRINTER.DBF row and a port).
//
// The screen is saved at the start and restored before returning. Not
// thread-safe: the main thread alone calls it.

#include <string>
#include <vector>

#include "base/status.h"
#include "expr/registry.h"

namespace vendarim::print {

// The first installed printer whose upper-cased name holds "PDF", "" when
// none.
std::string FirstPdfPrinter();

Result<expr::Value> TrocaPrn(expr::Args args);

}  // namespace vendarim::print
