// The all-processes report (RLTODOS) to the own PDF destination:
//
//   report_bench [--spool] [--logo WxH] [processes ...]
//                                               (default: 10000 100000)
//
// --spool sends the report to the default printer instead (the spool is
// captured in memory, no PDF is drawn): the time is then that of the
// report's own loop over the tables and its lines. --logo gives the
// settings record a generated W by H pixel bitmap as the institution's logo
// (40 units wide), which the letterhead draws on every page; without it the
// letterhead names no logo file.
//
// For each count: a data folder made by the schema check is seeded with that
// many processes of the working year (each with two lots won and three
// progress rows), then the report runs headless as the clerk runs it
// (output 1, the screen, which writes the own PDF; a desktop opener that
// does nothing stands in for the viewer). Prints the report's seconds, the
// PDF's pages and the program's peak resident memory while the report ran.
//
// The seeding runs in a child process, as another workstation would, and
// the report in this one afterwards with its tables opened afresh: what the
// seeding held (index pages and nodes of 600,000 appends) belongs to the
// child, whose peak is printed beside, and the report's peak is that of a
// clerk's program that starts the report.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_logo.h"
#include "bench_memory.h"
#include "reports/reports_fixture.h"
#include "reports/year_reports.h"

namespace vendarim::reports::testing {
namespace {

using bench::ResetPeak;
using bench::StatusKb;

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

  void Run(int processes, bool spool, const std::string& logo, int logo_w,
           int logo_h) {
    SetUp();
    if (!logo.empty()) {
      Settings(Letterhead({{"ANO", T("2026")},
                           {"LOGOTIPO", T(logo.c_str())},
                           {"LOGOW", N(40)},
                           {"LOGOH", N(40 * logo_h / logo_w)}}));
    }
    // Nothing stays open here while the child seeds.
    (void)ui::TheWorkAreas().CloseAll();
    const auto seeding = std::chrono::steady_clock::now();
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      Seed(processes);
      (void)ui::TheWorkAreas().CloseAll();
      std::fflush(stdout);
      _exit(0);  // the data folder is the parent's to remove
    }
    int wstatus = 0;
    struct rusage usage {};
    if (child < 0 || wait4(child, &wstatus, 0, &usage) != child ||
        !WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) {
      std::printf("report_bench: seeding failed\n");
      TearDown();
      return;
    }
    std::printf(
        "report_bench: %d processes seeded in %.1f s (the seeding process "
        "peaked at %.1f MB)\n",
        processes,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - seeding)
            .count(),
        usage.ru_maxrss / 1024.0);
    std::fflush(stdout);
    ResetPeak();
    const long before = StatusKb("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    if (spool) {
      (void)Spool([] { RltTodos(); });
    } else {
      RunToOwnPdf([] { RltTodos(); });
    }
    const double seconds = std::chrono::duration<double>(
                               std::chrono::steady_clock::now() - start)
                               .count();
    const long peak = StatusKb("VmHWM:");
    std::string pdf;
    std::error_code none;
    for (auto& e : std::filesystem::directory_iterator(Path("RELATORIOS"), none)) {
      if (e.path().extension() == ".PDF") pdf = e.path().string();
    }
    std::printf(
        "report_bench: %d processes: %.2f s, %d pages, peak memory %.1f MB "
        "(%.1f MB before the report)\n",
        processes, seconds, pdf.empty() ? -1 : PdfPages(pdf), peak / 1024.0,
        before / 1024.0);
    std::fflush(stdout);
    TearDown();
  }

 private:
  void Seed(int processes) {
    commit_each_record_ = false;
    SeedRecords(processes);
    for (const char* alias : {"CRC", "PRO", "EMP", "POS"}) {
      dbf::WorkAreas& areas = ui::TheWorkAreas();
      if (areas.SelectAlias(alias).ok()) (void)areas.Current()->Commit();
    }
    commit_each_record_ = true;
  }

  void SeedRecords(int processes) {
    const char* kA = "11222333000144";
    const char* kB = "55666777000188";
    Add("CADASTRO", "CRC",
        {{"RAZAO", T("PAPELARIA CENTRAL LTDA")}, {"CNPJ", T(kA)}});
    Add("CADASTRO", "CRC",
        {{"RAZAO", T("COMERCIAL BOA VISTA ME")}, {"CNPJ", T(kB)}});
    // Process numbers have three digits: past 999 the complement letter
    // tells the processes of a modality apart.
    const char* kModalities[] = {"PREGÃO ELETRÔNICO", "CONVITE",
                                 "TOMADA DE PREÇOS", "DISPENSA"};
    const std::string kComplements = " ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int made = 0; made < processes; ++made) {
      const char* modality = kModalities[made % 4];
      const int n = (made / 4) % 999 + 1;
      const std::string compl_ = kComplements.substr((made / 4) / 999, 1);
      Process(modality, "2026", n, 1, D(2026, 1 + n % 12, 1 + n % 28),
              D(2026, 12, 20), {{"COMPL", T(compl_.c_str())}});
      Bid(modality, "2026", n, 1, kA, 1000.0 + n, {{"COMPL", T(compl_.c_str())}});
      Bid(modality, "2026", n, 2, kB, 2000.0 + n, {{"COMPL", T(compl_.c_str())}});
      for (int e = 1; e <= 3; ++e) {
        Add("POSICAO", "POS",
            {{"MODALIDADE", T(modality)},
             {"ANO", T("2026")},
             {"NUMERO", N(n)},
             {"COMPL", T(compl_.c_str())},
             {"DATA", D(2026, 1 + e, 10)},
             {"HORA", T("09:30")},
             {"HISTORICO", T("ANDAMENTO")},
             {"LUGAR", T("COMPRAS")}});
      }
    }
  }
};

}  // namespace
}  // namespace vendarim::reports::testing

int main(int argc, char** argv) {
  std::vector<int> counts;
  bool spool = false;
  int logo_w = 0, logo_h = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--spool") {
      spool = true;
    } else if (std::string(argv[i]) == "--logo") {
      if (i + 1 >= argc ||
          !vendarim::bench::ParseLogoSize(argv[i + 1], &logo_w, &logo_h)) {
        std::fprintf(stderr, "report_bench: --logo WxH\n");
        return 2;
      }
      ++i;
    } else {
      counts.push_back(std::atoi(argv[i]));
    }
  }
  if (counts.empty()) counts = {10000, 100000};
  std::string logo_dir, logo;
  if (logo_w > 0) {
    char dir_template[] = "/tmp/report_bench_XXXXXX";
    if (mkdtemp(dir_template) == nullptr) return 1;
    logo_dir = dir_template;
    logo = logo_dir + "/LOGO.BMP";
    if (!vendarim::bench::WriteLogo(logo, logo_w, logo_h)) return 1;
    std::printf("report_bench: letterhead logo %dx%d pixels\n", logo_w, logo_h);
  }
  for (int n : counts) {
    vendarim::reports::testing::ReportBench bench;
    bench.Run(n, spool, logo, logo_w, logo_h);
  }
  if (!logo.empty()) {
    unlink(logo.c_str());
    rmdir(logo_dir.c_str());
  }
  return 0;
}
