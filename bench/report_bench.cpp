// The all-processes report (RLTODOS) to the own PDF destination:
//
//   report_bench [processes ...]      (default: 10000 100000)
//
// For each count: a data folder made by the schema check is seeded with that
// many processes of the working year (each with two lots won and three
// progress rows), then the report runs headless as the clerk runs it
// (output 1, the screen, which writes the own PDF; a desktop opener that
// does nothing stands in for the viewer). Prints the report's seconds, the
// PDF's pages and the program's peak resident memory while the report ran
// (the peak is reset after seeding).
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "reports/reports_fixture.h"
#include "reports/year_reports.h"

namespace vendarim::reports::testing {
namespace {

long PeakKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

void ResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
}

int PdfPages(const std::string& pdf) {
  std::string cmd = "pdfinfo '" + pdf + "' 2>/dev/null | awk '/^Pages:/{print $2}'";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return -1;
  int pages = -1;
  if (std::fscanf(p, "%d", &pages) != 1) pages = -1;
  pclose(p);
  return pages;
}

class ReportBench : public YearReportsTest {
 public:
  void TestBody() override {}

  void Run(int processes) {
    SetUp();
    Seed(processes);
    ResetPeak();
    const auto start = std::chrono::steady_clock::now();
    RunToOwnPdf([] { RltTodos(); });
    const double seconds = std::chrono::duration<double>(
                               std::chrono::steady_clock::now() - start)
                               .count();
    const long peak = PeakKb();
    std::string pdf;
    for (auto& e : std::filesystem::directory_iterator(temp_)) {
      if (e.path().extension() == ".PDF") pdf = e.path().string();
    }
    std::printf(
        "report_bench: %d processes: %.2f s, %d pages, peak memory %.1f MB\n",
        processes, seconds, pdf.empty() ? -1 : PdfPages(pdf), peak / 1024.0);
    std::fflush(stdout);
    TearDown();
  }

 private:
  void Seed(int processes) {
    const char* kA = "11222333000144";
    const char* kB = "55666777000188";
    Add("CADASTRO", "CRC",
        {{"RAZAO", T("PAPELARIA CENTRAL LTDA")}, {"CNPJ", T(kA)}});
    Add("CADASTRO", "CRC",
        {{"RAZAO", T("COMERCIAL BOA VISTA ME")}, {"CNPJ", T(kB)}});
    const char* kModalities[] = {"PREGÃO ELETRÔNICO", "CONVITE",
                                 "TOMADA DE PREÇOS", "DISPENSA"};
    const int per_modality = (processes + 3) / 4;
    int made = 0;
    for (const char* modality : kModalities) {
      for (int n = 1; n <= per_modality && made < processes; ++n, ++made) {
        Process(modality, "2026", n, 1, D(2026, 1 + n % 12, 1 + n % 28),
                D(2026, 12, 20));
        Bid(modality, "2026", n, 1, kA, 1000.0 + n);
        Bid(modality, "2026", n, 2, kB, 2000.0 + n);
        for (int e = 1; e <= 3; ++e)
          Entry(modality, "2026", n, D(2026, 1 + e, 10), "ANDAMENTO",
                "COMPRAS");
      }
    }
  }
};

}  // namespace
}  // namespace vendarim::reports::testing

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {10000, 100000};
  for (int n : counts) {
    vendarim::reports::testing::ReportBench bench;
    bench.Run(n);
  }
  return 0;
}
