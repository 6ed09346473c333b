#pragma once
// CGC: the check digits of a CPF (11 digits, natural persons) or a CNPJ
// (14 digits, companies), the validation of every CPF or CNPJ field.
//
// The document may carry the pictures' ".", "/" and "-", which are
// dropped. What is left with 11 characters, or with its 13th and 14th
// characters blank (a CPF typed into a 14-character CNPJ field), is checked
// by the CPF rule; anything else by the CNPJ rule. Every character counts
// by its numeric value (a blank as 0), both rules take their remainders
// modulo 11 as non-negative numbers.
//
// Cgc returns true for right digits; for wrong ones it sounds a short tone,
// shows the alert "Digite um CPF válido!" (label "CPF" only when the
// stripped text has 11 characters, "CNPJ" otherwise) and returns false.
// CgcDigitsOk is the same test without sound or alert.

#include <string>
#include <string_view>

#include "expr/registry.h"

namespace vendarim::ui {

bool CgcDigitsOk(std::string_view document);
bool Cgc(std::string_view document);

// "CPF" or "CNPJ", as the alert names the document.
std::string CgcLabel(std::string_view document);

void RegisterCgc(expr::Registry& registry);

}  // namespace vendarim::ui
