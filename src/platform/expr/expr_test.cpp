// Table-driven tests of the evaluator: every case has an ID, a text (UTF-8
// here, converted to code page 850 before it is compiled) and the expected
// value or error. The record behind the bare names is a fake work area.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/cp850.h"
#include "base/date.h"
#include "expr/compiler.h"
#include "expr/expr_test_support.h"
#include "expr/interpreter.h"

namespace vendarim::expr {
namespace {

using testing::FakeBrowse;
using testing::FakeData;
using testing::FakeGet;

// What one case must produce. For kValue the result is compared with `value` through SameValue.
// For kRuntime and kSyntax only the error's code and a part of its message are checked, and
// `value` stays nil.
struct Expect {
  // kValue is the default, so the V helpers below only have to fill in the value.
  enum Kind { kValue, kRuntime, kSyntax } kind = kValue;
  Value value;
  // Check converts this part to code page 850 before searching the message, so it may hold
  // accented text just as the case texts do.
  std::string message;  // expected part of the error message (UTF-8)
};

// The base helper that the value expectations build on. The message stays empty because a value
// case never looks at one.
Expect V(Value v) { return {Expect::kValue, std::move(v), ""}; }
// The expected text is converted to code page 850, so its bytes match those the evaluator builds
// from the converted case text. For example, 'Ação'+'!' must give the code page 850 bytes of
// "Ação!".
Expect T(const char* utf8) { return V(Value::Text(base::Utf8ToCp850(utf8))); }
// The number carries no stated width or decimals. SameValue compares only the type letter and the
// numeric value, so N(7) matches the field NUMERO read with width 3.
Expect N(double n) { return V(Value::Number(n)); }
Expect L(bool b) { return V(Value::Logical(b)); }
// Expected dates are built from year, month and day through base::Date::FromYmd.
Expect D(int y, int m, int d) { return V(Value::FromDate(base::Date::FromYmd(y, m, d))); }
// A default base::Date is the blank date, which is what CTOD(''), STOD('') and CTOD('')+5 are
// expected to give (T06, F039).
Expect EmptyDate() { return V(Value::FromDate(base::Date())); }
Expect Nil() { return V(Value()); }
// The evaluation must fail with StatusCode::kRuntime, its message must contain `part`, and the
// message must also carry the case text.
Expect RT(const char* part) { return {Expect::kRuntime, Value(), part}; }
// Compile must fail with kInvalidArgument, and its message must contain `part` and the case text
// in double quotes.
Expect SX(const char* part) { return {Expect::kSyntax, Value(), part}; }

// One row of the table. The first letter of `id` picks the group that runs it, and ExprTableIds
// requires every id to be unique.
struct Case {
  const char* id;
  // Written in UTF-8. Check converts it to code page 850 before it is compiled.
  const char* text;
  Expect expect;
};


// The shared state every case runs against:
//  area 1 "PRO" (current): a tender process record;
//  area 2 "EMP": a winner row; area 3 "US": a user.
//  publics XANO "2024", ANO "1999" (hidden by the field ANO), VVALOR "5";
//  private OTBRX (a browse object); the clock fixed at 15/03/2024 10:00:00.
struct World {
  // The work areas the evaluator reads and writes. Areas are opened in the constructor in the
  // order PRO, EMP, US, which gives them the numbers 1, 2 and 3 named in the comment above.
  FakeData data;
  // One shared object backs every GETACTIVE() call. This is why a BUFFER or VARPUT written by one
  // call is seen by a later call in the same text (B18, O14).
  std::shared_ptr<FakeGet> get = std::make_shared<FakeGet>();
  std::shared_ptr<FakeBrowse> browse = std::make_shared<FakeBrowse>();
  // The private frame that holds OTBRX. It must outlive every evaluation of the case and is
  // released first in the destructor.
  std::unique_ptr<Names::PrivateFrame> frame;

  // Every case builds its own World. Writes made by one case therefore reach no other case: B19
  // sets NUMERO to 8, B10 rewrites vVALOR and B26 creates NOVA.
  World() {
    Interpreter& in = Interpreter::Get();
    // Clears the names, routines and data link left by an earlier World before the state below is
    // built.
    in.Reset();
    // 36000 seconds past midnight is 10:00:00, so TIME() gives "10:00:00" and SECONDS() gives
    // 36000. 15/03/2024 is a Friday, so DOW gives 6 and CDOW gives "Sexta-feira".
    base::Clock::SetFixed(base::Date::FromYmd(2024, 3, 15), 36000);
    // The PRO record. MODALIDADE is padded to 20 characters (LEN gives 20) and NUMERO has width 3,
    // so STR(NUMERO) gives "  7". CONTRATADO 0 drives the division-by-zero cases A15 and K09, and
    // the blank SESSAO makes !EMPTY(SESSAO) false.
    data.Open("PRO", {
        {"MODALIDADE", Value::Text(base::Utf8ToCp850("PREGÃO PRESENCIAL   "))},
        {"ANO", Value::Text("2024")},
        {"NUMERO", Value::Number(7, 3, 0)},
        {"COMPL", Value::Text(" ")},
        {"DATA", Value::FromDate(base::Date::FromYmd(2024, 3, 10))},
        {"PRAZO", Value::FromDate(base::Date::FromYmd(2024, 4, 1))},
        {"TRESULTADO", Value::Number(6, 1, 0)},
        {"PRIORIDADE", Value::Text(" ")},
        {"LAST_USER", Value::Text("001")},
        {"GRUPO", Value::Number(3, 2, 0)},
        {"EXECUTADO", Value::Number(250, 15, 2)},
        {"CONTRATADO", Value::Number(0, 15, 2)},
        {"OBS", Value::Memo("linha")},
        {"SESSAO", Value::FromDate(base::Date())},
    });
    // The EMP record. CONTRATADO 1000 makes EXECUTADO/EMP->CONTRATADO*100 = 250/1000*100 = 25
    // (A16, K08). CTR "00724" gives RIGHT(CTR,2)+LEFT(CTR,3) = "24"+"007" = "24007".
    data.Open("EMP", {
        {"ANO", Value::Text("2023")},
        {"CONTRATADO", Value::Number(1000, 15, 2)},
        {"VIGEINI", Value::FromDate(base::Date::FromYmd(2024, 1, 1))},
        {"VIGEFIM", Value::FromDate(base::Date::FromYmd(2024, 12, 31))},
        {"CTR", Value::Text("00724")},
    });
    // US is never selected, so its field ATIVO is reachable only as US->ATIVO. The bare name ATIVO
    // falls through to the variables and fails (V22).
    data.Open("US", {{"ATIVO", Value::Logical(true)}});
    // Area 1 (PRO) becomes current, so bare names resolve against PRO first. Its field ANO
    // ("2024") therefore hides the public ANO ("1999").
    data.Select(1);
    // Hands the fake to the interpreter once all three areas are open and PRO is selected.
    in.set_data(&data);

    Names& names = in.names();
    names.SetPublic("XANO", Value::Text("2024"));
    // Reached only as M->ANO or MEMVAR->ANO, because the bare name ANO reads the field (V05
    // against V06). B20 shows that assigning the bare name inside a block also writes the field
    // and leaves this public unchanged.
    names.SetPublic("ANO", Value::Text("1999"));
    // Kept as text so that VAL(vVALOR) gives 5. B09 and B10 rewrite it to "005" through STRZERO.
    names.SetPublic("VVALOR", Value::Text("5"));
    // The frame opens after the publics. OTBRX is therefore a private of this frame and disappears
    // when the frame is reset.
    frame = std::make_unique<Names::PrivateFrame>(names);
    frame->Declare("OTBRX", Value::FromObject(browse));

    // Routines registered only for these cases. They run with the same argument rules as the
    // built-ins: omitted arguments arrive as NIL, and a returned error gets the text appended.
    Registry& r = in.registry();
    // Returns "SUPERVISOR" only for the text "001". Any other value, including a non-text one,
    // gives "INEXISTENTE" (V26, V28).
    r.Register("USER", [](Args a) -> Result<Value> {
      return Value::Text(Arg(a, 0).is_text() && Arg(a, 0).text() == "001"
                             ? "SUPERVISOR"
                             : "INEXISTENTE");
    });
    // The lambda keeps its own reference to the GET object and not a pointer into the World.
    auto get = this->get;
    r.Register("GETACTIVE", [get](Args) -> Result<Value> {
      return Value::FromObject(get);
    });
    // LIMITEAD(value, browse): within the balance of 100.
    r.Register("LIMITEAD", [](Args a) -> Result<Value> {
      // Fails unless argument 2 is an object, such as the browse OTBRX. Otherwise the result is
      // true when argument 1 is a number no greater than 100, as with VARGET() = 50 in O06.
      if (!Arg(a, 1).is_object()) return RuntimeError("LIMITEAD: no browse");
      return Value::Logical(Arg(a, 0).is_number() && Arg(a, 0).number() <= 100);
    });
    // GRUPO is a field and a routine.
    r.Register("GRUPO", [](Args a) -> Result<Value> {
      // Bare GRUPO reads the field (3), while GRUPO('A') calls this routine and gives "GA",
      // because name( is always a call (V11, V12). A non-text argument gives "G?".
      return Value::Text("G" + (Arg(a, 0).is_text() ? Arg(a, 0).text() : "?"));
    });
    // The type letters of the arguments it got: shows omitted arguments.
    auto letters = [](Args a) -> Result<Value> {
      std::string s;
      for (const Value& v : a) s += v.TypeLetter();
      return Value::Text(s);
    };
    // The same routine is registered under two names. VALSUB2 in E06 mixes an object, a logical,
    // two omitted arguments and the field GRUPO, which gives "OLUUN".
    r.Register("ARGS", letters);
    r.Register("VALSUB2", letters);
    // A fraction returned without its decimals stated.
    r.Register("FRACAO", [](Args) -> Result<Value> { return Value::Number(0.4); });
    // A failing routine. V31 expects its message, "record in use", with the case text appended by
    // the evaluator.
    r.Register("FAILS", [](Args) -> Result<Value> {
      return RuntimeError("record in use");
    });
  }
  // The private frame is released before Interpreter::Reset clears the names. The system clock is
  // then restored so that later tests do not see the fixed date.
  ~World() {
    frame.reset();
    Interpreter::Get().Reset();
    base::Clock::UseSystem();
  }
};

// A function-local static built on first use and shared by ExprTable and ExprTableIds. Order
// inside the table does not matter, since groups pick cases by the first letter of their ID.
const std::vector<Case>& Cases() {
  static const std::vector<Case> kCases = {
      // --- arithmetic ---
      {"A01", "1+2", N(3)},
      {"A02", "7-10", N(-3)},
      {"A03", "2*3.5", N(7)},
      {"A04", "7/2", N(3.5)},
      {"A05", "7%3", N(1)},
      {"A06", "-7%3", N(-1)},
      {"A07", "2**10", N(1024)},
      {"A08", "2^3", N(8)},
      {"A09", "5/0", N(0)},
      {"A10", "5%0", N(0)},
      {"A11", "-(2+3)", N(-5)},
      {"A12", "+4", N(4)},
      {"A13", "--4", N(4)},
      {"A14", ".5+.25", N(0.75)},
      {"A15", "EXECUTADO/CONTRATADO*100", N(0)},
      {"A16", "EXECUTADO/EMP->CONTRATADO*100", N(25)},
      {"A17", "1e3", SX("column 2")},
      {"A18", "10-2-3", N(5)},
      {"A19", "100/10/5", N(2)},
      {"A20", "2*3+4*5", N(26)},
      // --- precedence ---
      {"P01", "1+2*3", N(7)},
      {"P02", "(1+2)*3", N(9)},
      {"P03", "2^3^2", N(64)},
      {"P04", "-2^2", N(4)},
      {"P05", "2*3^2", N(18)},
      {"P06", "1+2=3", L(true)},
      {"P07", "!1=2", L(true)},
      {"P08", ".NOT. 1=1 .OR. .T.", L(true)},
      {"P09", ".T. .OR. .F. .AND. .F.", L(true)},
      {"P10", ".F. .AND. .F. .OR. .T.", L(true)},
      {"P11", "(.T. .OR. .F.) .AND. .F.", L(false)},
      {"P12", "!.T. .OR. .T.", L(true)},
      {"P13", "!(.T. .OR. .T.)", L(false)},
      {"P14", "1<2 .AND. 2<3", L(true)},
      {"P15", "'A'+'B'='AB'", L(true)},
      {"P16", "(1, 2, 3)", N(3)},
      {"P17", "1, 2", N(2)},
      {"P18", "10-2*3-1", N(3)},
      {"P19", "7%4*2", N(6)},
      {"P20", "-3*-3", N(9)},
      // --- text operators ---
      {"S01", "'AB'+'CD'", T("ABCD")},
      {"S02", "'AB  '-'CD'", T("ABCD  ")},
      {"S03", "'AB'-'CD'", T("ABCD")},
      {"S04", "'  '-'X'", T("X  ")},
      {"S05", "\"a'b\"", T("a'b")},
      {"S06", "'a\"b'", T("a\"b")},
      {"S07", "''", T("")},
      {"S08", "'Ação'+'!'", T("Ação!")},
      {"S09", "'A'*2", RT("type mismatch: character * numeric")},
      {"S10", "1+'A'", RT("type mismatch: numeric + character")},
      {"S11", "'A'-1", RT("type mismatch")},
      {"S12", "'X'+NIL", RT("type mismatch: character + NIL")},
      // Texts made by the operators are bounded like those of the built-ins.
      {"S13", "SPACE(40000000)+SPACE(30000000)", RT("text too long: +")},
      {"S14", "SPACE(40000000)-SPACE(30000000)", RT("text too long: -")},
      {"S15", "LEN(SPACE(30000000)+SPACE(30000000))", N(60000000)},
      // --- comparisons: prefix =, exact == ---
      {"C01", "'ABC'='AB'", L(true)},
      {"C02", "'AB'='ABC'", L(false)},
      {"C03", "'ABC'=''", L(true)},
      {"C04", "''='ABC'", L(false)},
      {"C05", "''=''", L(true)},
      {"C06", "'ABC'=='AB'", L(false)},
      {"C07", "'AB'=='AB'", L(true)},
      {"C08", "'AB '=='AB'", L(false)},
      {"C09", "'AB'='AB '", L(false)},
      {"C10", "'AB '='AB'", L(true)},
      {"C11", "'ABC'!='AB'", L(false)},
      {"C12", "'ABC'<>'AX'", L(true)},
      {"C13", "'ABC'#'ABC'", L(false)},
      {"C14", "'ABC'#''", L(false)},
      {"C15", "'A'<'B'", L(true)},
      {"C16", "'a'>'B'", L(true)},
      {"C17", "'Á'<'B'", L(true)},
      {"C18", "'Á'>'A'", L(true)},
      {"C19", "'Ç'<'D'", L(true)},
      {"C20", "'ABC'<='AB'", L(true)},
      {"C21", "'AB'<'ABC'", L(true)},
      {"C22", "'ABC'>'AB'", L(false)},
      {"C23", "'ABC'>='AB'", L(true)},
      {"C24", "'Z'>='AB'", L(true)},
      {"C25", "'9'<'A'", L(true)},
      {"C26", "' '<'0'", L(true)},
      {"C27", "MODALIDADE='PREGÃO'", L(true)},
      {"C28", "MODALIDADE=='PREGÃO'", L(false)},
      {"C29", "MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL = 'PREGÃO PRESENCIAL   2024'", L(true)},
      {"C30", "'a'=='A'", L(false)},
      // --- comparisons: numbers, dates, logicals, NIL ---
      {"N01", "1=1", L(true)},
      {"N02", "1==1.0", L(true)},
      {"N03", "1<2", L(true)},
      {"N04", "2<=2", L(true)},
      {"N05", "3>2", L(true)},
      {"N06", "3>=4", L(false)},
      {"N07", "1!=2", L(true)},
      {"N08", "1100.10-1000.00=100.10", L(true)},
      {"N09", "0.1+0.2=0.3", L(true)},
      {"N10", "0.1+0.2==0.3", L(true)},
      {"N11", "1=1.4", L(false)},
      {"N12", "-1<0", L(true)},
      {"N13", "CTOD('10/03/24')<CTOD('11/03/24')", L(true)},
      {"N14", "CTOD('')<CTOD('01/01/00')", L(true)},
      {"N15", "CTOD('')=CTOD('  /  /  ')", L(true)},
      {"N16", "DATA=CTOD('10/03/2024')", L(true)},
      {"N17", ".T.=.T.", L(true)},
      {"N18", ".F.<.T.", L(true)},
      {"N19", ".T.!=.F.", L(true)},
      {"N20", "NIL=NIL", L(true)},
      {"N21", "NIL==1", L(false)},
      {"N22", "1!=NIL", L(true)},
      {"N23", "NIL<1", RT("type mismatch: NIL < numeric")},
      {"N24", "1='1'", RT("type mismatch: numeric = character")},
      {"N25", "DATE()>1", RT("type mismatch: date > numeric")},
      {"N26", ".T.<1", RT("type mismatch")},
      {"N27", "OTBRX==OTBRX", L(true)},
      {"N28", "{1}=={1}", L(false)},
      {"N29", "TRESULTADO=6", L(true)},
      {"N30", "TRESULTADO#6", L(false)},
      {"N31", "FRACAO()>0", L(true)},
      {"N32", "FRACAO()=0.4", L(true)},
      {"N33", "1=1.001", L(false)},
      {"N34", "ROUND(1.004,2)=1", L(true)},
      {"N35", "10/3=3.33", L(true)},
      // --- $ substring and membership ---
      {"M01", "'B'$'ABC'", L(true)},
      {"M02", "'X'$'ABC'", L(false)},
      {"M03", "''$'ABC'", L(false)},
      {"M04", "'BC'$'ABC'", L(true)},
      {"M05", "'ABCD'$'ABC'", L(false)},
      {"M06", "2 $ {1,2,3}", L(true)},
      {"M07", "4 $ {1,2,3}", L(false)},
      {"M08", "'A' $ {'AB','C'}", L(false)},
      {"M09", "'C' $ {'AB','C'}", L(true)},
      {"M10", "NIL $ {1,NIL}", L(true)},
      {"M11", "TRESULTADO $ {1,6}", L(true)},
      {"M12", "1 $ 'A1'", RT("type mismatch: numeric $ character")},
      {"M13", "'1' $ {}", L(false)},
      {"M14", "'ç' $ 'ação'", L(true)},
      // --- logical operators and short-circuit ---
      {"G01", ".T. .AND. .F.", L(false)},
      {"G02", ".T. .OR. .F.", L(true)},
      {"G03", ".NOT. .T.", L(false)},
      {"G04", "!.F.", L(true)},
      {"G05", ".F. .AND. UNDEFINEDFN()", L(false)},
      {"G06", ".T. .OR. 1", L(true)},
      {"G07", ".T. .AND. 1", RT(".AND. needs a logical, got numeric")},
      {"G08", "!1", RT(".NOT. needs a logical")},
      {"G09", ".t. .and. .y.", L(true)},
      {"G10", ".n. .or. .f.", L(false)},
      {"G11", "!EMPTY(PRAZO) .AND. PRAZO>=DATE()", L(true)},
      {"G12", "!EMPTY(SESSAO) .AND. SESSAO>=DATE()", L(false)},
      {"G13", "TRESULTADO=6 .AND. EMPTY(PRIORIDADE)", L(true)},
      {"G14", "ANO=xANO .AND. ( !EMPTY(TRESULTADO) .AND. TRESULTADO#6 )", L(false)},
      {"G15", "(PRO->ANO=xANO .AND. (PRO->TRESULTADO=1 .OR. PRO->TRESULTADO=6) ) .OR. (PRO->ANO=xANO .AND. PRO->TRESULTADO=6 .AND. PRO->SESSAO < DATE() )", L(true)},
      {"G16", "1 .OR. .T.", RT(".OR. needs a logical")},
      // --- dates ---
      {"T01", "DATE()", D(2024, 3, 15)},
      {"T02", "DATE()+1", D(2024, 3, 16)},
      {"T03", "1+DATE()", D(2024, 3, 16)},
      {"T04", "DATE()-15", D(2024, 2, 29)},
      {"T05", "DATE()-CTOD('01/03/24')", N(14)},
      {"T06", "CTOD('')+5", EmptyDate()},
      {"T07", "-DATE()", RT("unary - of a date")},
      {"T08", "DATE()*2", RT("type mismatch: date * numeric")},
      {"T09", "YEAR(EMP->VIGEFIM)>=VAL(xANO)", L(true)},
      {"T10", "YEAR(DATA)=VAL(xANO)", L(true)},
      // Day arithmetic stays inside the calendar (years 1 to 9999).
      {"T11", "DATE()+10^300", RT("date out of range: date + number")},
      {"T12", "10^300+DATE()", RT("date out of range: date + number")},
      {"T13", "DATE()-10^300", RT("date out of range: date - number")},
      {"T14", "DATE()+4000000", RT("date out of range")},
      {"T15", "STOD('00010101')-1", RT("date out of range")},
      {"T16", "STOD('99991231')+1", RT("date out of range")},
      {"T17", "STOD('99991230')+1", D(9999, 12, 31)},
      {"T18", "CTOD('')+10^300", RT("date out of range")},
      // Portuguese day and month names.
      {"T20", "CDOW(DATE())", T("Sexta-feira")},
      {"T21", "CDOW(STOD('20240317'))", T("Domingo")},
      {"T22", "CDOW(STOD('20240319'))", T("Terça-feira")},
      {"T23", "CDOW(STOD('20240323'))", T("Sábado")},
      {"T24", "CMONTH(DATE())", T("Março")},
      {"T25", "CMONTH(STOD('20241201'))", T("Dezembro")},
      {"T26", "CMONTH(CTOD(''))+CDOW(CTOD(''))", T("")},
      {"T27", "CMONTH(3)", RT("CMONTH argument 1 must be date")},
      {"T28", "CDOW('x')", RT("CDOW argument 1 must be date")},
      // --- arrays ---
      {"R01", "{1,2,3}[2]", N(2)},
      {"R02", "LEN({1,,3})", N(3)},
      {"R03", "{1,,3}[2]", Nil()},
      {"R04", "{}[1]", RT("out of bounds")},
      {"R05", "{1,2}[0]", RT("out of bounds")},
      {"R06", "{1,2}['a']", RT("array index must be numeric")},
      {"R07", "{{1,2},{3,4}}[2][1]", N(3)},
      {"R08", "LEN({})", N(0)},
      {"R09", "VALTYPE({1})", T("A")},
      {"R10", "'abc'[1]", RT("index of a character value")},
      // --- code blocks and := ---
      {"B01", "EVAL({|x| x*2}, 21)", N(42)},
      {"B02", "EVAL({|x,y| x+y}, 1, 2)", N(3)},
      {"B03", "EVAL({|x| x:=STRZERO(VAL(x),3)}, '7')", T("007")},
      {"B04", "EVAL({|| 5})", N(5)},
      {"B05", "EVAL({|x| x})", Nil()},
      {"B06", "EVAL({|x| EVAL({|y| x+y}, 10)}, 5)", N(15)},
      {"B07", "VALTYPE({|| 1})", T("B")},
      {"B08", "EVAL({|a| a[1]:=9, a[1]}, {1})", N(9)},
      {"B09", "EVAL( { || vVALOR := STRZERO(VAL(vVALOR),3),.T.} )", L(true)},
      {"B10", "EVAL({|| vVALOR := STRZERO(VAL(vVALOR),3)}) + vVALOR", T("005005")},
      {"B11", "EVAL({|x| x := x + 1, x * 10}, 1)", N(20)},
      {"B12", "EVAL({|x| EVAL({|x| x}, 2) + x}, 1)", N(3)},
      {"B13", "EVAL({|n| NUMERO + n}, 3)", N(10)},
      {"B14", "EVAL({|NUMERO| NUMERO}, 1)", N(1)},
      {"B15", "EVAL({|x| x:=1, y:=2}, 0)", N(2)},
      {"B16", "EVAL(1)", RT("EVAL argument 1 must be a code block")},
      {"B17", "EVAL({|x| x+1}, 'a')", RT("type mismatch: character + numeric")},
      {"B18", "EVAL({|| GETACTIVE():BUFFER := '01/01/24'}) + GETACTIVE():BUFFER", T("01/01/2401/01/24")},
      {"B19", "EVAL({|| NUMERO := 8}) + NUMERO", N(16)},
      {"B20", "EVAL({|| ANO := 'X'}, 0) + M->ANO", T("X1999")},
      {"B21", "EVAL({|| M->ANO := 'X'}) + M->ANO", T("XX")},
      {"B22", "EVAL({|| NUMERO := 'x'})", RT("type mismatch writing field NUMERO")},
      {"B23", "EVAL({|| FIELD->COMPL := 'A'}) + COMPL", T("AA")},
      {"B24", "EVAL({|| EMP->CTR := '00125'}) + EMP->CTR", T("0012500125")},
      {"B25", "EVAL({|| OTBRX:ROWPOS := 4}) + OTBRX:ROWPOS", N(8)},
      {"B26", "EVAL({|| NOVA := 3}) + NOVA", N(6)},
      {"B27", "EVAL({|| BR := {|b| EVAL(b, b)}}), EVAL(BR, BR)", RT("evaluation nested too deeply")},
      // --- method calls and properties ---
      {"O01", "GETACTIVE():VARGET()", N(50)},
      {"O02", "GETACTIVE():BUFFER", T("12/03/24")},
      {"O03", "getactive():buffer", T("12/03/24")},
      {"O04", "CTOD(getactive():buffer)", D(2024, 3, 12)},
      {"O05", "CTOD(getactive():buffer)>=EMP->VIGEINI .OR. EMPTY(CTOD(getactive():buffer)) .OR. EMPTY(EMP->VIGEINI)", L(true)},
      {"O06", "LIMITEAD(GETACTIVE():VARGET(), oTBRX)", L(true)},
      {"O07", "LIMITEAD(0, oTBRX)", L(true)},
      {"O08", "GETACTIVE():NOPE()", RT("GET has no member NOPE")},
      {"O09", "GETACTIVE():NOPE", RT("GET has no member NOPE")},
      {"O10", "GETACTIVE():NAME := 'X'", RT("property NAME cannot be assigned")},
      {"O11", "OTBRX:REFRESHALL()", Nil()},
      {"O12", "OTBRX:ROWPOS", N(1)},
      {"O13", "1:FOO", RT(":FOO sent to a numeric value")},
      {"O14", "GETACTIVE():VARPUT(7) + GETACTIVE():VARGET()", N(14)},
      {"O15", "VALTYPE(GETACTIVE())", T("O")},
      {"O16", "GETACTIVE():BUFFER := 5", RT("property BUFFER cannot be assigned")},
      // --- names: fields first, then variables; name( is a call ---
      {"V01", "XANO", T("2024")},
      {"V02", "xAno", T("2024")},
      {"V03", "M->XANO", T("2024")},
      {"V04", "MEMVAR->XANO", T("2024")},
      {"V05", "ANO", T("2024")},
      {"V06", "M->ANO", T("1999")},
      {"V07", "FIELD->ANO", T("2024")},
      {"V08", "PRO->ANO", T("2024")},
      {"V09", "EMP->ANO", T("2023")},
      {"V10", "emp->ano", T("2023")},
      {"V11", "GRUPO", N(3)},
      {"V12", "GRUPO('A')", T("GA")},
      {"V13", "STRZERO(GRUPO,2)", T("03")},
      {"V14", "NOPE", RT("undefined variable NOPE")},
      {"V15", "NOPEFN(1)", RT("undefined function NOPEFN")},
      {"V16", "XX->ANO", RT("alias XX is not in use")},
      {"V17", "PRO->NOPE", RT("field PRO->NOPE does not exist")},
      {"V18", "EMP->(CONTRATADO*2)", N(2000)},
      {"V19", "EMP->(ANO)+ANO", T("20232024")},
      {"V20", "EMP->(ANO, CTR)", T("00724")},
      {"V21", "US->ATIVO", L(true)},
      {"V22", "ATIVO", RT("undefined variable ATIVO")},
      {"V23", "EMP->(ATIVO)", RT("undefined variable ATIVO")},
      {"V24", "M->NOPE", RT("undefined variable NOPE")},
      {"V25", "FIELD->XANO", RT("field FIELD->XANO does not exist")},
      {"V26", "LAST_USER+' '+USER(LAST_USER)", T("001 SUPERVISOR")},
      {"V27", "LAST_USER+CHR(32)+USER(LAST_USER)", T("001 SUPERVISOR")},
      {"V28", "USER('999')", T("INEXISTENTE")},
      {"V29", "NIL", Nil()},
      {"V30", "OTBRX:ROWPOS + EMP->CONTRATADO", N(1001)},
      {"V31", "FAILS()", RT("record in use")},
      {"V32", "VALTYPE(OBS)", T("M")},
      {"V33", "OBS+'!'", T("linha!")},
      // --- omitted arguments ---
      {"E01", "ARGS(1,,3)", T("NUN")},
      {"E02", "ARGS(,)", T("UU")},
      {"E03", "ARGS()", T("")},
      {"E04", "ARGS(1,)", T("NU")},
      {"E05", "ARGS(,'a')", T("UC")},
      {"E06", "VALSUB2(GETACTIVE(),.F.,,,GRUPO)", T("OLUUN")},
      {"E07", "ARGS({1},{||1},DATE(),NIL)", T("ABDU")},
      {"E08", "STR(7,,2)", T("      7.00")},
      // --- index keys and column texts of the system ---
      {"K01", "MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL", T("PREGÃO PRESENCIAL   2024007 ")},
      {"K02", "ANO+MODALIDADE+STRZERO(NUMERO,3)+COMPL", T("2024PREGÃO PRESENCIAL   007 ")},
      {"K03", "DTOS(DATA)+STR(RECNO())", RT("undefined function RECNO")},
      {"K04", "RIGHT(EMP->CTR,2)+LEFT(EMP->CTR,3)", T("24007")},
      {"K05", "EMP->(RIGHT(CTR,2)+LEFT(CTR,3)+DTOS(VIGEFIM))", T("2400720241231")},
      {"K06", "STR( YEAR(DATA),4)+STRZERO(MONTH(DATA),2)", T("202403")},
      {"K07", "PADR( RTRIM(MODALIDADE)+' '+STRZERO(NUMERO,3)+'/'+ANO, 29)", T("PREGÃO PRESENCIAL 007/2024   ")},
      {"K08", "STR((EXECUTADO/EMP->CONTRATADO)*100, 6, 2)", T(" 25.00")},
      {"K09", "STR((EXECUTADO/CONTRATADO)*100, 6, 2)", T("  0.00")},
      {"K10", "IIF(EMPTY(PRIORIDADE), 'NÃO CADASTRADA'+SPACE(3), PRIORIDADE)", T("NÃO CADASTRADA   ")},
      {"K11", "DTOS(DATA)+DESCEND(DTOS(DATA))=DTOS(DATA)", L(true)},
      {"K12", "SUBSTR(EMP->CTR,4,2)+LEFT(EMP->CTR,3)", T("24007")},
      {"K13", "STRZERO(NUMERO,3)+DESCEND(STR(EMP->CONTRATADO))>STRZERO(NUMERO,3)+DESCEND(STR(2000))", L(true)},
      {"K14", "CNPJ+STRZERO(GRUPO,2)", RT("undefined variable CNPJ")},
      // --- STR, STRZERO, VAL ---
      {"F001", "STRZERO(7,3)", T("007")},
      {"F002", "STRZERO(-5,4)", T("-005")},
      {"F003", "STRZERO(1.5,5,1)", T("001.5")},
      {"F004", "STRZERO(NUMERO)", T("007")},
      {"F005", "STR(7)", T("         7")},
      {"F006", "STR(7,3)", T("  7")},
      {"F007", "STR(3.14159,6,2)", T("  3.14")},
      {"F008", "STR(1.5)", T("         1.5")},
      {"F009", "STR(YEAR(DATE()),4)", T("2024")},
      {"F010", "STR(YEAR(DATE()))", T(" 2024")},
      {"F011", "STR(NUMERO)", T("  7")},
      {"F012", "STR(1234,3)", T("***")},
      {"F013", "STR('a')", RT("argument error: STR argument 1 must be numeric, got character")},
      {"F014", "STR(2.5,1)", T("3")},
      {"F015", "STR(EMP->CONTRATADO)", T("        1000.00")},
      {"F016", "VAL('12.50')", N(12.5)},
      {"F017", "STR(VAL('12.50'))", T(" 12.50")},
      {"F018", "VAL('abc')", N(0)},
      {"F019", "VAL('0,50')", N(0)},
      {"F020", "VAL('  -3')", N(-3)},
      {"F021", "VAL(3)", RT("VAL argument 1 must be character")},
      {"F022", "STRZERO(VAL(vVALOR),3)", T("005")},
      // --- dates ---
      {"F030", "DTOS(CTOD('10/03/24'))", T("20240310")},
      {"F031", "DTOS(CTOD(''))", T("        ")},
      {"F032", "DTOC(DATE())", T("15/03/24")},
      {"F033", "DTOC(CTOD('31/02/24'))", T("  /  /  ")},
      {"F034", "DTOC(STOD('20240229'))", T("29/02/24")},
      {"F035", "YEAR(CTOD('01/01/75'))", N(1975)},
      {"F036", "YEAR(CTOD('01/01/73'))", N(2073)},
      {"F037", "YEAR(CTOD('01/01/74'))", N(1974)},
      {"F038", "STOD('20241231')", D(2024, 12, 31)},
      {"F039", "STOD('')", EmptyDate()},
      {"F040", "DTOS(1)", RT("DTOS argument 1 must be date, got numeric")},
      {"F041", "CTOD(1)", RT("CTOD argument 1 must be character")},
      {"F042", "DTOC(DATA)", T("10/03/24")},
      {"F043", "TIME()", T("10:00:00")},
      {"F044", "SECONDS()", N(36000)},
      {"F045", "YEAR(DATE())", N(2024)},
      {"F046", "MONTH(DATE())", N(3)},
      {"F047", "DAY(DATE())", N(15)},
      {"F048", "DOW(DATE())", N(6)},
      {"F049", "YEAR(CTOD(''))", N(0)},
      {"F050", "DOW(CTOD('17/03/24'))", N(1)},
      {"F051", "STR(DAY(DATE()))", T(" 15")},
      {"F052", "MONTH('x')", RT("MONTH argument 1 must be date")},
      // --- substrings ---
      {"F060", "LEFT('ABCDE',2)", T("AB")},
      {"F061", "LEFT('AB',5)", T("AB")},
      {"F062", "LEFT('AB',-1)", T("")},
      {"F063", "RIGHT('ABCDE',2)", T("DE")},
      {"F064", "RIGHT('AB',0)", T("")},
      {"F065", "RIGHT('AB',9)", T("AB")},
      {"F066", "SUBSTR('ABCDE',2,3)", T("BCD")},
      {"F067", "SUBSTR('ABCDE',4)", T("DE")},
      {"F068", "SUBSTR('ABCDE',0,2)", T("AB")},
      {"F069", "SUBSTR('ABCDE',-2)", T("DE")},
      {"F070", "SUBSTR('ABCDE',9)", T("")},
      {"F071", "SUBSTR('ABC',2,0)", T("")},
      {"F072", "SUBSTR('ABC',2,99)", T("BC")},
      {"F073", "LEFT(1,1)", RT("LEFT argument 1 must be character")},
      {"F074", "LEFT('a','b')", RT("LEFT argument 2 must be numeric")},
      {"F075", "SUBSTR('ABC')", RT("SUBSTR argument 2 must be numeric, got NIL")},
      // --- case and trimming ---
      {"F080", "UPPER('ação')", T("AÇÃO")},
      {"F081", "LOWER('ÉDA')", T("éda")},
      {"F082", "UPPER('abc123')", T("ABC123")},
      {"F083", "TRIM('  a  ')", T("  a")},
      {"F084", "RTRIM('  a  ')", T("  a")},
      {"F085", "LTRIM('  a  ')", T("a  ")},
      {"F086", "ALLTRIM('  a b  ')", T("a b")},
      {"F087", "ALLTRIM('   ')", T("")},
      {"F088", "UPPER(1)", RT("UPPER argument 1 must be character")},
      {"F089", "ALLTRIM(EMP->CTR)", T("00724")},
      // --- padding and repetition ---
      {"F090", "PADR('AB',4)", T("AB  ")},
      {"F091", "PADR('ABCDE',3)", T("ABC")},
      {"F092", "PADL('AB',4)", T("  AB")},
      {"F093", "PADL('ABCDE',3)", T("CDE")},
      {"F094", "PADC('AB',6)", T("  AB  ")},
      {"F095", "PADC('AB',5)", T(" AB  ")},
      {"F096", "PADR('AB',4,'*')", T("AB**")},
      {"F097", "PADL(7,3,'0')", T("007")},
      {"F098", "PADR(DATE(),10)", T("15/03/24  ")},
      {"F099", "PADR('AB',0)", T("")},
      {"F100", "PADR(.T.,3)", RT("PADR argument 1 must be character, numeric or date")},
      {"F101", "SPACE(3)", T("   ")},
      {"F102", "SPACE(0)", T("")},
      {"F103", "SPACE(-2)", T("")},
      {"F104", "REPLICATE('ab',3)", T("ababab")},
      {"F105", "REPLICATE('a',0)", T("")},
      {"F106", "REPLICATE('-',2)+'|'", T("--|")},
      {"F107", "LEN(SPACE(26))", N(26)},
      {"F108", "SPACE(1000000000)", RT("SPACE: result too long")},
      {"F109", "STR(1, 1000000000)", RT("STR: result too long")},
      // --- search and replace ---
      {"F110", "AT('C','ABCABC')", N(3)},
      {"F111", "AT('X','ABC')", N(0)},
      {"F112", "AT('','ABC')", N(0)},
      {"F113", "RAT('C','ABCABC')", N(6)},
      {"F114", "RAT('X','ABC')", N(0)},
      {"F115", "AT('/', '007/24')", N(4)},
      {"F116", "STRTRAN('a.b.c','.')", T("abc")},
      {"F117", "STRTRAN('a.b.c','.','-')", T("a-b-c")},
      {"F118", "STRTRAN('a.b.c','.','-',2)", T("a.b-c")},
      {"F119", "STRTRAN('a.b.c.d','.','-',1,2)", T("a-b-c.d")},
      {"F120", "STRTRAN('abc','','x')", T("abc")},
      {"F121", "STRTRAN('aaa','a','aa')", T("aaaaaa")},
      {"F123", "STRTRAN(REPLICATE('a',1000000),'a',REPLICATE('b',100))", RT("STRTRAN: result too long")},
      {"F122", "AT(1,'a')", RT("AT argument 1 must be character")},
      // --- LEN, EMPTY ---
      {"F130", "LEN('abc')", N(3)},
      {"F131", "LEN('')", N(0)},
      {"F132", "LEN({1,2})", N(2)},
      {"F133", "LEN(5)", RT("LEN argument 1 must be character or array")},
      {"F134", "LEN(MODALIDADE)", N(20)},
      {"F135", "LEN(OBS)", N(5)},
      {"F140", "EMPTY('  ')", L(true)},
      {"F141", "EMPTY('a')", L(false)},
      {"F142", "EMPTY(0)", L(true)},
      {"F143", "EMPTY(1)", L(false)},
      {"F144", "EMPTY(CTOD(''))", L(true)},
      {"F145", "EMPTY(DATE())", L(false)},
      {"F146", "EMPTY(.F.)", L(true)},
      {"F147", "EMPTY(.T.)", L(false)},
      {"F148", "EMPTY(NIL)", L(true)},
      {"F149", "EMPTY({})", L(true)},
      {"F150", "EMPTY({1})", L(false)},
      {"F151", "EMPTY(PRIORIDADE)", L(true)},
      {"F152", "EMPTY(CHR(13)+CHR(10))", L(true)},
      {"F153", "EMPTY({|| 1})", L(false)},
      {"F154", "EMPTY(GETACTIVE())", L(false)},
      {"F155", "EMPTY()", L(true)},
      // --- IIF ---
      {"F160", "IIF(.T.,1,2)", N(1)},
      {"F161", "IIF(.F.,1,2)", N(2)},
      {"F162", "IIF(.T., 1, NOPEFN())", N(1)},
      {"F163", "IIF(.F., NOPEFN(), 'b')", T("b")},
      {"F164", "IIF(1,2,3)", RT("IIF needs a logical")},
      {"F165", "IIF(.F.,1,)", Nil()},
      {"F166", "iif(EMP->CONTRATADO>0, EXECUTADO/EMP->CONTRATADO, 0)", N(0.25)},
      {"F167", "IIF(.T.,1)", N(1)},
      // --- DESCEND ---
      {"F170", "DESCEND(5)", N(-5)},
      {"F171", "DESCEND(.T.)", L(false)},
      {"F172", "DESCEND(DESCEND('Ação'))=='Ação'", L(true)},
      {"F173", "DESCEND('A')>DESCEND('B')", L(true)},
      {"F174", "DESCEND('Á')<DESCEND('A')", L(true)},
      {"F175", "DESCEND(DATE())<DESCEND(DATE()-1)", L(true)},
      {"F176", "VALTYPE(DESCEND(DATE()))", T("N")},
      {"F177", "DESCEND(CTOD(''))>DESCEND(DATE())", L(true)},
      {"F178", "LEN(DESCEND(DTOS(DATA)))", N(8)},
      {"F179", "DESCEND({})", RT("DESCEND argument 1 must be character, numeric, date or logical")},
      {"F180", "DESCEND(NIL)", Nil()},
      // --- CHR, ASC ---
      {"F190", "CHR(65)", T("A")},
      {"F191", "CHR(321)", T("A")},
      {"F192", "ASC('A')", N(65)},
      {"F193", "ASC('')", N(0)},
      {"F194", "ASC('Ç')", N(128)},
      {"F195", "CHR(135)", T("ç")},
      {"F196", "CHR('a')", RT("CHR argument 1 must be numeric")},
      // --- numbers ---
      {"F200", "ROUND(2.675,2)", N(2.68)},
      {"F201", "ROUND(2.5,0)", N(3)},
      {"F202", "ROUND(-2.5,0)", N(-3)},
      {"F203", "ROUND(1234,-2)", N(1200)},
      {"F204", "STR(ROUND(3.14159,2))", T("         3.14")},
      {"F205", "ROUND(1.005,2)", N(1.01)},
      {"F206", "INT(7.9)", N(7)},
      {"F207", "INT(-7.9)", N(-7)},
      {"F208", "STR(INT(7.9))", T("         7")},
      {"F209", "ABS(-3)", N(3)},
      {"F210", "ABS(3)", N(3)},
      {"F211", "STR(ABS(-EMP->CONTRATADO))", T("        1000.00")},
      {"F212", "MOD(7,3)", N(1)},
      {"F213", "MOD(-7,3)", N(2)},
      {"F214", "MOD(7,-3)", N(-2)},
      {"F215", "MOD(7,0)", N(0)},
      {"F216", "MOD(6,3)", N(0)},
      {"F217", "ROUND('1',2)", RT("ROUND argument 1 must be numeric")},
      {"F218", "ABS()", RT("ABS argument 1 must be numeric, got NIL")},
      // --- TRANSFORM ---
      {"F220", "TRANSFORM('12345678000199','@R 99.999.999/9999-99')", T("12.345.678/0001-99")},
      {"F221", "TRANSFORM(1234.5,'@E 9,999.99')", T("1.234,50")},
      {"F222", "TRANSFORM('abc','@!')", T("ABC")},
      {"F223", "TRANSFORM(DATE(),'')", T("15/03/24")},
      {"F224", "TRANSFORM(EMP->CTR,'@R 999/99')", T("007/24")},
      {"F225", "TRANSFORM(0,'@Z 999')", T("   ")},
      {"F226", "TRANSFORM({},'')", RT("TRANSFORM argument 1")},
      {"F227", "TRANSFORM('x',1)", RT("TRANSFORM argument 2 must be character")},
      {"F228", "TRANSFORM('abcdef','@S3')", T("abc")},
      {"F229", "TRANSFORM('abc','@S99999999999999999999')", RT("TRANSFORM: invalid picture")},
      // --- TYPE, VALTYPE ---
      {"F230", "TYPE('XANO')", T("C")},
      {"F231", "TYPE('NOPE')", T("U")},
      {"F232", "TYPE('1+')", T("UE")},
      {"F233", "TYPE('DATE()')", T("D")},
      {"F234", "TYPE('NUMERO')", T("N")},
      {"F235", "TYPE('OBS')", T("M")},
      {"F236", "TYPE('{1}')", T("A")},
      {"F237", "TYPE(1)", RT("TYPE argument 1 must be character")},
      {"F240", "VALTYPE('a')", T("C")},
      {"F241", "VALTYPE(1)", T("N")},
      {"F242", "VALTYPE(NIL)", T("U")},
      {"F243", "VALTYPE(.T.)", T("L")},
      {"F244", "VALTYPE(DATE())", T("D")},
      {"F245", "VALTYPE()", T("U")},
      {"F246", "VALTYPE(PRAZO)", T("D")},

      // --- numbers out of a function's range: the result at the nearest
      // bound (10^300*10^300 is infinite); NaN counts as 0 ---
      {"W01", "SUBSTR('abc', 99999999999999999999)", T("")},
      {"W02", "SUBSTR('abc', -99999999999999999999)", T("abc")},
      {"W03", "SUBSTR('abc', (10^300*10^300))", T("")},
      {"W04", "SUBSTR('abc', -(10^300*10^300))", T("abc")},
      {"W05", "SUBSTR('abc', (10^300*10^300-10^300*10^300))", T("abc")},
      {"W06", "SUBSTR('abc', 4) + SUBSTR('abc', -3) + SUBSTR('abc', -4)", T("abcabc")},
      {"W07", "SUBSTR('abc', 2, 99999999999999999999)", T("bc")},
      {"W08", "SUBSTR('abc', 2, -(10^300*10^300))", T("")},
      {"W09", "SUBSTR('abc', 2, (10^300*10^300-10^300*10^300))", T("")},
      {"W10", "LEFT('abc', 99999999999999999999) + LEFT('abc', (10^300*10^300))", T("abcabc")},
      {"W11", "LEFT('abc', -99999999999999999999) + LEFT('abc', (10^300*10^300-10^300*10^300))", T("")},
      {"W12", "RIGHT('abc', 99999999999999999999) + RIGHT('abc', (10^300*10^300))", T("abcabc")},
      {"W13", "RIGHT('abc', -(10^300*10^300)) + RIGHT('abc', (10^300*10^300-10^300*10^300))", T("")},
      {"W14", "PADR('ab', 99999999999999999999)", RT("PADR: result too long")},
      {"W15", "PADC('ab', (10^300*10^300))", RT("PADC: result too long")},
      {"W16", "PADL('ab', -99999999999999999999) + PADR('ab', (10^300*10^300-10^300*10^300)) + PADL('ab', 4, '*')", T("**ab")},
      {"W17", "SPACE(99999999999999999999)", RT("SPACE: result too long")},
      {"W18", "SPACE((10^300*10^300))", RT("SPACE: result too long")},
      {"W19", "SPACE(-99999999999999999999) + SPACE((10^300*10^300-10^300*10^300)) + SPACE(-(10^300*10^300))", T("")},
      {"W20", "REPLICATE('ab', 99999999999999999999)", RT("REPLICATE: result too long")},
      {"W21", "REPLICATE('ab', -(10^300*10^300)) + REPLICATE('ab', (10^300*10^300-10^300*10^300))", T("")},
      {"W22", "STR(5, 99999999999999999999)", RT("STR: result too long")},
      {"W23", "STRZERO(5, (10^300*10^300))", RT("STRZERO: result too long")},
      {"W24", "STR(5, -99999999999999999999) + STR(5, (10^300*10^300-10^300*10^300))", T("")},
      {"W25", "STR(5, 3, 99999999999999999999)", RT("STR: result too long")},
      {"W26", "STR(5, 3, -99999999999999999999) + STRZERO(5, 4, (10^300*10^300-10^300*10^300))", T("  50005")},
      {"W27", "STRTRAN('aaa', 'a', 'b', 99999999999999999999)", T("aaa")},
      {"W28", "STRTRAN('aaa', 'a', 'b', -99999999999999999999) + STRTRAN('aaa', 'a', 'b', (10^300*10^300-10^300*10^300))", T("bbbbbb")},
      {"W29", "STRTRAN('aaa', 'a', 'b', 2, 99999999999999999999)", T("abb")},
      {"W30", "STRTRAN('aaa', 'a', 'b', 1, -(10^300*10^300)) + STRTRAN('aaa', 'a', 'b', 1, (10^300*10^300-10^300*10^300))", T("aaaaaa")},
      {"W31", "ASC(CHR(99999999999999999999)) + ASC(CHR(-99999999999999999999)) + ASC(CHR((10^300*10^300))) + ASC(CHR((10^300*10^300-10^300*10^300)))", N(0)},
      {"W32", "CHR(-1) + CHR(321) + CHR(256*10^15+64)", T("\xC2\xA0" "A@")},
      {"W33", "ROUND(1.25, 99999999999999999999)", N(1.25)},
      {"W34", "ROUND(1.25, (10^300*10^300)) + ROUND(1234, -99999999999999999999) + ROUND(1234, -(10^300*10^300))", N(1.25)},
      {"W35", "ROUND(1.25, (10^300*10^300-10^300*10^300))", N(1)},
      {"W36", "ROUND(10^300, -308) + ROUND(1234, -4)", N(0)},
      {"W37", "{1, 2}[99999999999999999999]", RT("array index")},
      {"W38", "{1, 2}[-(10^300*10^300)]", RT("array index")},
      {"W39", "{1, 2}[(10^300*10^300-10^300*10^300)]", RT("array index")},
      {"W40", "{1, 2}[2.5]", N(2)},
      // --- syntax errors name the column ---
      {"X01", "1 +", SX("at column 4: unexpected end of text")},
      {"X02", "(1", SX("at column 3: expected ')'")},
      {"X03", "A B", SX("at column 3: unexpected 'B'")},
      {"X04", "'abc", SX("at column 1: text literal not closed")},
      {"X05", "1 @ 2", SX("at column 3: unexpected character '@'")},
      {"X06", "{|x x}", SX("at column 5: expected '|'")},
      {"X07", "F(1,2", SX("at column 6: expected ')'")},
      {"X08", "", SX("at column 1: empty expression")},
      {"X09", "1 := 2", SX("at column 1: cannot assign")},
      {"X10", ".X.", SX("at column 1: unexpected '.'")},
      {"X11", "A->", SX("at column 4: expected a field name")},
      {"X12", "{1,2", SX("at column 5: expected '}'")},
      {"X13", "OTBRX:", SX("at column 7: expected a name after ':'")},
      {"X14", "1 2", SX("at column 3: unexpected '2'")},
      {"X15", "F(1)(2)", SX("at column 5: unexpected '('")},
      {"X16", "{|| }", SX("at column 5: unexpected '}'")},
      {"X17", "a[1", SX("at column 4: expected ']'")},
      {"X18", "M->(1)", SX("needs a table alias")},
      {"X19", "F(a)) ", SX("at column 5")},
      {"X20", "'A' = = 'B'", SX("at column 7")},
      {"X21", "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((1", SX("nested too deeply")},
      {"X22", "--------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------1", SX("nested too deeply")},
  };
  // Returns the same vector on every call, so the table is built only once per process.
  return kCases;
}

// Two values match only if their type letters agree, so N(3) never matches the text "3" or a date.
bool SameValue(const Value& a, const Value& b) {
  if (a.TypeLetter() != b.TypeLetter()) return false;
  // Numbers match within an absolute 1e-9, so a computed result that differs from the expected
  // literal only in the last bits of a double still passes. Width and decimals are not compared.
  if (a.is_number()) return std::fabs(a.number() - b.number()) < 1e-9;
  // Every type other than numbers is compared with Value's own ==.
  return a == b;
}

// Runs one case; failures name the case's ID and text.
void Check(const Case& c) {
  // Every assertion below is reported with the case's ID and text, for example "C27:
  // MODALIDADE='PREGÃO'".
  SCOPED_TRACE(std::string(c.id) + ": " + c.text);
  // A fresh World for this case, destroyed when Check returns, which also restores the clock.
  World world;
  // This converted text is what gets compiled, so it is also the form the error messages must
  // contain.
  std::string text = base::Utf8ToCp850(c.text);
  Result<Expression> compiled = Expression::Compile(text);
  if (c.expect.kind == Expect::kSyntax) {
    ASSERT_FALSE(compiled.ok());
    // Syntax errors come from Compile() as kInvalidArgument, never as runtime errors.
    EXPECT_EQ(compiled.status().code(), StatusCode::kInvalidArgument);
    // A part such as "at column 4: unexpected end of text" (X01 "1 +") must appear in the message.
    // Columns count from 1.
    EXPECT_NE(compiled.status().message().find(base::Utf8ToCp850(c.expect.message)),
              std::string::npos)
        << compiled.status().message();
    // The compile message names the text in double quotes, so X01 must contain "\"1 +\"".
    EXPECT_NE(compiled.status().message().find("\"" + text + "\""), std::string::npos)
        << "the message names the text: " << compiled.status().message();
    return;
  }
  // Value and runtime cases must compile. A failure prints the whole status.
  ASSERT_TRUE(compiled.ok()) << compiled.status().ToString();
  Result<Value> v = compiled->Evaluate();
  if (c.expect.kind == Expect::kRuntime) {
    // The streamed message is built only when the assertion fails, that is when the evaluation
    // succeeded, so Describe() is only called on a real value.
    ASSERT_FALSE(v.ok()) << "gave " << v->Describe();
    // Type mismatches, undefined names, routine errors and date range errors must all come back as
    // StatusCode::kRuntime.
    EXPECT_EQ(v.status().code(), StatusCode::kRuntime);
    EXPECT_NE(v.status().message().find(base::Utf8ToCp850(c.expect.message)),
              std::string::npos)
        << v.status().message();
    // Runtime messages carry the evaluated text unquoted after the message, as the "<message> in
    // <text>" form requires.
    EXPECT_NE(v.status().message().find(text), std::string::npos)
        << "the message carries the text: " << v.status().message();
    return;
  }
  // A value case must evaluate without error, and the failure output shows the status.
  ASSERT_TRUE(v.ok()) << v.status().ToString();
  // On a mismatch both sides are printed in UTF-8 with their type letters, so that a text "7" and
  // a number 7 can be told apart.
  EXPECT_TRUE(SameValue(*v, c.expect.value))
      << "got " << base::Cp850ToUtf8(v->Describe()) << " (" << v->TypeLetter()
      << "), want " << base::Cp850ToUtf8(c.expect.value.Describe()) << " ("
      << c.expect.value.TypeLetter() << ")";
}

// The cases run in groups by the letter of their ID (one test per group
// keeps the test run short while a failure still names its case).
struct Group {
  // Compared with the first character of each case ID.
  char letter;
  // Becomes the suffix of the generated test name.
  const char* name;
};

// One parameterised test per group of cases.
class ExprTable : public ::testing::TestWithParam<Group> {};

TEST_P(ExprTable, Evaluates) {
  int count = 0;
  for (const Case& c : Cases()) {
    // Cases of other groups are skipped, so every group walks the whole table but checks only its
    // own letter.
    if (c.id[0] != GetParam().letter) continue;
    ++count;
    Check(c);
  }
  // Fails a group whose letter matches no case, for example if a group is listed here but all its
  // cases were given another letter.
  EXPECT_GT(count, 0);
}

// Seventeen groups. Their letters must be the same as the string in ExprTableIds, or cases with an
// unlisted letter would never run.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExprTable,
    ::testing::Values(Group{'A', "Arithmetic"}, Group{'P', "Precedence"},
                      Group{'S', "TextOperators"}, Group{'C', "TextComparison"},
                      Group{'N', "OtherComparison"}, Group{'M', "Membership"},
                      Group{'G', "Logical"}, Group{'T', "Dates"},
                      Group{'R', "Arrays"}, Group{'B', "Blocks"},
                      Group{'O', "Objects"}, Group{'V', "Names"},
                      Group{'E', "OmittedArguments"}, Group{'K', "SystemTexts"},
                      Group{'F', "Builtins"}, Group{'W', "NumbersPastBounds"},
                      Group{'X', "SyntaxErrors"}),
    [](const ::testing::TestParamInfo<Group>& info) {
      // The group name becomes the test name, for example Cases/ExprTable.Evaluates/Arithmetic.
      return std::string(info.param.name);
    });

// Long operator chains (generated texts of a few hundred KB) evaluate in a
// loop: no native stack frame per operator. Runs of postfix operators nest
// the tree and are refused at compile time, naming the column.
TEST(ExprChains, LongChainsEvaluateOrAreRefused) {
  // Each chain repeats an operator 100000 times, far past the 200-level nesting limit. Flat binary
  // chains must still evaluate, while postfix runs must be refused.
  constexpr int kOps = 100000;
  // Builds a string by appending `s` `n` times. "1+" twice gives "1+1+", which then gets a closing
  // operand.
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  // A generated text and what it must give. The same Expect kinds as the table are reused.
  struct Chain {
    std::string text;
    Expect expect;
  };
  // Expected values traced: 1+…+1 with n plus signs is n+1 = 100001. The minus chain is left to
  // right, so it is 1 minus n ones = 1-100000. "1=1=…" first gives .T., and .T.=1 then fails as
  // "logical = numeric". The [1] and :ROWPOS runs each nest one level per operator and are
  // refused.
  const Chain chains[] = {
      {repeat("1+", kOps) + "1", N(kOps + 1)},
      {repeat("1*", kOps) + "2", N(2)},
      {repeat(".T. .AND. ", kOps) + ".T.", L(true)},
      {repeat(".F. .OR. ", kOps) + ".T.", L(true)},
      {"LEN(" + repeat("'a'+", kOps) + "'a')", N(kOps + 1)},
      {repeat("1-", kOps) + "1", N(1 - kOps)},
      {repeat("1=", kOps) + "1", RT("type mismatch: logical = numeric")},
      {"{1}" + repeat("[1]", kOps), SX("expression nested too deeply")},
      {"OTBRX" + repeat(":ROWPOS", kOps), SX("expression nested too deeply")},
  };
  for (const Chain& c : chains) {
    // Only the first 24 characters identify the chain, since the full texts run to hundreds of
    // kilobytes.
    SCOPED_TRACE(c.text.substr(0, 24));
    // A World for each chain, because the :ROWPOS chain needs the private OTBRX.
    World world;
    Result<Expression> e = Expression::Compile(c.text);
    if (c.expect.kind == Expect::kSyntax) {
      ASSERT_FALSE(e.ok());
      const std::string& m = e.status().message();
      // The message must place the quoted text right before the column, which is the "<text>\" at
      // column N" form of Compile errors.
      EXPECT_NE(m.find("\" at column "), std::string::npos);
      // On failure only the last 60 characters are printed, where the column and the reason follow
      // the very long quoted text.
      EXPECT_NE(m.find(c.expect.message), std::string::npos) << m.substr(m.size() - 60);
      continue;
    }
    // Output is cut to 200 characters because the status would repeat the whole generated text.
    ASSERT_TRUE(e.ok()) << e.status().ToString().substr(0, 200);
    Result<Value> v = e->Evaluate();
    if (c.expect.kind == Expect::kRuntime) {
      ASSERT_FALSE(v.ok());
      // Stricter than the table cases: the message must start with the expected part, so the
      // mismatch must be the first thing reported.
      EXPECT_EQ(v.status().message().find(c.expect.message), 0u);
      continue;
    }
    ASSERT_TRUE(v.ok()) << v.status().ToString().substr(0, 200);
    // The values pass through SameValue just as the table cases do.
    EXPECT_TRUE(SameValue(*v, c.expect.value)) << v->Describe();
  }
}

// Guards the table itself. A duplicate ID would make failures ambiguous, and an ID whose letter is
// not listed would belong to no group and silently never run.
TEST(ExprTableIds, AreUniqueAndBelongToAGroup) {
  std::set<std::string> seen;
  // Must hold exactly the letters of the groups listed in INSTANTIATE_TEST_SUITE_P.
  const std::string letters = "APSCNMGTRBOVEKFWX";
  for (const Case& c : Cases()) {
    // set::insert reports false for an ID already seen, which marks the duplicate.
    EXPECT_TRUE(seen.insert(c.id).second) << "duplicate ID " << c.id;
    EXPECT_NE(letters.find(c.id[0]), std::string::npos) << c.id;
  }
}

}  // namespace
}  // namespace vendarim::expr
