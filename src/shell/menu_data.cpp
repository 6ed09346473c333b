// The menus of the main loop as data: every window, item, hint, right and
// routine in one place, so the loop, the dispatch and the tests agree.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/cp850.h"
#include "shell/menu.h"

namespace vendarim::shell {
namespace {

using namespace vendarim::literals;
using expr::Value;

using Menu = std::shared_ptr<const MenuDef>;

// Builds a plain routine item. Args default to empty, so the routine gets no arguments; right
// stays kNone and save_screen stays false unless Entry or Saving wraps the result.
MenuItemDef Item(char key, std::string label, std::string hint, std::string routine,
                 std::vector<Value> args = {}) {
  MenuItemDef item;
  item.key = key;
  item.label = std::move(label);
  item.hint = std::move(hint);
  item.action = ItemAction::kRoutine;
  item.routine = std::move(routine);
  item.args = std::move(args);
  return item;
}

// Takes the item by value and returns it with save_screen set. RunItem then saves the whole screen
// before the routine and restores it afterwards.
MenuItemDef Saving(MenuItemDef item) {
  item.save_screen = true;
  return item;
}

// Builds a sub-menu item. Routine and args stay empty because RunItem opens `submenu` instead, and
// ItemText gives the item a closing ">". The shared_ptr keeps the child menu alive as long as the
// item.
MenuItemDef Sub(char key, std::string label, std::string hint, Menu submenu) {
  MenuItemDef item;
  item.key = key;
  item.label = std::move(label);
  item.hint = std::move(hint);
  item.action = ItemAction::kSubMenu;
  item.submenu = std::move(submenu);
  return item;
}

// Builds an item for one of the actions that RunItem handles itself (Exercicio, Reindex, Pack,
// Empenhar), so no routine name is set.
MenuItemDef Special(char key, std::string label, std::string hint, ItemAction action) {
  MenuItemDef item;
  item.key = key;
  item.label = std::move(label);
  item.hint = std::move(hint);
  item.action = action;
  return item;
}

// Sets the right that RunMainMenu tests with EntryAllowed. Only main-menu entries are wrapped;
// every sub-menu item keeps kNone and is never checked.
MenuItemDef Entry(MenuItemDef item, EntryRight right) {
  item.right = right;
  return item;
}

// (t, l, b, r) frames the window, and (row, col) places the first item; ShowMenu puts each later
// item one row lower. The item width is derived as r - col - 1, so Cadastro's window gives 50 - 21
// - 1 = 28.
Menu MakeMenu(std::string name, int t, int l, int b, int r, int row, int col, MenuRepeat repeat,
              MenuRestore restore, std::vector<MenuItemDef> items) {
  auto m = std::make_shared<MenuDef>();
  m->name = std::move(name);
  m->top = t;
  m->left = l;
  m->bottom = b;
  m->right = r;
  m->item_row = row;
  m->item_col = col;
  m->repeat = repeat;
  m->restore = restore;
  m->items = std::move(items);
  return m;
}

// Numeric argument shorthand for the routine tables below.
Value N(double n) { return Value::Number(n); }

constexpr MenuRepeat kOnce = MenuRepeat::kOnce;
constexpr MenuRepeat kUntilEsc = MenuRepeat::kUntilEsc;
constexpr MenuRestore kNothing = MenuRestore::kNothing;

// Twelve items fill rows 4 to 15, one row above the window's bottom edge at 16. With kOnce and
// kNothing, the pass ends after one item or Esc, and the screen is left as the routine left it.
Menu BuildCadastro() {
  return MakeMenu(
      "Cadastro", 3, 19, 16, 50, 4, 21, kOnce, kNothing,
      {
          Item('1', "Licitação"_cp, "Cadastra abertura de Processo Licitatório"_cp, "CADASTRO"),
          Item('2', "Edita Licitação"_cp, "Edita dados da abertura de Processo Licitatório"_cp,
               "ALTERA"),
          Item('3', "PCM/PPS", "Registra os itens do PCM/PPS, Contas contábeis e valor estimado"_cp,
               "PCMPPS"),
          Item('4', "Responsável"_cp,
               "Informa o responsável pela fundamentação das Dispensas e Inexigibilidades"_cp,
               "RESPONSA"),
          Item('5', "Gestor e Fiscal", "Cadastra o gestor e o fiscal do contrato", "GESTAO"),
          Saving(Item('6', "Empresas", "Cadastrar, editar ou deletar empresas", "CADEMP")),
          Item('7', "Licitantes Interessados",
               "Cadastro de empresas interessadas em cada licitação"_cp, "CADLIC"),
          Item('8', "Grupos", "Cadastro de grupos de atividades econômicas de fornecedores"_cp,
               "CADFOR", {N(1)}),
          Item('9', "Sub-grupos",
               "Cadastro de sub-grupos de atividades econômicas de fornecedores"_cp, "CADFOR",
               {N(2)}),
          Item('A', "Aditivos e Garantias", "Cadastro de Termos Aditivos e Garantias de Contratos",
               "TERMOS"),
          Item('B', "Usuários"_cp, "Cadastro de Usuários"_cp, "USERS"),
          Item('C', "Acesso", "Cadastro de Permissões de Acesso dos Grupos de Usuários"_cp,
               "ACESSOUS"),
      });
}

// Two items on rows 5 and 6 inside a window of rows 4 to 7, each 35 - 20 - 1 = 14 columns wide.
Menu BuildAndamento() {
  return MakeMenu(
      "Andamento", 4, 19, 7, 35, 5, 20, kOnce, kNothing,
      {
          Item('1', "Licitação"_cp, "Registra andamento da licitação, fase interna e externa."_cp,
               "POSICAO"),
          Item('2', "Contrato", "Registra o estágio de execução dos contratos vigentes."_cp,
               "EXECTR"),
      });
}

// Unlike its siblings, Resultado restores the main menu's screen that was saved when the entry was
// chosen.
Menu BuildResultado() {
  return MakeMenu(
      "Resultado", 5, 19, 9, 43, 6, 21, kOnce, MenuRestore::kMainScreen,
      {
          Item('1', "Licitação"_cp,
               "Cadastra empresas participantes e vencedoras dos certames, contratos etc.",
               "EMPRESAS"),
          Item('2', "Ordens parciais",
               "Cadastra Ordem de Compra/Serviço com valores empenhados parcialmente"_cp, "ODCODS"),
          Item('3', "Contratos de SRP",
               "Cadastra contratos originados de Atas de Registro de Preços"_cp, "SRP"),
      });
}

// Items are 42 - 21 - 1 = 20 columns wide.
Menu BuildEmail() {
  return MakeMenu(
      "Email", 6, 19, 10, 42, 7, 21, kOnce, kNothing,
      {
          Item('1', "Licitantes",
               "Envia email para os interessados no certame, como esclarecimentos etc.", "EMAILIC"),
          Item('2', "Orçamento"_cp, "Solicita orçamento para fornecedores por email."_cp,
               "ORCAMENTO"),
          Item('3', "Ato Convocatório"_cp,
               "Envia edital ou solicitação de cotação para fornecedores por email."_cp, "COTACAO"),
      });
}

// The nested menus are built first because the parent's Sub items hold them. All three repeat
// until Esc, so a consultation returns to its list. CONSULTA is shared by several items, each
// passing its own number.
Menu BuildConsulta() {
  Menu licitacao = MakeMenu(
      "Licitação"_cp, 9, 40, 12, 57, 10, 41, kUntilEsc, kNothing,
      {
          Item('1', "Situação"_cp, "Consulta situação das licitações deflagradas no ano"_cp,
               "CONSULTA", {N(2)}),
          Item('2', "Prioridades", "Define a prioridade de processo em andamento", "CONPRIORI"),
      });
  // Three items on rows 14 to 16 inside a window of rows 13 to 17.
  Menu contratos = MakeMenu(
      "Contratos", 13, 40, 17, 61, 14, 41, kUntilEsc, kNothing,
      {
          Item('1', "Vigentes", "Consulta contratos vigentes com valores atuais", "CONTRATOS"),
          Item('2', "Termos Aditivos", "Consulta Termos Aditivos", "CONTA"),
          Item('3', "Garantias", "Consulta garantias de contratos", "CONGRT"),
      });
  // Seven items on rows 8 to 14 inside a window of rows 7 to 15.
  return MakeMenu(
      "Consulta", 7, 19, 15, 41, 8, 21, kUntilEsc, kNothing,
      {
          Item('1', "Licitantes", "Consulta empresas licitantes", "CONSULTA", {N(1)}),
          Sub('2', "Licitação"_cp, "Consulta situação das licitações e definição de prioridades"_cp,
              licitacao),
          Item('3', "Empresas", "Consulta cadastro de empresas", "CONSULTA", {N(3)}),
          Item('4', "Especializadas", "Consulta cadastro de empresas por especialidade", "CONSULTA",
               {N(4)}),
          Item('5', "Fornecedores", "Consulta fornecedores", "CONSULTA", {N(5)}),
          Item('6', "Interessados", "Consulta interessados na licitação"_cp, "CADLIC"),
          Sub('7', "Contratos", "Consulta contratos vigentes na tela", contratos),
      });
}

// Five child menus are built before the parent; sintetico sits two levels deep, under andamento.
Menu BuildRelatorios() {
  Menu sintetico = MakeMenu(
      "Sintético"_cp, 9, 52, 12, 67, 10, 53, kOnce, kNothing,
      {
          Item('1', "Por data", "Classificação por data da situação"_cp, "RLTPOSS", {N(2)}),
          Item('2', "Por local", "Classificação por local e data da situação"_cp, "RLTPOSS",
               {N(5)}),
      });
  Menu andamento = MakeMenu(
      "Andamento", 9, 36, 13, 53, 10, 37, kOnce, kNothing,
      {
          Sub('1', "Sintético"_cp, "Quadro resumo com a posição atual"_cp, sintetico),
          Item('2', "Detalhado", "Relatório detalhado com a posição atual"_cp, "RLTPOS", {N(1)}),
          Item('3', "Analítico"_cp, "Relatório detalhado com a posição completa"_cp, "RLTPOS",
               {N(2)}),
      });
  // RLTPOS is shared with the andamento menu, which passes 1 and 2, while this one passes 3.
  Menu concluidos =
      MakeMenu("Concluídos"_cp, 10, 36, 13, 53, 11, 37, kOnce, kNothing,
               {
                   Item('1', "Sintético"_cp, "Relatório resumido"_cp, "RLTSCONC"),
                   Item('2', "Analítico"_cp, "Relatório detalhado"_cp, "RLTPOS", {N(3)}),
               });
  Menu todos = MakeMenu(
      "Todos", 10, 36, 13, 59, 11, 37, kOnce, kNothing,
      {
          Item('1', "Todos", "Relatório de todos os processos deflagrados no ano"_cp, "RLTODOS"),
          Item('2', "Listagem em Excel", "Listagem resumida de todos os processos em Excel",
               "RLTLISTAXL"),
      });
  // Like Resultado, Auditoria puts back the main menu's screen when it is left.
  Menu auditoria =
      MakeMenu("Auditoria", 12, 36, 16, 62, 13, 37, kOnce, MenuRestore::kMainScreen,
               {
                   Item('1', "Dispensa e Inex", "Apenas Dispensa de Licitação e Inexigibilidade"_cp,
                        "RLTAUDI", {N(1)}),
                   Item('2', "Demais processos",
                        "Todos os processos, exceto Dispensa e Inexigibilidade", "RLTAUDI", {N(2)}),
                   Item('3', "Todos juntos 1 e 2", "Relatório completo dirigido à auditoria"_cp,
                        "RLTAUDI", {N(3)}),
               });
  // kUnder restores only the screen under this window when it is left. Eight items fill rows 12 to
  // 19 inside a bottom edge of 20.
  Menu contratos = MakeMenu(
      "Contratos", 11, 36, 20, 59, 12, 37, kOnce, MenuRestore::kUnder,
      {
          Item('1', "Por nº CTR"_cp, "Por ordem de numeração dos contratos"_cp, "CONTRATO", {N(1)}),
          Item('2', "Por empresa", "Por ordem alfabética de empresa contratada"_cp, "CONTRATO",
               {N(2)}),
          Item('3', "Por objeto", "Por ordem alfabética de objeto contratual"_cp, "CONTRATO",
               {N(3)}),
          Item('4', "Por término"_cp, "Por ordem de data final do contrato", "CONTRATO", {N(4)}),
          Item('5', "Publicação"_cp, "Publicação de extrato dos contratos no DOU"_cp, "CONTRATO",
               {N(5)}),
          Item('6', "Por Estágio"_cp, "Por ordem de estágio de execução do contrato"_cp, "CONTRATO",
               {N(6)}),
          Item('7', "Termos Aditivos", "Lista todos os Termos Aditivos", "RELTAS"),
          Item('8', "Contratos SRP", "Lista contratos oriundos de Atas de SRP", "RLTSRP"),
      });
  // Thirteen items fill rows 9 to 21, and kUntilEsc shows the list again after each one. The width
  // is 37 - 20 - 1 = 16, so " 1. Andamento" (13 characters) is padded to 15 and then ends with
  // ">".
  return MakeMenu(
      "Relatórios"_cp, 8, 19, 22, 37, 9, 20, kUntilEsc, kNothing,
      {
          Sub('1', "Andamento", "Relatório sobre os processos que estão em andamento"_cp,
              andamento),
          Sub('2', "Concluídos"_cp, "Só os processos de licitação com resultado, já concluído"_cp,
              concluidos),
          Sub('3', "Todos", "Lista todos os Processos de Licitação existentes concluídos ou não"_cp,
              todos),
          Sub('4', "Auditoria", "Relatórios por período e estágio de execução do contrato"_cp,
              auditoria),
          Item('5', "Mensal",
               "Lista os processos deflagrados, em andamento e fechados em determinado mês"_cp,
               "RLTMES"),
          Special('6', "À Empenhar"_cp, "Lista todos os Processos de Licitação à Empenhar"_cp,
                  ItemAction::kEmpenhar),
          Item('7', "Período"_cp, "Lista o nº e valor dos processos deflagrados no período"_cp,
               "RLTSIMPLES"),
          Item('8', "Modalidades", "Total de modalidades deflagradas no período"_cp, "RLTMOD"),
          Item('9', "Por Demanda",
               "Mostra a demanda de processos e recursos financeiros dos setores", "RLTMODC"),
          Item('A', "Ordens",
               "Mostra as Ordens de Compra/Serviço (autorizações de despesa) emitidas"_cp,
               "RLTCTR"),
          Sub('B', "Contratos", "Relatório dos contratos assinados"_cp, contratos),
          Item('C', "Controle", "Controle dos registros do arquivo - Campos pendentes", "CONTROLE"),
          Item('D', "Sessão"_cp, "Lista a data de todas as licitações marcadas"_cp, "SESSAO"),
      });
}

// Reindexar and Compactar are carried out by RunItem with their status discarded. Backup is the
// only item that passes a logical argument.
Menu BuildAuxiliares() {
  return MakeMenu(
      "Auxiliares", 11, 19, 20, 39, 12, 21, kOnce, kNothing,
      {
          Special('1', "Reindexar", "Corrige problemas de relacionamento entre banco de dados",
                  ItemAction::kReindex),
          Special('2', "Compactar",
                  "Apaga registros deletados permanentemente, liberando espaço"_cp,
                  ItemAction::kPack),
          Item('3', "Exportar", "Exporta informações para o Portal da Transparência"_cp, "TRANSP"),
          Saving(Item('4', "Instituição"_cp, "Cadastro da Instituição"_cp, "CONFIG")),
          Saving(Item('5', "Backup", "Realiza backup do banco de dados", "BACKUP",
                      {Value::Logical(true)})),
          Saving(Item('6', "Restaura", "Restaura backup", "RESTORE")),
          Item('7', "Atualização"_cp,
               "Verifica se existe atualização do sistema disponível na internet"_cp, "CHECKVER"),
          Item('8', "Webservice", "Consulta os créditos do seu plano de webservice"_cp, "CREDITOS"),
      });
}

// Eight entries fill rows 4 to 11 inside a window of rows 3 to 12, each 20 - 3 - 1 = 16 wide.
// Cadastro and Resultado need INSERIR, Relatórios needs IMPRIMIR, Auxiliares needs group "001",
// and the rest need CONSULTAR.
Menu BuildMain() {
  return MakeMenu(
      "MENU PRINCIPAL", 3, 1, 12, 20, 4, 3, kOnce, kNothing,
      {
          Entry(Sub('1', "Cadastro", "Cadastra licitação."_cp, BuildCadastro()),
                EntryRight::kInserir),
          Entry(Sub('2', "Andamento", "Registra andamento da licitação ou contrato."_cp,
                    BuildAndamento()),
                EntryRight::kConsultar),
          Entry(Sub('3', "Resultado", "Registra resultado da licitação."_cp, BuildResultado()),
                EntryRight::kInserir),
          Entry(Sub('4', "Email", "Envia email para empresas cadastradas.", BuildEmail()),
                EntryRight::kConsultar),
          Entry(
              Sub('5', "Consulta", "Consulta dinâmica de informações na tela."_cp, BuildConsulta()),
              EntryRight::kConsultar),
          Entry(
              Sub('6', "Relatórios"_cp, "Emissão de relatórios do sistema."_cp, BuildRelatorios()),
              EntryRight::kImprimir),
          Entry(Special('7', "Exercício"_cp, "Muda Exercício corrente, ano de trabalho."_cp,
                        ItemAction::kExercicio),
                EntryRight::kConsultar),
          Entry(Sub('8', "Auxiliares", "Reindexar, compactar etc.", BuildAuxiliares()),
                EntryRight::kSupervisorGroup),
      });
}

}  // namespace

// The function-local static is built once, on the first call, and lives until exit. Every sub-menu
// stays alive through the shared_ptrs of the items that hold it.
const MenuDef& MainMenu() {
  static const Menu menu = BuildMain();
  return *menu;
}

// Lengths are counted in bytes. The _cp labels are code page 850, one byte per character, so bytes
// equal columns.
std::string ItemText(const MenuDef& menu, const MenuItemDef& item) {
  std::string text = std::string(" ") + item.key + ". " + item.label;
  const int width = menu.width();
  const bool more = item.action == ItemAction::kSubMenu;
  // For example, in the main menu (width 16), " 1. Cadastro" is 12 characters; it is padded to 15
  // and then given ">" to reach 16. A text already at or past room is left as it is, and ">"
  // follows it directly.
  const int room = more ? width - 1 : width;
  if (static_cast<int>(text.size()) < room) text.resize(room, ' ');
  if (more) text += '>';
  return text;
}

bool EntryAllowed(EntryRight right, const ui::GroupRights& rights) {
  // Each right maps to one flag of the group, except the supervisor case, which compares the group
  // code as text and accepts only an exact "001".
  switch (right) {
    case EntryRight::kNone:
      return true;
    case EntryRight::kConsultar:
      return rights.consultar;
    case EntryRight::kInserir:
      return rights.inserir;
    case EntryRight::kImprimir:
      return rights.imprimir;
    case EntryRight::kSupervisorGroup:
      return rights.group == "001";
  }
  // Reached only for a value outside the enumerators.
  return false;
}

}  // namespace vendarim::shell
