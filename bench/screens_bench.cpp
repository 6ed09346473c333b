// The company lists over a ten-year data folder, in the headless program:
//
//   screens_bench [--keep] [--from DIR] [small|medium|large ...]
//                                          (default: small medium large)
//
// Each size is made in a folder of the build tree. With --from DIR it is a
// copy of DIR/<size> (folders written by a tool such as the project's
// large-folder maker: 1,500, 50,000 and 500,000 companies) when that holds
// a CADASTRO.DBF. Otherwise the size is made here with the
// program's own engine: the schema check makes an empty installation and
// the companies are appended to CADASTRO the way the tool writes them
// (three of 25 names + " LTDA", a fantasy name, a CNPJ with its check
// digits; fixed seed), so the company lists look alike; the other tables
// stay empty. The copy's index files are missing, as on the first start of
// a day: the schema check builds them (the row "index build", which for a
// folder made here holds the schema check and the seeding).
//
// Then, as the supervisor of the fixtures (working year 2026), three rounds
// of these steps (the table shows each step's median), each step with its
// tables as the step before left them:
//   consultation, first open   Consulta(3): the company consultation, from
//                              the call to the browse's first key read; the
//                              tables are not open yet
//   consultation, open again   the same, with the tables open
//   consultation, "SILVA"      S, I, L, V, A typed at once: each key's time
//                              (from the read that took it to the next
//                              read) and the settle time (first key read
//                              to the read after the last key)
//   consultation, "T"          one key from the top (a key near the end)
//   pick list, open            LISTACGC with a wrong CNPJ, "SIM" at the
//                              question: from the answer to the list's
//                              first key read
//   pick list, "SILVA"         as above, in the pick list
// Prints one table with a column per size. --keep leaves the copies.
//
// Not part of scripts/test: a run over the large folder copies 1.1 GB and
// indexes it (about a minute).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "processes/cadastro_test_util.h"
#include "processes/cadlic.h"
#include "processes/consulta.h"
#include "reports/lic.h"
#include "schema/schema_check.h"

namespace vendarim::processes::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 3;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// One run's figures by row name, in seconds.
using Figures = std::map<std::string, double>;

struct Size {
  std::string name;
  int companies;  // for a folder made here
};

// The companies the folder tool writes, made with the engine.
class CompanySeeder {
 public:
  explicit CompanySeeder(uint32_t seed) : rng_(seed) {}
  Status Append(dbf::WorkArea& crc, int n) {
    static const char* kNames[] = {
        "SILVA",    "SANTOS",    "OLIVEIRA", "SOUZA",       "LIMA",
        "PEREIRA",  "FERREIRA",  "COSTA",    "RODRIGUES",   "ALMEIDA",
        "NASCIMENTO", "CARVALHO", "ARAUJO",  "RIBEIRO",     "GOMES",
        "MARTINS",  "ROCHA",     "BARBOSA",  "MELO",        "CARDOSO",
        "COMERCIO", "SERVICOS",  "INDUSTRIA", "DISTRIBUIDORA", "TECNOLOGIA"};
    auto name = [&] { return std::string(kNames[rng_() % 25]); };
    for (int i = 0; i < n; ++i) {
      VND_RETURN_IF_ERROR(crc.Append(true));
      VND_RETURN_IF_ERROR(crc.PutField(
          "RAZAO", expr::Value::Text(name() + " " + name() + " " + name() + " LTDA")));
      VND_RETURN_IF_ERROR(crc.PutField("FANTASIA", expr::Value::Text(name())));
      VND_RETURN_IF_ERROR(crc.PutField("CNPJ", expr::Value::Text(Cnpj(i))));
      VND_RETURN_IF_ERROR(crc.PutField("CONTATO", expr::Value::Text(name())));
      VND_RETURN_IF_ERROR(crc.PutField("LAST_USER", expr::Value::Text("001")));
      VND_RETURN_IF_ERROR(crc.Unlock());
    }
    return crc.Commit();
  }

 private:
  static std::string Cnpj(int i) {
    char base[16];
    std::snprintf(base, sizeof base, "%08d0001", 10000000 + i);
    std::vector<int> d;
    for (const char* p = base; *p; ++p) d.push_back(*p - '0');
    for (const std::vector<int>& w : {std::vector<int>{5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2},
                                      std::vector<int>{6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}}) {
      int s = 0;
      for (size_t k = 0; k < w.size(); ++k) s += d[k] * w[k];
      s %= 11;
      d.push_back(s < 2 ? 0 : 11 - s);
    }
    std::string out;
    for (int v : d) out += char('0' + v);
    return out;
  }
  std::mt19937 rng_;
};

class ScreensBench : public CadastroTest {
 public:
  void TestBody() override {}

  // Runs every step over a copy of `source` (made here when missing).
  Figures Run(const Size& size, const std::string& source, bool keep) {
    Figures f;
    SetUp();
    auto& interp = expr::Interpreter::Get();
    interp.names().SetPublic("XANO", Value::Text("2026"));
    RegisterConsulta(interp.registry());
    RegisterCadlic(interp.registry());
    reports::RegisterLic(interp.registry());
    (void)ui::TheWorkAreas().CloseAll();
    const std::string copy = std::string(VENDARIM_BINARY_DIR) + "/bench-screens-" + size.name;
    fs::remove_all(copy);
    const auto copying = Clock::now();
    bool made = false;
    if (!source.empty() && fs::exists(source + "/CADASTRO.DBF")) {
      std::error_code ec;
      fs::copy(source, copy, fs::copy_options::recursive, ec);
      if (ec) {
        std::printf("screens_bench: cannot copy %s\n", source.c_str());
        TearDown();
        return f;
      }
    } else {
      made = true;
      fs::create_directories(copy);
    }
    ui::TheWorkAreas().set_default_dir(copy);
    const auto indexing = Clock::now();
    (void)schema::CriaDbf();
    if (made) {
      // An installation made by the schema check, then the companies.
      CompanySeeder seeder(42);
      Status s = ui::AbreDbf("CADASTRO", "CRC")
                     ? seeder.Append(*ui::TheWorkAreas().Find("CRC"), size.companies)
                     : IoError("CADASTRO cannot be opened");
      if (!s.ok()) std::printf("screens_bench: seeding: %s\n", s.ToString().c_str());
      (void)ui::TheWorkAreas().Close("CRC");
    }
    f["copy (s)"] = Seconds(copying, indexing);
    f["index build (s)"] = Seconds(indexing, Clock::now());
    std::printf("screens_bench: %s %s in %s, indexed in %.1f s\n", size.name.c_str(),
                made ? "made with the engine" : ("copied from " + source).c_str(),
                copy.c_str(), f["index build (s)"]);
    std::fflush(stdout);
    // What the copy and the build wrote goes to the disk before the clock
    // runs.
    ::sync();

    std::vector<Clock::time_point> reads;
    std::vector<double> waits;
    backend_->WatchWaits([&](double seconds) {
      reads.push_back(Clock::now());
      waits.push_back(seconds);
    });
    auto run = [&](const std::vector<int>& keys, auto&& screen) {
      reads.clear();
      waits.clear();
      term::TheKeyboard().Clear();
      backend_->FeedKeys(keys);
      const auto start = Clock::now();
      screen();
      return start;
    };
    // The browse's reads wait 3 s at most (the marquee); alerts for ever.
    auto first_browse_read = [&]() -> size_t {
      for (size_t i = 0; i < waits.size(); ++i) {
        if (waits[i] > 0) return i;
      }
      return waits.size();
    };
    const std::vector<int> silva = {'S', 'I', 'L', 'V', 'A'};

    // Each step three times; the median goes in the table.
    std::map<std::string, std::vector<double>> samples;
    auto note = [&](const std::string& row, double v) { samples[row].push_back(v); };
    auto typed = [&](const std::string& where, size_t at) {
      for (size_t k = 0; k < silva.size() && at + k + 1 < reads.size(); ++k) {
        note(where + " key " + std::string(1, char(silva[k])) + " (s)",
             Seconds(reads[at + k], reads[at + k + 1]));
      }
      if (at + silva.size() < reads.size()) {
        note(where + " SILVA settled (s)", Seconds(reads[at], reads[at + silva.size()]));
      }
    };
    const std::string wrong = "12345678901234";
    for (int round = 0; round < kRounds; ++round) {
      // The tables the consultation opens are closed: its first opening.
      for (const char* alias : {"POS", "PRO", "EMP", "CRC", "LT"}) {
        (void)ui::TheWorkAreas().Close(alias);
      }
      auto start = run({term::kKeyEsc}, [] { Consulta(3); });
      if (!reads.empty()) note("consultation first open (s)", Seconds(start, reads[0]));
      start = run({term::kKeyEsc}, [] { Consulta(3); });
      if (!reads.empty()) note("consultation open again (s)", Seconds(start, reads[0]));
      std::vector<int> keys = silva;
      keys.push_back(term::kKeyEsc);
      run(keys, [] { Consulta(3); });
      typed("consultation", 0);
      if (round == 0) {
        if (dbf::WorkArea* crc = ui::TheWorkAreas().Find("CRC")) {
          auto razao = crc->GetField("RAZAO");
          std::printf("screens_bench: %s: \"SILVA\" stopped on \"%s\"\n", size.name.c_str(),
                      razao.ok() && razao->is_text() ? razao->text().c_str() : "?");
        }
      }
      run({'T', term::kKeyEsc}, [] { Consulta(3); });
      if (reads.size() >= 2) note("consultation key T (s)", Seconds(reads[0], reads[1]));

      // LISTACGC: the CNPJ alert (a key), "SIM" (Enter), then the list.
      run({term::kKeyEnter, term::kKeyEnter, term::kKeyEsc}, [&] { (void)ListaCgc(wrong); });
      size_t at = first_browse_read();
      if (at > 0 && at < reads.size()) note("pick list open (s)", Seconds(reads[at - 1], reads[at]));
      keys = {term::kKeyEnter, term::kKeyEnter};
      keys.insert(keys.end(), silva.begin(), silva.end());
      keys.push_back(term::kKeyEsc);
      run(keys, [&] { (void)ListaCgc(wrong); });
      typed("pick list", first_browse_read());
    }
    for (auto& [row, v] : samples) {
      std::sort(v.begin(), v.end());
      f[row] = v[v.size() / 2];
    }

    backend_->WatchWaits(nullptr);
    (void)ui::TheWorkAreas().CloseAll();
    if (!keep) fs::remove_all(copy);
    TearDown();
    return f;
  }
};

}  // namespace
}  // namespace vendarim::processes::testing

int main(int argc, char** argv) {
  using vendarim::processes::testing::Figures;
  using vendarim::processes::testing::ScreensBench;
  using vendarim::processes::testing::Size;
  const std::map<std::string, int> kCompanies = {
      {"small", 1500}, {"medium", 50000}, {"large", 500000}};
  std::vector<Size> sizes;
  std::string from;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--keep") {
      keep = true;
    } else if (a == "--from" && i + 1 < argc) {
      from = argv[++i];
    } else if (kCompanies.count(a)) {
      sizes.push_back({a, kCompanies.at(a)});
    } else {
      std::fprintf(stderr, "usage: screens_bench [--keep] [--from DIR] [small|medium|large ...]\n");
      return 2;
    }
  }
  if (sizes.empty()) {
    for (const char* s : {"small", "medium", "large"}) sizes.push_back({s, kCompanies.at(s)});
  }
  std::vector<std::string> rows = {"copy (s)",
                                   "index build (s)",
                                   "consultation first open (s)",
                                   "consultation open again (s)",
                                   "consultation key S (s)",
                                   "consultation key I (s)",
                                   "consultation key L (s)",
                                   "consultation key V (s)",
                                   "consultation key A (s)",
                                   "consultation SILVA settled (s)",
                                   "consultation key T (s)",
                                   "pick list open (s)",
                                   "pick list key S (s)",
                                   "pick list key I (s)",
                                   "pick list key L (s)",
                                   "pick list key V (s)",
                                   "pick list key A (s)",
                                   "pick list SILVA settled (s)"};
  std::vector<Figures> results;
  for (const Size& s : sizes) {
    ScreensBench bench;
    results.push_back(bench.Run(s, from.empty() ? std::string() : from + "/" + s.name, keep));
  }
  std::printf("\n| step |");
  for (const Size& s : sizes) std::printf(" %s |", s.name.c_str());
  std::printf("\n|---|");
  for (size_t i = 0; i < sizes.size(); ++i) std::printf("---|");
  std::printf("\n");
  for (const std::string& row : rows) {
    std::printf("| %s |", row.c_str());
    for (const Figures& f : results) {
      auto it = f.find(row);
      if (it == f.end()) {
        std::printf(" - |");
      } else {
        std::printf(" %.3f |", it->second);
      }
    }
    std::printf("\n");
  }
  return 0;
}
