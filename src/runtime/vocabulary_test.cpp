// The vocabulary lists, text for text, as the tables of the system store
// them: written here independently in UTF-8 and compared with the public
// arrays the start-up builds.

#include "runtime/vocabulary.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/cp850.h"
#include "expr/interpreter.h"

namespace vendarim::runtime {
namespace {

// One list as the test expects it, with texts in UTF-8 that are converted to code page 850 before
// comparing, so widths count code page 850 bytes, one per character.
struct Expected {
  const char* name;
  size_t width;  // 0: not padded
  std::vector<const char*> texts;
};

// Written out separately from VocabularyLists(), so a changed entry in either place fails the
// first test. LICITAÇÃO ELETRÔNICA is 20 characters and fills AMODAL's width of 20 exactly,
// although its UTF-8 form takes 23 bytes.
const Expected kExpected[] = {
    {"AMODAL", 20,
     {"DISPENSA", "INEXIGIBILIDADE", "CONVITE", "TOMADA DE PREÇOS", "CONCORRÊNCIA",
      "PREGÃO PRESENCIAL", "PREGÃO ELETRÔNICO", "CONCURSO", "LEILÃO",
      "RDC PRESENCIAL", "RDC ELETRÔNICO", "LICITAÇÃO ELETRÔNICA", "ADESÃO À ATA"}},
    {"ATIPO", 22,
     {"MENOR PREÇO", "MELHOR TÉCNICA", "MELHOR PREÇO E TÉCNICA", "INVIÁVEL COMPETIÇÃO",
      "MAIOR DESCONTO", "MAIOR ÍNDICE", "MAIOR LANCE"}},
    {"ADISPUTA", 14, {"N/A", "ABERTO", "FECHADO", "ABERTO-FECHADO", "FECHADO-ABERTO"}},
    {"ARESULTA", 12,
     {"REALIZADA", "FRACASSADA", "DESERTA", "REVOGADA", "CANCELADA", "EM ANDAMENTO",
      "ANULADA", "SUSPENSA"}},
    {"ADEF", 8, {"MATERIAL", "SERVIÇO", "OBRA"}},
    {"AGARANTIAS", 0, {"CAUÇÃO", "FIANÇA BANCÁRIA", "SEGURO GARANTIA"}},
    {"ASITULIC", 46,
     {"CORRIGIR TERMO DE REFERÊNCIA", "CORRIGIR PROCESSO ADMINISTRATIVO",
      "ACOSTAR DOCUMENTOS PENDENTES", "ATENDER CONDICIONANTES", "PARECER TÉCNICO",
      "PARECER JURÍDICO", "PREPARAR O EDITAL", "APROVAR O EDITAL",
      "PUBLICAR A SESSÃO PÚBLICA", "AGUARDANDO A SESSÃO PÚBLICA",
      "ANALISANDO A DOCUMENTAÇÃO", "AGUARDANDO PRAZO RECURSAL",
      "ANALISANDO RECURSOS E CONTRARRAZÕES", "APRECIAÇÃO DA AUTORIDADE COMPETENTE",
      "LICITAÇÃO HOMOLOGADA E ADJUDICADA", "LICITAÇÃO FRACASSADA", "LICITAÇÃO DESERTA",
      "LICITAÇÃO SUSPENSA", "LICITAÇÃO CANCELADA", "PUBLICAR RESULTADO DA LICITAÇÃO",
      "EMPENHAR VALOR DO CONTRATO", "AGUARDANDO ASSINATURA DO CONTRATO",
      "PUBLICAR EXTRATO DO CONTRATO NO DIÁRIO OFICIAL",
      "ASSINAR ORDEM DE COMPRA/SERVIÇO/EXECUÇÃO", "AGUARDANDO GARANTIA DO CONTRATO",
      "PROCESSO CONCLUSO E ARQUIVADO"}},
    {"ASITUDIR", 51,
     {"CORRIGIR TERMO DE REFERÊNCIA", "CORRIGIR PROCESSO ADMINISTRATIVO",
      "ACOSTAR DOCUMENTOS PENDENTES", "ATENDER CONDICIONANTES",
      "REALIZAR PESQUISA DE MERCADO", "AGUARDANDO COTAÇÕES",
      "FAZER MAPA DE CLASSIFICAÇÃO DAS PROPOSTAS",
      "AUTORIZAÇÃO/RATIFICAÇÃO DA CONTRATAÇÃO DIRETA", "PARECER TÉCNICO",
      "PARECER JURÍDICO", "AGUARDANDO EMPENHO", "AGUARDANDO ASSINATURA DO CONTRATO",
      "AGUARDANDO ASSINATURA DE ORDEM DE COMPRA OU SERVIÇO",
      "PROCESSO CONCLUSO E ARQUIVADO"}},
    {"XMOLI", 0,
     {"[B]DL[\\B]=DISPENSA, ", "[B]IL[\\B]=INEXIGIBILIDADE, ", "[B]CL[\\B]=CONVITE, ",
      "[B]TP[\\B]=TOMADA DE PREÇOS, ", "[B]CP[\\B]=CONCORRÊNCIA, ",
      "[B]PP[\\B]=PREGÃO PRESENCIAL, ", "[B]PE[\\B]=PREGÃO ELETRÔNICO, ",
      "[B]CC[\\B]=CONCURSO, ", "[B]LL[\\B]=LEILÃO, ", "[B]RP[\\B]=RDC PRESENCIAL, ",
      "[B]RE[\\B]=RDC ELETRÔNICA, ", "[B]LE[\\B]=LICITAÇÃO ELETRÔNICA e ",
      "[B]AA[\\B]=ADESÃO À ATA."}},
};

TEST(VocabularyTest, PublicListsHoldEveryTextPaddedToTheFieldWidth) {
  auto& names = expr::Interpreter::Get().names();
  // The interpreter's names are shared by the whole run; resetting first keeps arrays left behind
  // by another test from satisfying the lookups below.
  names.Reset();
  BuildVocabularyLists(names);
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.name);
    expr::Value list = names.Get(e.name);
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.array().size(), e.texts.size());
    for (size_t i = 0; i < e.texts.size(); ++i) {
      std::string want = base::Utf8ToCp850(e.texts[i]);
      // Catches a text longer than its width, which resize would otherwise cut short; for an
      // unpadded list the bound is the text's own size, so the check always holds.
      ASSERT_LE(want.size(), e.width == 0 ? want.size() : e.width) << e.texts[i];
      // Pads on the right with blanks, e.g. DISPENSA (8 characters) gains 12 spaces to reach
      // AMODAL's 20.
      if (e.width > 0) want.resize(e.width, ' ');
      ASSERT_TRUE(list.array()[i].is_text());
      // Reports the position counting from 1, the numbering that ARESULTA positions use.
      EXPECT_EQ(list.array()[i].text(), want) << "entry " << i + 1;
    }
  }
  // Removes the lists again so later tests start without them.
  names.Reset();
}

// Checks the widths themselves, for the two stage lists only; it reads the unpadded entries, and
// if neither list were present the loop would pass without checking anything.
TEST(VocabularyTest, StageListsArePaddedToTheirLongestEntry) {
  for (const VocabularyList& list : VocabularyLists()) {
    if (list.name != "ASITULIC" && list.name != "ASITUDIR") continue;
    size_t longest = 0;
    // Sizes are of the code page 850 entries, one byte per character.
    for (auto e : list.entries) longest = std::max(longest, e.size());
    EXPECT_EQ(static_cast<size_t>(list.width), longest) << list.name;
  }
}

}  // namespace
}  // namespace vendarim::runtime
