#pragma once
// The process key and the modality rule that every process screen shares.
//
// The process key is what the key tags of the process tables hold
// (PROCESSO's PROC, the process part of LOTES, EMPRESAS and POSICAO):
// modality padded to 20 characters + year padded to 4 + the number as
// three digits with leading zeros + complement padded to 1. A number
// outside 0 to 999 is held to that range (the key has three digits).
//
// Direct contracting (DISPENSA, INEXIGIBILIDADE) is told by the modality's
// first four letters, "DISP" or "INEX".
//
// Pure functions, except ProcessKeyOf, which reads the current record of
// a work area and moves nothing.

#include <algorithm>
#include <cstdio>
#include <string>

#include "dbf/work_area.h"
#include "ui/field_values.h"

namespace vendarim::processes {

inline std::string ProcessKey(std::string modality, std::string year,
                              int number, std::string complement) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03d", std::clamp(number, 0, 999));
  modality.resize(20, ' ');
  year.resize(4, ' ');
  complement.resize(1, ' ');
  return modality + year + digits + complement;
}

// The key of the current record of a table with the fields MODALIDADE,
// ANO, NUMERO and COMPL.
inline std::string ProcessKeyOf(dbf::WorkArea& area) {
  auto text = [&](const char* field) {
    auto v = area.GetField(field);
    return v.ok() && v->is_text() ? v->text() : std::string();
  };
  return ProcessKey(text("MODALIDADE"), text("ANO"),
                    static_cast<int>(ui::NumberOf(area, "NUMERO")),
                    text("COMPL"));
}

inline bool DirectContracting(const std::string& modality) {
  std::string four = modality.substr(0, std::min<size_t>(4, modality.size()));
  return four == "DISP" || four == "INEX";
}

}  // namespace vendarim::processes
