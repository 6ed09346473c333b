/*
 * Turns a modality, number, complement and year into the short process code. ModalityCode finds
 * the two-letter code by prefix, Lic assembles the text, and RegisterLic exposes it to expressions
 * as LIC. LIC takes PRO's current record when the modality is blank.
 */
#include "reports/lic.h"

#include <utility>

#include "base/cp850.h"
#include "reports/report_fields.h"

namespace vendarim::reports {

namespace {

using expr::Value;

// Tested in this order: the longer prefix before the shorter one that it
// begins with ("DISPENSA EMERGENCIAL" before "DISPENSA").
const std::pair<const char*, const char*> kCodes[] = {
    {"DISPENSA EMERGENCIAL", "DE"},
    {"DISPENSA", "DL"},
    {"INEXIGIBILIDADE", "IL"},
    {"CONVITE", "CL"},
    {"TOMADA DE PREÇOS", "TP"},
    {"CONCORRÊNCIA", "CP"},
    {"PREGÃO PRESENCIAL", "PP"},
    {"PREGÃO ELETRÔNICO", "PE"},
    {"CONCURSO", "CC"},
    {"LEILÃO", "LL"},
    {"REGISTRO DE PREÇOS", "RG"},
    {"RDC PRESENCIAL", "RP"},
    {"RDC ELETRÔNICO", "RE"},
    {"LICITAÇÃO ELETRÔNICA", "LE"},
    {"ADESÃO À ATA", "AA"},
};

}  // namespace

std::string ModalityCode(std::string_view modality) {
  std::string m = base::AllTrim(modality);
  for (const auto& [prefix, code] : kCodes) {
    // The prefixes are UTF-8 in the source and are converted to CP850 on every call, so they
    // compare against field text.
    std::string p = base::Utf8ToCp850(prefix);
    if (m.compare(0, p.size(), p) == 0) return code;
  }
  return "";
}

std::string Lic(std::string_view modality, double number,
                std::string_view complement, std::string_view year) {
  std::string y(year);
  // Only a 4-character year is cut: 2024 becomes 24, while 202 stays 202.
  if (y.size() == 4) y = y.substr(2);
  std::string c = base::AllTrim(complement);
  // The trailing blank keeps coded results the same width: DL 005B/24 and DE 005/24 both have ten
  // characters.
  return ModalityCode(modality) + " " + Zeros(number, 3) + c + "/" + y +
         (c.empty() ? " " : "");
}

void RegisterLic(expr::Registry& registry) {
  registry.Register("LIC", [](expr::Args a) -> Result<Value> {
    auto text = [&](size_t i) {
      return i < a.size() && a[i].is_text() ? a[i].text() : std::string();
    };
    std::string modality = text(0);
    // Without PRO open, a blank modality falls through to the arguments and gives an empty code.
    if (base::AllTrim(modality).empty()) {
      if (dbf::WorkArea* pro = Area("PRO")) {
        return Value::Text(Lic(FieldText(pro, "MODALIDADE"),
                               FieldNumber(pro, "NUMERO"),
                               FieldText(pro, "COMPL"), FieldText(pro, "ANO")));
      }
    }
    double number = a.size() > 1 && a[1].is_number() ? a[1].number() : 0;
    return Value::Text(Lic(modality, number, text(2), text(3)));
  });
}

}  // namespace vendarim::reports
