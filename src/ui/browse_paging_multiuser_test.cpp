// A clerk pages through the companies register (CADASTRO, by its name
// order) while another station appends and deletes companies whose names
// fall among the old ones: every company registered before the browse
// began shows on some page.

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dbf/dbf_test_util.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "peers/child.h"
#include "schema/catalogue.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "ui/browser_test_util.h"
#include "ui/navegar.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::ui {
namespace {

using dbf::testing::Pipe;
using dbf::testing::WaitChild;
using expr::Value;

constexpr int kOld = 3000;

// Old companies: CNPJ "1" + 13 digits, names 100 apart so that the other
// station's names fall between them.
std::string OldCnpj(int i) {
  char b[32];
  std::snprintf(b, sizeof b, "1%013d", i);
  return b;
}
std::string Name(int n) {
  char b[32];
  std::snprintf(b, sizeof b, "EMPRESA %08d", n);
  return b;
}

// The other station: appends companies named among the old ones (CNPJ "9"
// + digits), and deletes each batch again, until told to stop.
int OtherStation(const std::string& dir, Pipe& started, Pipe& stop) {
  testing::SetUpProgram(dir, "001");
  if (!AbreDbf("CADASTRO", "CRC")) return 2;
  dbf::WorkArea* a = TheWorkAreas().Current();
  std::mt19937 rng(std::random_device{}());
  std::vector<uint32_t> batch;
  int made = 0;
  started.Send();
  // A few seconds at most: a station that never pauses would keep the
  // reader waiting for the index byte all along.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{stop.fd[0], POLLIN, 0};
    if (poll(&p, 1, 0) > 0) break;
    const int gap = std::uniform_int_distribution<int>(1, kOld - 1)(rng);
    batch.clear();
    for (int j = 1; j <= 40; ++j) {
      char cnpj[32];
      std::snprintf(cnpj, sizeof cnpj, "9%013d", ++made);
      if (!a->Append(true).ok() ||
          !a->PutField("CNPJ", Value::Text(cnpj)).ok() ||
          !a->PutField("RAZAO", Value::Text(Name(gap * 100 + j))).ok() ||
          !a->Unlock().ok()) {
        return 3;
      }
      batch.push_back(a->RecNo());
    }
    for (uint32_t r : batch) {
      if (!a->GoTo(r).ok() || !a->Lock(true).ok() || !a->Delete().ok() ||
          !a->Unlock().ok()) {
        return 4;
      }
    }
  }
  (void)TheWorkAreas().CloseAll();
  return made > 0 ? 0 : 5;
}

// The CNPJs of old companies on the screen (a run of 14 digits from "1").
void OldOnScreen(const term::HeadlessBackend& b, std::set<std::string>* seen,
                 std::string* screen) {
  screen->clear();
  for (int r = 0; r < b.rows(); ++r) {
    std::string row;
    for (int c = 0; c < b.cols(); ++c) row += b.Char(r, c);
    *screen += row;
    for (size_t at = row.find('1'); at != std::string::npos;
         at = row.find('1', at + 1)) {
      if (at + 14 > row.size()) break;
      const std::string s = row.substr(at, 14);
      if (s.find_first_not_of("0123456789") == std::string::npos &&
          (at + 14 == row.size() || !isdigit(static_cast<unsigned char>(row[at + 14]))) &&
          (at == 0 || !isdigit(static_cast<unsigned char>(row[at - 1])))) {
        seen->insert(s);
      }
    }
  }
}

TEST(BrowsePagingMultiUserTest, EveryOldCompanyShowsWhileAnotherStationWrites) {
  char tmpl[] = "/tmp/vnd-browse-mu-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  term::HeadlessBackend& backend = testing::SetUpProgram(dir, "001");
  const schema::TableDef* def = schema::FindTable("CADASTRO");
  ASSERT_NE(def, nullptr);
  dbf::Structure fields;
  int cnpj = -1, razao = -1;
  for (const schema::FieldDef& f : def->fields) {
    if (f.name == "CNPJ") cnpj = static_cast<int>(fields.size());
    if (f.name == "RAZAO") razao = static_cast<int>(fields.size());
    fields.push_back({f.name, f.type, f.len, f.dec});
  }
  std::vector<std::pair<std::string, std::string>> tags;
  for (const schema::TagDef& t : def->tags) tags.push_back({t.name, t.key});
  std::vector<std::vector<Value>> rows(kOld, std::vector<Value>(fields.size()));
  for (int i = 1; i <= kOld; ++i) {
    rows[i - 1][cnpj] = Value::Text(OldCnpj(i));
    rows[i - 1][razao] = Value::Text(Name(i * 100));
  }
  testing::WriteTable(dir, "CADASTRO", fields, rows, tags);
  if (HasFatalFailure()) return;

  Pipe started, stop;
  testpeers::Child other;
  pid_t pid = other.Fork();
  if (pid == 0) {
    (void)TheWorkAreas().CloseAll();
    _exit(OtherStation(dir, started, stop));
  }
  ASSERT_EQ(started.Receive(), 'x');

  ASSERT_TRUE(AbreDbf("CADASTRO", "CRC"));
  ASSERT_TRUE(TheWorkAreas().Current()->SetOrder("RAZAO").ok());
  NavegarArgs a;
  a.top = 2, a.left = 0, a.bottom = 22, a.right = 79;
  a.titles = {"CNPJ", "RAZAO"};
  a.columns = {"CNPJ", "RAZAO"};
  a.no_search = true;
  std::set<std::string> seen;
  std::string last, now;
  int same = 0, pages = 0;
  // Page on while the screen moves; Esc once a PgDn left it as it was.
  backend.WatchWaits([&](double) {
    if (backend.PendingKeys() > 0) return;
    OldOnScreen(backend, &seen, &now);
    same = now == last ? same + 1 : 0;
    last = now;
    ++pages;
    backend.FeedKeys({same >= 2 || pages > 4 * kOld ? term::kKeyEsc
                                                     : term::kKeyPgDn});
  });
  Navegar(a);
  backend.WatchWaits(nullptr);
  stop.Send();
  EXPECT_EQ(WaitChild(pid), 0);
  int missing = 0;
  std::string which;
  for (int i = 1; i <= kOld; ++i) {
    if (seen.count(OldCnpj(i)) == 0) {
      ++missing;
      if (which.size() < 200) which += " " + OldCnpj(i);
    }
  }
  EXPECT_EQ(missing, 0) << "of " << kOld << " old companies, over " << pages
                        << " pages:" << which;
  (void)TheWorkAreas().CloseAll();
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
}  // namespace vendarim::ui
