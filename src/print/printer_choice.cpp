/*
 * Chooses the printer a job goes to for TROCAPRN and, for dot-matrix jobs, directs the output
 * before returning. TrocaPrn reads the mode and the installed printers, then goes to Graphic
 * (modes 1 and 4, or the "Grafico" answer) or to Text. Both reach DirectDotMatrixJob for a
 * dot-matrix job, and that call sets NOMEXXX when the port is not parallel. The result is a
 * printer name, "TXT" or kGaveUp, and the screen saved at entry is restored on every path.
 */
#include "print/printer_choice.h"

#include "base/text.h"
#include "base/cp850.h"
#include "base/number.h"
#include "expr/interpreter.h"
#include "os/files.h"
#include "print/engine.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/achoice.h"
#include "tui/alert.h"
#include "tui/get.h"
#include "tui/read.h"
#include "ui/dbchoice.h"
#include "ui/paths.h"
#include "ui/routine_args.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::print {
namespace {

using namespace vendarim::literals;
using expr::Value;

// The text returned when the user aborts or no printer is installed.
const char kGaveUp[] = "-1";

expr::Names& Names() { return expr::Interpreter::Get().names(); }

// Hands the dot-matrix job's direction to the engine: the LPT port written
// directly, anything else a raw job for `printer` (also left in NOMEXXX).
void DirectDotMatrixJob(const std::string& port, const std::string& printer) {
  // An empty result from ParallelDevice marks a non-parallel port. The direction then carries an
  // empty port, which makes it a raw job for `printer`.
  bool lpt = !ParallelDevice(port).empty();
  if (!lpt) Names().SetPublic("NOMEXXX", Value::Text(printer));
  DirectDotMatrix(DotMatrixDirection{lpt ? port : "", printer});
}

// Matches the default printer's name exactly against the list, and returns nullptr when no listed
// printer has that name.
const page::Destination* DefaultPrinter(
    const std::vector<page::Destination>& printers) {
  const std::string name = DefaultPrinterName();
  for (const auto& p : printers) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

// Alert numbers its buttons from 1, so only "SIM" confirms the abort.
bool ConfirmAbort() {
  return tui::Alert("ABORTA IMPRESSAO?", {"SIM", "NAO"}) == 1;
}

// The pick list of installed printers; nullptr when the user gave up.
const page::Destination* ChoosePrinter(
    const std::vector<page::Destination>& printers) {
  term::Screen& s = term::TheScreen();
  // The window covers rows 11–15 and columns 20–60, and the list inside it shows three names on
  // rows 12–14. More than three printers put a mark on the right border at row 14.
  ui::TrJanela(11, 20, 15, 60, "W+/BG", "", Names().Logical("LSOMBRA"));
  if (printers.size() > 3) s.SayColour(14, 60, std::string(1, '\x1f'), "N/W");
  std::string title = " Escolha a impressora: ";
  std::string line(39, '\xc4');
  // Centres the 23-character title in the 39-wide line: (39 − 23) / 2 = 8 filler characters on the
  // left.
  line.replace((39 - title.size()) / 2, title.size(), title);
  s.SayColour(11, 21, line, "W+/BG");
  std::vector<std::string> names;
  for (const auto& p : printers) names.push_back(p.name);
  while (true) {
    // AChoice returns a 1-based index, or 0 or less on escape. Declining the abort shows the list
    // again.
    int chosen = tui::AChoice(12, 21, 14, 59, names);
    if (chosen > 0) return &printers[chosen - 1];
    if (ConfirmAbort()) return nullptr;
  }
}

std::string Graphic(int mode, const std::vector<page::Destination>& printers) {
  if (mode == 1) {
    const page::Destination* def = DefaultPrinter(printers);
    if (def != nullptr) {
      // Keeps the first four characters, so "LPT1:" becomes "LPT1". The name is cut before "(" and
      // trimmed, so "LX300(Copia2)" looks for a row "LX300".
      std::string port = def->port.substr(0, 4);
      std::string cut = base::AllTrim(def->name.substr(0, def->name.find('(')));
      if (FindPrinterRow(cut, /*empty_matches_first=*/true)) {
        DirectDotMatrixJob(port, def->name);
        return "TXT";
      }
      return def->name;
    }
    // No default printer set: the user picks one.
  }
  const page::Destination* chosen = ChoosePrinter(printers);
  if (chosen == nullptr) return kGaveUp;
  std::string port = chosen->port;
  // Removes every ':', turning "LPT1:" into "LPT1". Mode 4 matches the full name, uncut, against
  // the table.
  port.erase(std::remove(port.begin(), port.end(), ':'), port.end());
  if (mode == 4 && FindPrinterRow(chosen->name, /*empty_matches_first=*/true)) {
    DirectDotMatrixJob(port, chosen->name);
    return "TXT";
  }
  return chosen->name;
}

std::string Text(const std::vector<page::Destination>& printers) {
  term::Screen& s = term::TheScreen();
  std::string path = ui::DataFile("PRINTER.DBF");
  // Besides the file existing, a first row must be found; an empty table fails here as well.
  if (!os::FileExists(path) ||
      !FindPrinterRow("", /*empty_matches_first=*/true)) {
    // Without the table there are no escapes to build the job from.
    tui::Alert("FALTA ARQUIVO DA IMPRESSORA PRINTER.DBF");
    return kGaveUp;
  }
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  while (true) {
    {
      dbf::ScopedSelect select(areas, areas.SelectOf("PRN"));
      int key = ui::DbChoice(
          10, 10, 18, 65,
          "ESCOLHA A IMPRESSORA:", {"IMPRESSORA        MODELO           EMULA"},
          {"EMPRESA+' \xb3 '+IMPRESS+' \xb3 '+EMULA"}, {"@!"});
      if (key == term::kKeyEsc) {
        if (ConfirmAbort()) return kGaveUp;
        continue;
      }
    }
    s.Say(18, 12, "Qual porta? (LPT1, LPT2, USB etc)");
    Value port = Value::Text("LPT1");
    term::CursorShape shape = s.SetCursor(term::CursorShape::kNormal);
    {
      tui::SavedGets outer;
      // The GET starts at column 46, which is 12 + 34: one space after the 33-character prompt.
      tui::AddGet(tui::Get(18, 12 + 34, tui::BindValue(&port)));
      tui::Read();
    }
    s.SetCursor(shape);
    // Esc inside the port GET is read from the last key and leads to the same abort question as in
    // the table list.
    if (term::TheKeyboard().LastKey() == term::kKeyEsc) {
      if (ConfirmAbort()) return kGaveUp;
      continue;
    }
    const page::Destination* def = DefaultPrinter(printers);
    // The list is non-empty here, because TrocaPrn returns before calling Text when no printer is
    // installed.
    std::string printer = def != nullptr ? def->name : printers.front().name;
    DirectDotMatrixJob(base::AllTrim(port.text()), printer);
    return "TXT";
  }
}

}  // namespace

// The upper-cased comparison makes the "PDF" match case-insensitive.
std::string FirstPdfPrinter() {
  for (const auto& p : InstalledPrinters()) {
    if (base::Upper(p.name).find("PDF") != std::string::npos) return p.name;
  }
  return "";
}

// A text argument is parsed as a number, so "4" acts like 4. Every mode other than 1 and 4,
// including 0 and an empty argument, asks the print mode first.
Result<Value> TrocaPrn(expr::Args args) {
  term::Screen& s = term::TheScreen();
  std::string saved = s.SaveScreen();
  int mode = ui::ArgInt(args, 0);
  if (expr::Arg(args, 0).is_text())
    mode = static_cast<int>(base::Val(ui::ArgText(args, 0)));
  std::vector<page::Destination> printers = InstalledPrinters();
  std::string result;
  if (printers.empty()) {
    tui::Alert("Nenhuma impressora instalada - Nao pode continuar");
    result = kGaveUp;
  } else if (mode == 1 || mode == 4) {
    result = Graphic(mode, printers);
  } else {
    int kind = 0;
    // A result of 0, meaning no button was chosen, asks again, so this question cannot be
    // cancelled.
    while ((kind = tui::Alert("Escolha o modo de impressao:",
                              {"Grafico", "Texto"})) == 0) {
    }
    result = kind == 1 ? Graphic(0, printers) : Text(printers);
  }
  s.RestoreScreen(saved);
  return Value::Text(result);
}

}  // namespace vendarim::print
