/*
 * Appends the four audit columns to a browse's parallel lists. Each optional list grows by exactly
 * four entries, and only when its option asks, so every list that is filled stays as long as the
 * titles.
 */
#include "ui/audit_columns.h"

#include "base/cp850.h"

namespace vendarim::ui {

using namespace vendarim::literals;

void AddAuditColumns(NavegarArgs& a, const AuditColumnOptions& o) {
  // With alias "ESP" the prefix is "ESP->", so the user column becomes "ESP->LAST_USER+'
  // '+USER(ESP->LAST_USER)".
  const std::string p = o.alias.empty() ? "" : o.alias + "->";
  // Only the separator text inside the user expression changes.
  const std::string blank = o.chr_blank ? "+CHR(32)+" : "+' '+";
  a.titles.insert(a.titles.end(), {"USUÁRIO/SISTEMA"_cp, "COMPUTADOR",
                                   "USUÁRIO/REDE"_cp, "MUDANÇA"_cp});
  a.columns.insert(a.columns.end(),
                   {p + "LAST_USER" + blank + "USER(" + p + "LAST_USER)",
                    p + "REDECOM", p + "REDEUSU", p + "MUDANCA"});
  a.pictures.insert(a.pictures.end(), {"", "", "", ""});
  if (o.conditions)
    a.conditions.insert(a.conditions.end(), {".F.", ".F.", ".F.", ".F."});
  if (o.validations)
    a.validations.insert(a.validations.end(), {".T.", ".T.", ".T.", ".T."});
  if (o.hints) {
    a.hints.insert(
        a.hints.end(),
        {"Nome do usuário que preencheu as informações neste sistema"_cp,
         "Computador do usuário que preencheu as informações neste sistema"_cp,
         "Login de rede utilizado no computador do usuário que preencheu as "
         "informações"_cp,
         "Data da última alteração deste registro"_cp});
  }
}

}  // namespace vendarim::ui
