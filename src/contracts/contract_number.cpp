#include "contracts/contract_number.h"

#include "base/number.h"
#include "contracts/contract_screens.h"
#include "dbf/work_areas.h"
#include "reports/report_fields.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::contracts {

using expr::Value;
using reports::FieldDate;
using reports::FieldNumber;
using reports::FieldText;

std::string NormaliseContractNumber(std::string_view typed) {
  std::string s;
  for (char c : typed)
    if (c != ' ') s += c;
  if (s.empty()) return "";
  size_t slash = s.find('/');
  std::string before = slash != std::string::npos
                           ? s.substr(0, slash)
                           : s.substr(0, s.size() >= 2 ? s.size() - 2 : 0);
  std::string year = s.size() >= 2 ? s.substr(s.size() - 2) : s;
  return base::StrZero(base::Val(before), 3) + year;
}

std::string ContractKey(std::string_view number) {
  std::string n(number);
  n.resize(5, ' ');
  return n.substr(3, 2) + n.substr(0, 3);
}

bool SeekWinnerRow(dbf::WorkArea* emp, std::string_view number) {
  if (emp == nullptr || !emp->SetOrder("CTR").ok()) return false;
  return emp->Seek(Value::Text(ContractKey(number))).ok() && emp->Found();
}

ContractState ReadContractState(std::string_view number, bool fill) {
  ContractState st;
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  int selected = areas.selected();
  if (areas.Find("TA") == nullptr) (void)ui::AbreDbf("TERMOS", "TA");
  areas.SelectNumber(selected);
  dbf::WorkArea* emp = areas.Find("EMP");
  dbf::WorkArea* ta = areas.Find("TA");
  const Value key = Value::Text(ContractKey(number));
  {
    KeepPlace keep(emp);
    if (SeekWinnerRow(emp, number)) {
      st.initial_value = FieldNumber(emp, "CONTRATADO");
      st.initial_start = FieldDate(emp, "VIGEINI");
      st.initial_end = FieldDate(emp, "VIGEFIM");
    }
  }
  if (ta != nullptr) {
    KeepPlace keep(ta);
    // Newest amendment first; the first one with an updated value gives
    // the current value.
    if (ta->SetOrder("TODOS").ok() && ta->Seek(key).ok() && ta->Found()) {
      for (; !ta->Eof() && ContractKey(FieldText(ta, "CTR")) == key.text();
           (void)ta->Skip()) {
        double updated = FieldNumber(ta, "ATUALIZADO");
        if (updated != 0) {
          st.current_value = updated;
          break;
        }
      }
    }
    // PRAZO holds only deadlines not past, latest first.
    if (ta->SetOrder("PRAZO").ok() && ta->Seek(key).ok() && ta->Found())
      st.current_end = FieldDate(ta, "PRAZO");
  }
  if (fill) {
    if (st.current_value == 0) st.current_value = st.initial_value;
    if (st.current_end.empty()) st.current_end = st.initial_end;
  }
  return st;
}

}  // namespace vendarim::contracts
