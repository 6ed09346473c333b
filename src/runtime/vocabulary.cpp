/*
 * Holds the fixed word lists the screens choose from and publishes each one as a public array of
 * text. Each kLists entry pairs a public name with a field width and one of the arrays above.
 * BuildVocabularyLists walks kLists in order and pads every entry to its list's width, while
 * VocabularyLists exposes the same table unpadded. The _cpv literals carry the accented entries in
 * the code page of base/cp850.h.
 */
#include "runtime/vocabulary.h"

#include <string>

#include "base/cp850.h"

namespace vendarim::runtime {
namespace {

using namespace vendarim::literals;

// AMODAL's width of 20 is the length of its longest entry, LICITAÇÃO ELETRÔNICA; an entry added
// here that is longer would be published unpadded and longer than that width unless kLists grows
// too.
constexpr std::string_view kModal[] = {
    "DISPENSA",          "INEXIGIBILIDADE",    "CONVITE",
    "TOMADA DE PREÇOS"_cpv, "CONCORRÊNCIA"_cpv,   "PREGÃO PRESENCIAL"_cpv,
    "PREGÃO ELETRÔNICO"_cpv, "CONCURSO",        "LEILÃO"_cpv,
    "RDC PRESENCIAL",    "RDC ELETRÔNICO"_cpv,  "LICITAÇÃO ELETRÔNICA"_cpv,
    "ADESÃO À ATA"_cpv,
};

// ATIPO's width of 22 in kLists is the length of MELHOR PREÇO E TÉCNICA, the longest entry.
constexpr std::string_view kTipo[] = {
    "MENOR PREÇO"_cpv,         "MELHOR TÉCNICA"_cpv, "MELHOR PREÇO E TÉCNICA"_cpv,
    "INVIÁVEL COMPETIÇÃO"_cpv, "MAIOR DESCONTO",     "MAIOR ÍNDICE"_cpv,
    "MAIOR LANCE",
};

// ABERTO-FECHADO and FECHADO-ABERTO, 14 characters each, set ADISPUTA's width.
constexpr std::string_view kDisputa[] = {
    "N/A", "ABERTO", "FECHADO", "ABERTO-FECHADO", "FECHADO-ABERTO",
};

// EM ANDAMENTO is the 12-character entry that sets ARESULTA's width.
constexpr std::string_view kResulta[] = {
    "REALIZADA", "FRACASSADA", "DESERTA", "REVOGADA",
    "CANCELADA", "EM ANDAMENTO", "ANULADA", "SUSPENSA",
};

// ADEF's width of 8 is the length of MATERIAL, so OBRA is published followed by four blanks.
constexpr std::string_view kDef[] = {"MATERIAL", "SERVIÇO"_cpv, "OBRA"};

// AGARANTIAS has width 0 in kLists, so its entries are published as written, with no padding.
constexpr std::string_view kGarantias[] = {
    "CAUÇÃO"_cpv, "FIANÇA BANCÁRIA"_cpv, "SEGURO GARANTIA",
};

// The longest entry, PUBLICAR EXTRATO DO CONTRATO NO DIÁRIO OFICIAL, has 46 characters, which is
// ASITULIC's width.
constexpr std::string_view kSituLic[] = {
    "CORRIGIR TERMO DE REFERÊNCIA"_cpv,
    "CORRIGIR PROCESSO ADMINISTRATIVO",
    "ACOSTAR DOCUMENTOS PENDENTES",
    "ATENDER CONDICIONANTES",
    "PARECER TÉCNICO"_cpv,
    "PARECER JURÍDICO"_cpv,
    "PREPARAR O EDITAL",
    "APROVAR O EDITAL",
    "PUBLICAR A SESSÃO PÚBLICA"_cpv,
    "AGUARDANDO A SESSÃO PÚBLICA"_cpv,
    "ANALISANDO A DOCUMENTAÇÃO"_cpv,
    "AGUARDANDO PRAZO RECURSAL",
    "ANALISANDO RECURSOS E CONTRARRAZÕES"_cpv,
    "APRECIAÇÃO DA AUTORIDADE COMPETENTE"_cpv,
    "LICITAÇÃO HOMOLOGADA E ADJUDICADA"_cpv,
    "LICITAÇÃO FRACASSADA"_cpv,
    "LICITAÇÃO DESERTA"_cpv,
    "LICITAÇÃO SUSPENSA"_cpv,
    "LICITAÇÃO CANCELADA"_cpv,
    "PUBLICAR RESULTADO DA LICITAÇÃO"_cpv,
    "EMPENHAR VALOR DO CONTRATO",
    "AGUARDANDO ASSINATURA DO CONTRATO",
    "PUBLICAR EXTRATO DO CONTRATO NO DIÁRIO OFICIAL"_cpv,
    "ASSINAR ORDEM DE COMPRA/SERVIÇO/EXECUÇÃO"_cpv,
    "AGUARDANDO GARANTIA DO CONTRATO",
    "PROCESSO CONCLUSO E ARQUIVADO",
};

// AGUARDANDO ASSINATURA DE ORDEM DE COMPRA OU SERVIÇO has 51 characters, which sets ASITUDIR's
// width.
constexpr std::string_view kSituDir[] = {
    "CORRIGIR TERMO DE REFERÊNCIA"_cpv,
    "CORRIGIR PROCESSO ADMINISTRATIVO",
    "ACOSTAR DOCUMENTOS PENDENTES",
    "ATENDER CONDICIONANTES",
    "REALIZAR PESQUISA DE MERCADO",
    "AGUARDANDO COTAÇÕES"_cpv,
    "FAZER MAPA DE CLASSIFICAÇÃO DAS PROPOSTAS"_cpv,
    "AUTORIZAÇÃO/RATIFICAÇÃO DA CONTRATAÇÃO DIRETA"_cpv,
    "PARECER TÉCNICO"_cpv,
    "PARECER JURÍDICO"_cpv,
    "AGUARDANDO EMPENHO",
    "AGUARDANDO ASSINATURA DO CONTRATO",
    "AGUARDANDO ASSINATURA DE ORDEM DE COMPRA OU SERVIÇO"_cpv,
    "PROCESSO CONCLUSO E ARQUIVADO",
};

// "[B]" and "[\B]" switch bold on and off in the print markup; a report
// writes the fragments one after the other as one sentence.
constexpr std::string_view kMoli[] = {
    "[B]DL[\\B]=DISPENSA, ",
    "[B]IL[\\B]=INEXIGIBILIDADE, ",
    "[B]CL[\\B]=CONVITE, ",
    "[B]TP[\\B]=TOMADA DE PREÇOS, "_cpv,
    "[B]CP[\\B]=CONCORRÊNCIA, "_cpv,
    "[B]PP[\\B]=PREGÃO PRESENCIAL, "_cpv,
    "[B]PE[\\B]=PREGÃO ELETRÔNICO, "_cpv,
    "[B]CC[\\B]=CONCURSO, ",
    "[B]LL[\\B]=LEILÃO, "_cpv,
    "[B]RP[\\B]=RDC PRESENCIAL, ",
    "[B]RE[\\B]=RDC ELETRÔNICA, "_cpv,
    "[B]LE[\\B]=LICITAÇÃO ELETRÔNICA e "_cpv,
    "[B]AA[\\B]=ADESÃO À ATA."_cpv,
};

// Widths are those of the fields that store the entries; the stage lists
// are padded to their longest entry.
constexpr VocabularyList kLists[] = {
    {"AMODAL", 20, kModal},       {"ATIPO", 22, kTipo},
    {"ADISPUTA", 14, kDisputa},   {"ARESULTA", 12, kResulta},
    {"ADEF", 8, kDef},            {"AGARANTIAS", 0, kGarantias},
    {"ASITULIC", 46, kSituLic},   {"ASITUDIR", 51, kSituDir},
    {"XMOLI", 0, kMoli},
};

}  // namespace

// Returns the table itself, so its entries come unpadded, just as they are written above.
std::span<const VocabularyList> VocabularyLists() { return kLists; }

void BuildVocabularyLists(expr::Names& names) {
  for (const VocabularyList& list : kLists) {
    std::vector<expr::Value> items;
    items.reserve(list.entries.size());
    for (std::string_view e : list.entries) {
      std::string text(e);
      // The width counts bytes of the encoded text. An entry as long as the width or longer, or
      // any entry of a width-0 list, is kept as it is and never cut.
      if (list.width > 0 && static_cast<int>(text.size()) < list.width) {
        text.append(list.width - text.size(), ' ');
      }
      items.push_back(expr::Value::Text(std::move(text)));
    }
    // Sets one public array per list, named as in kLists, holding its entries in their written
    // order.
    names.SetPublic(list.name, expr::Value::ArrayOf(std::move(items)));
  }
}

}  // namespace vendarim::runtime
