/*
 * Describes each table the program uses as a TableDef: name, work-area alias, a Mode and a Layout,
 * fields as name, xBase type letter, width and decimals, index tags as name, key expression,
 * condition and a flag, then field-name pairs, a Rebuild rule and field/value pairs. Build
 * assembles the list once and Catalogue keeps it in a function-local static. FindTable,
 * FindByAlias and TableDef::field walk the entries in build order, compare names through SameName
 * without regard to ASCII case, and return the first match or nullptr. The returned pointers point
 * into that static vector, which nothing changes after it is built.
 */
#include "schema/catalogue.h"

#include <algorithm>

namespace vendarim::schema {

namespace {
// Tables are pushed in the order lookups see them, and no two share a name or a non-empty alias,
// so the order decides no lookup. Every Layout::kA table here ends with LAST_USER, REDEUSU,
// REDECOM, MUDANCA and SIGN as N(2); every Layout::kB table instead starts that group with SIGN as
// N(3).
std::vector<TableDef> Build() {
  std::vector<TableDef> t;
  // No index tags: StoreWorkingYear reaches the settings record by going to the top of UG. ANO is
  // four characters of text, the kind of value StoreWorkingYear writes into it.
  t.push_back(TableDef{
      "UNIDADE", "UG", Mode::kSettings, Layout::kA,
      {
          {"ANO", 'C', 4, 0},
          {"VERSAODBF", 'N', 4, 2},
          {"NOME", 'C', 255, 0},
          {"FILIAL", 'C', 255, 0},
          {"APELIDO", 'C', 50, 0},
          {"CNPJ", 'C', 14, 0},
          {"IE", 'C', 14, 0},
          {"SMTP", 'C', 50, 0},
          {"PORTA", 'N', 5, 0},
          {"FTPSERVER", 'C', 50, 0},
          {"FTPPORT", 'N', 5, 0},
          {"FTPUSER", 'C', 50, 0},
          {"FTPPASS", 'C', 15, 0},
          {"FTPFOLDER", 'C', 50, 0},
          {"ENDERECO", 'C', 40, 0},
          {"BAIRRO", 'C', 20, 0},
          {"CIDADE", 'C', 15, 0},
          {"COMPLEMENT", 'C', 20, 0},
          {"UF", 'C', 2, 0},
          {"CEP", 'C', 8, 0},
          {"TELEFONE", 'C', 15, 0},
          {"FAX", 'C', 15, 0},
          {"EMAIL", 'C', 45, 0},
          {"CAMINHO", 'C', 255, 0},
          {"CHAVEAPI", 'C', 73, 0},
          {"CNPJALL", 'L', 1, 0},
          {"LOGOTIPO", 'C', 255, 0},
          {"LOGOW", 'N', 3, 0},
          {"LOGOH", 'N', 3, 0},
          {"ORGAOSUP", 'C', 5, 0},
          {"ORGAO", 'C', 10, 0},
          {"TIPORGAO", 'C', 1, 0},
          {"UASG", 'C', 6, 0},
          {"EMAILCGU", 'C', 45, 0},
          {"ARQUIVOS", 'C', 200, 0},
          {"BACKUP", 'C', 200, 0},
          {"LOGIN", 'C', 10, 0},
          // The check value of the users' password key
          // (runtime/password_key_check.h).
          {"CONFSENHA", 'C', 64, 0},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
          {"SIGN", 'N', 2, 0},
      },
      {
      },
      {},
      Rebuild::kNever,
      {}});
  // MODALIDADE, TIPO, DISPUTA and DEFINICAO have the widths of AMODAL (20), ATIPO (22), ADISPUTA
  // (14) and ADEF (8), so a padded vocabulary entry fills its field exactly. TRESULTADO is one
  // digit, enough for a position among ARESULTA's eight entries with 0 for not set. The PROC key
  // joins MODALIDADE (20), ANO (4), NUMERO zero-filled to three digits (7 becomes 007) and COMPL
  // (1) into 28 characters. The OBJETO tag keys only the first 200 of the field's 254 characters.
  t.push_back(TableDef{
      "PROCESSO", "PRO", Mode::kMigrateByName, Layout::kA,
      {
          {"MODALIDADE", 'C', 20, 0},
          {"TIPO", 'C', 22, 0},
          {"NUMERO", 'N', 3, 0},
          {"COMPL", 'C', 1, 0},
          {"ANO", 'C', 4, 0},
          {"INTERNAC", 'L', 1, 0},
          {"SRP", 'C', 1, 0},
          {"DISPUTA", 'C', 14, 0},
          {"IMEDIATA", 'C', 1, 0},
          {"PROCESSO", 'C', 15, 0},
          {"DPROCESSO", 'D', 8, 0},
          {"PROTOCOLO", 'C', 10, 0},
          {"ESTIMADO", 'N', 15, 2},
          {"OBJETO", 'C', 254, 0},
          {"DEFINICAO", 'C', 8, 0},
          {"FULCRO", 'C', 255, 0},
          {"PREEMPENHO", 'C', 12, 0},
          {"QUANTIDADE", 'N', 10, 0},
          {"REQUERENTE", 'C', 15, 0},
          {"PI", 'C', 11, 0},
          {"PIPPS", 'C', 11, 0},
          {"ND", 'C', 6, 0},
          {"NDPPS", 'C', 6, 0},
          {"CONTA", 'C', 15, 0},
          {"RUBRICA", 'C', 15, 0},
          {"GRUPO", 'N', 2, 0},
          {"SUBGRUPO", 'N', 2, 0},
          {"RESPNOME", 'C', 35, 0},
          {"RESPCPF", 'C', 11, 0},
          {"INICIO", 'D', 8, 0},
          {"PUBLICACAO", 'D', 8, 0},
          {"PUBLICACA2", 'D', 8, 0},
          {"SESSAO", 'D', 8, 0},
          {"SESSAOHORA", 'C', 5, 0},
          {"VALIDADE", 'N', 3, 0},
          {"CONTRATO", 'D', 8, 0},
          {"EXTRATO", 'D', 8, 0},
          {"FIM", 'D', 8, 0},
          {"TRESULTADO", 'N', 1, 0},
          {"DRESULTADO", 'D', 8, 0},
          {"GRTPROP", 'L', 1, 0},
          {"GRTCTR", 'L', 1, 0},
          {"PRIORIDADE", 'C', 1, 0},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
          {"SIGN", 'N', 2, 0},
      },
      {
          {"PROC", "MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL", "", false},
          {"ANO", "ANO+MODALIDADE+STRZERO(NUMERO,3)+COMPL", "", false},
          {"REQUERENTE", "REQUERENTE+MODALIDADE+ANO+STRZERO(NUMERO,3)", "", false},
          {"SESSAO", "DTOS(SESSAO)+SESSAOHORA", "", false},
          {"PI", "PI+DTOS(DRESULTADO)", "", false},
          {"RES", "DTOS(DRESULTADO)+DTOS(INICIO)", "", false},
          {"INICIO", "INICIO", "", false},
          {"ADM", "PROCESSO", "", false},
          {"PROT", "PROTOCOLO", "", false},
          {"OBJETO", "LEFT(OBJETO,200)", "", false},
      },
      {},
      Rebuild::kNever,
      {}});
  // The key extends PROCESSO's 28-character PROC layout with ITEMLOTE zero-filled to three digits,
  // 31 characters in all, so the lots of one process sort together by item number.
  t.push_back(TableDef{
      "LOTES", "LT", Mode::kCreate, Layout::kA,
      {
          {"MODALIDADE", 'C', 20, 0},
          {"NUMERO", 'N', 3, 0},
          {"COMPL", 'C', 1, 0},
          {"ANO", 'C', 4, 0},
          {"ITEMLOTE", 'N', 3, 0},
          {"DEFINICAO", 'C', 8, 0},
          {"DESCRICAO", 'C', 150, 0},
          {"QUANTIDADE", 'N', 10, 0},
          {"ESTIMADO", 'N', 15, 2},
          {"PI", 'C', 10, 0},
          {"ND", 'C', 6, 0},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
          {"SIGN", 'N', 2, 0},
      },
      {
          {"LOTES", "MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL+STRZERO(ITEMLOTE,3)", "", false},
      },
      {},
      Rebuild::kNever,
      {}});
  // STR(CONTRATADO,15,2) right-aligns the amount in 15 characters with two decimals, so for
  // non-negative amounts text order follows numeric order: 950.00 carries one more leading blank
  // than 1200.00 and sorts first. The CONTRATO key puts the last two characters of CONTRATO before
  // its first three, after TIPO: CONTRATO 01224 contributes 24012.
  t.push_back(TableDef{
      "EMPRESAS", "EMP", Mode::kMigrateByName, Layout::kA,
      {
          {"MODALIDADE", 'C', 20, 0},
          {"NUMERO", 'N', 3, 0},
          {"ANO", 'C', 4, 0},
          {"COMPL", 'C', 1, 0},
          {"EMPRESA", 'C', 40, 0},
          {"CNPJ", 'C', 14, 0},
          {"ITEMLOTE", 'N', 3, 0},
          {"CONTRATADO", 'N', 15, 2},
          {"PROPOSTA", 'N', 15, 2},
          {"EXECUTADO", 'N', 15, 2},
          {"DEXECUTADO", 'D', 8, 0},
          {"CONTRATO", 'C', 5, 0},
          {"TIPO", 'C', 3, 0},
          {"CTR", 'C', 5, 0},
          {"EMPENHO", 'D', 8, 0},
          {"VIGEINI", 'D', 8, 0},
          {"VIGEFIM", 'D', 8, 0},
          {"EXTRATOCTR", 'D', 8, 0},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
          {"SIGN", 'N', 2, 0},
      },
      {
          {"LICITACAO", "MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL+STRZERO(ITEMLOTE,3)", "", false},
          {"ANO", "ANO+MODALIDADE+STRZERO(NUMERO,3)+COMPL+STRZERO(ITEMLOTE,3)", "", false},
          {"VALOR", "MODALIDADE+ANO+STRZERO(NUMERO,3)+STR(CONTRATADO,15,2)", "", false},
          {"CNPJ", "CNPJ+MODALIDADE+ANO+STRZERO(NUMERO,3)", "", false},
          {"EMPRESA", "EMPRESA+MODALIDADE+ANO+STRZERO(NUMERO,3)", "", false},
          {"VIGEINI", "DTOS(VIGEINI)+MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL+STRZERO(ITEMLOTE,3)", "", false},
          {"VIGEFIM", "DTOS(VIGEFIM)+MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL+STRZERO(ITEMLOTE,3)", "", false},
          {"CONTRATO", "TIPO+RIGHT(CONTRATO,2)+LEFT(CONTRATO,3)", "", false},
          {"CTR", "RIGHT(CTR,2)+LEFT(CTR,3)", "", false},
      },
      {},
      Rebuild::kNever,
      {}});
  // CNPJ is 14 characters here as in UNIDADE, EMPRESAS, VEDADAS, SOCIOS, CADLIC and ESPECIAL, so
  // the CNPJ-led keys of those tables all begin with the same 14-character part.
  t.push_back(TableDef{
      "CADASTRO", "CRC", Mode::kMigrateByName, Layout::kA,
      {
          {"RAZAO", 'C', 40, 0},
          {"FANTASIA", 'C', 40, 0},
          {"CNPJ", 'C', 14, 0},
          {"IESTADUAL", 'C', 14, 0},
          {"IMUNICIPAL", 'C', 14, 0},
          {"ENDERECO", 'C', 40, 0},
          {"BAIRRO", 'C', 20, 0},
          {"CIDADE", 'C', 15, 0},
          {"COMPLEMENT", 'C', 20, 0},
          {"UF", 'C', 2, 0},
          {"CEP", 'C', 8, 0},
          {"NATUREZA", 'C', 35, 0},
          {"ATIVIDADE", 'C', 70, 0},
          {"FUNDACAO", 'D', 8, 0},
          {"CAPITAL", 'N', 15, 2},
          {"CONTATO", 'C', 15, 0},
          {"CELULAR", 'C', 15, 0},
          {"TELEFONE", 'C', 15, 0},
          {"FAX", 'C', 15, 0},
          {"EMAIL1", 'C', 50, 0},
          {"EMAIL2", 'C', 50, 0},
          {"WEBSITE", 'C', 150, 0},
          {"UCONTRATO", 'D', 8, 0},
          {"PEDIDOCRC", 'D', 8, 0},
          {"RESPOSTAPC", 'D', 8, 0},
          {"EMISSAOCRC", 'D', 8, 0},
          {"GRUPO", 'N', 2, 0},
          {"SUBGRUPO", 'N', 2, 0},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
          {"SIGN", 'N', 2, 0},
      },
      {
          {"CNPJ", "CNPJ", "", false},
          {"RAZAO", "RAZAO", "", false},
          {"FANTASIA", "FANTASIA", "", false},
          {"CONTATO", "CONTATO", "", false},
      },
      {},
      Rebuild::kNever,
      {}});
  // MOTIVOS is a memo field, which makes has_memo true for this table.
  t.push_back(TableDef{
      "VEDADAS", "VED", Mode::kCreate, Layout::kA,
      {
          {"CNPJ", 'C', 14, 0},
          {"INICIO", 'D', 8, 0},
          {"FIM", 'D', 8, 0},
          {"SUSPENSA", 'L', 1, 0},
          {"INIDONEA", 'L', 1, 0},
          {"MOTIVOS", 'M', 10, 0},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
          {"SIGN", 'N', 2, 0},
      },
      {
          {"CNPJ", "CNPJ", "", false},
          {"FIM", "FIM", "", false},
      },
      {},
      Rebuild::kNever,
      {}});
  // QUOTAS is N(5,2): five characters including the point and two decimals, at most 99.99.
  t.push_back(TableDef{
      "SOCIOS", "SOC", Mode::kMigrateByName, Layout::kA,
      {
          {"CNPJ", 'C', 14, 0},
          {"NOME", 'C', 35, 0},
          {"FUNCAO", 'C', 20, 0},
          {"CPF", 'C', 11, 0},
          {"IDADE", 'C', 5, 0},
          {"DESDE", 'D', 8, 0},
          {"QUOTAS", 'N', 5, 2},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
          {"SIGN", 'N', 2, 0},
      },
      {
          {"NOME", "CNPJ+NOME+FUNCAO", "", false},
          {"PJPF", "CNPJ+CPF", "", false},
          {"CPF", "CPF", "", false},
      },
      {},
      Rebuild::kNever,
      {}});
  // The key appends DTOS(DATA), an eight-digit year-month-day text, and the five-character HORA to
  // the process prefix, so the entries of one process sort by date and then by HORA as text.
  t.push_back(TableDef{
      "POSICAO", "POS", Mode::kMigrateByName, Layout::kA,
      {
          {"MODALIDADE", 'C', 20, 0},
          {"NUMERO", 'N', 3, 0},
          {"ANO", 'C', 4, 0},
          {"COMPL", 'C', 1, 0},
          {"DATA", 'D', 8, 0},
          {"HORA", 'C', 5, 0},
          {"HISTORICO", 'C', 255, 0},
          {"LUGAR", 'C', 15, 0},
          {"ARQUIVO", 'C', 25, 0},
          {"CONTATO", 'C', 20, 0},
          {"TELEFONE", 'C', 15, 0},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
          {"SIGN", 'N', 2, 0},
      },
      {
          {"DATA", "MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL+DTOS(DATA)+HORA", "", false},
      },
      {},
      Rebuild::kNever,
      {}});
  // The MAT key leaves COMPL out, so members of processes that differ only in COMPL share one key
  // prefix.
  t.push_back(TableDef{
      "COMISSAO", "COM", Mode::kCreate, Layout::kA,
      {
          {"MODALIDADE", 'C', 20, 0},
          {"NUMERO", 'N', 3, 0},
          {"ANO", 'C', 4, 0},
          {"COMPL", 'C', 1, 0},
          {"MATRICULA", 'C', 12, 0},
          {"CPF", 'C', 11, 0},
          {"CARGO", 'C', 15, 0},
          {"LOTACAO", 'C', 15, 0},
          {"FUNCAO", 'C', 1, 0},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
          {"SIGN", 'N', 2, 0},
      },
      {
          {"MAT", "MODALIDADE+ANO+STRZERO(NUMERO,3)+MATRICULA", "", false},
      },
      {},
      Rebuild::kNever,
      {}});
  // The alias is empty, and FindByAlias rejects an empty alias before searching, so this table is
  // found only by name through FindTable.
  t.push_back(TableDef{
      "CPL", "", Mode::kCreate, Layout::kA,
      {
          {"NOME", 'C', 25, 0},
          {"CARGO", 'C', 15, 0},
          {"MATRICULA", 'C', 12, 0},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
          {"SIGN", 'N', 2, 0},
      },
      {
          {"NOME", "NOME", "", false},
          {"MAT", "MATRICULA", "", false},
      },
      {},
      Rebuild::kNever,
      {}});
  // DESCEND inverts the order of DTOS(FIM), so within one CTR and GESTAO value the latest end date
  // comes first. The CONTRATO tag uppercases GESTAO, so a lower-case and an upper-case code give
  // the same key.
  t.push_back(TableDef{
      "GESTAO", "GES", Mode::kMigrateByName, Layout::kA,
      {
          {"CODIGO", 'C', 3, 0},
          {"CTR", 'C', 5, 0},
          {"GESTAO", 'C', 1, 0},
          {"INICIO", 'D', 8, 0},
          {"FIM", 'D', 8, 0},
          {"NOMEACAO", 'C', 15, 0},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
          {"SIGN", 'N', 2, 0},
      },
      {
          {"GESTAO", "RIGHT(CTR,2)+LEFT(CTR,3)+GESTAO+DESCEND(DTOS(FIM))", "", false},
          {"CONTRATO", "RIGHT(CTR,2)+LEFT(CTR,3)+CODIGO+UPPER(GESTAO)", "", false},
      },
      {},
      Rebuild::kUpTo146OrUnset,
      {}});
  // MODALIDADE here is 15 characters rather than the process modality's 20: that is the length of
  // the longest AGARANTIAS entries, FIANÇA BANCÁRIA and SEGURO GARANTIA.
  t.push_back(TableDef{
      "GARANTIA", "GRT", Mode::kCreate, Layout::kA,
      {
          {"CTR", 'C', 5, 0},
          {"MODALIDADE", 'C', 15, 0},
          {"VALOR", 'N', 15, 2},
          {"EMISSAO", 'D', 8, 0},
          {"INICIO", 'D', 8, 0},
          {"FIM", 'D', 8, 0},
          {"SUSEP", 'C', 30, 0},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
          {"SIGN", 'N', 2, 0},
      },
      {
          {"CONTRATO", "RIGHT(CTR,2)+LEFT(CTR,3)+DTOS(EMISSAO)", "", false},
      },
      {},
      Rebuild::kNever,
      {}});
  t.push_back(TableDef{
      "RESPONSA", "RSP", Mode::kCreate, Layout::kA,
      {
          {"NOME", 'C', 35, 0},
          {"CPF", 'C', 11, 0},
          {"POSSE", 'D', 8, 0},
          {"SAIDA", 'D', 8, 0},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
          {"SIGN", 'N', 2, 0},
      },
      {
          {"NOME", "NOME", "", false},
          {"POSSE", "POSSE", "", false},
          {"SAIDA", "SAIDA", "", false},
      },
      {},
      Rebuild::kNever,
      {}});
  // The LICITA key stops after NUMERO, without COMPL, so it is 27 characters against PROC's 28.
  t.push_back(TableDef{
      "PEDIDO", "PED", Mode::kCreate, Layout::kA,
      {
          {"MODALIDADE", 'C', 20, 0},
          {"NUMERO", 'N', 3, 0},
          {"ANO", 'C', 4, 0},
          {"COMPL", 'C', 1, 0},
          {"NOME", 'C', 22, 0},
          {"ITEM", 'C', 3, 0},
          {"DESCRICAO", 'C', 255, 0},
          {"OBJETO", 'C', 15, 0},
          {"PRECO", 'N', 15, 2},
          {"CONTA", 'C', 15, 0},
          {"RUBRICA", 'C', 4, 0},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
          {"SIGN", 'N', 2, 0},
      },
      {
          {"LICITA", "MODALIDADE+ANO+STRZERO(NUMERO,3)", "", false},
          {"NOME", "OBJETO", "", false},
          {"POSSE", "CONTA+RUBRICA+OBJETO", "", false},
      },
      {},
      Rebuild::kNever,
      {}});
  // Two orders over the same process-and-company pairs: PROLIC groups the CNPJs of one process,
  // and the CNPJ tag groups the processes of one company.
  t.push_back(TableDef{
      "CADLIC", "LIC", Mode::kCreate, Layout::kA,
      {
          {"MODALIDADE", 'C', 20, 0},
          {"NUMERO", 'N', 3, 0},
          {"ANO", 'C', 4, 0},
          {"COMPL", 'C', 1, 0},
          {"CNPJ", 'C', 14, 0},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
          {"SIGN", 'N', 2, 0},
      },
      {
          {"PROLIC", "MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL", "", false},
          {"CNPJ", "CNPJ+MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL", "", false},
      },
      {},
      Rebuild::kNever,
      {}});
  // STRZERO keeps GRUPO and SUBGRUPO two digits wide, so group 3, subgroup 12 keys as the CNPJ
  // followed by 0312 and sorts before group 10.
  t.push_back(TableDef{
      "ESPECIAL", "ESP", Mode::kCreate, Layout::kA,
      {
          {"CNPJ", 'C', 14, 0},
          {"GRUPO", 'N', 2, 0},
          {"SUBGRUPO", 'N', 2, 0},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
          {"SIGN", 'N', 2, 0},
      },
      {
          {"CNPJ", "CNPJ+STRZERO(GRUPO,2)+STRZERO(SUBGRUPO,2)", "", false},
      },
      {},
      Rebuild::kNever,
      {}});
  // The only table with a field-name pair, NOME with NOMEGRP; NOMEGRP is a field of this table and
  // NOME is not.
  t.push_back(TableDef{
      "GRUPOS", "GRP", Mode::kMigrateByName, Layout::kA,
      {
          {"GRUPO", 'N', 2, 0},
          {"NOMEGRP", 'C', 35, 0},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
          {"SIGN", 'N', 2, 0},
      },
      {
          {"GRUPO", "STRZERO(GRUPO,2)", "", false},
      },
      {{"NOME", "NOMEGRP"}},
      Rebuild::kNever,
      {}});
  // The only table built with Mode::kMigrateByPosition. Group 1, subgroup 5 keys as 0105.
  t.push_back(TableDef{
      "SUBGRUPO", "SGR", Mode::kMigrateByPosition, Layout::kA,
      {
          {"GRUPO", 'N', 2, 0},
          {"SUBGRUPO", 'N', 2, 0},
          {"NOMESGRP", 'C', 35, 0},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
          {"SIGN", 'N', 2, 0},
      },
      {
          {"SUBGRUPO", "STRZERO(GRUPO,2)+STRZERO(SUBGRUPO,2)", "", false},
      },
      {},
      Rebuild::kNever,
      {}});
  // The CONTRATO key puts the last two characters of CTR before the first three, the same
  // rearrangement used by the CTR-led tags of EMPRESAS, GESTAO, GARANTIA, EMITIDOS, TERMOS and
  // ESTAGIO, so all of them order contracts alike.
  t.push_back(TableDef{
      "CONTRATOS", "CTR", Mode::kMigrateByName, Layout::kA,
      {
          {"MODALIDADE", 'C', 20, 0},
          {"NUMERO", 'N', 3, 0},
          {"ANO", 'C', 4, 0},
          {"COMPL", 'C', 1, 0},
          {"ITEMLOTE", 'N', 3, 0},
          {"ATA", 'C', 5, 0},
          {"CTR", 'C', 5, 0},
          {"VIGEINI", 'D', 8, 0},
          {"VIGEFIM", 'D', 8, 0},
          {"QUANTIDADE", 'N', 10, 0},
          {"VALOR", 'N', 15, 2},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
          {"SIGN", 'N', 2, 0},
      },
      {
          {"LICITACAO", "MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL+STRZERO(ITEMLOTE,3)", "", false},
          {"CONTRATO", "RIGHT(CTR,2)+LEFT(CTR,3)", "", false},
      },
      {},
      Rebuild::kNever,
      {}});
  t.push_back(TableDef{
      "EMITIDOS", "DOC", Mode::kMigrateByName, Layout::kA,
      {
          {"CTR", 'C', 5, 0},
          {"TIPO", 'C', 3, 0},
          {"NDOC", 'C', 6, 0},
          {"DATA", 'D', 8, 0},
          {"VALOR", 'N', 15, 2},
          {"SRP", 'C', 1, 0},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
          {"SIGN", 'N', 2, 0},
      },
      {
          {"CONTRATO", "RIGHT(CTR,2)+LEFT(CTR,3)", "", false},
          {"ORDEM", "TIPO+RIGHT(NDOC,2)+LEFT(NDOC,3)", "", false},
      },
      {},
      Rebuild::kNever,
      {}});
  t.push_back(TableDef{
      "TERMOS", "TA", Mode::kMigrateByName, Layout::kA,
      {
          {"CTR", 'C', 5, 0},
          {"TA", 'C', 5, 0},
          {"TOUA", 'C', 1, 0},
          {"DATA", 'D', 8, 0},
          {"TIPO", 'C', 1, 0},
          {"VALOR", 'N', 15, 2},
          {"ATUALIZADO", 'N', 15, 2},
          {"PRAZO", 'D', 8, 0},
          {"OBJETO", 'M', 10, 0},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
          {"SIGN", 'N', 2, 0},
      },
      {
          {"PRIMEIRO", "RIGHT(CTR,2)+LEFT(CTR,3)+DTOS(DATA)", "", false},
          {"ULTIMO", "RIGHT(CTR,2)+LEFT(CTR,3)+DESCEND(DTOS(DATA))", "", false},
          {"TODOS", "RIGHT(CTR,2)+LEFT(CTR,3)+DESCEND(DTOS(DATA))+DESCEND(DTOS(PRAZO))", "", true},
          {"PRAZO", "RIGHT(CTR,2)+LEFT(CTR,3)+DESCEND(DTOS(PRAZO))", "!EMPTY(PRAZO) .AND. PRAZO>=DATE()", true},
      },
      {},
      Rebuild::kSetAndUpTo146,
      {}});
  // Each field/value pair names a field of this table; the GRUPO value 001 given for SUPERVISOR
  // equals the CODGRUPO value in the GRUPOUS pairs.
  t.push_back(TableDef{
      "USUARIOS", "US", Mode::kCreate, Layout::kB,
      {
          {"CODIGO", 'C', 3, 0},
          {"USUARIO", 'C', 10, 0},
          {"NOME", 'C', 35, 0},
          {"GRUPO", 'C', 3, 0},
          {"CARGO", 'C', 15, 0},
          {"MATRICULA", 'C', 9, 0},
          {"LOTACAO", 'C', 15, 0},
          {"SENHA", 'C', 10, 0},
          {"EMAIL", 'C', 30, 0},
          {"TELEFONE", 'C', 10, 0},
          {"ATIVO", 'L', 1, 0},
          {"SIGN", 'N', 3, 0},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
      },
      {
          {"CODIGO", "CODIGO", "", false},
          {"USUARIO", "USUARIO", "", false},
          {"NOME", "NOME", "", false},
      },
      {},
      Rebuild::kSetAndUpTo146,
      {{"USUARIO", "SUPERVISOR"}, {"CODIGO", "001"}, {"GRUPO", "001"}, {"ATIVO", "T"}}});
  // The pairs set all five logical rights to T for group code 001.
  t.push_back(TableDef{
      "GRUPOUS", "GU", Mode::kCreate, Layout::kB,
      {
          {"CODGRUPO", 'C', 3, 0},
          {"NOME", 'C', 20, 0},
          {"CONSULTAR", 'L', 1, 0},
          {"INSERIR", 'L', 1, 0},
          {"ALTERAR", 'L', 1, 0},
          {"EXCLUIR", 'L', 1, 0},
          {"IMPRIMIR", 'L', 1, 0},
          {"SIGN", 'N', 3, 0},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
      },
      {
          {"CODIGO", "CODGRUPO", "", false},
      },
      {},
      Rebuild::kNever,
      {{"CODGRUPO", "001"}, {"NOME", "SUPERVISOR"}, {"CONSULTAR", "T"}, {"INSERIR", "T"}, {"ALTERAR", "T"}, {"EXCLUIR", "T"}, {"IMPRIMIR", "T"}}});
  // CODISEC joins the 3-character CODIGO and the 10-character SECAO into one 13-character key for
  // each code and section.
  t.push_back(TableDef{
      "ACESSO", "AC", Mode::kCreate, Layout::kB,
      {
          {"CODIGO", 'C', 3, 0},
          {"SECAO", 'C', 10, 0},
          {"ACESSO", 'L', 1, 0},
          // The permission list keeps the four other rights of a section
          // here; nothing else reads them.
          {"INSERIR", 'L', 1, 0},
          {"ALTERAR", 'L', 1, 0},
          {"EXCLUIR", 'L', 1, 0},
          {"IMPRIMIR", 'L', 1, 0},
          {"SIGN", 'N', 3, 0},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
      },
      {
          {"CODISEC", "CODIGO+SECAO", "", false},
      },
      {},
      Rebuild::kNever,
      {}});
  // The alias PI is also a field name here and in PROCESSO and LOTES; FindByAlias compares only
  // aliases, so the field names do not affect it.
  t.push_back(TableDef{
      "PLANO", "PI", Mode::kCreate, Layout::kB,
      {
          {"PI", 'C', 10, 0},
          {"DESCRICAO", 'C', 255, 0},
          {"VALOR", 'N', 15, 2},
          {"ANO", 'C', 4, 0},
          {"SIGN", 'N', 3, 0},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
      },
      {
          {"PI", "PI", "", false},
      },
      {},
      Rebuild::kNever,
      {}});
  // Both tags use the same contract prefix, one with DEXECUTADO ascending and one with it under
  // DESCEND, so the earliest or the latest stage of a contract comes first.
  t.push_back(TableDef{
      "ESTAGIO", "EST", Mode::kCreate, Layout::kB,
      {
          {"CTR", 'C', 5, 0},
          {"EXECUTADO", 'N', 15, 2},
          {"DEXECUTADO", 'D', 8, 0},
          {"SIGN", 'N', 3, 0},
          {"LAST_USER", 'C', 3, 0},
          {"REDEUSU", 'C', 15, 0},
          {"REDECOM", 'C', 15, 0},
          {"MUDANCA", 'D', 8, 0},
      },
      {
          {"ESTAGIO", "RIGHT(CTR,2)+LEFT(CTR,3)+DTOS(DEXECUTADO)", "", false},
          {"POSICAO", "RIGHT(CTR,2)+LEFT(CTR,3)+DESCEND(DTOS(DEXECUTADO))", "", false},
      },
      {},
      Rebuild::kNever,
      {}});
  return t;
}

}  // namespace

namespace {

// Uppercases only a to z by subtracting 32, so other bytes, including accented code page 850
// letters, must match exactly. The four-iterator std::equal returns false on differing lengths, so
// PI does not match PIPPS, and two empty names match.
bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; };
    return up(x) == up(y);
  });
}

}  // namespace

// True when any field is of type 'M'; in this catalogue that holds for VEDADAS and TERMOS only.
bool TableDef::has_memo() const {
  return std::any_of(fields.begin(), fields.end(),
                     [](const FieldDef& f) { return f.type == 'M'; });
}

// Scans fields in declared order and returns a pointer into this TableDef's own vector. For
// example field("nome") on GRUPOS gives nullptr, because its field is NOMEGRP.
const FieldDef* TableDef::field(std::string_view field_name) const {
  for (const FieldDef& f : fields)
    if (SameName(f.name, field_name)) return &f;
  return nullptr;
}

// Build runs on the first call only; the language initialises the static once even when threads
// race on that first call.
const std::vector<TableDef>& Catalogue() {
  static const std::vector<TableDef> catalogue = Build();
  return catalogue;
}

// Linear search by name, e.g. processo finds PROCESSO.
const TableDef* FindTable(std::string_view name) {
  for (const TableDef& t : Catalogue())
    if (SameName(t.name, name)) return &t;
  return nullptr;
}

// Linear search by alias, e.g. ug finds UNIDADE.
const TableDef* FindByAlias(std::string_view alias) {
  // Without this guard an empty alias would match CPL, whose alias is empty, because SameName
  // treats two empty names as equal.
  if (alias.empty()) return nullptr;
  for (const TableDef& t : Catalogue())
    if (SameName(t.alias, alias)) return &t;
  return nullptr;
}

}  // namespace vendarim::schema
