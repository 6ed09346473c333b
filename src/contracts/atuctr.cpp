#include "contracts/atuctr.h"

#include "contracts/contract_kit.h"
#include "contracts/contract_number.h"
#include "dbf/work_areas.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::contracts {

using expr::Value;

namespace {

// The platform's text '=': the stored text equals the number over the
// number's length.
bool CtrEquals(const std::string& stored, const std::string& ctr) {
  if (ctr.size() > stored.size())
    return stored + std::string(ctr.size() - stored.size(), ' ') == ctr;
  return stored.compare(0, ctr.size(), ctr) == 0;
}

// From the record reached by a seek of the contract's key, skips the
// contract's amendments for which `pass` holds; true when the record then
// reached is still one of this contract's.
template <class Pass>
bool SkipToFirstOfContract(dbf::WorkArea* ta, const std::string& ctr,
                           bool spin, Pass pass) {
  while (!ta->Eof() && pass() && CtrEquals(FieldText(ta, "CTR"), ctr)) {
    if (spin) ui::Rodando();
    Status skipped = ta->Skip(1);
    if (!skipped.ok()) {
      Report(skipped);
      return false;
    }
  }
  return !ta->Eof() && CtrEquals(FieldText(ta, "CTR"), ctr);
}

}  // namespace

ContractState ContractStateOf(dbf::WorkArea* emp, dbf::WorkArea* ta,
                              const std::string& ctr, bool fill, bool spin) {
  ContractState state;
  const Value key = Value::Text(ContractKey(ctr));
  if (emp != nullptr && emp->SetOrder("CTR").ok() && emp->Seek(key).ok() &&
      emp->Found()) {
    state.valor_inicial = FieldNumber(emp, "CONTRATADO");
    state.vigencia_inicial = FieldDate(emp, "VIGEINI");
    state.vigencia_final = FieldDate(emp, "VIGEFIM");
  }
  if (fill) {
    state.valor_atual = state.valor_inicial;
    state.vigencia_atual = state.vigencia_final;
  }
  if (ta == nullptr) return state;
  // Current value: the newest amendment that carries an updated value.
  if (ta->SetOrder("TODOS").ok() && ta->Seek(key).ok() &&
      SkipToFirstOfContract(ta, ctr, spin, [ta] {
        return FieldNumber(ta, "ATUALIZADO") == 0;
      }))
    state.valor_atual = FieldNumber(ta, "ATUALIZADO");
  // Current end: the latest deadline the PRAZO tag still holds.
  if (ta->SetOrder("PRAZO").ok() && ta->GoTop().ok() && ta->Seek(key).ok() &&
      SkipToFirstOfContract(ta, ctr, spin, [ta] {
        return FieldDate(ta, "PRAZO").empty();
      }))
    state.vigencia_atual = FieldDate(ta, "PRAZO");
  return state;
}

ContractState AtuCtr(const std::string& ctr, bool fill) {
  (void)ui::AbreDbf("TERMOS", "TA");
  dbf::WorkArea* emp = Area("EMP");
  dbf::WorkArea* ta = Area("TA");
  // Destroyed in reverse: EMP is put back first, then TA.
  KeepPlace ta_at(ta);
  KeepPlace emp_at(emp);
  return ContractStateOf(emp, ta, ctr, fill, /*spin=*/true);
}

Value ContractStateMap(const ContractState& state) {
  Value valor = Value::NewMap();
  valor.map().Set("INICIAL", Value::Number(state.valor_inicial, 15, 2));
  valor.map().Set("ATUAL", Value::Number(state.valor_atual, 15, 2));
  Value vigencia = Value::NewMap();
  vigencia.map().Set("INICIAL", Value::FromDate(state.vigencia_inicial));
  vigencia.map().Set("FINAL", Value::FromDate(state.vigencia_final));
  vigencia.map().Set("ATUAL", Value::FromDate(state.vigencia_atual));
  Value out = Value::NewMap();
  out.map().Set("VALOR", valor);
  out.map().Set("VIGENCIA", vigencia);
  return out;
}

}  // namespace vendarim::contracts
