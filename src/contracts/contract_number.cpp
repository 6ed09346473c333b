/*
 * Converts typed contract numbers to the stored five-character form, builds the year-first key and
 * seeks the winner row with it.
 */
#include "contracts/contract_number.h"

#include "base/number.h"

namespace vendarim::contracts {

using expr::Value;

std::string NormaliseContractNumber(std::string_view typed) {
  std::string s;
  for (char c : typed)
    if (c != ' ') s += c;
  if (s.empty()) return "";
  size_t slash = s.find('/');
  std::string before = slash != std::string::npos
                           ? s.substr(0, slash)
                           : s.substr(0, s.size() >= 2 ? s.size() - 2 : 0);
  // Without a slash the last two characters are still the year: "1224" gives before "12", year
  // "24", so "01224".
  std::string year = s.size() >= 2 ? s.substr(s.size() - 2) : s;
  return base::StrZero(base::Val(before), 3) + year;
}

std::string ContractKey(std::string_view number) {
  std::string n(number);
  // Padding to five keeps both substr calls in range: "01224" becomes "24" + "012" = "24012".
  n.resize(5, ' ');
  return n.substr(3, 2) + n.substr(0, 3);
}

bool SeekWinnerRow(dbf::WorkArea* emp, std::string_view number) {
  if (emp == nullptr || !emp->SetOrder("CTR").ok()) return false;
  return emp->Seek(Value::Text(ContractKey(number))).ok() && emp->Found();
}

}  // namespace vendarim::contracts
