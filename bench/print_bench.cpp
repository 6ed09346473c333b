// Builds the spool text of a 200-page report (letterhead line, a heading in
// bold, 60 item lines with data columns, a centred footer, a page change
// after every footer, and the closing settings line), then runs it through
// the engine's line pipeline and the graphic back end into a PDF file in a
// temporary folder, and prints the pages per second. Three runs; the best
// counts.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "page/page_document.h"
#include "print/engine_pipeline.h"
#include "print/engine_render.h"
#include "print/markup.h"

using namespace vendarim;

namespace {

std::string Report(int pages) {
  std::string s;
  for (int p = 1; p <= pages; ++p) {
    if (p > 1) s += "\f\r";
    s += "[*BMP('')][B]PREFEITURA MUNICIPAL - RELATORIO DE COMPRAS[\\B]\r\n";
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

int main() {
  const int kPages = 200;
  const std::string spool = Report(kPages);
  char dir_template[] = "/tmp/print_bench_XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (!dir) return 1;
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
  std::printf(
      "print_bench: %d pages from spool to PDF in %.3f s: %.1f pages/s\n",
      pages, best, pages / best);
  unlink(pdf.c_str());
  rmdir(dir);
  return 0;
}
