// Builds the spool text of a 200-page report (letterhead line, a heading in
// bold, 60 item lines with data columns, a centred footer, a page change
// after every footer, and the closing settings line), then runs it through
// the engine's line pipeline and the graphic back end into a PDF file in a
// temporary folder, and prints the pages per second. Three runs; the best
// counts.
//
//   print_bench [--logo WxH] [--pages N]     (200 pages when not given)
//
// --logo puts a generated W by H pixel bitmap on the letterhead line of
// every page, drawn 40 units wide at 7 pixels a unit, as the institution's
// letterhead draws its logo; without it the letterhead names no file.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_logo.h"
#include "page/page_document.h"
#include "print/engine_pipeline.h"
#include "print/engine_render.h"
#include "print/markup.h"

using namespace vendarim;

namespace {

// The letterhead's bitmap object: no file, or the logo at 40 units wide.
std::string LogoToken(const std::string& path, int w, int h) {
  if (path.empty()) return "[*BMP('')]";
  return "[*BMP('" + path + "',{,,40," + std::to_string(40 * h / w) + "},7)]";
}

std::string Report(int pages, const std::string& logo) {
  std::string s;
  for (int p = 1; p <= pages; ++p) {
    if (p > 1) s += "\f\r";
    s += logo + "[B]PREFEITURA MUNICIPAL - RELATORIO DE COMPRAS[\\B]\r\n";
    s += "[12CPI]Item  Descricao                              Qtde      "
         "Valor\r\n";
    for (int i = 0; i < 60; ++i) {
      char line[160];
      std::snprintf(line, sizeof line, "%04d  %-38s %6d %10.2f", p * 100 + i,
                    print::EscapeData("Material de expediente [lote]").c_str(),
                    i * 3, i * 12.5);
      s += line;
      s += "\r\n";
    }
    s += "[C]Pagina " + std::to_string(p) + "[L]";
  }
  s += "\r\nDORVA.CFG[0CPI][1COPIAS]";
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  int logo_w = 0, logo_h = 0;
  int pages_asked = 200;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--logo" && i + 1 < argc &&
        bench::ParseLogoSize(argv[i + 1], &logo_w, &logo_h)) {
      ++i;
    } else if (arg == "--pages" && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
      pages_asked = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: print_bench [--logo WxH] [--pages N]\n");
      return 2;
    }
  }
  char dir_template[] = "/tmp/print_bench_XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (!dir) return 1;
  std::string logo_path;
  if (logo_w > 0) {
    logo_path = std::string(dir) + "/logo.bmp";
    if (!bench::WriteLogo(logo_path, logo_w, logo_h)) return 1;
  }
  const std::string spool =
      Report(pages_asked, LogoToken(logo_path, logo_w, logo_h));
  const std::string pdf = std::string(dir) + "/bench.pdf";
  double best = 1e9;
  int pages = 0;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    auto lines = print::PrintLines(spool);
    auto doc = page::PageDocument::Create(pdf, page::PrintableArea(), false);
    if (!doc.ok()) return 1;
    print::JobSetup setup;
    print::AlertFn alert = [](const std::string&) {};
    pages = print::RenderGraphic(lines.lines, setup, false, **doc, alert).pages;
    if (!(*doc)->Finish().ok()) return 1;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
    if (seconds < best) best = seconds;
  }
  const std::string logo_size =
      logo_w > 0 ? std::to_string(logo_w) + "x" + std::to_string(logo_h) : "";
  struct stat st {};
  const long bytes = stat(pdf.c_str(), &st) == 0 ? st.st_size : -1;
  std::printf(
      "print_bench%s%s: %d pages from spool to PDF in %.3f s: %.1f pages/s, "
      "%ld bytes\n",
      logo_w > 0 ? " --logo " : "", logo_size.c_str(),
      pages, best, pages / best, bytes);
  unlink(pdf.c_str());
  if (!logo_path.empty()) unlink(logo_path.c_str());
  rmdir(dir);
  return 0;
}
