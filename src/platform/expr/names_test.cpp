// Variables, private frames, the routine registry, value references and the
// evaluator's cached bindings.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/number.h"
#include "expr/compiler.h"
#include "expr/expr_test_support.h"
#include "expr/interpreter.h"

namespace vendarim::expr {
namespace {

using testing::FakeData;

// Each test starts and ends on a fresh interpreter, because the interpreter is one shared object
// and variables or routines would otherwise carry over into the next test.
class InterpreterTest : public ::testing::Test {
 protected:
  void SetUp() override { Interpreter::Get().Reset(); }
  void TearDown() override { Interpreter::Get().Reset(); }
  Names& names() { return Interpreter::Get().names(); }

  // Records a failure with its status and returns nil on error, so the caller's expectation fails
  // instead of reading an error result.
  Value Eval(const std::string& text) {
    Result<Value> v = Evaluate(text);
    EXPECT_TRUE(v.ok()) << v.status().ToString();
    return v.ok() ? *v : Value();
  }
};

TEST_F(InterpreterTest, PublicStartsFalseAndKeepsItsValueWhenDeclaredAgain) {
  // The first DeclarePublic makes XANO .F.; the lower-case second declaration finds the same
  // upper-cased name and leaves "2024" in place.
  EXPECT_FALSE(names().DeclarePublic("XANO").logical());
  names().SetPublic("XANO", Value::Text("2024"));
  names().DeclarePublic("xano");
  EXPECT_EQ(names().Text("XANO"), "2024");
}

TEST_F(InterpreterTest, PrivateHidesOuterNameAndIsVisibleToCalleesUntilItsFrameEnds) {
  names().SetPublic("CCOR", Value::Text("W/B"));
  // A routine that reads the variable by name, as callees do.
  Interpreter::Get().registry().Register("READCOR", [](Args) -> Result<Value> {
    return Value::Text(Interpreter::Get().names().Text("CCOR"));
  });
  {
    Names::PrivateFrame outer(names());
    outer.Declare("CCOR", Value::Text("N/W"));
    EXPECT_EQ(Eval("READCOR()").text(), "N/W");
    {
      Names::PrivateFrame inner(names());
      // Lower case reaches the same variable; the inner frame pushes a third entry over W/B and
      // N/W.
      inner.Declare("ccor", Value::Text("R/W"));
      EXPECT_EQ(Eval("CCOR").text(), "R/W");
      // Assignment changes the visible (innermost) declaration only.
      names().Assign("CCOR", Value::Text("G/W"));
      EXPECT_EQ(names().Text("CCOR"), "G/W");
    }
    // Leaving inner pops its entry, which now holds G/W, so N/W shows again; leaving outer
    // restores W/B.
    EXPECT_EQ(names().Text("CCOR"), "N/W");
  }
  EXPECT_EQ(names().Text("CCOR"), "W/B");
}

TEST_F(InterpreterTest, PrivateDeclaredBeforeThePublicKeepsThePublicUnderIt) {
  {
    Names::PrivateFrame frame(names());
    frame.Declare("NPAG", Value::Number(3));
    // The public is inserted under the frame's private, so 3 stays visible until the frame ends;
    // after that the .F. public shows.
    names().DeclarePublic("NPAG");
    EXPECT_EQ(names().Number("NPAG"), 3);
  }
  EXPECT_TRUE(names().Exists("NPAG"));
  EXPECT_FALSE(names().Logical("NPAG"));
}

TEST_F(InterpreterTest, AssignmentToAnUndeclaredNameCreatesAPrivateOfTheInnermostFrame) {
  {
    Names::PrivateFrame frame(names());
    // LL is undeclared, so the assignment inside the block makes it a private of frame, and it is
    // gone once the frame is destroyed.
    ASSERT_TRUE(Evaluate("EVAL({|| LL := 5})").ok());
    EXPECT_EQ(names().Number("LL"), 5);
  }
  EXPECT_FALSE(names().Exists("LL"));
  // Without a frame it lives on as a public.
  ASSERT_TRUE(Evaluate("EVAL({|| LL := 6})").ok());
  EXPECT_EQ(names().Number("LL"), 6);
}

TEST_F(InterpreterTest, TypedAccessorsGiveEmptyValuesForMissingOrOtherTypes) {
  // XNOME holds a number, so Text gives "" just as it does for the missing NOPE.
  names().SetPublic("XNOME", Value::Number(1));
  EXPECT_EQ(names().Text("XNOME"), "");
  EXPECT_EQ(names().Text("NOPE"), "");
  EXPECT_EQ(names().Number("NOPE"), 0);
  EXPECT_FALSE(names().Logical("NOPE"));
  EXPECT_TRUE(names().Date("NOPE").empty());
  EXPECT_TRUE(names().Get("NOPE").is_nil());
}

TEST_F(InterpreterTest, CompiledTextSeesVariablesDeclaredAfterItWasCompiled) {
  Result<Expression> e = Expression::Compile("CPSQ+'!'");
  ASSERT_TRUE(e.ok());
  // CPSQ is undeclared at first, so evaluation fails; the same compiled expression then finds the
  // private declared afterwards.
  EXPECT_FALSE(e->Evaluate().ok());
  Names::PrivateFrame frame(names());
  frame.Declare("CPSQ", Value::Text("AB"));
  EXPECT_EQ(e->Evaluate()->text(), "AB!");
}

TEST_F(InterpreterTest, RegistryCallsByNameAndReportsUnknownNames) {
  Registry& r = Interpreter::Get().registry();
  // Registered in lower case and called in mixed case, because names are upper-cased on both
  // sides.
  r.Register("dobro", [](Args a) -> Result<Value> {
    return Value::Number(Arg(a, 0).number() * 2);
  });
  EXPECT_TRUE(r.Contains("DOBRO"));
  std::vector<Value> args = {Value::Number(4)};
  EXPECT_EQ(r.Call("Dobro", args)->number(), 8);
  Result<Value> missing = r.Call("ABREDBF", args);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.status().message(), "undefined function ABREDBF");
  // A later registration replaces the earlier one, also in compiled text.
  Result<Expression> e = Expression::Compile("DOBRO(5)");
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(e->Evaluate()->number(), 10);
  // Re-registering bumps the registry generation, so the compiled call drops its cached routine
  // and gets the new one that returns 0.
  r.Register("DOBRO", [](Args) -> Result<Value> { return Value::Number(0); });
  EXPECT_EQ(e->Evaluate()->number(), 0);
}

TEST_F(InterpreterTest, ResetDropsVariablesAndApplicationRoutinesButKeepsBuiltins) {
  names().SetPublic("XANO", Value::Text("2024"));
  Interpreter::Get().registry().Register("LIC", [](Args) -> Result<Value> {
    return Value();
  });
  // Reset clears the registry and registers the built-ins again, so STRZERO survives while LIC and
  // XANO do not.
  Interpreter::Get().Reset();
  EXPECT_FALSE(names().Exists("XANO"));
  EXPECT_FALSE(Interpreter::Get().registry().Contains("LIC"));
  EXPECT_TRUE(Interpreter::Get().registry().Contains("STRZERO"));
}

TEST_F(InterpreterTest, ArraysAreSharedByReference) {
  Value a = Value::ArrayOf({Value::Number(1)});
  names().SetPublic("AWST", a);
  // The block parameter x receives the same array as AWST, so writing x[1] changes the array held
  // by a.
  ASSERT_TRUE(Evaluate("EVAL({|x| x[1] := 'changed'}, AWST)").ok());
  EXPECT_EQ(a.array()[0].text(), "changed");
  Value copy = a;
  // Copying a Value shares the array, so pushing onto copy grows a to two elements.
  copy.array().push_back(Value());
  EXPECT_EQ(a.array().size(), 2u);
}

TEST_F(InterpreterTest, MapsKeepInsertionOrderAndIndexByKey) {
  Value m = Value::NewMap();
  m.map().Set("code", Value::Number(404));
  m.map().Set("message", Value::Text("x"));
  // Setting code again replaces its value in place: it keeps the first position, and the map still
  // holds two entries.
  m.map().Set("code", Value::Number(200));
  ASSERT_EQ(m.map().size(), 2u);
  EXPECT_EQ(m.map().entries()[0].first, "code");
  names().SetPublic("HRESP", m);
  EXPECT_EQ(Eval("HRESP['code']").number(), 200);
  EXPECT_EQ(Eval("VALTYPE(HRESP)").text(), "H");
  // Adding a key through the variable also changes the map held by m.
  ASSERT_TRUE(Evaluate("EVAL({|| HRESP['novo'] := 1})").ok());
  EXPECT_EQ(m.map().Get("novo").number(), 1);
  Result<Value> missing = Evaluate("HRESP['nope']");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.status().message().find("not found"), std::string::npos);
}

TEST_F(InterpreterTest, BlocksFromCppAndFromTextAreCalledAlike) {
  Value doubled = Value::FromFunction([](Args a) -> Result<Value> {
    return Value::Number(Arg(a, 0).number() * 2);
  });
  names().SetPublic("BDOBRO", doubled);
  // EVAL calls a C++ function stored in a variable just like a text block, so 21 doubled gives 42.
  EXPECT_EQ(Eval("EVAL(BDOBRO, 21)").number(), 42);
  Result<Value> block = Evaluate("{|x| x + 1}");
  ASSERT_TRUE(block.ok());
  EXPECT_EQ(block->block().text(), "{|x| x + 1}");
  EXPECT_EQ(CallBlock(*block, {Value::Number(1)})->number(), 2);
  // A value that is not a block cannot be called.
  EXPECT_FALSE(CallBlock(Value::Number(1)).ok());
}

TEST_F(InterpreterTest, CompileBlockMakesAColumnBlock) {
  names().SetPublic("NTOTAL", Value::Number(3));
  Result<Value> block = CompileBlock("NTOTAL*2");
  ASSERT_TRUE(block.ok());
  // CompileBlock wraps the text as a block without parameters that reads NTOTAL when called, so 3
  // gives 6 and, after the change, 4 gives 8.
  EXPECT_EQ(block->block().text(), "{|| NTOTAL*2}");
  EXPECT_EQ(CallBlock(*block)->number(), 6);
  names().SetPublic("NTOTAL", Value::Number(4));
  EXPECT_EQ(CallBlock(*block)->number(), 8);
  // A syntax error in the text is kInvalidArgument.
  EXPECT_EQ(CompileBlock("NTOTAL*").status().code(), StatusCode::kInvalidArgument);
}

TEST_F(InterpreterTest, ErrorInsideABlockCarriesTheTextOnce) {
  Result<Value> v = Evaluate("EVAL({|x| x+1}, 'a')");
  ASSERT_FALSE(v.ok());
  EXPECT_EQ(v.status().message(),
            "type mismatch: character + numeric in \"EVAL({|x| x+1}, 'a')\"");
}

TEST_F(InterpreterTest, ErrorOfANestedTextNamesThatText) {
  // A routine that evaluates another text (a browse column inside a look-up).
  Interpreter::Get().registry().Register("COLUNA", [](Args) {
    // The inner Evaluate already attaches "1+'x'", and the outer call keeps that text rather than
    // naming "COLUNA()".
    return Evaluate("1+'x'");
  });
  Result<Value> v = Evaluate("COLUNA()");
  ASSERT_FALSE(v.ok());
  EXPECT_EQ(v.status().message(), "type mismatch: numeric + character in \"1+'x'\"");
}

// --- bindings against the work areas ---

class BindingTest : public InterpreterTest {
 protected:
  // Two areas both have NUMERO (7 in PRO, 9 in EMP); PRO is current, and the fake becomes the
  // interpreter's data context.
  void SetUp() override {
    InterpreterTest::SetUp();
    pro_ = data_.Open("PRO", {{"NUMERO", Value::Number(7, 3, 0)},
                              {"ANO", Value::Text("2024")}});
    emp_ = data_.Open("EMP", {{"NUMERO", Value::Number(9, 3, 0)}});
    data_.Select(pro_);
    Interpreter::Get().set_data(&data_);
  }
  FakeData data_;
  DataContext::Area pro_ = 0, emp_ = 0;
};

TEST_F(BindingTest, FieldIsResolvedOnceAndReadOnEveryEvaluation) {
  Result<Expression> key = Expression::Compile("STRZERO(NUMERO,3)+ANO");
  ASSERT_TRUE(key.ok());
  for (int n = 1; n <= 100; ++n) {
    data_.field(pro_, "NUMERO") = Value::Number(n, 3, 0);
    ASSERT_EQ(key->Evaluate()->text(), base::StrZero(n, 3) + "2024");
  }
  // NUMERO and ANO are each resolved once across 100 evaluations, while their values are read on
  // every evaluation.
  EXPECT_EQ(data_.field_lookups, 2);
}

TEST_F(BindingTest, SelectingAnotherAreaRebindsTheBareName) {
  Result<Expression> e = Expression::Compile("NUMERO");
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(e->Evaluate()->number(), 7);
  data_.Select(emp_);
  // Selecting EMP makes the same compiled name read EMP's NUMERO, which is 9.
  EXPECT_EQ(e->Evaluate()->number(), 9);
}

TEST_F(BindingTest, StructureChangeRebindsAndAFieldHidesAVariable) {
  names().SetPublic("XANO", Value::Text("var"));
  Result<Expression> e = Expression::Compile("XANO");
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(e->Evaluate()->text(), "var");
  data_.AddField(pro_, {"XANO", Value::Text("field")});
  // A field named XANO added to the current area takes precedence over the public, so the bare
  // name now reads the field.
  EXPECT_EQ(e->Evaluate()->text(), "field");
}

TEST_F(BindingTest, AliasTermRestoresTheCurrentAreaEvenOnError) {
  Result<Value> v = Evaluate("EMP->(NUMERO) + NUMERO");
  ASSERT_TRUE(v.ok());
  // EMP->(NUMERO) reads 9 from EMP, then the bare NUMERO reads 7 from PRO again: 16.
  EXPECT_EQ(v->number(), 16);
  EXPECT_FALSE(Evaluate("EMP->(NOPE)").ok());
  // Even after the failed alias term, PRO is still the current area.
  EXPECT_EQ(data_.CurrentArea(), pro_);
}

TEST_F(BindingTest, AliasIsLookedUpOncePerGeneration) {
  Result<Expression> e = Expression::Compile("EMP->NUMERO");
  ASSERT_TRUE(e.ok());
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(e->Evaluate().ok());
  // EMP is resolved on the first evaluation and reused by the other nine.
  EXPECT_EQ(data_.alias_lookups, 1);
}

TEST_F(BindingTest, WithoutADataContextNamesAreVariables) {
  // With the context cleared, NUMERO is a plain public, and alias->field fails with a message
  // mentioning no table open.
  Interpreter::Get().set_data(nullptr);
  names().SetPublic("NUMERO", Value::Number(1));
  EXPECT_EQ(Eval("NUMERO").number(), 1);
  Result<Value> v = Evaluate("EMP->NUMERO");
  ASSERT_FALSE(v.ok());
  EXPECT_NE(v.status().message().find("no table open"), std::string::npos);
}

}  // namespace
}  // namespace vendarim::expr
