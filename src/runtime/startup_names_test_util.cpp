/*
 * Builds the interpreter's names as the start-up and the login leave them, for screen tests. The
 * constructor opens a private frame on the interpreter's names, creates the public state from the
 * current settings and declares the start-up privates in that frame. LogIn then fills in the
 * colours, the vocabulary lists and the login variables.
 */
#include "runtime/startup_names_test_util.h"

#include "expr/interpreter.h"
#include "runtime/public_state.h"
#include "runtime/vocabulary.h"

namespace vendarim::runtime::testing {

using expr::Value;

StartupNames::StartupNames() : frame_(expr::Interpreter::Get().names()) {
  expr::Names& names = expr::Interpreter::Get().names();
  CreatePublicState(names, CurrentSettings());
  DeclareStartupPrivates(frame_);
}

void StartupNames::LogIn(const std::string& user, const std::string& year,
                         const std::string& first_name) {
  expr::Names& names = expr::Interpreter::Get().names();
  SetStandardColours(names);
  BuildVocabularyLists(names);
  // PATUAL and CPROGRAMA are privates of frame_, so they are assigned, while the login values are
  // set as publics. XOPERADOR and XNUSERCODE both take `user`.
  names.Assign("PATUAL", Value::Text("MAIN"));
  names.SetPublic("XOPERADOR", Value::Text(user));
  names.SetPublic("XNUSERCODE", Value::Text(user));
  names.SetPublic("XNOME", Value::Text(first_name));
  names.SetPublic("XANO", Value::Text(year));
  names.Assign("CPROGRAMA", Value::Text(std::string(kMainMenuName)));
}

}  // namespace vendarim::runtime::testing
