#include "contracts/atuctr.h"

#include "contracts/contracts1_common.h"
#include "dbf/work_areas.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::contracts {

using namespace detail;
using expr::Value;

ContractState AtuCtr(const std::string& ctr, bool fill) {
  ContractState state;
  (void)ui::AbreDbf("TERMOS", "TA");
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::WorkArea* emp = areas.Find("EMP");
  dbf::WorkArea* ta = areas.Find("TA");
  const std::string key = CtrKey(ctr);
  // Destroyed in reverse: EMP is put back first, then TA.
  KeepPosition ta_at(ta);
  KeepPosition emp_at(emp);
  if (emp != nullptr && emp->SetOrder("CTR").ok() &&
      emp->Seek(Value::Text(key)).ok() && emp->Found()) {
    state.valor_inicial = NumberOf(*emp, "CONTRATADO");
    state.vigencia_inicial = DateOf(*emp, "VIGEINI");
    state.vigencia_final = DateOf(*emp, "VIGEFIM");
  }
  if (fill) {
    state.valor_atual = state.valor_inicial;
    state.vigencia_atual = state.vigencia_final;
  }
  if (ta != nullptr) {
    if (ta->SetOrder("TODOS").ok() && ta->Seek(Value::Text(key)).ok()) {
      while (!ta->Eof() && NumberOf(*ta, "ATUALIZADO") == 0 &&
             CtrEquals(TextOf(*ta, "CTR"), ctr)) {
        ui::Rodando();
        Report(ta->Skip(1));
      }
      if (!ta->Eof() && CtrEquals(TextOf(*ta, "CTR"), ctr))
        state.valor_atual = NumberOf(*ta, "ATUALIZADO");
    }
    if (ta->SetOrder("PRAZO").ok() && ta->GoTop().ok() &&
        ta->Seek(Value::Text(key)).ok()) {
      while (!ta->Eof() && DateOf(*ta, "PRAZO").empty() &&
             CtrEquals(TextOf(*ta, "CTR"), ctr)) {
        ui::Rodando();
        Report(ta->Skip(1));
      }
      if (!ta->Eof() && CtrEquals(TextOf(*ta, "CTR"), ctr))
        state.vigencia_atual = DateOf(*ta, "PRAZO");
    }
  }
  return state;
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
