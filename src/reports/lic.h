#pragma once
// LIC: the short process code of report lines and browse columns, such as
// "PE 012/23 " (code, blank, number as 3 digits, the complement when set,
// "/", the year cut to 2 digits when it has 4, and a trailing blank when
// there is no complement). A modality that matches no code gives an empty
// code, so the result then begins with the blank.
//
// With an empty modality and a work area PRO open, all four values come
// from PRO's current record. Keeps no state and moves no record pointer.

#include <string>
#include <string_view>

#include "expr/registry.h"

namespace vendarim::reports {

// The two-letter code of a modality (first matching prefix), or "".
std::string ModalityCode(std::string_view modality);

std::string Lic(std::string_view modality, double number,
                std::string_view complement, std::string_view year);

// LIC([modality], [number], [complement], [year]).
void RegisterLic(expr::Registry& registry);

}  // namespace vendarim::reports
