// The print system's routines that the system calls by name.
#include "print/front_end.h"
#include "print/printer_choice.h"
#include "print/viewer.h"

namespace vendarim::print {

void RegisterPrintFrontEnd(expr::Registry& registry) {
  registry.Register("RELATORIO", Relatorio);
  registry.Register("LERTEXTO", LerTexto);
  registry.Register("TROCAPRN", TrocaPrn);
}

}  // namespace vendarim::print
