/*
 * Each test drives the read loop on a headless terminal. It queues the typed text and keys first,
 * then calls Read(), which takes them as input, and then checks the bound values, the screen text
 * and the colours. Fields are added with AddGet before each Read, and a second Read needs its
 * fields added again because the first one empties the list. SetUp puts the global state back
 * between tests: the interpreter, the read routines, the settings and the pending list.
 */
#include "tui/read.h"

#include <gtest/gtest.h>

#include "base/cp850.h"
#include "base/date.h"
#include "expr/interpreter.h"
#include "term/keys.h"
#include "term/terminal.h"

namespace vendarim::tui {
namespace {

using expr::Value;
using literals::operator""_cp;

class ReadTest : public testing::Test {
 protected:
  // Order matters here. The headless backend goes in first, then the reset interpreter gets
  // GETACTIVE/READVAR/UPDATED so that condition texts can call them. The settings go back to their
  // defaults (some tests turn confirm or escape off), and fields left over by a failed test are
  // dropped.
  void SetUp() override {
    backend_ = &term::InstallHeadless();
    expr::Interpreter::Get().Reset();
    RegisterReadRoutines(expr::Interpreter::Get().registry());
    TheSettings() = Settings{};
    PendingGets().clear();
  }
  // Key codes and text go into the backend's queue; they must be queued before Read(), which takes
  // its input from there.
  void Keys(const std::vector<int>& keys) { backend_->FeedKeys(keys); }
  void Type(std::string_view text) { backend_->FeedText(text); }
  expr::Names& names() { return expr::Interpreter::Get().names(); }

  term::HeadlessBackend* backend_ = nullptr;
};

// A table of picture inputs through the whole read: typed keys, the text
// the screen shows after the read, and the stored value. A full field ends
// the read by itself (confirm off); the others end with Enter ("\r").
struct PictureCase {
  // A case's name also becomes its test name, through the lambda given to
  // INSTANTIATE_TEST_SUITE_P.
  const char* name;
  Value start;
  std::string picture;
  std::string keys;
  std::string shown;
  Value stored;
};

class PictureRead : public ReadTest,
                    public testing::WithParamInterface<PictureCase> {};

// The screen is compared only over the length of `shown`, starting at the field's position (5,
// 10).
TEST_P(PictureRead, KeysGiveValueAndScreen) {
  const PictureCase& c = GetParam();
  Value v = c.start;
  AddGet(Get(5, 10, BindValue(&v), "V").SetPicture(c.picture));
  Type(c.keys);
  Read();
  EXPECT_TRUE(v == c.stored) << v.Describe() << " vs " << c.stored.Describe();
  EXPECT_EQ(backend_->Text(5, 10, static_cast<int>(c.shown.size())), c.shown);
}

// Here @R literals are shown but not stored: "70040010" fills the 8 places, so the read ends
// without Enter, the screen shows "70.040-010" and the variable gets the bare digits. Without @R
// ("999/99") the "/" is stored: "012/26". With @S5 the screen shows 5 columns of a 20-character
// value. The "number" case types "1234,5" (with @E the comma is the decimal point) and the value
// stored is 1234.5.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureRead,
    testing::Values(
        PictureCase{"upper", Value::Text("     "), "@!", "abc\r",
                    "ABC  ", Value::Text("ABC  ")},
        PictureCase{"upper_accented", Value::Text("    "), "@!",
                    "ação"_cp, "AÇÃO"_cp, Value::Text("AÇÃO"_cp)},
        PictureCase{"cep_r", Value::Text("        "), "@R 99.999-999",
                    "70040010", "70.040-010", Value::Text("70040010")},
        PictureCase{"phone_r", Value::Text("          "),
                    "@R (99) 9999-9999", "6132221111", "(61) 3222-1111",
                    Value::Text("6132221111")},
        PictureCase{"order_no_r", Value::Text("00000"), "999/99", "01226",
                    "012/26", Value::Text("012/26")},
        PictureCase{"scroll", Value::Text(std::string(20, ' ')), "@S5",
                    "abcdef\r", "abcde", Value::Text("abcdef" + std::string(14, ' '))},
        PictureCase{"date", Value::FromDate(base::Date()), "", "150326",
                    "15/03/26", Value::FromDate(base::Date::FromYmd(2026, 3, 15))},
        PictureCase{"number", Value::Number(0, 10, 2), "@E 9999999.99",
                    "1234,5\r", "   1234,50", Value::Number(1234.5, 10, 2)},
        PictureCase{"zero_number", Value::Number(0, 3, 0), "@Z 999", "\r",
                    "   ", Value::Number(0, 3, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

// Typing "310426" fills the date and tries to leave, but the date is impossible, so the field
// keeps the focus and rings once. Home goes back to the day, "30" types over it, and Enter leaves
// with 30/04/26.
TEST_F(ReadTest, ImpossibleDateIsRefusedUntilCorrected) {
  Value d = Value::FromDate(base::Date());
  AddGet(Get(1, 1, BindValue(&d)));
  Type("310426");  // full: tries to leave, refused
  // Still in the field: correct the day.
  Keys({term::kKeyHome});
  Type("30");
  Keys({term::kKeyEnter});
  Read();
  EXPECT_EQ(base::Dtoc(d.date()), "30/04/26");
  EXPECT_EQ(backend_->bells(), 1);
}

// VALID "N > 5" refuses 3, so the field keeps the focus. The typed 7 is then accepted, and the
// second Enter leaves OTHER, the last field, which ends the read. OTHER's VALID therefore runs
// exactly once, and Read() returns true because N changed.
TEST_F(ReadTest, ValidTextRefusesThenAccepts) {
  names().SetPublic("N", Value::Number(0, 3, 0));
  int calls = 0;
  Value other = Value::Text("x");
  AddGet(Get(1, 1, BindVariable("N"), "N").SetValid("N > 5"));
  AddGet(Get(2, 1, BindValue(&other), "OTHER")
             .SetValid(Condition([&](Get&) {
               ++calls;
               return true;
             })));
  Type("3");
  Keys({term::kKeyEnter});  // refused: 3 is not above 5
  Type("7");
  Keys({term::kKeyEnter, term::kKeyEnter});
  EXPECT_TRUE(Read());
  EXPECT_EQ(names().Number("N"), 7);
  EXPECT_EQ(calls, 1);
}

// Each field holds one character, so a single typed character fills the field and leaves it. The
// first Enter goes from a to c, and Up from c goes back to a; both skip b, whose WHEN is .F. Then
// "z" fills c, the last field, which ends the read with b untouched.
TEST_F(ReadTest, WhenFalseSkipsInBothDirections) {
  Value a = Value::Text("a"), b = Value::Text("b"), c = Value::Text("c");
  AddGet(Get(1, 1, BindValue(&a)));
  AddGet(Get(2, 1, BindValue(&b)).SetWhen(".F."));
  AddGet(Get(3, 1, BindValue(&c)));
  // Enter skips b; Up from c skips b back to a; then Down, Down reaches c.
  Keys({term::kKeyEnter, term::kKeyUp});
  Type("x");  // typed into a (full: leaves to c, skipping b)
  Type("z");
  Read();
  EXPECT_EQ(a.text(), "x");
  EXPECT_EQ(b.text(), "b");
  EXPECT_EQ(c.text(), "z");
}

// Both fields are two characters wide. With confirm on, "c" after the full "ab" is dropped and
// Enter is needed to leave. With it off, the third character carries on into b. The second half
// adds the fields again because the first Read emptied the list.
TEST_F(ReadTest, ConfirmKeepsAFullField) {
  Value a = Value::Text("  "), b = Value::Text("  ");
  TheSettings().confirm = true;
  AddGet(Get(1, 1, BindValue(&a)));
  AddGet(Get(2, 1, BindValue(&b)));
  Type("abc");  // "c" does not spill into b
  Keys({term::kKeyEnter});
  Type("de");
  Keys({term::kKeyEnter});
  Read();
  EXPECT_EQ(a.text(), "ab");
  EXPECT_EQ(b.text(), "de");

  TheSettings().confirm = false;
  a = Value::Text("  ");
  b = Value::Text("  ");
  AddGet(Get(1, 1, BindValue(&a)));
  AddGet(Get(2, 1, BindValue(&b)));
  Type("abcd");  // "cd" goes to b
  Read();
  EXPECT_EQ(a.text(), "ab");
  EXPECT_EQ(b.text(), "cd");
}

// "xx" fills a and moves on to b, where "y" is typed. Esc undoes b's edit, so b stays "bb", and
// ends the read. Read() still returns true because a was already changed.
TEST_F(ReadTest, EscUndoesTheFieldAndEndsTheRead) {
  Value a = Value::Text("aa"), b = Value::Text("bb");
  AddGet(Get(1, 1, BindValue(&a)));
  AddGet(Get(2, 1, BindValue(&b)));
  Type("xx");
  Type("y");
  Keys({term::kKeyEsc});
  EXPECT_TRUE(Read());  // a was changed before Esc
  EXPECT_EQ(a.text(), "xx");
  EXPECT_EQ(b.text(), "bb");
  EXPECT_EQ(term::TheKeyboard().LastKey(), term::kKeyEsc);
}

// With escape off, Esc is ignored and the field keeps the focus, so the "b" typed after it fills
// the one-character field and ends the read.
TEST_F(ReadTest, EscapeOffIgnoresEsc) {
  TheSettings().escape = false;
  Value a = Value::Text("a");
  AddGet(Get(1, 1, BindValue(&a)));
  Keys({term::kKeyEsc});
  Type("b");
  Read();
  EXPECT_EQ(a.text(), "b");
}

// Each of the three keys ends the read from the first field. Its buffer "q " (the typed "q" padded
// to two) is assigned, and b is never entered.
TEST_F(ReadTest, CtrlWAndPgDnEndKeepingValues) {
  for (int key : {term::kKeyCtrlW, term::kKeyPgDn, term::kKeyPgUp}) {
    Value a = Value::Text("  "), b = Value::Text("bb");
    AddGet(Get(1, 1, BindValue(&a)));
    AddGet(Get(2, 1, BindValue(&b)));
    Type("q");
    Keys({key});
    EXPECT_TRUE(Read());
    EXPECT_EQ(a.text(), "q ");
    EXPECT_EQ(b.text(), "bb");
  }
}

// Enter without typing leaves the value as it was, so UPDATED is false. Updated() still reports
// that last read after it has ended.
TEST_F(ReadTest, UpdatedIsFalseWhenNothingChanged) {
  Value a = Value::Text("ab");
  AddGet(Get(1, 1, BindValue(&a)));
  Keys({term::kKeyEnter});
  EXPECT_FALSE(Read());
  EXPECT_FALSE(Updated());
}

// The name is given as "cnpj" but READVAR() gives "CNPJ". BUFFER includes the picture literals and
// TYPE is "C". After VALID, the field is redrawn from what VARPUT stored: "1", then a blank, then
// the picture's "." in its place. Outside the read there is no active field.
TEST_F(ReadTest, ActiveFieldFromText) {
  names().SetPublic("CNPJ", Value::Text(std::string(14, ' ')));
  names().SetPublic("SEEN", Value::Text(""));
  // The validation reads the buffer with its picture literals, the name and
  // the type, then changes the variable through the object.
  AddGet(Get(1, 1, BindVariable("CNPJ"), "cnpj")
             .SetPicture("@R 99.999.999/9999-99")
             .SetValid("(SEEN := GETACTIVE():BUFFER + READVAR() + "
                       "GETACTIVE():TYPE, GETACTIVE():VARPUT('1'), .T.)"));
  Type("12345678000195");  // full: the read ends (confirm off)
  Read();
  EXPECT_EQ(names().Text("SEEN"), "12.345.678/0001-95CNPJC");
  // VARPUT's value is what the field holds and shows after the read.
  EXPECT_EQ(names().Text("CNPJ"), "1");
  EXPECT_EQ(backend_->Text(1, 1, 3), "1 .");
  EXPECT_EQ(ActiveGet(), nullptr);
}

// "z" types over the "a" of "abc". Down on the only field runs VALID with exit state 2, but the
// field stays. Esc then ends the read, and X keeps "zbc" because Down had already assigned the
// buffer.
TEST_F(ReadTest, ExitStateAndUndoFromText) {
  names().SetPublic("X", Value::Text("abc"));
  names().SetPublic("ST", Value::Number(0));
  AddGet(Get(1, 1, BindVariable("X"), "X")
             .SetValid("(ST := GETACTIVE():EXITSTATE, .T.)"));
  Type("z");
  Keys({term::kKeyDown, term::kKeyEsc});
  Read();
  EXPECT_EQ(names().Number("ST"), 2);  // down
  EXPECT_EQ(names().Text("X"), "zbc");
}

// The one-character field a is filled by "a", and its VALID calls EndRead(), so the read ends
// after a. The "k" stays in the backend's queue and b is never entered.
TEST_F(ReadTest, ValidRoutineEndsTheRead) {
  Value a = Value::Text(" "), b = Value::Text(" ");
  AddGet(Get(1, 1, BindValue(&a)).SetValid([](Get&) {
    EndRead();
    return true;
  }));
  AddGet(Get(2, 1, BindValue(&b)));
  // "k" comes after the read is over: no field reads it.
  Type("ak");
  // The backend is told that the "k" is expected to remain queued after the read.
  backend_->KeysMeantToStay({'k'});
  EXPECT_TRUE(Read());
  EXPECT_EQ(a.text(), "a");
  EXPECT_EQ(backend_->PendingKeys(), 1);
  EXPECT_EQ(b.text(), " ");
}

// "aa" fills A, and its VALID sets the outer fields aside and runs an inner read over INNER, which
// "ii" fills. After the inner read, ReadVar() gives "A" again, so the outer state was restored.
// Then "bb" fills B, whose VALID sees "B" as the active field.
TEST_F(ReadTest, NestedReadRestoresOuterFields) {
  Value a = Value::Text("  "), b = Value::Text("  "), inner = Value::Text("  ");
  std::string active_in_inner, active_after;
  AddGet(Get(1, 1, BindValue(&a), "A").SetValid(Condition([&](Get&) {
    SavedGets saved;
    AddGet(Get(10, 1, BindValue(&inner), "INNER"));
    Read();
    active_after = ReadVar();
    return true;
  })));
  AddGet(Get(2, 1, BindValue(&b), "B").SetValid(Condition([&](Get&) {
    active_in_inner = ReadVar();
    return true;
  })));
  Type("aa");  // a full: its validation runs the inner read
  Type("ii");  // the inner field
  Type("bb");  // back in the outer read: b
  Read();
  EXPECT_EQ(a.text(), "aa");
  EXPECT_EQ(inner.text(), "ii");
  EXPECT_EQ(b.text(), "bb");
  EXPECT_EQ(active_after, "A");
  EXPECT_EQ(active_in_inner, "B");
}

// Inside the scope, the pending list is empty and the inner Read consumes only x. Leaving the
// scope puts a back as the one pending field.
TEST_F(ReadTest, SavedGetsKeepsPendingFields) {
  Value a = Value::Text(" "), x = Value::Text(" ");
  AddGet(Get(1, 1, BindValue(&a)));
  {
    SavedGets saved;
    EXPECT_TRUE(PendingGets().empty());
    AddGet(Get(5, 1, BindValue(&x)));
    Type("x");
    Read();
  }
  ASSERT_EQ(PendingGets().size(), 1u);
  Type("a");
  Read();
  EXPECT_EQ(x.text(), "x");
  EXPECT_EQ(a.text(), "a");
}

// When F6 runs, a's buffer "ab " (the typed "ab" padded to three) has already been assigned. The
// routine's "set" is then drawn back into the field, and Enter assigns it.
TEST_F(ReadTest, BoundKeySeesTheTypedValue) {
  Value a = Value::Text("   ");
  std::string seen;
  term::TheKeyboard().SetKey(term::kKeyF6, [&](int) {
    seen = a.text();
    a = Value::Text("set");
  });
  AddGet(Get(1, 1, BindValue(&a)));
  Type("ab");
  Keys({term::kKeyF6, term::kKeyEnter});
  Read();
  EXPECT_EQ(seen, "ab ");
  EXPECT_EQ(a.text(), "set");
  term::TheKeyboard().SetKey(term::kKeyF6, nullptr);
}

// The hint row is 24, from column 0 to the last column. During a's VALID the row shows a's hint,
// blank-padded. During b's VALID it is blank, because b has no hint. The row's colour is the
// default hint_colour.
TEST_F(ReadTest, HintRowShowsTheFieldsHint) {
  Value a = Value::Text(" "), b = Value::Text(" ");
  AddGet(Get(1, 1, BindValue(&a)).SetHint("first hint"));
  AddGet(Get(2, 1, BindValue(&b)));
  std::string while_a, while_b;
  Value c = Value::Text(" ");
  AddGet(Get(3, 1, BindValue(&c)));
  PendingGets()[0]->SetValid(Condition([&](Get&) {
    while_a = backend_->Text(24, 0, 12);
    return true;
  }));
  PendingGets()[1]->SetValid(Condition([&](Get&) {
    while_b = backend_->Text(24, 0, 12);
    return true;
  }));
  Keys({term::kKeyEnter, term::kKeyEnter, term::kKeyEnter});
  ReadOptions o;
  o.hint_row = 24;
  Read(o);
  EXPECT_EQ(while_a, "first hint  ");
  EXPECT_EQ(while_b, std::string(12, ' '));
  EXPECT_EQ(backend_->ColourAt(24, 0), "W+/BG");
}

// The reader reads no keys: it fills the buffer itself, sets the exit state and calls
// PostValidate, which turns "   42" into 42 for the 5-wide number. KillFocus then leaves the field
// drawn.
TEST_F(ReadTest, CustomReaderReplacesTheStandardOne) {
  Value n = Value::Number(0, 5, 0);
  AddGet(Get(1, 1, BindValue(&n)).SetReader([](Get& g) {
    g.SetFocus();
    g.SetBuffer("   42");
    g.set_exit_state(ExitState::kEnter);
    PostValidate(g);
    g.KillFocus();
  }));
  Read();
  EXPECT_EQ(n.number(), 42);
  EXPECT_EQ(backend_->Text(1, 1, 5), "   42");
}

// Before the read, unfocused fields show "GR+/B", the fifth entry of the colour setting. A's
// VALID, which runs while a still has the focus, sees "W/N", the second entry.
TEST_F(ReadTest, FieldColoursFollowTheColoursInForce) {
  term::TheScreen().SetColor("W+/W,W/N,,,GR+/B");
  Value a = Value::Text("ab"), b = Value::Text("cd");
  AddGet(Get(1, 1, BindValue(&a)));
  AddGet(Get(2, 1, BindValue(&b)));
  EXPECT_EQ(backend_->ColourAt(1, 1), "GR+/B");
  std::string focused;
  PendingGets()[0]->SetValid(Condition([&](Get&) {
    focused = backend_->ColourAt(1, 1);
    return true;
  }));
  Keys({term::kKeyEnter, term::kKeyEnter});
  Read();
  EXPECT_EQ(focused, "W/N");
}

// --- Controls ---

TEST_F(ReadTest, ListBoxByTextAndByPosition) {
  // A list bound to text stores the item's text, and one bound to a number stores its 1-based
  // position ("d" picks DISPENSA, item 2). The caption is drawn to the left of the field at column
  // 3, without its "&", whose letter M gets its own colour. Down moves the first list from
  // DISPENSA to PREGAO.
  std::vector<std::string> items = {"CONVITE   ", "DISPENSA  ", "PREGAO    "};
  Value text = Value::Text("DISPENSA  ");
  Value pos = Value::Number(0);
  const char* kListColours = "R/W, N/W, W+/W, W/N, W+/W, W+/W, GR+/W, N/W+";
  AddGet(Get(3, 13, BindValue(&text))
             .SetListBox({items, 10, 25, "&Modalidade", kListColours}));
  AddGet(Get(4, 13, BindValue(&pos)).SetListBox({items, 10, 25, "", ""}));
  EXPECT_EQ(backend_->Text(3, 3, 10), "Modalidade");
  EXPECT_EQ(backend_->Text(3, 13, 10), "DISPENSA  ");
  EXPECT_EQ(backend_->ColourAt(3, 13), "N/W");   // current item, no focus
  EXPECT_EQ(backend_->ColourAt(3, 3), "GR+/W");  // hot letter M
  EXPECT_EQ(backend_->ColourAt(3, 4), "W+/W");   // caption
  EXPECT_EQ(backend_->ColourAt(3, 25), "N+/W");  // drop-down mark
  Keys({term::kKeyDown, term::kKeyEnter});  // text: PREGAO
  Type("d");                                // position: DISPENSA
  Keys({term::kKeyEnter});
  Read();
  EXPECT_EQ(text.text(), "PREGAO    ");
  EXPECT_EQ(pos.number(), 2);
}

// Space opens the list and Down moves to ITEM 2. F2 is bound only to look at the screen while the
// list is open. Two more Downs reach ITEM 4, and Enter stores it and closes the list, leaving the
// area blank again.
TEST_F(ReadTest, ListBoxOpensWithSpace) {
  std::vector<std::string> items;
  for (int i = 1; i <= 12; ++i) items.push_back("ITEM " + std::to_string(i));
  Value v = Value::Text("ITEM 1");
  AddGet(Get(2, 10, BindValue(&v)).SetListBox({items, 8, 25, "", ""}));
  std::string open_row;
  term::TheKeyboard().SetKey(term::kKeyF2, [&](int) {
    open_row = backend_->Text(5, 11, 6);
  });
  Keys({term::kKeySpace, term::kKeyDown, term::kKeyF2, term::kKeyDown,
        term::kKeyDown, term::kKeyEnter});
  Read();
  term::TheKeyboard().SetKey(term::kKeyF2, nullptr);
  EXPECT_EQ(open_row, "ITEM 2");  // second row of the opened list
  EXPECT_EQ(v.text(), "ITEM 4");
  // The opened list is gone from the screen.
  EXPECT_EQ(backend_->Text(5, 11, 6), "      ");
}

// The field sits at row 22, and the list opens above it: F2 finds "Sim" at row 19. Down then picks
// the second item.
TEST_F(ReadTest, ListBoxNearTheBottomOpensUpwards) {
  Value v = Value::Text("Sim");
  AddGet(Get(22, 10, BindValue(&v)).SetListBox({{"Sim", "N\xc6o"}, 18, 14, "", ""}));
  std::string above;
  term::TheKeyboard().SetKey(term::kKeyF2, [&](int) {
    above = backend_->Text(19, 11, 3);
  });
  Keys({term::kKeySpace, term::kKeyF2, term::kKeyDown, term::kKeyEnter});
  Read();
  term::TheKeyboard().SetKey(term::kKeyF2, nullptr);
  EXPECT_EQ(above, "Sim");
  EXPECT_EQ(v.text(), "N\xc6o");
}

// The check box is drawn as "[ ]" while false and "[X]" while true. Space toggles it and Enter
// ends the read on the only field.
TEST_F(ReadTest, CheckBoxTogglesWithSpace) {
  Value on = Value::Logical(false);
  AddGet(Get(20, 2, BindValue(&on))
             .SetCheckBox({"&Contrato", "[X ]", ""}));
  EXPECT_EQ(backend_->Text(20, 2, 12), "[ ] Contrato");
  Keys({term::kKeySpace, term::kKeyEnter});
  Read();
  EXPECT_TRUE(on.logical());
  EXPECT_EQ(backend_->Text(20, 2, 3), "[X]");
}

// Typing "t", the hot letter of "&Todas", selects button 2. The second read starts from 2, and Up
// moves the selection to button 1.
TEST_F(ReadTest, RadioGroupByCursorAndHotLetter) {
  RadioGroupDef def;
  def.bottom = 13;
  def.right = 70;
  def.caption = "Consultar:";
  def.buttons = {{11, 1, "Dos &Vencedores"}, {12, 1, "&Todas"}};
  Value choice = Value::Number(1);
  AddGet(Get(10, 0, BindValue(&choice)).SetRadioGroup(def));
  EXPECT_EQ(backend_->Text(11, 1, 18), "(*) Dos Vencedores");
  Type("t");
  Keys({term::kKeyEnter});
  Read();
  EXPECT_EQ(choice.number(), 2);
  EXPECT_EQ(backend_->Text(12, 1, 3), "(*)");

  AddGet(Get(10, 0, BindValue(&choice)).SetRadioGroup(def));
  Keys({term::kKeyUp, term::kKeyEnter});
  Read();
  EXPECT_EQ(choice.number(), 1);
}

// Alt+P jumps from a straight to the check box whose caption has the hot letter P, so b is never
// entered. Space then toggles the box, and Enter on the last field ends the read.
TEST_F(ReadTest, AltHotLetterMovesToTheControl) {
  Value a = Value::Text(" "), on = Value::Logical(false), b = Value::Text(" ");
  AddGet(Get(1, 1, BindValue(&a)));
  AddGet(Get(2, 1, BindValue(&b)));
  AddGet(Get(3, 1, BindValue(&on)).SetCheckBox({"&Proposta", "[X ]", ""}));
  Keys({term::AltKey('P'), term::kKeySpace, term::kKeyEnter});
  Read();
  EXPECT_TRUE(on.logical());
  EXPECT_EQ(b.text(), " ");
}

}  // namespace
}  // namespace vendarim::tui
