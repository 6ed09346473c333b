#pragma once
// TROCAPRN: on which printer a job goes, and whether it is a graphic job or
// a dot-matrix job.
//
// Printers are the CUPS destinations (page/destinations.h): name, default
// flag and the port derived from the device URI ("LPT1:", "USB001" ...).
// Dot-matrix printers are those with a row in PRINTER.DBF (data folder,
// alias PRN, opened shared and left open on the chosen row).
//
// TROCAPRN(mode) returns the printer name for a graphic job, "TXT" for a
// dot-matrix job whose output is already directed (the printer device,
// print/device.h, is open on the port's device file for an LPT port, or on
// a fresh raw file XTEMP + "USB" + m + ".STM" whose printer name is left in
// NOMEXXX for the raw job), or "-1" when the user gave up or no printer is
// installed. Modes: 1 the default printer; 4 a choice from the installed
// printers with dot-matrix detection; 0 or empty: the print mode is asked
// first ("Grafico": the choice without detection; "Texto": a PRINTER.DBF
// row and a port).
//
// The screen is saved at the start and restored before returning. Not
// thread-safe: the program has one thread.

#include <string>
#include <vector>

#include "base/status.h"
#include "expr/registry.h"
#include "page/destinations.h"

namespace vendarim::print {

// The installed printers (empty when no scheduler answers).
std::vector<page::Destination> InstalledPrinters();
// The first installed printer whose upper-cased name holds "PDF", "" when
// none.
std::string FirstPdfPrinter();
// The device file of a port name: "LPT1" -> "/dev/lp0" ... ; "" for ports
// that are not parallel ports.
std::string ParallelPortDevice(std::string_view port);

Result<expr::Value> TrocaPrn(expr::Args args);

}  // namespace vendarim::print
