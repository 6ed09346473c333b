// Lots added to one process by several workstations at once: a new lot is
// numbered under the hold of the process key, from the lots stored under it
// at that moment, so two stations never give one number twice.
//
// The stations are forked processes running the lots browse of the
// opening form on the same data folder; the "holder" is a station that
// stands between its look-up of the last number and the write of its own
// lot (it holds the process key) while the browse under test adds one.

#include <gtest/gtest.h>

#include "base/clock.h"
#include "dbf/dbf_test_util.h"
#include "processes/cadastro_test_util.h"
#include "runtime/record_test_util.h"
#include "ui/station_test_util.h"

namespace vendarim::processes::testing {
namespace {

using namespace vendarim::literals;
using term::kKeyEnter;
using term::kKeyEsc;
using term::kKeyIns;
namespace rt = runtime::testing;

class LotsStationsTest : public CadastroTest {
 protected:
  void SetUp() override {
    CadastroTest::SetUp();
    key_ = ProcessKey(Modality("DISPENSA"), "2026", 3, " ");
    // Each station opens its own tables.
    (void)ui::TheWorkAreas().CloseAll();
  }

  // The lots browse of the opening form of DISPENSA 003/2026, run with the
  // keys typed so far.
  void RunLotsBrowse() {
    OpenProcessTables();
    ASSERT_TRUE(term::TheScreen().SetMode(43, 80).ok());
    expr::Names::PrivateFrame frame(expr::Interpreter::Get().names());
    frame.Declare("CLICITA", Value::Text(Modality("DISPENSA")));
    frame.Declare("CANO", Value::Text("2026"));
    frame.Declare("CNUMERO", Value::Text("  3"));
    frame.Declare("CCOMPL", Value::Text(" "));
    ASSERT_TRUE(MakeLotsOrder(key_));
    ShowLots(/*opening=*/true, /*interactive=*/true);
  }

  // A lot as INSLOT and the walk store it: the key, the number, what the
  // walk typed, the rest blank, this station's stamp.
  static rt::ExpectedRecord Lot(int number, const char* description) {
    return rt::Joined(rt::AuditStamp("001", base::Date::FromYmd(2026, 5, 4)),
                      {{"MODALIDADE", "DISPENSA"},
                       {"NUMERO", 3},
                       {"COMPL", ""},
                       {"ANO", "2026"},
                       {"ITEMLOTE", number},
                       {"DEFINICAO", ""},
                       {"DESCRICAO", description},
                       {"QUANTIDADE", 0},
                       {"ESTIMADO", 0},
                       {"PI", ""},
                       {"ND", ""},
                       {"SIGN", 0}});
  }

  std::string key_;
};

// Two stations press Ins in the lots of DISPENSA 003/2026 at the same
// moment, each with the browse drawn before the other's lot existed: the
// lots get the numbers 1 and 2, each with its own description.
TEST_F(LotsStationsTest, TwoStationsAddingLotsAtOnceGetDistinctNumbers) {
  dbf::testing::Pipe ready, go;
  auto station = [&](const char* description) {
    return [&, description] {
      // The in-use wait of the station that finds the hold taken really
      // waits between its tries. After Ins the clerk types one key each
      // time the screen waits for one (a key typed ahead would be taken by
      // the in-use wait): the number as offered, the description, then Esc
      // at the quantity and Esc from there on.
      base::Clock::UseSystem();
      tui::SetErrorHandler([](const Status&) { _exit(3); });
      term::TheKeyboard().SetKey(term::kKeyF11, [&](int) {
        ready.Send();
        go.Receive();
      });
      std::vector<int> typed = {kKeyEnter};
      for (char c : std::string(description)) typed.push_back(c);
      typed.push_back(kKeyEnter);
      size_t next = 0;
      backend_->WatchWaits([&](double seconds) {
        if (seconds == 0.3 || backend_->PendingKeys() != 0) return;
        backend_->FeedKeys({next < typed.size() ? typed[next++] : kKeyEsc});
      });
      Keys({term::kKeyF11, kKeyIns});
      RunLotsBrowse();
      return HasFailure() ? 4 : 0;
    };
  };
  ui::testing::Station first(dir_, station("PAPEL A4"));
  ui::testing::Station second(dir_, station("CANETAS"));
  ASSERT_EQ(ready.Receive(), 'x');
  ASSERT_EQ(ready.Receive(), 'x');
  go.Send();
  go.Send();
  ASSERT_EQ(first.Wait(), 0);
  ASSERT_EQ(second.Wait(), 0);
  auto lots = rt::LiveRecords(dir_, "LOTES");
  ASSERT_EQ(lots.size(), 2u);
  // Whichever station came first has lot 1.
  bool paper_first = false;
  for (size_t i = 0; i < lots[0].fields.size(); ++i) {
    if (lots[0].fields[i].name == "DESCRICAO")
      paper_first = lots[0].values[i].text().rfind("PAPEL", 0) == 0;
  }
  base::Date today = ui::testing::SystemToday();
  auto on_today = [&](rt::ExpectedRecord r) {
    return rt::Joined(r, rt::AuditStamp("001", today));
  };
  EXPECT_TRUE(rt::RecordIs(
      lots[0], on_today(Lot(1, paper_first ? "PAPEL A4" : "CANETAS"))));
  EXPECT_TRUE(rt::RecordIs(
      lots[1], on_today(Lot(2, paper_first ? "CANETAS" : "PAPEL A4"))));
}

// The browse under test presses Ins while another station holds the
// process key between its look-up and its write: Ins waits for it (the
// in-use box), then numbers its lot after the other station's.
TEST_F(LotsStationsTest, InsWaitsForTheOtherStationAndNumbersAfterIt) {
  ui::testing::Holder other(
      ui::testing::HoldingKey(dir_, "LOTES.DBF", key_), [this] {
        dbf::WorkAreas& areas = ui::TheWorkAreas();
        if (!areas.Use("LOTES", "LT").ok()) return false;
        dbf::WorkArea* lt = areas.Current();
        if (!lt->OrdListAdd(areas.ResolvePath("LOTES.CDX")).ok() ||
            !lt->Append(true).ok())
          return false;
        for (auto [field, value] :
             {std::pair<const char*, Value>{"MODALIDADE",
                                            Value::Text(key_.substr(0, 20))},
              {"ANO", Value::Text("2026")},
              {"NUMERO", Value::Number(3)},
              {"COMPL", Value::Text(" ")},
              {"ITEMLOTE", Value::Number(1)},
              {"DESCRICAO", Value::Text("DA OUTRA ESTACAO")}}) {
          if (!lt->PutField(field, value).ok()) return false;
        }
        return lt->Unlock().ok() && lt->Commit().ok();
      });
  term::TheKeyboard().SetKey(term::kKeyF11,
                             [&](int) { EXPECT_EQ(other.Go(), 0); });
  // Ins; at the box (after the hold's first tries) F11 lets the other
  // station write and go and Enter answers; then the number as offered,
  // the description, Esc at the quantity and Esc out of the browse.
  Keys({kKeyIns});
  double t = base::Clock::Seconds() + 30;
  for (int key : {term::kKeyF11, kKeyEnter}) backend_->FeedKeyAt(t++, key);
  t += 10;
  for (int key : {kKeyEnter, int{'L'}, int{'U'}, int{'Z'}, kKeyEnter, kKeyEsc,
                  kKeyEsc})
    backend_->FeedKeyAt(t++, key);
  RunLotsBrowse();
  term::TheKeyboard().SetKey(term::kKeyF11, nullptr);
  (void)ui::TheWorkAreas().CloseAll();
  auto lots = rt::LiveRecords(dir_, "LOTES");
  ASSERT_EQ(lots.size(), 2u);
  EXPECT_TRUE(rt::RecordIs(
      lots[0], rt::Joined(Lot(1, "DA OUTRA ESTACAO"),
                          {{"LAST_USER", ""}, {"REDEUSU", ""}, {"REDECOM", ""},
                           {"MUDANCA", base::Date()}})));
  EXPECT_TRUE(rt::RecordIs(lots[1], Lot(2, "LUZ")));
}

// Esc at the in-use box of the hold adds no lot.
TEST_F(LotsStationsTest, EscAtTheHoldsBoxAddsNoLot) {
  ui::testing::Holder other(ui::testing::HoldingKey(dir_, "LOTES.DBF", key_));
  Keys({kKeyIns});
  double t = base::Clock::Seconds() + 30;
  for (int key : {kKeyEsc, kKeyEsc}) backend_->FeedKeyAt(t += 10, key);
  ui::testing::SeenAtAWait box(*backend_, ui::testing::kHoldsBox);
  RunLotsBrowse();
  (void)ui::TheWorkAreas().CloseAll();
  EXPECT_TRUE(box.seen());
  EXPECT_TRUE(rt::LiveRecords(dir_, "LOTES").empty());
}

}  // namespace
}  // namespace vendarim::processes::testing
