#pragma once
// VALIDAR: the validation of a form field whose value must be a key of
// another table, with the look-up window "PESQUISA BANCO DE DADOS" over that
// table; FPESQ is the look-up's quick search (the user routine of the
// simple table browser).
//
// Validar(get, options):
//  - selects the work area of options.alias (it stays selected) and looks
//    for the code in options.order. The code is the field's buffer trimmed
//    of blanks, or, for a numeric-looking text picture (a "9" and none of
//    ",.-/@"), the buffer's numeric value zero-filled to its length. A code
//    that begins a longer key counts as found (prefix seek).
//  - an empty code or one not found asks "Deseja Pesquisar?" (Sim/Não).
//    "Não" or Esc refuses the value (false, also when empty values are
//    allowed). "Sim" opens the look-up window; Enter there takes the key of
//    the highlighted record into the field (true); Esc leaves the window
//    with the field unchanged and gives options.allow_empty, whether the
//    field was empty or held a code that was not found.
//  - the order in force before, and the screen under the window, come back;
//    the field's variable gets the code (its trimmed or zero-filled form,
//    also when refused), except after Esc in the window, and the colour
//    "W/B" stays in force.
//
// A work area that is not open is an InvalidArgument from the registered
// routine (a bug of the calling screen); Validar itself then returns false.
//
// Not thread-safe: the main thread alone calls it.

#include <string>
#include <vector>

#include "expr/registry.h"
#include "tui/get.h"

namespace vendarim::ui {

struct ValidarOptions {
  bool allow_empty = true;
  std::string alias;
  int order = 1;
  // Fields shown in the look-up window (default: every field, in structure
  // order) and their headings (default: the field names).
  std::vector<std::string> fields;
  std::vector<std::string> titles;
};

bool Validar(tui::Get& get, const ValidarOptions& options);

// FPESQ(mode, column): 0 ends the look-up browse, 1 goes on. Reads and
// changes the private CPSQ of the running VALIDAR.
int Fpesq(int mode, int column);

// Registers VALIDAR, FPESQ, CGC, DBCHOICE, ROLAGEM and SKIPTB.
void RegisterValidation(expr::Registry& registry);

}  // namespace vendarim::ui
