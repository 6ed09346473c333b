// Two workstations open a process of the same modality and year at the same
// time: both are offered the same number and both answer "Sim" at once.
// Exactly one process record is written; the other workstation sees the
// duplicate alert.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/clock.h"
#include "dbf/dbf_test_util.h"
#include "peers/child.h"
#include "processes/cadastro_test_util.h"
#include "ui/station_test_util.h"

namespace vendarim::processes::testing {
namespace {

using namespace vendarim::literals;
using dbf::testing::Pipe;
using dbf::testing::WaitChild;

constexpr int kSawDuplicate = 10;
constexpr int kSaved = 20;

class CadastroMultiUserTest : public CadastroTest {
 protected:
  // Runs the form in a forked process: the defaults (DISPENSA, this year),
  // the proposal, both warnings; at the confirmation it says "ready" and
  // waits for "go" before it answers "Sim".
  int Workstation(Pipe& ready, Pipe& go) {
    // The parent's open tables share their lock owner with this process:
    // open our own.
    (void)ui::TheWorkAreas().CloseAll();
    tui::SetErrorHandler([](const Status&) { _exit(3); });
    term::TheKeyboard().SetKey(term::kKeyF11, [&](int) {
      ready.Send();
      go.Receive();
    });
    // The refused workstation: the alert, then back to the form, whose next
    // proposal is the number after the one just taken. The keys after
    // "Sim" are timed after the save: a workstation whose save waits for
    // the other's file lock takes an Esc typed ahead as giving the save up.
    term::TheKeyboard().Clear();
    backend_->FeedKeys({term::kKeyPgDn, term::kKeyPgDn, term::kKeyPgDn,
                        term::kKeyEnter, term::kKeyEnter, term::kKeyF11, 'S'});
    const double t0 = base::Clock::Seconds() + 30;
    int at = 0;
    for (int key :
         {term::kKeyF12, term::kKeyEsc, term::kKeyPgDn, term::kKeyF12})
      backend_->FeedKeyAt(t0 + at++, key);
    Cadastro();
    term::testing::ExpectEveryKeyRead();
    (void)ui::TheWorkAreas().CloseAll();
    if (snapshots_.empty()) return 4;
    bool duplicate = snapshots_[0].Shows("JÁ EXISTE!"_cp);
    if (duplicate &&
        (snapshots_.size() < 2 || snapshots_[1].Text(4, 44, 5) != "Nº  2"_cp)) {
      return 5;
    }
    return duplicate ? kSawDuplicate : kSaved;
  }
};

TEST_F(CadastroMultiUserTest, TwoSavesOfTheSameNumberWriteOneProcess) {
  (void)ui::TheWorkAreas().CloseAll();
  Pipe ready, go;
  testpeers::Child first_guard;
  pid_t first = first_guard.Fork();
  if (first == 0) _exit(Workstation(ready, go));
  testpeers::Child second_guard;
  pid_t second = second_guard.Fork();
  if (second == 0) _exit(Workstation(ready, go));
  ASSERT_EQ(ready.Receive(), 'x');
  ASSERT_EQ(ready.Receive(), 'x');
  go.Send();
  go.Send();
  int a = WaitChild(first), b = WaitChild(second);
  EXPECT_EQ(std::min(a, b), kSawDuplicate);
  EXPECT_EQ(std::max(a, b), kSaved);

  std::vector<Row> saved = Live("PROCESSO");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].Get("MODALIDADE").text(), Modality("DISPENSA"));
  EXPECT_EQ(saved[0].Get("NUMERO").number(), 1);
  EXPECT_EQ(saved[0].Get("ANO").text(), "2026");
  EXPECT_EQ(Live("POSICAO").size(), 1u);
}

// Another station holds the processes table's file lock (its own save
// between the look-up and the append): the save waits with a box that says
// why and for how long, never in the kernel; Esc ends the wait, nothing is
// written and the form comes back as typed.
TEST_F(CadastroMultiUserTest, ASaveWaitsForAnotherSaverWithABoxAndEscEndsIt) {
  (void)ui::TheWorkAreas().CloseAll();
  auto held = std::make_shared<std::unique_ptr<dbf::Table>>();
  std::string path = dir_ + "/PROCESSO.DBF";
  ui::testing::Holder other([held, path] {
    auto t = dbf::Table::Open(path);
    if (!t.ok() || !(*t)->LockFile(false).ok()) return false;
    *held = std::move(*t);
    return true;
  });
  // The keys after "Sim" come while the save waits: F12 shows the box,
  // Esc ends the wait; then the form, and Esc leaves it.
  term::TheKeyboard().Clear();
  backend_->FeedKeys({term::kKeyPgDn, term::kKeyPgDn, term::kKeyPgDn,
                      term::kKeyEnter, term::kKeyEnter, 'S'});
  const double t0 = base::Clock::Seconds();
  int at = 0;
  for (int key : {term::kKeyF12, term::kKeyEsc, term::kKeyF12, term::kKeyEsc})
    backend_->FeedKeyAt(t0 + ++at, key);
  Cadastro();
  term::testing::ExpectEveryKeyRead();
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_TRUE(snapshots_[0].Shows(
      "Outra estação está gravando na tabela de processos."_cp));
  EXPECT_TRUE(snapshots_[0].Shows(
      "Aguardando há 0 s (até 120 s). <Esc> não grava."_cp));
  // The box is gone and the form under it is as it was.
  EXPECT_FALSE(snapshots_[1].Shows("AGUARDE"));
  EXPECT_FALSE(snapshots_[1].Shows("Outra estação está gravando"_cp));
  EXPECT_EQ(snapshots_[1].Text(4, 44, 5), "Nº  1"_cp);
  EXPECT_TRUE(Live("PROCESSO").empty());
  EXPECT_TRUE(Live("POSICAO").empty());
}

}  // namespace
}  // namespace vendarim::processes::testing
