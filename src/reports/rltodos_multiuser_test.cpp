// The all-processes report walks PROCESSO in its process order while
// another station registers processes whose keys fall among the old ones:
// every process registered before the report began is printed.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "dbf/dbf_test_util.h"
#include "dbf/work_areas.h"
#include "peers/child.h"
#include "reports/reports_fixture.h"
#include "reports/year_reports.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::reports {
namespace {

using dbf::testing::Pipe;
using dbf::testing::WaitChild;
using expr::Value;
using testing::YearReportsTest;

const char* const kModalities[] = {
    "CHAMAMENTO PUBLICO", "CONCORRENCIA",      "CONVITE",
    "DISPENSA",           "INEXIGIBILIDADE",   "LEILAO",
    "PREGAO PRESENCIAL",  "TOMADA DE PRECOS"};
constexpr int kModalityCount = sizeof kModalities / sizeof kModalities[0];

// The other station: processes of 2026 numbered between the old ones (which
// are numbered in tens), one after the other until told to stop.
int OtherStation(Pipe& started, Pipe& stop) {
  if (!ui::AbreDbf("PROCESSO", "PRO")) return 2;
  dbf::WorkArea* pro = ui::TheWorkAreas().Current();
  std::mt19937 rng(std::random_device{}());
  int made = 0;
  started.Send();
  // A few seconds at most: a station that never pauses would keep the
  // reader waiting for the index byte all along.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{stop.fd[0], POLLIN, 0};
    if (poll(&p, 1, 0) > 0) break;
    const char* modality = kModalities[rng() % kModalityCount];
    const int number = int(rng() % 99) * 10 + 1 + int(rng() % 9);
    if (!pro->Append(true).ok() ||
        !pro->PutField("MODALIDADE", Value::Text(modality)).ok() ||
        !pro->PutField("ANO", Value::Text("2026")).ok() ||
        !pro->PutField("NUMERO", Value::Number(number)).ok() ||
        !pro->PutField("OBJETO", Value::Text("NOVO")).ok() ||
        !pro->Unlock().ok()) {
      return 3;
    }
    ++made;
  }
  (void)ui::TheWorkAreas().CloseAll();
  return made > 0 ? 0 : 4;
}

TEST_F(YearReportsTest, RltodosPrintsEveryOldProcessWhileAnotherStationAddsProcesses) {
  for (const char* modality : kModalities) {
    for (int n = 10; n <= 990; n += 10) {
      Process(modality, "2026", n, 1, D(2026, 1, 10), D(2026, 2, 15));
    }
  }
  if (HasFatalFailure()) return;
  Pipe started, stop;
  testpeers::Child other;
  pid_t pid = other.Fork();
  if (pid == 0) {
    (void)ui::TheWorkAreas().CloseAll();
    _exit(OtherStation(started, stop));
  }
  ASSERT_EQ(started.Receive(), 'x');
  int missing = 0;
  std::string first_missing;
  for (int round = 0; round < 5; ++round) {
    const std::string text = Readable(Spool([] { RltTodos(); }));
    for (const char* modality : kModalities) {
      for (int n = 10; n <= 990; n += 10) {
        char line[64];
        std::snprintf(line, sizeof line, "%s %03d/2026[\\B] AQUISI", modality, n);
        if (text.find(line) == std::string::npos) {
          if (missing++ == 0) first_missing = line;
        }
      }
    }
  }
  stop.Send();
  EXPECT_EQ(WaitChild(pid), 0);
  EXPECT_EQ(missing, 0) << "first: " << first_missing;
}

}  // namespace
}  // namespace vendarim::reports
