// The main menu on the headless screen: every menu's items and hints as the
// user sees them, the routine each item runs, the rights of the entries,
// the working year, and what each pass puts back.

#include "shell/menu.h"

#include "runtime/access_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/cp850.h"
#include "shell/menu_test_util.h"
#include "term/keys.h"
#include "ui/tables.h"

namespace vendarim::shell {
namespace {

using namespace vendarim::literals;
using expr::Value;
using testing::MenuFixture;
using testing::Snapshot;

// ---- Items and hints --------------------------------------------------------

struct ShownItem {
  // Text as the menu's data holds it, before padding: a blank, the item's key, a period, a blank
  // and the label. ShownText converts it to code page 850 before sizing it.
  std::string text;  // " K. label" (UTF-8)
  // When set, ShownText pads the text to one cell less than the menu width and puts ">" in the
  // last cell, so the label must fit in width minus one cells.
  bool more;         // ends with ">"
  std::string hint;  // UTF-8
};

// One menu's expected layout. The frame runs from (top, left) to (bottom, right), both corners
// inclusive. Item k sits at (row + k, col) and its highlight spans width cells. Main menu: frame
// rows 3..12 and columns 1..20, items on rows 4..11 from column 3, 16 cells wide.
struct ShownMenu {
  std::string name;
  std::string path;              // keys typed from the main menu
  int top, left, bottom, right;  // the framed window
  // row and col are the screen cell of the first item. The test assumes the items fill every row
  // between the frame's top and bottom.
  int row, col, width;
  std::vector<ShownItem> items;
};

// Expected screen for every menu reachable from the main menu, nested ones included. A path of up
// to three keys opens a nested menu: "611" opens Relatórios, then Andamento, then Sintético. Each
// row's coordinates and texts are what the tests compare cell by cell.
std::vector<ShownMenu> Menus() {
  return {
      {"main",
       "",
       3,
       1,
       12,
       20,
       4,
       3,
       16,
       {{" 1. Cadastro", true, "Cadastra licitação."},
        {" 2. Andamento", true, "Registra andamento da licitação ou contrato."},
        {" 3. Resultado", true, "Registra resultado da licitação."},
        {" 4. Email", true, "Envia email para empresas cadastradas."},
        {" 5. Consulta", true, "Consulta dinâmica de informações na tela."},
        {" 6. Relatórios", true, "Emissão de relatórios do sistema."},
        {" 7. Exercício", false, "Muda Exercício corrente, ano de trabalho."},
        {" 8. Auxiliares", true, "Reindexar, compactar etc."}}},
      {"Cadastro",
       "1",
       3,
       19,
       16,
       50,
       4,
       21,
       28,
       {{" 1. Licitação", false, "Cadastra abertura de Processo Licitatório"},
        {" 2. Edita Licitação", false, "Edita dados da abertura de Processo Licitatório"},
        {" 3. PCM/PPS", false, "Registra os itens do PCM/PPS, Contas contábeis e valor estimado"},
        {" 4. Responsável", false,
         "Informa o responsável pela fundamentação das Dispensas e Inexigibilidades"},
        {" 5. Gestor e Fiscal", false, "Cadastra o gestor e o fiscal do contrato"},
        {" 6. Empresas", false, "Cadastrar, editar ou deletar empresas"},
        {" 7. Licitantes Interessados", false,
         "Cadastro de empresas interessadas em cada licitação"},
        {" 8. Grupos", false, "Cadastro de grupos de atividades econômicas de fornecedores"},
        {" 9. Sub-grupos", false,
         "Cadastro de sub-grupos de atividades econômicas de fornecedores"},
        {" A. Aditivos e Garantias", false, "Cadastro de Termos Aditivos e Garantias de Contratos"},
        {" B. Usuários", false, "Cadastro de Usuários"},
        {" C. Acesso", false, "Cadastro de Permissões de Acesso dos Grupos de Usuários"}}},
      {"Andamento",
       "2",
       4,
       19,
       7,
       35,
       5,
       20,
       14,
       {{" 1. Licitação", false, "Registra andamento da licitação, fase interna e externa."},
        {" 2. Contrato", false, "Registra o estágio de execução dos contratos vigentes."}}},
      {"Resultado",
       "3",
       5,
       19,
       9,
       43,
       6,
       21,
       21,
       {{" 1. Licitação", false,
         "Cadastra empresas participantes e vencedoras dos certames, contratos etc."},
        {" 2. Ordens parciais", false,
         "Cadastra Ordem de Compra/Serviço com valores empenhados parcialmente"},
        {" 3. Contratos de SRP", false,
         "Cadastra contratos originados de Atas de Registro de Preços"}}},
      {"Email",
       "4",
       6,
       19,
       10,
       42,
       7,
       21,
       20,
       {{" 1. Licitantes", false,
         "Envia email para os interessados no certame, como esclarecimentos etc."},
        {" 2. Orçamento", false, "Solicita orçamento para fornecedores por email."},
        {" 3. Ato Convocatório", false,
         "Envia edital ou solicitação de cotação para fornecedores por email."}}},
      {"Consulta",
       "5",
       7,
       19,
       15,
       41,
       8,
       21,
       19,
       {{" 1. Licitantes", false, "Consulta empresas licitantes"},
        {" 2. Licitação", true, "Consulta situação das licitações e definição de prioridades"},
        {" 3. Empresas", false, "Consulta cadastro de empresas"},
        {" 4. Especializadas", false, "Consulta cadastro de empresas por especialidade"},
        {" 5. Fornecedores", false, "Consulta fornecedores"},
        {" 6. Interessados", false, "Consulta interessados na licitação"},
        {" 7. Contratos", true, "Consulta contratos vigentes na tela"}}},
      {"Consulta/Licitação",
       "52",
       9,
       40,
       12,
       57,
       10,
       41,
       15,
       {{" 1. Situação", false, "Consulta situação das licitações deflagradas no ano"},
        {" 2. Prioridades", false, "Define a prioridade de processo em andamento"}}},
      {"Consulta/Contratos",
       "57",
       13,
       40,
       17,
       61,
       14,
       41,
       19,
       {{" 1. Vigentes", false, "Consulta contratos vigentes com valores atuais"},
        {" 2. Termos Aditivos", false, "Consulta Termos Aditivos"},
        {" 3. Garantias", false, "Consulta garantias de contratos"}}},
      {"Relatórios",
       "6",
       8,
       19,
       22,
       37,
       9,
       20,
       16,
       {{" 1. Andamento", true, "Relatório sobre os processos que estão em andamento"},
        {" 2. Concluídos", true, "Só os processos de licitação com resultado, já concluído"},
        {" 3. Todos", true, "Lista todos os Processos de Licitação existentes concluídos ou não"},
        {" 4. Auditoria", true, "Relatórios por período e estágio de execução do contrato"},
        {" 5. Mensal", false,
         "Lista os processos deflagrados, em andamento e fechados em determinado mês"},
        {" 6. À Empenhar", false, "Lista todos os Processos de Licitação à Empenhar"},
        {" 7. Período", false, "Lista o nº e valor dos processos deflagrados no período"},
        {" 8. Modalidades", false, "Total de modalidades deflagradas no período"},
        {" 9. Por Demanda", false,
         "Mostra a demanda de processos e recursos financeiros dos setores"},
        {" A. Ordens", false,
         "Mostra as Ordens de Compra/Serviço (autorizações de despesa) emitidas"},
        {" B. Contratos", true, "Relatório dos contratos assinados"},
        {" C. Controle", false, "Controle dos registros do arquivo - Campos pendentes"},
        {" D. Sessão", false, "Lista a data de todas as licitações marcadas"}}},
      {"Relatórios/Andamento",
       "61",
       9,
       36,
       13,
       53,
       10,
       37,
       15,
       {{" 1. Sintético", true, "Quadro resumo com a posição atual"},
        {" 2. Detalhado", false, "Relatório detalhado com a posição atual"},
        {" 3. Analítico", false, "Relatório detalhado com a posição completa"}}},
      {"Relatórios/Andamento/Sintético",
       "611",
       9,
       52,
       12,
       67,
       10,
       53,
       13,
       {{" 1. Por data", false, "Classificação por data da situação"},
        {" 2. Por local", false, "Classificação por local e data da situação"}}},
      {"Relatórios/Concluídos",
       "62",
       10,
       36,
       13,
       53,
       11,
       37,
       15,
       {{" 1. Sintético", false, "Relatório resumido"},
        {" 2. Analítico", false, "Relatório detalhado"}}},
      {"Relatórios/Todos",
       "63",
       10,
       36,
       13,
       59,
       11,
       37,
       21,
       {{" 1. Todos", false, "Relatório de todos os processos deflagrados no ano"},
        {" 2. Listagem em Excel", false, "Listagem resumida de todos os processos em Excel"}}},
      {"Relatórios/Auditoria",
       "64",
       12,
       36,
       16,
       62,
       13,
       37,
       24,
       {{" 1. Dispensa e Inex", false, "Apenas Dispensa de Licitação e Inexigibilidade"},
        {" 2. Demais processos", false, "Todos os processos, exceto Dispensa e Inexigibilidade"},
        {" 3. Todos juntos 1 e 2", false, "Relatório completo dirigido à auditoria"}}},
      {"Relatórios/Contratos",
       "6B",
       11,
       36,
       20,
       59,
       12,
       37,
       21,
       {{" 1. Por nº CTR", false, "Por ordem de numeração dos contratos"},
        {" 2. Por empresa", false, "Por ordem alfabética de empresa contratada"},
        {" 3. Por objeto", false, "Por ordem alfabética de objeto contratual"},
        {" 4. Por término", false, "Por ordem de data final do contrato"},
        {" 5. Publicação", false, "Publicação de extrato dos contratos no DOU"},
        {" 6. Por Estágio", false, "Por ordem de estágio de execução do contrato"},
        {" 7. Termos Aditivos", false, "Lista todos os Termos Aditivos"},
        {" 8. Contratos SRP", false, "Lista contratos oriundos de Atas de SRP"}}},
      {"Auxiliares",
       "8",
       11,
       19,
       20,
       39,
       12,
       21,
       17,
       {{" 1. Reindexar", false, "Corrige problemas de relacionamento entre banco de dados"},
        {" 2. Compactar", false, "Apaga registros deletados permanentemente, liberando espaço"},
        {" 3. Exportar", false, "Exporta informações para o Portal da Transparência"},
        {" 4. Instituição", false, "Cadastro da Instituição"},
        {" 5. Backup", false, "Realiza backup do banco de dados"},
        {" 6. Restaura", false, "Restaura backup"},
        {" 7. Atualização", false,
         "Verifica se existe atualização do sistema disponível na internet"},
        {" 8. Webservice", false, "Consulta os créditos do seu plano de webservice"}}},
  };
}

// Drops only trailing blanks, so the 80-column hint row, which is padded with spaces, can be
// compared with the bare hint.
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  // An all-blank row comes back empty.
  return s;
}

// One run per ShownMenu from Menus(), with the fixture's F12 snapshot binding in place.
class MenuTextTest : public MenuFixture, public ::testing::WithParamInterface<ShownMenu> {};

// An item's text as its menu shows it: padded to the menu's width, with ">"
// in the last column when it opens a further menu (code page 850).
std::string ShownText(const ShownMenu& m, const ShownItem& item) {
  // Converting first makes padding count single-byte code page 850 cells, not UTF-8 bytes. " 4.
  // Responsável" is 15 cells but 16 UTF-8 bytes, so padding the UTF-8 form would come out one cell
  // short.
  std::string text = base::Utf8ToCp850(item.text);
  // Main menu, width 16: " 1. Cadastro" (12 cells) is padded to 15, then ">" makes 16.
  if (item.more) {
    text.resize(m.width - 1, ' ');
    text += '>';
  } else {
    // resize also cuts a text longer than the width, so an overlong label would be compared
    // truncated.
    text.resize(m.width, ' ');
  }
  return text;
}

// Repeats one UTF-8 glyph n times in code page 850. It builds the frame's corners and lines, where
// each box glyph takes one byte per cell.
std::string Glyphs(const char* utf8, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += base::Utf8ToCp850(utf8);
  return out;
}

// Builds one snapshot per item. The path keys open the menu, then each F12 records the screen with
// the current item highlighted and Down moves the highlight to the next. Snapshot i therefore
// shows item i highlighted.
TEST_P(MenuTextTest, ShowsEveryItemWithItsHintWhenHighlighted) {
  const ShownMenu& m = GetParam();
  // The path holds UTF-8 keys such as "6B". They are fed as code page 850 text, like typing.
  Keys(base::Utf8ToCp850(m.path));
  // The last Down is followed by no F12, so wherever it leaves the highlight is never checked.
  for (size_t i = 0; i < m.items.size(); ++i) Keys({term::kKeyF12, term::kKeyDown});
  // Esc leaves each open menu: a report sub-menu goes straight back to
  // Relatórios, so at most two below the main menu there.
  size_t open = m.path.starts_with("6") ? std::min<size_t>(m.path.size(), 2) : m.path.size();
  // The extra Esc leaves the main menu so that RunMainMenu returns. Too few Escs would leave keys
  // unread, and the test would not end where expected.
  Keys(std::vector<int>(open + 1, term::kKeyEsc));
  RunMainMenu();
  // Exactly one snapshot per F12 fed. Any other snapshot, or a missed F12, fails here before the
  // per-item checks index snapshots_.
  ASSERT_EQ(snapshots_.size(), m.items.size());
  for (size_t i = 0; i < m.items.size(); ++i) {
    SCOPED_TRACE(m.name + " item " + std::to_string(i + 1));
    const Snapshot& s = snapshots_[i];
    const ShownItem& item = m.items[i];
    const std::string text = ShownText(m, item);
    // In this loop only the first cell's colour is checked for the other items. The full-window
    // loop below checks every cell.
    for (size_t j = 0; j < m.items.size(); ++j) {
      int row = m.row + static_cast<int>(j);
      if (j == i) {
        EXPECT_EQ(s.Text(row, m.col, m.width), text);
        EXPECT_EQ(s.Colour(row, m.col), "N/W");
      } else {
        EXPECT_EQ(s.Colour(row, m.col), "W+/BG");
      }
    }
    // The frame's top-left corner pins where the window is drawn.
    EXPECT_EQ(s.Text(m.top, m.left, 1), base::Utf8ToCp850("┌"));
    // Row 24 is the message row that the fixture set with SetMessageRow. It must hold the
    // highlighted item's hint and nothing else.
    EXPECT_EQ(TrimRight(s.rows[24]), base::Utf8ToCp850(item.hint));
    // The hint row keeps the W+/BG colour right up to its last column.
    EXPECT_EQ(s.Colour(24, 79), "W+/BG");

    // The whole window, cell by cell: the frame and the blank fill in
    // "W+/BG", every item's text in its place, only the highlighted one in
    // "N/W" across the menu's width.
    const int inner = m.right - m.left - 1;
    // inner is the number of columns between the two side bars. Cadastro: 50 - 19 - 1 = 30.
    for (int row = m.top; row <= m.bottom; ++row) {
      SCOPED_TRACE("row " + std::to_string(row));
      std::string want;
      // One colour per cell from left to right inclusive, that is inner + 2 cells counting both
      // bars.
      std::vector<std::string> colours(inner + 2, "W+/BG");
      if (row == m.top) {
        want = Glyphs("┌", 1) + Glyphs("─", inner) + Glyphs("┐", 1);
      } else if (row == m.bottom) {
        want = Glyphs("└", 1) + Glyphs("─", inner) + Glyphs("┘", 1);
      } else {
        std::string inside(inner, ' ');
        // k is the item index for this row. Rows outside 0..size-1 stay blank inside the bars.
        const int k = row - m.row;
        if (k >= 0 && k < static_cast<int>(m.items.size())) {
          // The inside string begins one column after the left bar, hence the offset col - left -
          // 1. Main menu: 3 - 1 - 1 = 1, so one blank precedes each item, 16 cells of text follow,
          // and one blank remains before the right bar (18 inner columns).
          inside.replace(m.col - m.left - 1, m.width, ShownText(m, m.items[k]));
          if (k == static_cast<int>(i)) {
            // Colour indices count from the left bar as 0. Main menu item cells 3..18 become
            // indices 2..17.
            for (int c = m.col; c < m.col + m.width; ++c) colours[c - m.left] = "N/W";
          }
        }
        want = Glyphs("│", 1) + inside + Glyphs("│", 1);
      }
      // Both sides are converted to UTF-8 only so that a failure prints readable box glyphs. The
      // comparison is the same either way.
      EXPECT_EQ(base::Cp850ToUtf8(s.Text(row, m.left, inner + 2)), base::Cp850ToUtf8(want));
      std::vector<std::string> shown;
      // Collects the colour of every cell in the row, bars included, to compare in one go with the
      // expected vector.
      for (int c = m.left; c <= m.right; ++c) shown.push_back(s.Colour(row, c));
      EXPECT_EQ(shown, colours);
    }
  }
}

// Test names are built from the menu's name, keeping only alphanumeric bytes so that "/" and
// spaces drop out. The unsigned char cast keeps isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Menus, MenuTextTest, ::testing::ValuesIn(Menus()), [](const auto& info) {
  std::string n;
  for (char c : info.param.name)
    if (isalnum(static_cast<unsigned char>(c))) n += c;
  return n;
});

// ---- Dispatch ---------------------------------------------------------------

struct Call {
  std::string keys;       // UTF-8 typed from the main menu
  std::vector<int> more;  // keys after them
  std::string routine;
  std::vector<double> args;
};

// Each routine an item can call is replaced in the interpreter's registry with a recorder.
// Choosing an item then leaves a text such as "CADFOR(1)" in calls_ instead of running the
// routine.
class MenuDispatchTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    auto& registry = expr::Interpreter::Get().registry();
    for (const char* name :
         {"CADASTRO",   "ALTERA",   "PCMPPS",  "RESPONSA",  "GESTAO",     "CADEMP",   "CADLIC",
          "CADFOR",     "TERMOS",   "USERS",   "ACESSOUS",  "POSICAO",    "EXECTR",   "EMPRESAS",
          "ODCODS",     "SRP",      "EMAILIC", "ORCAMENTO", "COTACAO",    "CONSULTA", "CONPRIORI",
          "CONTRATOS",  "CONTA",    "CONGRT",  "RLTPOS",    "RLTPOSS",    "RLTSCONC", "RLTODOS",
          "RLTLISTAXL", "RLTAUDI",  "RLTMES",  "RLTNE",     "RLTSIMPLES", "RLTMOD",   "RLTMODC",
          "RLTCTR",     "CONTRATO", "RELTAS",  "RLTSRP",    "CONTROLE",   "SESSAO",   "TRANSP",
          "CONFIG",     "BACKUP",   "RESTORE", "CHECKVER",  "CREDITOS"}) {
      // A std::string copy of the name is captured by value, so every recorder keeps its own name.
      std::string n = name;
      registry.Register(n, [this, n](expr::Args args) -> Result<Value> {
        std::string call = n + "(";
        for (size_t i = 0; i < args.size(); ++i) {
          if (i) call += ",";
          const Value& v = args[i];
          // Numbers are written truncated to int and logicals as .T. or .F.; any other kind of
          // value shows as "?". A call with 1 gives "CADFOR(1)", and a call with true gives
          // "BACKUP(.T.)".
          call += v.is_number()    ? std::to_string(static_cast<int>(v.number()))
                  : v.is_logical() ? std::string(v.logical() ? ".T." : ".F.")
                                   : std::string("?");
        }
        // The call is recorded in order, and an empty Value is returned as the routine's result.
        calls_.push_back(call + ")");
        return Value();
      });
    }
  }
  // Calls in the order they happened. Tests that run several passes compare the whole sequence.
  std::vector<std::string> calls_;
};

TEST_F(MenuDispatchTest, EveryItemCallsItsRoutineWithItsArguments) {
  // Each case gives the keys typed from the main menu and the single call expected. "6111" goes
  // Relatórios, Andamento, Sintético, Por data and gives RLTPOSS(2). "56" gives CADLIC(), the same
  // routine as Cadastro's item 7.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"11", "CADASTRO()"},   {"12", "ALTERA()"},      {"13", "PCMPPS()"},
      {"14", "RESPONSA()"},   {"15", "GESTAO()"},      {"16", "CADEMP()"},
      {"17", "CADLIC()"},     {"18", "CADFOR(1)"},     {"19", "CADFOR(2)"},
      {"1A", "TERMOS()"},     {"1B", "USERS()"},       {"1C", "ACESSOUS()"},
      {"21", "POSICAO()"},    {"22", "EXECTR()"},      {"31", "EMPRESAS()"},
      {"32", "ODCODS()"},     {"33", "SRP()"},         {"41", "EMAILIC()"},
      {"42", "ORCAMENTO()"},  {"43", "COTACAO()"},     {"51", "CONSULTA(1)"},
      {"521", "CONSULTA(2)"}, {"522", "CONPRIORI()"},  {"53", "CONSULTA(3)"},
      {"54", "CONSULTA(4)"},  {"55", "CONSULTA(5)"},   {"56", "CADLIC()"},
      {"571", "CONTRATOS()"}, {"572", "CONTA()"},      {"573", "CONGRT()"},
      {"6111", "RLTPOSS(2)"}, {"6112", "RLTPOSS(5)"},  {"612", "RLTPOS(1)"},
      {"613", "RLTPOS(2)"},   {"621", "RLTSCONC()"},   {"622", "RLTPOS(3)"},
      {"631", "RLTODOS()"},   {"632", "RLTLISTAXL()"}, {"641", "RLTAUDI(1)"},
      {"642", "RLTAUDI(2)"},  {"643", "RLTAUDI(3)"},   {"65", "RLTMES()"},
      {"67", "RLTSIMPLES()"}, {"68", "RLTMOD()"},      {"69", "RLTMODC()"},
      {"6A", "RLTCTR()"},     {"6B1", "CONTRATO(1)"},  {"6B2", "CONTRATO(2)"},
      {"6B3", "CONTRATO(3)"}, {"6B4", "CONTRATO(4)"},  {"6B5", "CONTRATO(5)"},
      {"6B6", "CONTRATO(6)"}, {"6B7", "RELTAS()"},     {"6B8", "RLTSRP()"},
      {"6C", "CONTROLE()"},   {"6D", "SESSAO()"},      {"83", "TRANSP()"},
      {"84", "CONFIG()"},     {"85", "BACKUP(.T.)"},   {"86", "RESTORE()"},
      {"87", "CHECKVER()"},   {"88", "CREDITOS()"},
  };
  for (const auto& [keys, call] : cases) {
    SCOPED_TRACE(keys);
    // Cleared per case, so each case sees only its own calls.
    calls_.clear();
    Keys(keys);
    // Esc for each menu still open after the routine: Consulta (and its own
    // sub-menus) and Relatórios stay, every other entry ends the pass; one
    // more leaves the main menu.
    int open = keys[0] == '5' ? static_cast<int>(keys.size()) - 1 : keys[0] == '6' ? 1 : 0;
    Keys(std::vector<int>(open + 1, term::kKeyEsc));
    RunMainMenu();
    // Exactly one call. A routine called twice, a different routine or a different argument fails.
    EXPECT_EQ(calls_, std::vector<std::string>{call});
  }
}

// "66" opens À Empenhar. Three passes follow: Enter takes the first choice and gives RLTNE(1);
// Right then Enter takes the second and gives RLTNE(2); Esc at the choice calls nothing.
TEST_F(MenuDispatchTest, AEmpenharAsksForTheModelAndEscRunsNothing) {
  // Relatórios stays after each choice: Esc leaves it, then the main menu.
  Keys({'6', '6', term::kKeyEnter, term::kKeyEsc, term::kKeyEsc});
  RunMainMenu();
  Keys({'6', '6', term::kKeyRight, term::kKeyEnter, term::kKeyEsc, term::kKeyEsc});
  RunMainMenu();
  // The first Esc leaves the choice itself, the next two leave Relatórios and the main menu.
  Keys({'6', '6', term::kKeyEsc, term::kKeyEsc, term::kKeyEsc});
  RunMainMenu();
  EXPECT_EQ(calls_, (std::vector<std::string>{"RLTNE(1)", "RLTNE(2)"}));
}

TEST_F(MenuDispatchTest, ConsultaAndRelatoriosStayUntilEscOthersEndThePass) {
  // Two items in a row from Consulta and Relatórios; Cadastro ends the pass
  // after one, so the second "1" chooses Cadastro again from the main menu.
  Keys("5153");
  Keys({term::kKeyEsc, term::kKeyEsc});
  RunMainMenu();
  // Relatórios likewise runs Mensal and Período from one opening.
  Keys("657");
  Keys({term::kKeyEsc, term::kKeyEsc});
  RunMainMenu();
  // Cadastro closes after each item, so these keys make three trips from the main menu: "11", "11"
  // and "12". A single Esc then leaves the main menu.
  Keys("111112");
  Keys({term::kKeyEsc});
  RunMainMenu();
  // Both the order across passes and the absence of any extra call are checked.
  EXPECT_EQ(calls_,
            (std::vector<std::string>{"CONSULTA(1)", "CONSULTA(5)", "CONSULTA(3)", "RLTMES()",
                                      "RLTSIMPLES()", "CADASTRO()", "CADASTRO()", "ALTERA()"}));
}

// The note is held for 3 seconds or until a key, which stays for the menu:
// the entry and item typed ahead after it run too.
TEST_F(MenuFixture, AnItemWhoseRoutineIsNotThereYetSaysSoOnTheMessageBar) {
  // Message-bar text at each 3-second wait. No routine is registered here, so Cadastro's items
  // find none.
  std::vector<std::string> held;
  // The watcher sees every timed wait, but only waits of 3 seconds record row 24 as UTF-8.
  backend_->WatchWaits([&](double seconds) {
    if (seconds == 3) held.push_back(base::Cp850ToUtf8(backend_->Text(24)));
  });
  // The second "1" cuts the first note short and, kept for the menu, opens Cadastro again. "2"
  // then chooses Edita Licitação, whose note is the second one.
  Keys({'1', '1', '1', '2', term::kKeyEsc});
  RunMainMenu();
  // The callback captures held by reference, so it is removed before held goes out of scope.
  backend_->WatchWaits(nullptr);
  // Exactly two notes, one per item chosen.
  ASSERT_EQ(held.size(), 2u);
  EXPECT_NE(held[0].find("Rotina CADASTRO ainda não disponível nesta versão."), std::string::npos)
      << held[0];
  EXPECT_NE(held[1].find("Rotina ALTERA ainda não disponível nesta versão."), std::string::npos)
      << held[1];
  // Every fed key was read. The key that ended a wait was neither dropped nor left over.
  EXPECT_EQ(backend_->PendingKeys(), 0);
}

// ---- Rights -----------------------------------------------------------------

struct RightsCase {
  std::string name;
  std::string group;  // the user's group
  // When false, no group record is added, so the user's group code matches no record.
  bool group_exists;
  bool consultar, inserir, alterar, excluir, imprimir;
  // Listed in ascending key order, because reached is built by the loop over '1'..'8'.
  std::string reachable;  // the entries (keys) that open
};

// One run per RightsCase, on the fixture's data folder with the supervisor logged in until LogInAs
// switches user.
class MenuRightsTest : public MenuFixture, public ::testing::WithParamInterface<RightsCase> {};

// What an entry shows when it opened: the first item of its sub-menu, or
// the working-year prompt.
const std::map<char, std::pair<int, std::string>> kOpened = {
    {'1', {4, " 1. Licitação"}},     {'2', {5, " 1. Licitação"}},  {'3', {6, " 1. Licitação"}},
    {'4', {7, " 1. Licitantes"}},    {'5', {8, " 1. Licitantes"}}, {'6', {9, " 1. Andamento"}},
    {'7', {10, "ANO DE TRABALHO:"}}, {'8', {12, " 1. Reindexar"}},
};

TEST_P(MenuRightsTest, EntriesOpenOnlyWithTheirRight) {
  const RightsCase& c = GetParam();
  // Group "001" already exists, since the seek below must find it, so it is rewritten rather than
  // added.
  if (c.group_exists && c.group != "001") {
    AddGroup(c.group, c.consultar, c.inserir, c.alterar, c.excluir, c.imprimir);
  }
  if (c.group == "001") {
    // The supervisor group with the rights of this case.
    dbf::WorkAreas& areas = ui::TheWorkAreas();
    // Selects GU and seeks "001". LockReg comes before the field writes and Unlock after.
    ASSERT_TRUE(areas.SelectAlias("GU").ok());
    ASSERT_TRUE(areas.Current()->Seek(Value::Text("001")).ok());
    ASSERT_TRUE(ui::LockReg());
    for (const auto& [f, v] : std::vector<std::pair<const char*, bool>>{{"CONSULTAR", c.consultar},
                                                                        {"INSERIR", c.inserir},
                                                                        {"ALTERAR", c.alterar},
                                                                        {"EXCLUIR", c.excluir},
                                                                        {"IMPRIMIR", c.imprimir}}) {
      ASSERT_TRUE(areas.Current()->PutField(f, Value::Logical(v)).ok());
    }
    ASSERT_TRUE(areas.Current()->Unlock().ok());
  }
  // The user joins the case's group. LogInAs then only sets XOPERADOR to that user's code.
  AddUser("002", "MARIA", c.group);
  LogInAs("002");
  std::string reached;
  // Each entry is tried in its own pass with a fresh snapshot list.
  for (char entry = '1'; entry <= '8'; ++entry) {
    snapshots_.clear();
    // F12 takes the snapshot at the first key wait after the entry key: inside the opened sub-menu
    // or prompt, or wherever a refusal leaves the program.
    Keys({entry, term::kKeyF12});
    // Esc leaves the entry when it opened, then the main menu.
    if (c.reachable.find(entry) != std::string::npos) Keys({term::kKeyEsc});
    Keys({term::kKeyEsc});
    RunMainMenu();
    // Exactly one snapshot per entry.
    ASSERT_EQ(snapshots_.size(), 1u) << entry;
    const Snapshot& s = snapshots_[0];
    const auto& [row, text] = kOpened.at(entry);
    // The column of the first item as given by Menus(): Andamento's and Relatórios' windows put
    // items at 20, the others and the year prompt at 21.
    int col = entry == '7' ? 21 : (entry == '2' || entry == '6' ? 20 : 21);
    const std::string shown = base::Utf8ToCp850(text);
    // An entry counts as reached only when its first item, or the prompt text, sits at the
    // expected cell.
    if (s.Text(row, col, static_cast<int>(shown.size())) == shown) reached += entry;
    // Auxiliares refused must show the supervisor-only message and "ACESSO NEGADO". Any other
    // entry, opened or not, must show neither.
    if (entry == '8' && reached.find('8') == std::string::npos) {
      // The refusal of Auxiliares is said in a box; the others are silent.
      EXPECT_TRUE(s.Shows("Só o Supervisor tem acesso a esta área do sistema"_cp));
      EXPECT_TRUE(s.Shows("ACESSO NEGADO"));
    } else {
      EXPECT_FALSE(s.Shows("ACESSO NEGADO")) << entry;
    }
  }
  // The whole set of entries that opened must match, in order.
  EXPECT_EQ(reached, c.reachable);
}

// By these cases: consult opens 2, 4, 5 and 7; insert opens 1 and 3; print opens 6; change and
// delete open nothing; all rights open 1 to 7. Auxiliares opens only for group 001, even without
// rights. A group with no record opens nothing, since its flags are never stored.
INSTANTIATE_TEST_SUITE_P(
    Groups, MenuRightsTest,
    ::testing::Values(
        RightsCase{"NoRights", "002", true, false, false, false, false, false, ""},
        RightsCase{"ConsultOnly", "002", true, true, false, false, false, false, "2457"},
        RightsCase{"InsertOnly", "002", true, false, true, false, false, false, "13"},
        RightsCase{"PrintOnly", "002", true, false, false, false, false, true, "6"},
        RightsCase{"ChangeAndDeleteOnly", "002", true, false, false, true, true, false, ""},
        RightsCase{"AllRightsOtherGroup", "002", true, true, true, true, true, true, "1234567"},
        RightsCase{"SupervisorGroupWithoutRights", "001", true, false, false, false, false, false,
                   "8"},
        RightsCase{"SupervisorGroupAllRights", "001", true, true, true, true, true, true,
                   "12345678"},
        RightsCase{"GroupMissing", "009", false, true, true, true, true, true, ""}),
    [](const auto& info) { return info.param.name; });

// ---- Working year -----------------------------------------------------------

TEST_F(MenuFixture, ExercicioChangesTheYearAndTheNextFrameShowsIt) {
  // "7" opens Exercício and "2031" is typed. Enter accepts it, F12 snapshots the main menu on its
  // next wait, and Esc leaves.
  Keys("72031");
  Keys({term::kKeyEnter, term::kKeyF12, term::kKeyEsc});
  RunMainMenu();
  // The new year must reach both the public XANO and the ANO stored in the settings table.
  EXPECT_EQ(expr::Interpreter::Get().names().Text("XANO"), "2031");
  EXPECT_EQ(StoredYear(), "2031");
  ASSERT_EQ(snapshots_.size(), 1u);
  // Row 23 shows the year on the first frame drawn after the change.
  EXPECT_EQ(snapshots_[0].Text(23, 0, 14), "Exercício 2031"_cp);
}

TEST_F(MenuFixture, ExercicioWindowAndEscKeepsTheYear) {
  // F12 snapshots the year prompt. "19" is typed, then Esc cancels the prompt and a second Esc
  // leaves the main menu.
  Keys({'7', term::kKeyF12, '1', '9', term::kKeyEsc, term::kKeyEsc});
  RunMainMenu();
  ASSERT_EQ(snapshots_.size(), 1u);
  // The prompt offers the current year, 2026 from the fixture's LogIn. Its frame's corners are at
  // (9, 19) and (11, 45).
  EXPECT_EQ(snapshots_[0].Text(10, 21, 21), "ANO DE TRABALHO: 2026");
  EXPECT_EQ(snapshots_[0].Text(9, 19, 1), base::Utf8ToCp850("┌"));
  EXPECT_EQ(snapshots_[0].Text(11, 45, 1), base::Utf8ToCp850("┘"));
  // The item chosen by its key is the highlighted one: its hint is on the
  // hint row, not the first item's.
  std::string hint = "Muda Exercício corrente, ano de trabalho."_cp;
  EXPECT_EQ(snapshots_[0].Text(24, 0, 80),
            hint + std::string(80 - hint.size(), ' '));
  EXPECT_EQ(snapshots_[0].Colour(24, 0), "W+/BG");
  // Esc left XANO at 2026, and the typed "19" was not applied.
  EXPECT_EQ(expr::Interpreter::Get().names().Text("XANO"), "2026");
}

// One rights combination for Exercicio called directly, outside the menu.
struct YearCase {
  std::string name;
  bool consultar, inserir, alterar;
  // When set, the first settings record is deleted before the year is entered.
  bool settings_empty;
  // "    " (four blanks) means a record is present but its year was never written.
  std::string stored;  // ANO afterwards, "<none>" without a record
};

class ExercicioRightsTest : public MenuFixture, public ::testing::WithParamInterface<YearCase> {};

// The year is stored in the settings record only when the group's rights allow it, while XANO
// changes in every case.
TEST_P(ExercicioRightsTest, StoresTheYearOnlyWithTheRight) {
  const YearCase& c = GetParam();
  AddGroup("002", c.consultar, c.inserir, c.alterar, false, false);
  AddUser("002", "MARIA", "002");
  LogInAs("002");
  // Reopened after the user and group exist and the user is logged in, before Exercicio runs.
  runtime::ReopenAccessTables();
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  // Deletes the record at GoTop under lock, so StoredYear finds no record in use.
  if (c.settings_empty) {
    ASSERT_TRUE(areas.SelectAlias("UG").ok());
    ASSERT_TRUE(areas.Current()->GoTop().ok());
    ASSERT_TRUE(ui::LockReg());
    ASSERT_TRUE(areas.Current()->Delete().ok());
    ASSERT_TRUE(areas.Current()->Unlock().ok());
  }
  // Fed ahead, so the year prompt inside Exercicio reads "2031" and Enter.
  Keys("2031");
  Keys({term::kKeyEnter});
  Exercicio();
  EXPECT_EQ(expr::Interpreter::Get().names().Text("XANO"), "2031");
  EXPECT_EQ(StoredYear(), c.stored);
}

// With a record present, consult or change is enough to write it, while insert alone is not. With
// an empty table, insert plus consult creates a record holding 2031, insert alone adds one with a
// blank year, and without insert none is added.
INSTANTIATE_TEST_SUITE_P(
    Rights, ExercicioRightsTest,
    ::testing::Values(YearCase{"Consult", true, false, false, false, "2031"},
                      YearCase{"ChangeOnly", false, false, true, false, "2031"},
                      YearCase{"Neither", false, true, false, false, "    "},
                      YearCase{"EmptyWithInsertOnly", false, true, false, true, "    "},
                      YearCase{"EmptyWithInsertAndConsult", true, true, false, true, "2031"},
                      YearCase{"EmptyWithoutInsert", true, false, false, true, "<none>"}),
    [](const auto& info) { return info.param.name; });

// The year confirmed unchanged (Enter on the offered 2026) through the main
// menu's keys: the settings record gets it whenever the group has a right to
// store it, whatever it held before.
struct UnchangedYearCase {
  // The year is confirmed unchanged through the main menu, with the record set to before first.
  std::string name;
  bool consultar, inserir, alterar;
  std::string before;  // ANO before; "<none>": the record deleted
  // "    " would be a record with a blank year.
  std::string stored;  // ANO afterwards, "<none>" without a record
};

// One run per UnchangedYearCase.
class UnchangedYearTest : public MenuFixture,
                          public ::testing::WithParamInterface<UnchangedYearCase> {};

TEST_P(UnchangedYearTest, IsStoredWithTheRight) {
  const UnchangedYearCase& c = GetParam();
  AddGroup("002", c.consultar, c.inserir, c.alterar, false, false);
  AddUser("002", "MARIA", "002");
  LogInAs("002");
  runtime::ReopenAccessTables();
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  // The first settings record is rewritten or deleted under lock. Commit follows so that
  // StoredYear, which reads the table's file, sees it.
  ASSERT_TRUE(areas.SelectAlias("UG").ok());
  ASSERT_TRUE(areas.Current()->GoTop().ok());
  ASSERT_TRUE(ui::LockReg());
  if (c.before == "<none>") {
    ASSERT_TRUE(areas.Current()->Delete().ok());
  } else {
    ASSERT_TRUE(areas.Current()->PutField("ANO", Value::Text(c.before)).ok());
  }
  ASSERT_TRUE(areas.Current()->Unlock().ok());
  ASSERT_TRUE(areas.Current()->Commit().ok());
  // Checks the preparation took effect before the menu runs.
  ASSERT_EQ(StoredYear(), c.before);
  ASSERT_EQ(expr::Interpreter::Get().names().Text("XANO"), "2026");

  // "7" opens the prompt, Enter accepts the offered 2026, and Esc leaves the main menu.
  Keys({'7', term::kKeyEnter, term::kKeyEsc});
  RunMainMenu();
  EXPECT_EQ(expr::Interpreter::Get().names().Text("XANO"), "2026");
  EXPECT_EQ(StoredYear(), c.stored);
}

// Whenever the group may store the year, the record ends as 2026: a blank or stale year is
// overwritten and a deleted record is recreated with insert plus consult. Without insert, no
// record comes back.
INSTANTIATE_TEST_SUITE_P(
    Rights, UnchangedYearTest,
    ::testing::Values(
        UnchangedYearCase{"EmptyWithConsult", true, false, false, "    ", "2026"},
        UnchangedYearCase{"StaleWithConsultAndChange", true, false, true, "2024", "2026"},
        UnchangedYearCase{"StaleWithConsultAndInsert", true, true, false, "2024", "2026"},
        UnchangedYearCase{"NoRecordWithInsertAndConsult", true, true, false, "<none>",
                          "2026"},
        UnchangedYearCase{"NoRecordWithoutInsert", true, false, false, "<none>", "<none>"}),
    [](const auto& info) { return info.param.name; });

// ---- Each pass --------------------------------------------------------------

TEST_F(MenuFixture, EachPassUndoesWhatAScreenLeftBehind) {
  // CADASTRO is replaced with a routine that closes US and GU and switches the screen to 43 by
  // 132. The test checks that the next pass restores what it expects of each.
  auto& registry = expr::Interpreter::Get().registry();
  registry.Register("CADASTRO", [](expr::Args) -> Result<Value> {
    dbf::WorkAreas& areas = ui::TheWorkAreas();
    EXPECT_TRUE(areas.Close("US").ok());
    EXPECT_TRUE(areas.Close("GU").ok());
    EXPECT_TRUE(term::TheScreen().SetMode(43, 132).ok());
    return Value();
  });
  // "11" runs the routine. F12 is read on the main menu's next wait, and Esc leaves.
  Keys({'1', '1', term::kKeyF12, term::kKeyEsc});
  // Runs inside TakeSnapshot, so it checks the state at the moment the main menu waits. US must be
  // open again, ordered by CODIGO, on user 001, and GU must be open. An ASSERT here only returns
  // from the lambda.
  on_snapshot_ = [] {
    dbf::WorkArea* us = ui::TheWorkAreas().Find("US");
    ASSERT_NE(us, nullptr);
    EXPECT_EQ(us->OrdName(), "CODIGO");
    auto code = us->GetField("CODIGO");
    ASSERT_TRUE(code.ok());
    EXPECT_EQ(code->text(), "001");
    EXPECT_NE(ui::TheWorkAreas().Find("GU"), nullptr);
  };
  RunMainMenu();
  // A single snapshot, taken back on the main menu.
  ASSERT_EQ(snapshots_.size(), 1u);
  // The screen must be back to 25 by 80 after the routine's 43 by 132.
  EXPECT_EQ(snapshots_[0].screen_rows, 25);
  EXPECT_EQ(snapshots_[0].screen_cols, 80);
  // The 26-character title starts at column 27, that is (80 - 26) / 2.
  EXPECT_EQ(snapshots_[0].Text(1, 0, 80).find("M E N U  P R I N C I P A L"), 27u);
}

}  // namespace
}  // namespace vendarim::shell
