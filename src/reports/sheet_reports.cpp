#include "reports/sheet_reports.h"

#include "base/clock.h"
#include "base/cp850.h"
#include "expr/interpreter.h"
#include "os/environment.h"
#include "os/files.h"
#include "os/process.h"
#include "print/device.h"
#include "reports/report_fields.h"
#include "reports/report_rows.h"
#include "tui/alert.h"
#include "ui/window_kit.h"

namespace vendarim::reports {

using namespace vendarim::literals;

void Font(sheet::CellStyle& s, const char* name, double size, bool bold,
          bool italic) {
  s.font = name;
  s.size = size;
  s.bold = bold;
  s.italic = italic;
}

namespace {

// The logo's path made absolute against the current folder.
std::string LogoPath() {
  std::string logo = base::AllTrim(FieldText(Area("UG"), "LOGOTIPO"));
  if (logo.empty() || logo[0] == '/') return logo;
  return os::CurrentDirectory() + "/" + logo;
}

}  // namespace

sheet::Sheet ReportSheet(const std::string& logo_section) {
  sheet::CellStyle base;
  Font(base, "Arial Narrow", 9, false);
  sheet::Sheet sheet(base);
  sheet::PageSetup& page = sheet.page();
  page.landscape = true;
  page.repeat_first = 0;
  page.repeat_last = 7;
  page.header = "&R Pág.:&P/&N"_cp;
  std::string logo = LogoPath();
  if (!logo.empty()) {
    page.header = logo_section + "&G" + page.header;
    if (logo_section == "&L") {
      page.header_image_left = logo;
    } else {
      page.header_image_center = logo;
    }
  }
  page.left = 0.50;
  page.right = 0.25;
  page.top = 0.75;
  page.bottom = 0.50;
  page.header_margin = 0.50;
  page.footer_margin = 0.25;
  return sheet;
}

void InstitutionRows(sheet::Sheet& sheet, int col) {
  dbf::WorkArea* ug = Area("UG");
  auto put = [&](int row, const std::string& text, const char* font,
                 double size, bool bold, bool italic, int at) {
    sheet.Text(row, at, text);
    sheet.Range(row, at, row, at, [&](sheet::CellStyle& s) {
      Font(s, font, size, bold, italic);
      if (at == col) s.h = sheet::HAlign::kLeft;
    });
  };
  put(0, base::AllTrim(FieldText(ug, "NOME")), "Arial", 14, true, false, col);
  std::string filial = base::AllTrim(FieldText(ug, "FILIAL"));
  if (!filial.empty()) put(1, filial, "Arial", 14, true, false, col);
  put(2,
      base::AllTrim(FieldText(ug, "ENDERECO")) + " - " + base::AllTrim(FieldText(ug, "BAIRRO")),
      "Arial", 10, false, false, col);
  put(3,
      "Telefone: " + FieldText(ug, "TELEFONE") +
          " FAX: " + FieldText(ug, "FAX"),
      "Arial", 10, false, false, col);
  put(3,
      "Emitido em " + Day(base::Clock::Today()) + " às "_cp +
          base::Clock::Time(),
      "Arial", 9, false, true, 6);
  put(4, "CNPJ " + FieldText(ug, "CNPJ") + " IE " + FieldText(ug, "IE"),
      "Arial", 10, false, false, col);
}

namespace {

// Seconds the workbook's name stays on the message bar unless a key comes.
constexpr double kNameSeconds = 8;

// A new, empty file "TEL" + number + ".XLSX" in the temporary folder, made
// exclusively, so a name another workstation's workbook or spool took is
// never written over; the workbook is then renamed over it.
Result<std::string> FreshWorkbookName() {
  std::string temp = expr::Interpreter::Get().names().Text("XTEMP");
  print::PrinterDevice placeholder;
  auto path = placeholder.CreateFresh(temp, "TEL", ".XLSX", 9999);
  if (!path.ok()) return path.status();
  VND_RETURN_IF_ERROR(placeholder.Close());
  return *path;
}

Status WriteWorkbook(const sheet::Sheet& sheet, std::string* path) {
  VND_ASSIGN_OR_RETURN(*path, FreshWorkbookName());
  Status st = sheet.Write(*path);
  if (!st.ok()) (void)os::RemoveFile(*path);
  return st;
}

// The workbook opened on the desktop, or its name on the message bar until
// a key or a few seconds, so the clerk can read where it went.
void Present(const std::string& path) {
  bool desktop =
      !os::GetEnv("DISPLAY").empty() || !os::GetEnv("WAYLAND_DISPLAY").empty();
  if (desktop && os::OpenDocument(path).ok()) return;
  ui::HoldMessage("Planilha gravada em " + path, kNameSeconds);
}

}  // namespace

bool ShowWorkbook(const sheet::Sheet& sheet, std::string* path_out) {
  std::string path;
  Status st = WriteWorkbook(sheet, &path);
  if (!st.ok()) {
    tui::Alert("ERRO! Excel não disponível. ["_cp + st.message() + "]");
    return false;
  }
  if (path_out != nullptr) *path_out = path;
  Present(path);
  return true;
}

}  // namespace vendarim::reports
