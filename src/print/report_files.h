#pragma once
// Where the print engine's own "PDF" destination keeps the reports it
// writes, so that a clerk finds them again.
//
// Folder: RELATORIOS in the data folder, beside the tables every station of
// the installation shares, and outside the temporary folder that the
// start-up's clean-up sweeps. Made when missing, with the data folder's
// permission bits, group and (where this user may give it) owner; a report
// file takes the folder's permission bits without the execute ones.
//
// Names: the report's title (the one the running report declares, else
// the title as its pages print it: ReportTitle), then the date and time it
// was written, by the program's clock:
//   RELATORIO_DE_TODOS_OS_PROCESSOS_LICITATORIOS_2026-05-10_14-32-05.PDF
// A name is at most 80 characters, so the note that names a kept report
// shows it whole on one row of an 80-column screen.
// A name that is taken (the same report in the same second, here or on
// another station) gets "_2", "_3" ... before ".PDF": an earlier report is
// never replaced.
//
// Writing (crash-safe): a report is drawn into a held temporary beside its
// name (os/held_temporary.h) and linked under its name only when complete;
// a kill leaves at most a temporary whose writer is gone, which the next
// report written into the folder removes.
//
// Failures: IoError with the system's text. Not thread-safe: one thread.

#include <string>
#include <string_view>
#include <utility>

#include "base/clock.h"
#include "base/status.h"
#include "os/held_temporary.h"

namespace vendarim::print {

// The title of the report in a spool file: the text of the first bold
// group ("[B]" ... "[\B]") that opens and closes on one line, among the
// first lines, with its markup removed. (The letterheads open their bold
// name on one line and close it on the next, so the first such group is
// the report's own title.) "" when there is none, or the file cannot be
// read.
std::string ReportTitle(const std::string& spool_path);

// The title the running report gives its file (print::ReportContext sets
// it for the report's run; "" when it gives none, and ReportTitle then
// reads it from the spool). For reports whose pages print no bold title of
// their own before another bold line, such as column headings.
void SetDeclaredTitle(std::string title);
const std::string& DeclaredTitle();

// Whether a spool file holds anything to print: a line with a character
// other than blanks and page breaks once its markup and objects are
// removed. False when the file cannot be read.
bool SpoolHasText(const std::string& spool_path);

// The file name of a report (without ".PDF"): the title in capitals,
// accented letters as their plain ones, every run of other characters as
// one "_", at most 52 characters and cut after a whole word when it is
// longer ("RELATORIO" when nothing is left), then "_YYYY-MM-DD_HH-MM-SS";
// with ".PDF" and a "_nnn" of a taken name, at most 80 characters.
std::string ReportFileStem(std::string_view title, const base::DateTime& when);

// The reports folder, made when missing.
Result<std::string> ReportsFolder();

// A report being written into the reports folder.
class ReportFile {
 public:
  // A fresh temporary in the reports folder for a report to be named
  // `stem` + ".PDF" (dead writers' temporaries there are removed first).
  static Result<ReportFile> Create(const std::string& stem);

  // The file to draw into.
  const std::string& path() const { return temporary_.path(); }
  // Gives the complete file its name (the first free one of the stem) and
  // returns that path.
  Result<std::string> Publish();
  // Removes the temporary (a report that could not be drawn).
  void Discard() { temporary_.Discard(); }

 private:
  ReportFile(std::string folder, std::string stem, os::HeldTemporary t)
      : folder_(std::move(folder)),
        stem_(std::move(stem)),
        temporary_(std::move(t)) {}

  std::string folder_;
  std::string stem_;
  os::HeldTemporary temporary_;
};

}  // namespace vendarim::print
