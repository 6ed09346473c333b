#pragma once
// The print engine: DORVA (the entry every shown or printed report reaches),
// IMP_TXT (prints a spool file) and MAXPROW (lines that fit on a page).
//
// Printers are the CUPS queues plus one destination of our own, "PDF",
// listed first: a job on it is written as a PDF file (A4 inside a printable
// area, OwnPdfArea) that stays in the reports folder RELATORIOS of the data
// folder, named after the report's title and the time
// (print/report_files.h), and is opened with the desktop's viewer; when
// none opens it, the message bar names the file. A report for the screen (output 1) that no
// desktop can show (neither DISPLAY nor WAYLAND_DISPLAY set) goes to the
// screen viewer instead and no PDF is drawn; when the desktop's opener
// fails, the viewer shows it and the PDF is deleted again.
//
// A job reads its spool file line by line (print/engine_spool.h) and draws
// each page into the PDF as it goes: its memory does not grow with the
// report's length.
//
// Jobs:
//  - graphic: pages drawn into a PDF file created exclusively in XTEMP
//    under a fresh random name, sent to the queue as a PDF job with copies,
//    media (when the report names a paper), sides and quality; the file is
//    deleted once the scheduler has accepted the job (or refused it);
//  - dot-matrix (the printer has a row in PRINTER.DBF): the row's escapes
//    and the text as bytes, written straight to /dev/lpN for an LPT port or
//    into a raw file (exclusive, random name, deleted once the job is
//    accepted) sent as a raw job to the printer.
// A printer that is missing, paused or refuses the job gets the alert and
// this output is dropped; the program goes on. The spool file is deleted by
// DORVA in every case.
//
// The printer choice (TROCAPRN) and the screen viewer (LERTEXTO) are called
// by name through the routine registry. When TROCAPRN has directed a
// dot-matrix job it returns "TXT" after calling DirectDotMatrix and leaves
// the printer's PRINTER.DBF row current in the work area PRN.
//
// Not thread-safe: the main thread alone calls it.

#include <string>
#include <string_view>
#include <vector>

#include "expr/registry.h"
#include "page/destinations.h"

namespace vendarim::print {

inline constexpr const char* kScreenPdfPrinter = "PDF";

// The own "PDF" destination first, then the CUPS queues (none when no
// scheduler answers).
std::vector<page::Destination> InstalledPrinters();
// The CUPS default queue; "PDF" when the scheduler names none.
std::string DefaultPrinterName();

// Puts the work area PRN on the first PRINTER.DBF row whose IMPRESS begins
// with `name` (letter case counts), opening the table as PRN in a free area
// when no PRN is open; the selected area is left as it was. An empty name
// matches the first row when `empty_matches_first`, no row otherwise. False
// when the table is missing or cannot be opened, or no row matches (PRN is
// then at its end).
bool FindPrinterRow(const std::string& name, bool empty_matches_first);

// Where a dot-matrix job's bytes go: a parallel port ("LPT1" ...) written
// directly, or, with an empty port, a raw job for `printer`.
struct DotMatrixDirection {
  std::string port;
  std::string printer;
};
void DirectDotMatrix(const DotMatrixDirection& direction);
// "/dev/lp0" for "LPT1" (any letter case, with or without ":"); "" for a
// name that is not a parallel port.
std::string ParallelDevice(const std::string& port);
// Writes `bytes` straight to the parallel port `port` ("LPT1" ...) and
// flushes them; 0, or the errno of the failure (ENOENT for a name that is
// no parallel port).
int WritePort(const std::string& port, std::string_view bytes);
// Why a port could not be written, in the clerk's words, from the errno
// of the failure: the cases a parallel port gives (missing, not allowed,
// in use, printer off or out of paper, no answer) and, for any other, the
// error's number. Never the system's English text.
std::string PortFailureWords(int err);
// The alert of a parallel port that cannot be written: "Impressora LPT1
// indisponível: " and PortFailureWords(err). The port is named as the
// clerk knows it (upper case, without ":").
void AlertPortUnavailable(const std::string& port, int err);

struct PrintCall {
  std::string file;         // the spool file
  std::string switch_text;  // "/p", "/P:name", "/P:", "" (viewer)
  int mode = 4;
  std::string pitch = "/10CPI";
  expr::Value settings;  // the front end's settings list (2nd: landscape)
};

// IMP_TXT: prints the spool file; the file itself is left alone.
void ImpTxt(const PrintCall& call);
// DORVA: IMP_TXT or the viewer, then deletes the spool file.
void Dorva(const PrintCall& call, int rows, int cols);
// The printable area of the own "PDF" destination: A4 less a few
// millimetres on every side, like a laser printer's, so that the PDF can be
// printed on paper as it is.
page::PrintableArea OwnPdfArea();
// The printer the running report's output goes to, set by the report front
// end's opening call ("" for the default printer); MAXPROW without a
// printer name measures its page.
void SetOutputPrinter(const std::string& name);
// MAXPROW: last row of a page of the printer (the output's printer when
// none is named) at 6 lines per inch: the queue's default paper and its
// printable area, A4 without margins when the queue gives none.
int MaxProw(bool landscape, const std::string& printer);
// The same from the page geometry (pixels at the engine's resolution).
int MaxProwFor(const page::PrintableArea& area, bool landscape);

// The rows a job's note takes on a screen `width` columns wide: cut after
// a "/" or at a blank where it can, so a long path reads whole.
std::vector<std::string> NoteRows(std::string_view text, int width);

// Registers DORVA, IMP_TXT and MAXPROW.
void RegisterPrintEngine(expr::Registry& registry);

}  // namespace vendarim::print
