#pragma once
// RELATORIO: the report front end, the one entry to the print system that
// reports use. A report calls it twice:
//
//  - the opening call (phase 1) shows the output window, asks where the
//    output goes (1 screen, 2 default printer, 3 other printer, 4 file,
//    Esc cancels) and points the printer device (print/device.h) at a
//    capture file; it names the output's printer to the engine
//    (SetOutputPrinter), so MAXPROW gives that printer's page length; the
//    report then writes positioned text to the device;
//  - the closing call (phase 0) closes the capture, appends the closing
//    settings line for the printer outputs, and hands the file to the print
//    engine DORVA (called by name through the routine registry), or, for a
//    file output, writes the chosen file (raw text with its markup, plain
//    text, or a spreadsheet).
//
// State between the calls lives in the public variables NOMEXXX, NSAIDA,
// ATELAXXX, NMODO, NCOPIAS, NMAXROW and NMAXCOL (and LSOMBRA, XTEMP).
//
// Files:
//  - Every capture is created in the run's temporary folder XTEMP (the one
//    the start-up clean-up sweeps; it is never switched to another folder
//    during the run) as "TEL" + n + ".STM" with an exclusive create under a
//    fresh random n, so workstations that share the folder never write into
//    each other's capture. The capture is deleted after the hand-over.
//  - A file output is written beside its final name and renamed over it
//    when complete (crash-safe); an existing file is replaced only after
//    the user agreed to it.
//
// Failures: a capture that cannot be created shows a message and cancels
// the output (the report still runs; nothing is written). Not thread-safe:
// the main thread alone calls it.

#include <string>
#include <string_view>
#include <vector>

#include "expr/registry.h"

namespace vendarim::print {

// The output window settings LAYOUT.CFG may change.
struct OutputLayout {
  int nmovx = 0;       // columns the window moves right
  int nmovy = 0;       // rows the window moves down
  bool shadow = true;  // LSOMBRA
  std::string ccorf;   // colour setting while the window is shown
  std::string ccorj;   // colour of the window ("" = the window kit's default)
};

// Defaults for a screen of that size under that colour setting.
OutputLayout DefaultOutputLayout(int rows, int cols,
                                 std::string_view colour_setting);
// Applies the text of a LAYOUT.CFG: per line "KEY=value" (the line trimmed,
// split at its first "="); only NMOVX, NMOVY, LSOMBRA, CCORF and CCORJ are
// taken, in any letter case; a value beginning ".T." or ".F." is a logical,
// any other stays text; NMOVX and NMOVY are read as numbers. A value of the
// wrong kind for its key (a logical colour, a text shadow) is ignored.
OutputLayout ApplyLayoutCfg(OutputLayout layout, std::string_view text);

// RELATORIO(phase, ...): see above; returns NSAIDA.
Result<expr::Value> Relatorio(expr::Args args);

// Registers RELATORIO, LERTEXTO and TROCAPRN.
void RegisterPrintFrontEnd(expr::Registry& registry);

}  // namespace vendarim::print
