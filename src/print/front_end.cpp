/*
 * Runs the two-phase report call, with Relatorio dispatching on the first argument to OpeningCall
 * or ClosingCall. OpeningCall shows the output window, takes the output from a preset or the menu,
 * and asks for a file for output 4. It then points the printer device at a fresh capture and
 * records the output in NSAIDA. Current() carries the capture, target and printer name to
 * ClosingCall, which closes the device and either hands the capture to DORVA or saves it as the
 * chosen file.
 */
#include "print/front_end.h"

#include <fstream>
#include <sstream>

#include "base/text.h"
#include "base/cp850.h"
#include "base/number.h"
#include "expr/interpreter.h"
#include "os/files.h"
#include "print/device.h"
#include "print/engine.h"
#include "print/markup.h"
#include "print/printer_choice.h"
#include "print/temp_folder.h"
#include "print/text_export.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "tui/get.h"
#include "tui/menu.h"
#include "tui/read.h"
#include "ui/routine_args.h"
#include "ui/window_kit.h"

namespace vendarim::print {
namespace {

using namespace vendarim::literals;
using expr::Value;
using ui::ArgInt;
using ui::ArgText;
using ui::Given;

constexpr std::string_view kVersion = "5.02 XL";
// Spool names carry a number from 1 to this, drawn at random.
constexpr int kSpoolNumbers = 9999;

// What the closing call needs from the opening call besides the publics.
struct OpenOutput {
  std::string capture;  // the capture file the device writes
  std::string target;   // output 4: the file to write at the close
  std::string printer;  // output 3: the printer named by the opening call
};
// A function-local static keeps one OpenOutput alive from the opening call to the closing call.
// OpeningCall clears it before asking anything, and ClosingCall copies it out and clears it before
// acting.
OpenOutput& Current() {
  static OpenOutput output;
  return output;
}

expr::Names& Names() { return expr::Interpreter::Get().names(); }

// Text of an argument given as text or number ("" when absent).
std::string TextOrNumber(expr::Args args, size_t i) {
  const Value& v = expr::Arg(args, i);
  if (v.is_text()) return v.text();
  if (v.is_number()) {
    std::string s = base::Str(v.number(), 10, v.decimals());
    // Drops the leading spaces of the formatted number; a result that is all spaces gives empty
    // text.
    size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b);
  }
  return "";
}

void DeclarePublics() {
  for (const char* name : {"NOMEXXX", "NSAIDA", "ATELAXXX", "NMODO", "NCOPIAS",
                           "NMAXROW", "NMAXCOL"}) {
    Names().DeclarePublic(name);
  }
  Names().SetPublic("LSOMBRA", Value::Logical(true));
}

std::string ReadLayoutFile() {
  std::ifstream in("LAYOUT.CFG", std::ios::binary);
  if (!in) return "";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WaitBox(int my, int mx) {
  ui::TrJanela(14 + my, 15 + mx, 16 + my, 65 + mx, "gr+/r");
  term::TheScreen().SayColour(15 + my, 25 + mx,
                              "AGUARDE! Gerando relatório..."_cp, "GR+/R");
}

// The menu of the output window; returns the chosen output (0: cancelled).
int ChooseOutput(const std::string& enabled, int my, int mx,
                 const std::string& saved) {
  term::Screen& s = term::TheScreen();
  // Outputs 1 to 4 that are missing from `enabled` get an X beside their line; for example "13"
  // marks outputs 2 and 4.
  for (int output = 1; output <= 4; ++output) {
    if (enabled.find(static_cast<char>('0' + output)) == std::string::npos) {
      s.SayColour(5 + output + my, 26 + mx, "X", "R+/B");
    }
  }
  int choice = 1;
  while (true) {
    // The items are rebuilt on each pass so that the copies line shows NCOPIAS as it stands after
    // an edit.
    std::string copies = base::StrZero(Names().Number("NCOPIAS"), 2);
    std::vector<tui::MenuItem> items = {
        {6 + my, 28 + mx, " 1. VISUALIZA NA TELA ", "", nullptr},
        {7 + my, 28 + mx, " 2. IMPRIME NA PADRAO ", "", nullptr},
        {8 + my, 28 + mx, " 3. IMPRIME EM OUTRA  ", "", nullptr},
        {9 + my, 28 + mx, " 4. GRAVA EM ARQUIVO  ", "", nullptr},
        {10 + my, 28 + mx, " -> CóPIAS ( "_cp + copies + " )     ", "",
         nullptr},
    };
    choice = tui::MenuTo(items, choice < 1 ? 1 : choice);
    int last_key = term::TheKeyboard().LastKey();
    if (choice == 0 || last_key == term::kKeyEsc) return 0;
    // A disabled choice shows a notice over its line; this includes 5 when `enabled` lacks "5".
    // Esc at the wait cancels, and anything else goes back to the menu.
    if (enabled.find(static_cast<char>('0' + choice)) == std::string::npos) {
      s.SayColour(5 + choice + my, 28 + mx, "  OPCAO DESABILITADA  ", "R/W");
      if (ui::WaitKey(1) == term::kKeyEsc) return 0;
      continue;
    }
    // The copies line edits NCOPIAS in place with the picture "99". Esc there cancels the whole
    // window; otherwise the menu comes back with output 1 highlighted.
    if (choice == 5) {
      term::CursorShape shape = s.SetCursor(term::CursorShape::kNormal);
      {
        tui::SavedGets outer;
        tui::AddGet(tui::Get(10 + my, 41 + mx, tui::BindVariable("NCOPIAS"))
                        .SetPicture("99"));
        tui::Read();
      }
      s.SetCursor(shape);
      if (term::TheKeyboard().LastKey() == term::kKeyEsc) return 0;
      choice = 1;
      continue;
    }
    // Outputs 1 to 3 clear the window and show the wait box here; output 4 does so only once its
    // file is chosen in OpeningCall.
    if (choice <= 3) {
      s.RestoreScreen(saved);
      WaitBox(my, mx);
    }
    return choice;
  }
}

// Output 4: the file name, asked unless the call gave one; the format asked
// when the name has no point. An existing file is replaced only when the
// user says so. Returns "" when the user gave the output up.
std::string ChooseFile(expr::Args args, int my, int mx) {
  term::Screen& s = term::TheScreen();
  while (true) {
    std::string name;
    // A name given by the call is placed in the temporary folder and used as it stands, with no
    // format question.
    if (Given(args, 2) && !ArgText(args, 2).empty()) {
      name = TempFolder() + ArgText(args, 2);
    } else {
      Value field = Value::Text("ARQUIVO1");
      term::CursorShape shape = s.SetCursor(term::CursorShape::kNormal);
      {
        tui::SavedGets outer;
        tui::AddGet(tui::Get(9 + my, 52 + mx, tui::BindValue(&field)));
        tui::Read();
      }
      s.SetCursor(shape);
      name = base::RightTrim(field.text());
      // A typed name without a point gets its extension from the alert, which repeats while it
      // returns 0; for example ARQUIVO1 with XLS becomes ARQUIVO1.XLSX.
      if (name.find('.') == std::string::npos) {
        int format = 0;
        while ((format = tui::Alert("Salvar em que formato?",
                                    {"STM", "TXT", "XLS"})) == 0) {
          tui::Alert("Você deve escolher uma opção!"_cp);
        }
        // A spreadsheet is a real workbook, named as one.
        name += format == 1 ? ".STM" : format == 2 ? ".TXT" : ".XLSX";
      }
    }
    if (!os::FileExists(name)) return name;
    int answer =
        tui::Alert("O arquivo "_cp + name + " já existe. Substituir?"_cp,
                   {"Sim", "Não"_cp});
    if (answer == 1) return name;
    // Refusing to replace a name given by the call gives the output up; a typed name is asked for
    // again.
    if (Given(args, 2) && !ArgText(args, 2).empty()) return "";
  }
}

void PointDeviceAtCapture(const std::string& folder) {
  PrinterDevice& device = ThePrinterDevice();
  auto path = device.CreateFresh(folder, "TEL", ".STM", kSpoolNumbers);
  Current().capture = path.ok() ? *path : "";
  if (!path.ok()) {
    ui::MsgBox({"Não foi possível criar o arquivo de impressão:"_cp,
                path.status().message().substr(0, 70)},
               "ALERTA!", "W+/R");
  }
}

Result<Value> OpeningCall(expr::Args args) {
  term::Screen& s = term::TheScreen();
  expr::Names& names = Names();
  names.SetPublic("NMODO",
                  Value::Number(Given(args, 4) ? ui::ArgNumber(args, 4) : 0));
  names.SetPublic("NMAXROW", Value::Number(s.Rows()));
  names.SetPublic("NMAXCOL", Value::Number(s.Cols()));
  // The screen as it was before the window is kept in ATELAXXX, and every closing path restores
  // it.
  std::string saved = s.SaveScreen();
  names.SetPublic("ATELAXXX", Value::Text(saved));
  names.SetPublic("NSAIDA", Value::Number(0));
  Current() = OpenOutput{};

  OutputLayout layout = ApplyLayoutCfg(
      DefaultOutputLayout(s.Rows(), s.Cols(), s.GetColor()), ReadLayoutFile());
  names.SetPublic("LSOMBRA", Value::Logical(layout.shadow));
  std::string colours = s.SetColor(layout.ccorf);
  const int my = layout.nmovy;
  const int mx = layout.nmovx;

  ui::TrJanela(4 + my, 15 + mx, 12 + my, 65 + mx, layout.ccorj, "",
               layout.shadow);
  std::string title = " DORVA " + std::string(kVersion) + " ";
  // The title is centred for 80 columns whatever s.Cols() is, then moved by mx; the 15-character
  // title starts at column 32 + mx.
  s.Say(4 + my, (80 - static_cast<int>(title.size())) / 2 + mx, title);

  names.SetPublic("NCOPIAS",
                  Value::Number(Given(args, 8) ? ui::ArgNumber(args, 8) : 1));
  std::string enabled = TextOrNumber(args, 3);
  if (enabled.empty()) enabled = "12345";

  int output = 0;
  // A text first argument is read as a number, so "2" and 2 both preset the default printer.
  // Presets 1 to 4 skip the menu and only show a label; any other value opens the menu.
  int preset = static_cast<int>(expr::Arg(args, 1).is_text()
                                    ? base::Val(ArgText(args, 1))
                                    : ArgInt(args, 1));
  if (Given(args, 1) && preset >= 1 && preset <= 4) {
    static const char* kPresetText[] = {
        "VISUALIZACAO NA TELA", "IMPRIMINDO NA IMPRESSORA PADRAO",
        "IMPRIMINDO EM OUTRA IMPRESSORA", "GRAVANDO RELATORIO EM ARQUIVO"};
    output = preset;
    s.Say(7 + my, 25 + mx, kPresetText[preset - 1]);
  } else {
    output = ChooseOutput(enabled, my, mx, saved);
  }

  std::string folder = TempFolder();
  if (output == 4) {
    std::string target = ChooseFile(args, my, mx);
    // A file output with no file chosen becomes a cancel.
    if (target.empty()) {
      output = 0;
    } else {
      Current().target = target;
      s.RestoreScreen(saved);
      WaitBox(my, mx);
    }
  }
  // Argument 2 names the printer for output 3 and the file for output 4.
  if (output == 3) Current().printer = ArgText(args, 2);
  // The report's page length (MAXPROW) is that of the paper it goes to.
  SetOutputPrinter(output == 1   ? FirstPdfPrinter()
                   : output == 3 ? Current().printer
                                 : std::string());

  PrinterDevice& device = ThePrinterDevice();
  device.SetPrc(0, 0);
  // A capture is created even for output 0, so the report can still write to the device, and the
  // closing call deletes it. A creation failure forces output 0.
  PointDeviceAtCapture(folder);
  if (Current().capture.empty()) output = 0;
  names.SetPublic("NOMEXXX", Value::Text(output == 4 ? Current().target
                                                     : Current().capture));
  names.SetPublic("NSAIDA", Value::Number(output));
  s.SetColor(colours);
  s.RestoreScreen(saved);
  return Value::Number(output);
}

// The closing settings line's groups from the closing call's arguments.
std::string SettingsLine(expr::Args args) {
  SettingsLineInput in;
  in.landscape = ui::ArgLogical(args, 1);
  in.pitch = TextOrNumber(args, 3);
  if (in.pitch.empty()) in.pitch = "0";
  const Value& margins = expr::Arg(args, 4);
  // An array of margins is joined with commas, with numbers written without decimals and other
  // entries as 0; for example {10, "x", 5} gives "10,0,5".
  if (margins.is_array()) {
    std::string joined;
    for (size_t i = 0; i < margins.array().size(); ++i) {
      const Value& m = margins.array()[i];
      if (i > 0) joined += ",";
      joined +=
          m.is_number()
              ? base::Str(m.number(), 10, 0)
                    .substr(base::Str(m.number(), 10, 0).find_first_not_of(' '))
              : "0";
    }
    in.margins = joined;
  } else if (margins.is_text()) {
    in.margins = margins.text();
  }
  if (Given(args, 5)) in.quality = TextOrNumber(args, 5);
  if (Given(args, 7)) in.paper = ArgText(args, 7);
  // "0 copies" asks for nothing the user could want: it prints one.
  int copies = static_cast<int>(Names().Number("NCOPIAS"));
  // Values below 1, including 0, become one copy.
  in.copies = copies < 1 ? 1 : copies;
  return WriteSettingsLine(in);
}

Result<Value> CallEngine(std::vector<Value> args, expr::Args closing,
                         expr::Names& names) {
  // DORVA gets the given leading values padded with default values to ten entries. Slot 4 holds
  // the closing call's arguments, cut or padded to nine, as an array, and slots 8 and 9 hold
  // NMAXROW and NMAXCOL.
  std::vector<Value> settings(closing.begin(), closing.end());
  settings.resize(9);
  args.resize(10);
  args[4] = Value::ArrayOf(settings);
  args[8] = Value::Number(names.Number("NMAXROW"));
  args[9] = Value::Number(names.Number("NMAXCOL"));
  return expr::Interpreter::Get().registry().Call(
      "DORVA", expr::Args(args.data(), args.size()));
}

Result<Value> ClosingCall(expr::Args args) {
  term::Screen& s = term::TheScreen();
  expr::Names& names = Names();
  PrinterDevice& device = ThePrinterDevice();
  int output = static_cast<int>(names.Number("NSAIDA"));
  // The opening call's state is taken and cleared, and the engine's output printer is unset,
  // before any path returns.
  OpenOutput open = Current();
  Current() = OpenOutput{};
  SetOutputPrinter("");

  if (output == 0) {
    (void)device.Close();
    if (!open.capture.empty()) (void)os::RemoveFile(open.capture);
    s.RestoreScreen(names.Text("ATELAXXX"));
    return Value::Number(0);
  }
  if (output == 2 || output == 3) {
    // Only printer outputs get the settings line, written one row below the device's current row.
    device.Say(device.Row() + 1, 0, SettingsLine(args));
  }
  Status closed = device.Close();
  s.RestoreScreen(names.Text("ATELAXXX"));
  double mode_number = names.Number("NMODO");
  // A mode of 2 gives "2", and a blank result also falls back to "4". The text is stored back in
  // NMODO, and mode is its value.
  std::string mode_text =
      // An empty mode (nil or 0) is 4.
      mode_number == 0 ? "4" : base::Str(mode_number, 10, 0);
  mode_text = mode_text.substr(
      std::min(mode_text.find_first_not_of(' '), mode_text.size()));
  names.SetPublic("NMODO", Value::Text(mode_text.empty() ? "4" : mode_text));
  double mode = base::Val(names.Text("NMODO"));

  // A failed close deletes the capture, shows the reason and still returns the output number
  // rather than an error.
  if (!closed.ok()) {
    (void)os::RemoveFile(open.capture);
    ui::MsgBox(
        {"Falha ao gravar o relatório:"_cp, closed.message().substr(0, 70)},
        "ALERTA!", "W+/R");
    return Value::Number(output);
  }

  Value file = Value::Text(open.capture);
  Value pitch = expr::Arg(args, 3);
  Result<Value> handed = Value();
  switch (output) {
    case 1: {
      std::string pdf = FirstPdfPrinter();
      if (!pdf.empty()) {
        handed = CallEngine(
            {file, Value::Text("/P:" + pdf), Value::Number(mode), pitch}, args,
            names);
      } else {
        handed = CallEngine({file}, args, names);
      }
      break;
    }
    case 2:
      // The default printer always gets 1 in the mode slot, whatever NMODO holds.
      handed = CallEngine({file, Value::Text("/p"), Value::Number(1), pitch},
                          args, names);
      break;
    case 3:
      if (!open.printer.empty()) {
        s.Say(8, 25, "IMPRESSORA: " + open.printer);
      }
      handed = CallEngine(
          {file, Value::Text("/P:" + open.printer), Value::Number(mode), pitch},
          args, names);
      break;
    case 4: {
      // The file format follows the target's extension. The capture is removed whether or not the
      // save worked, and a failed save is only shown, leaving `handed` unchanged.
      Status saved =
          SaveCapture(open.capture, open.target, SaveFormatOf(open.target));
      (void)os::RemoveFile(open.capture);
      if (!saved.ok()) {
        ui::MsgBox(
            {"Falha ao gravar o arquivo:"_cp, saved.message().substr(0, 70)},
            "ALERTA!", "W+/R");
      }
      break;
    }
  }
  // The engine deletes the spool; a failed hand-over must not leave it.
  if (output != 4 && os::FileExists(open.capture))
    (void)os::RemoveFile(open.capture);
  s.RestoreScreen(names.Text("ATELAXXX"));
  if (!handed.ok()) return handed.status();
  return Value::Number(output);
}

}  // namespace

Result<Value> Relatorio(expr::Args args) {
  tui::SavedGets fields;
  DeclarePublics();
  (void)TempFolder();
  ThePrinterDevice().SetPrc(0, 0);
  const Value& phase = expr::Arg(args, 0);
  // Only the number 1 opens; any other first argument, or none, makes a closing call.
  bool opening = phase.is_number() && phase.number() == 1;
  return opening ? OpeningCall(args) : ClosingCall(args);
}

}  // namespace vendarim::print
