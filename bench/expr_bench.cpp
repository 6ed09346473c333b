// Evaluates the process index key MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL
// and a FOR condition against an in-memory record a million times each and
// prints the rate. The record sits behind the evaluator's data-context
// interface, as a table's current record does.

#include <chrono>
#include <cstdio>
#include <string>

#include "expr/compiler.h"
#include "expr/expr_test_support.h"
#include "expr/interpreter.h"

using vendarim::expr::Expression;
using vendarim::expr::Interpreter;
using vendarim::expr::Value;
using vendarim::expr::testing::FakeData;

namespace {

// Compiles the expression once, then evaluates it count times, rewriting NUMERO before each
// evaluation; a compile or evaluation error prints its status and ends the run without printing a
// rate.
void Run(const char* text, FakeData& data, FakeData::Area area, int count) {
  auto compiled = Expression::Compile(text);
  if (!compiled.ok()) {
    std::printf("%s\n", compiled.status().ToString().c_str());
    return;
  }
  size_t bytes = 0;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    // NUMERO cycles through 0 to 999, so STRZERO(NUMERO,3) always gets a value of at most three
    // digits; e.g. i = 1234 gives 234.
    data.field(area, "NUMERO") = Value::Number(i % 1000, 3, 0);
    auto v = compiled->Evaluate();
    if (!v.ok()) {
      std::printf("%s\n", v.status().ToString().c_str());
      return;
    }
    // Sums the lengths of text results and counts one for any other result, so each evaluation's
    // value is used.
    bytes += v->is_text() ? v->text().size() : 1;
  }
  double seconds = std::chrono::duration<double>(
                       std::chrono::steady_clock::now() - start).count();
  // The rate is count / seconds; e.g. 1,000,000 evaluations in 0.5 s print 2000000 /s.
  std::printf("%-60s %9d evaluations  %7.3f s  %10.0f /s  (%zu bytes)\n",
              text, count, seconds, count / seconds, bytes);
}

}  // namespace

int main() {
  FakeData data;
  FakeData::Area area = data.Open(
      "PRO", {{"MODALIDADE", Value::Text("PREGAO PRESENCIAL   ")},
              {"ANO", Value::Text("2024")},
              {"NUMERO", Value::Number(7, 3, 0)},
              {"COMPL", Value::Text(" ")},
              {"TRESULTADO", Value::Number(6, 1, 0)},
              {"PRIORIDADE", Value::Text(" ")}});
  data.Select(area);
  // Evaluation reads fields through this global interpreter's data context, so it is set before
  // either Run.
  Interpreter::Get().set_data(&data);
  // Supplies the xANO that the FOR condition compares ANO with.
  Interpreter::Get().names().SetPublic("XANO", Value::Text("2024"));

  const int kCount = 1000000;
  Run("MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL", data, area, kCount);
  Run("ANO=xANO .AND. TRESULTADO=6 .AND. EMPTY(PRIORIDADE)", data, area, kCount);
  // Detaches the data context before data goes out of scope at the end of main.
  Interpreter::Get().set_data(nullptr);
  return 0;
}
