// Every menu routine opened after every other one, as a clerk walks the
// menu: the second screen shows what it shows when it is opened first (its
// frame title, windows and column headings, row by row) and
// Esc takes it back to its menu, whatever work areas, orders, relations and
// current area the first one left open (ABREDBF neither reopens an open
// alias nor makes it current).
//
// Each routine is first run alone after the login, in a process of its
// own; what it showed at its first wait (F12) and at the menu after Esc is
// its reference. Then two worker processes share the ordered pairs; for
// each pair a worker closes every table (as after the login), runs the
// first routine, checks it against its reference (so the reset left
// nothing behind), runs the second one and compares it with its reference.
// A screen that ends the program ends its worker: the parent names the
// pair the worker was on and starts another worker at the next pair. Every
// process has a temporary folder of its own (the report work tables draw
// the same random names in every process).

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/cp850.h"
#include "peers/child.h"
#include "expr/interpreter.h"
#include "shell/menu.h"
#include "shell/menu_test_util.h"
#include "shell/system_routines.h"
#include "term/keys.h"
#include "tui/read.h"
#include "ui/error_dialog.h"

namespace vendarim::shell {
namespace {

using expr::Value;
using testing::MenuFixture;
using testing::Snapshot;

// A routine item of the menus: the keys typed from the main menu, whether
// it waits for a key before it returns (two routines only say something on
// the message bar), and texts its screen shows at its first wait (UTF-8):
// the screen name, window titles, column headings.
struct Routine {
  std::string keys;
  std::vector<std::string> headings;
  bool waits = true;
  int leave = 1;  // Esc keys that take it back to its menu
};

const std::vector<Routine>& Routines() {
  static const std::vector<Routine> routines = {
      {"11", {"CADASTRO DE ABERTURA DE LICITAÇÃO", "PROCESSO DE LICITAÇÃO"}},
      {"12", {"EDITAR DADOS DA ABERTURA DA LICITAÇÃO", "PROCESSO DE LICITAÇÃO"}},
      {"13", {"CADASTRO DE PEDIDOS", "PROCESSO LICITATÓRIO", "PEDIDO"}},
      {"14",
       {"RESPONSÁVEL DO SETOR DE LICITAÇÃO E CONTRATAÇÕES DIRETAS",
        "NOME                                  CPF              POSSE      SAÍDA"}},
      {"15", {"CADASTRO DE GESTOR E FISCAL DO CONTRATO", "VALOR ATUALIZADO"}},
      {"16", {"CADASTRO DAS EMPRESAS", "INFORME O CNPJ DA EMPRESA"}},
      {"17", {"EMPRESAS INTERESSADAS NAS LICITAÇÕES", "PROCESSO LICITATÓRIO"}},
      {"18",
       {"TABELA DE ATIVIDADES ECONÔMICAS", "GRUPOS DE ATIVIDADE ECONÔMICA",
        "CÓDIGO   NOME DO GRUPO"}},
      {"19",
       {"TABELA DE ATIVIDADES ECONÔMICAS",
        "GRP   NOME DO GRUPO     SUB   ESPECIALIDADE"}},
      {"1A", {"MANUTENÇÃO DE TERMOS ADITIVOS CONTRATUAIS", "TERMOS ADITIVOS"}},
      {"1B",
       {"TABELA DE USUÁRIOS DO SISTEMA",
        "CÓD   USUÁRIO      ATIVO   NOME DO USUÁRIO"}},
      {"1C",
       {"CADASTRO DO PERFIL DE ACESSO DOS USUÁRIOS",
        "CÓD   GRUPO DE USUÁRIOS      CONSULTAR   INSERIR   ALTERAR   EXCLUIR"}},
      {"21", {"ANDAMENTO DO PROCESSO DE LICITAÇÃO", "PROCESSO LICITATÓRIO"}},
      {"22",
       {"ESTÁGIO DE EXECUÇÃO DOS CONTRATOS",
        "CONTRATO   FIRMADO    VIGÊNCIA   POSIÇÃO    CONTRATADO"}},
      {"31", {"RESULTADO DO PROCESSO DE LICITAÇÃO", "PROCESSO LICITATÓRIO"}},
      {"32",
       {"AUTORIZAÇÃO DE DESPESAS CONTRATUAIS MEDIANTE EMPENHO", "CONTRATO",
        "LICITAÇÃO"}},
      {"33",
       {"CADASTRO DE CONTRATOS ORIUNDOS DE ATA DE REGISTRO DE PREÇOS",
        "Empresa vencedora"}},
      {"41", {"EMAIL AOS INTERESSADOS DO CERTAME", "PROCESSO LICITATÓRIO"}},
      {"42", {"SOLICITAÇÃO DE ORÇAMENTO POR EMAIL", "PROCESSO LICITATÓRIO"}},
      {"43", {"ENVIO DE EDITAL POR EMAIL", "PROCESSO LICITATÓRIO"}},
      {"51",
       {"VENCEDORES E PARTICIPANTES POR ORDEM DE CNPJ E ANO",
        "CNPJ                 RAZÃO SOCIAL   LICITAÇÃO"}},
      {"521",
       {"TODOS OS PROCESSOS LICITATÓRIOS",
        "PROCESSO   OBJETO                                 SITUAÇÃO"}},
      {"522",
       {"CLASSIFICAÇÃO DE PRIORIDADE DOS PROCESSOS EM ANDAMENTO",
        "PRI   PROCESSO   OBJETO"}},
      {"53",
       {"CADASTRO DAS EMPRESAS",
        "CNPJ                 RAZÃO SOCIAL                               NOME DE "
        "FANTASIA"}},
      {"54",
       {"ESPECIALIDADES DAS EMPRESAS",
        "GRUPO          SUBGRUPO                    NOME DE FANTASIA"}},
      {"55",
       {"VENCEDORES POR ORDEM DE CNPJ E ANO",
        "CNPJ                 RAZÃO SOCIAL   LICITAÇÃO"}},
      {"56", {"EMPRESAS INTERESSADAS NAS LICITAÇÕES", "PROCESSO LICITATÓRIO"}},
      {"571",
       {"LISTAGEM DOS CONTRATOS",
        "CONTRATO   OBJETO                           VALOR"}},
      {"572",
       {"CONSULTA TERMOS ADITIVOS",
        "Nº CTR   OBJETO                                               Nº TA"}},
      {"573",
       {"CONSULTA GARANTIAS CONTRATUAIS",
        "Nº CTR   OBJETO                                               "
        "MODALIDADE"}},
      {"6111", {"NÃO HÁ PROCESSOS EM ANDAMENTO!"}},
      {"6112", {"NÃO HÁ PROCESSOS EM ANDAMENTO!"}},
      {"612", {"DORVA 5.02 XL", "1. VISUALIZA NA TELA"}},
      {"613", {"DORVA 5.02 XL", "1. VISUALIZA NA TELA"}},
      {"621", {"DORVA 5.02 XL", "1. VISUALIZA NA TELA"}, true, 2},
      {"622", {"DORVA 5.02 XL", "1. VISUALIZA NA TELA"}},
      {"631", {"DORVA 5.02 XL", "1. VISUALIZA NA TELA"}},
      {"632", {" 3. Todos      >"}, /*waits=*/false},
      {"641", {"RELATÓRIO DE CONTRATAÇÕES DIRETAS", "PERÍODO A RELATAR"}},
      {"642", {"RELATÓRIO DE LICITAÇÕES", "PERÍODO A RELATAR"}},
      {"643",
       {"RELATÓRIO DE LICITAÇÕES E CONTRATAÇÕES DIRETAS", "PERÍODO A RELATAR"}},
      {"65",
       {"RELATÓRIO DE PROCESSOS DEFLAGRADOS NO MÊS", "MÊS DE REFERÊNCIA / ANO"}},
      {"66\r", {"NÃO HÁ PROCESSOS À EMPENHAR, NEM EM ANDAMENTO."}},
      {"67",
       {"RELATÓRIO DE PROCESSOS DEFLAGRADOS POR PERÍODO",
        "PERÍODO DE REFERÊNCIA"}},
      {"68",
       {"QUANTIDADE DE PROCESSOS POR MODALIDADES NO PERÍODO",
        "PERÍODO DE REFERÊNCIA"}},
      {"69",
       {"RELATÓRIO POR SETOR DEMANDANTE E RECURSOS", "PERÍODO DE REFERÊNCIA"}},
      {"6A", {"DORVA 5.02 XL", "1. VISUALIZA NA TELA"}},
      {"6B1", {"Imprime contratos vigentes?"}, true, 2},
      {"6B2", {"Imprime contratos vigentes?"}, true, 2},
      {"6B3", {"Imprime contratos vigentes?"}, true, 2},
      {"6B4", {"Imprime contratos vigentes?"}, true, 2},
      {"6B5", {"Imprime contratos vigentes?"}, true, 2},
      {"6B6", {"Imprime contratos vigentes?"}, true, 2},
      {"6B7", {"DORVA 5.02 XL", "1. VISUALIZA NA TELA"}},
      {"6B8", {"DORVA 5.02 XL", "1. VISUALIZA NA TELA"}, true, 2},
      {"6C", {"DORVA 5.02 XL", "1. VISUALIZA NA TELA"}},
      {"6D", {"DORVA 5.02 XL", "1. VISUALIZA NA TELA"}},
      {"83",
       {"Rotina de exportação p/ o Portal da Transparência",
        "PERÍODO A SER INFORMADO"}},
      {"84", {"INSTITUIÇÃO"}},
      {"85", {"BACKUP DO BANCO DE DADOS DO SISTEMA", "1. Backup Local"}},
      {"86", {"RESTAURAÇÃO DE BACKUPS", "1. Restaura Backup Local"}},
      {"87", {"Não foi possível verificar a versão atual do sistema"}},
      {"88", {" 8. Auxiliares >"}, /*waits=*/false},
  };
  return routines;
}

// The menus still open when a routine returns: Consulta (and its own
// sub-menus) and Relatórios stay, every other entry ends the pass.
int MenusLeftOpen(const std::string& keys) {
  if (keys[0] == '5') return static_cast<int>(keys.size()) - 1;
  if (keys[0] == '6') return 1;
  return 0;
}

// A snapshot as one text: every row (UTF-8). Colours are left out: the
// colour slots a screen does not set (the unselected colour of its fields)
// carry over from the screens before it, as the colour setting does.
std::string Flat(const Snapshot& s) {
  std::string out;
  for (int r = 0; r < s.screen_rows; ++r)
    out += base::Cp850ToUtf8(s.rows[r]) + "\n";
  return out;
}

// What a routine shows: at its first wait and at the menu after Esc.
struct Shown {
  std::string screen, menu;
  std::string screen_text;  // rows only, for the headings and messages
};

// The first row where two flat snapshots differ, both versions.
std::string FirstDifference(const std::string& want, const std::string& got) {
  size_t a = 0, b = 0;
  int line = 0;
  while (a < want.size() || b < got.size()) {
    size_t ea = want.find('\n', a), eb = got.find('\n', b);
    std::string la = want.substr(a, ea == std::string::npos ? ea : ea - a);
    std::string lb = got.substr(b, eb == std::string::npos ? eb : eb - b);
    if (la != lb) {
      return "row " + std::to_string(line) + ":\n  want " + la +
             "\n  got  " + lb;
    }
    a = ea == std::string::npos ? want.size() : ea + 1;
    b = eb == std::string::npos ? got.size() : eb + 1;
    ++line;
  }
  return "";
}

class MenuPairsTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    RegisterSystemRoutines(expr::Interpreter::Get().registry());
    // The pairs close and open their tables thousands of times, and every
    // close of a table flushes it to the disk: the data folder is copied
    // to a folder of memory, when the system has one.
    dbf::WorkAreas& areas = ui::TheWorkAreas();
    folder_ = dir_;
    char shm[] = "/dev/shm/vendarim-pairs-XXXXXX";
    if (mkdtemp(shm) != nullptr) {
      ASSERT_TRUE(areas.CloseAll().ok());
      std::error_code error;
      std::filesystem::copy(dir_, shm, error);
      ASSERT_FALSE(error) << error.message();
      folder_ = shm;
      areas.set_default_dir(folder_);
    }
    // An installation that has its settings (the first run's CNPJ question
    // would not let the settings form go).
    ASSERT_TRUE(ui::AbreDbf("UNIDADE", "UG"));
    ASSERT_TRUE(areas.SelectAlias("UG").ok());
    ASSERT_TRUE(areas.Current()->GoTop().ok());
    ASSERT_TRUE(ui::LockReg());
    ASSERT_TRUE(
        areas.Current()->PutField("CNPJ", Value::Text("11222333000181")).ok());
    ASSERT_TRUE(areas.Current()->Unlock().ok());
    ASSERT_TRUE(areas.Current()->Commit().ok());
  }
  void TearDown() override {
    (void)ui::TheWorkAreas().CloseAll();
    if (folder_ != dir_) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
    MenuFixture::TearDown();
  }

  // The keys of one visit: the routine's keys, the snapshot at its first
  // wait, Esc, the snapshot at the menu it came back to, and Esc up to the
  // main menu.
  static std::vector<int> VisitKeys(const Routine& r) {
    std::vector<int> keys;
    for (char c : base::Utf8ToCp850(r.keys))
      keys.push_back(static_cast<unsigned char>(c));
    if (r.waits) {
      keys.push_back(term::kKeyF12);
      for (int i = 0; i < r.leave; ++i) keys.push_back(term::kKeyEsc);
    }
    keys.push_back(term::kKeyF12);
    for (int i = 0; i < MenusLeftOpen(r.keys); ++i)
      keys.push_back(term::kKeyEsc);
    return keys;
  }

  // The start of every forked process: a folder of its own for the
  // temporary files and the error log, every table its own open (the
  // parent's locks would be shared), and the end of the program caught.
  void OwnProcess() {
    tmp_ = folder_ + "/t" + std::to_string(getpid());
    mkdir(tmp_.c_str(), 0700);
    if (chdir(tmp_.c_str()) != 0) _exit(2);
    expr::Interpreter::Get().names().Assign("XTEMP", Value::Text(tmp_ + "/"));
    ui::SetExitProcedure([] { _exit(kEnded); });
    tui::SetErrorHandler([](const Status& s) { errors_ += s.ToString() + "; "; });
  }
  [[noreturn]] void LeaveOwnProcess() {
    std::error_code ignored;
    std::filesystem::remove_all(tmp_, ignored);
    _exit(0);
  }

  // Runs visits from the state after the login (every table closed; the
  // menu's pass opens the access tables); the snapshots they took, or what
  // went wrong.
  std::string Visit(const std::vector<const Routine*>& routines,
                    std::vector<std::string>* flat) {
    (void)ui::TheWorkAreas().CloseAll();
    snapshots_.clear();
    errors_.clear();
    int starved = backend_->starved_reads();
    size_t want = 0;
    for (const Routine* r : routines) {
      Keys(VisitKeys(*r));
      want += r->waits ? 2 : 1;
    }
    Keys({term::kKeyEsc});
    RunMainMenu();
    std::string wrong;
    if (!errors_.empty()) wrong = "errors: " + errors_;
    else if (backend_->starved_reads() != starved)
      wrong = "the keys ran out (a screen waited for more):\n" +
              term::HeadlessBackend::TakeStarvedReads().screen;
    else if (backend_->PendingKeys() != 0)
      wrong = std::to_string(backend_->PendingKeys()) + " keys left unread";
    else if (snapshots_.size() != want)
      wrong = std::to_string(snapshots_.size()) + " snapshots instead of " +
              std::to_string(want);
    (void)backend_->TakeUnread();
    term::TheKeyboard().Clear();
    for (const Snapshot& snap : snapshots_) flat->push_back(Flat(snap));
    return wrong;
  }

  // Runs `r` alone after the login, in a process of its own: its
  // reference.
  Shown RunAlone(const Routine& r) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    testpeers::Child child;
    if (child.Fork() == 0) {
      close(fds[0]);
      OwnProcess();
      std::vector<std::string> flat;
      std::string wrong = Visit({&r}, &flat);
      std::string out = wrong.empty() ? "" : "wrong: " + wrong;
      if (wrong.empty()) {
        out = flat.front() + '\x01' + flat.back() + '\x01';
        for (const auto& row : snapshots_.front().rows)
          out += base::Cp850ToUtf8(row) + "\n";
      }
      WriteAll(fds[1], out);
      LeaveOwnProcess();
    }
    close(fds[1]);
    std::string text = ReadAll(fds[0]);
    close(fds[0]);
    child.Wait();
    Shown shown;
    size_t one = text.find('\x01');
    size_t two = one == std::string::npos ? one : text.find('\x01', one + 1);
    if (two == std::string::npos) {
      shown.screen_text = text;
      return shown;
    }
    shown.screen = text.substr(0, one);
    shown.menu = text.substr(one + 1, two - one - 1);
    shown.screen_text = text.substr(two + 1);
    return shown;
  }

  // A worker: the pairs from `from` on whose first routine's index is
  // `parity` modulo 2; writes "S a b" before each pair and "V a b <what>"
  // after it on `fd`.
  [[noreturn]] void Work(size_t from, int parity, int fd) {
    OwnProcess();
    const auto& all = Routines();
    for (size_t pair = from; pair < all.size() * all.size(); ++pair) {
      size_t a = pair / all.size(), b = pair % all.size();
      if (static_cast<int>(a % 2) != parity) continue;
      Line(fd, "S", a, b, "");
      std::vector<std::string> flat;
      std::string verdict = Visit({&all[a], &all[b]}, &flat);
      size_t first = all[a].waits ? 2 : 1;
      if (verdict.empty()) {
        const Shown& ra = references_[a];
        std::string d = all[a].waits ? FirstDifference(ra.screen, flat[0]) : "";
        if (d.empty()) d = FirstDifference(ra.menu, flat[first - 1]);
        if (!d.empty()) verdict = "the first routine differs from its run "
                                  "alone, " + d;
      }
      if (verdict.empty()) {
        const Shown& rb = references_[b];
        std::string d =
            all[b].waits ? FirstDifference(rb.screen, flat[first]) : "";
        if (!d.empty()) {
          verdict = "its screen differs, " + d;
        } else {
          d = FirstDifference(rb.menu, flat.back());
          if (!d.empty()) verdict = "Esc did not go back to its menu, " + d;
        }
      }
      Line(fd, "V", a, b, verdict.empty() ? "ok" : verdict);
    }
    LeaveOwnProcess();
  }

  static void Line(int fd, const char* kind, size_t a, size_t b,
                   const std::string& what) {
    std::string line = std::string(kind) + " " + std::to_string(a) + " " +
                       std::to_string(b) + " " + what.substr(0, 2000);
    for (char& c : line)
      if (c == '\n') c = '\x02';
    WriteAll(fd, line + "\n");
  }
  static void WriteAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
      ssize_t n = write(fd, s.data() + done, s.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  static std::string ReadAll(int fd) {
    std::string text;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, n);
    return text;
  }

  static constexpr int kEnded = 3;
  static inline std::string errors_;
  std::string folder_;  // the data folder the routines work on
  std::string tmp_;
  std::vector<Shown> references_;
};

// The workers, each ended and reaped on every way out of the test.
class Workers {
 public:
  void Add(testpeers::Child child, int parity) {
    const pid_t pid = child.pid();
    workers_.emplace(pid, std::make_pair(std::move(child), parity));
  }
  // The parity of a worker the test has reaped.
  int Done(pid_t pid) {
    auto it = workers_.find(pid);
    int parity = it->second.second;
    workers_.erase(it);
    return parity;
  }
  size_t size() const { return workers_.size(); }

 private:
  std::map<pid_t, std::pair<testpeers::Child, int>> workers_;
};

TEST_F(MenuPairsTest, EveryRoutineAfterEveryOtherShowsItsScreenAndGoesBack) {
  const auto& all = Routines();
  // The references, each routine opened first.
  for (const Routine& r : all) {
    SCOPED_TRACE(r.keys);
    references_.push_back(RunAlone(r));
    const Shown& shown = references_.back();
    EXPECT_FALSE(shown.menu.empty())
        << "the routine alone did not run through: " << shown.screen_text;
    for (const std::string& h : r.headings)
      EXPECT_NE(shown.screen_text.find(h), std::string::npos)
          << h << "\n" << shown.screen_text;
  }
  ASSERT_FALSE(HasFailure()) << "the references are not right";

  // Every ordered pair in two workers; their lines are read as they come,
  // so no worker waits on a full pipe.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Workers workers;
  std::map<std::pair<size_t, size_t>, std::string> verdicts;
  std::pair<size_t, size_t> on[2] = {{0, 0}, {0, 0}};  // last "S" per parity
  std::string pending;
  auto take_lines = [&](const std::string& text) {
    pending += text;
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      char kind = 0;
      size_t a = 0, b = 0;
      int used = 0;
      if (sscanf(line.c_str(), "%c %zu %zu %n", &kind, &a, &b, &used) < 3)
        continue;
      if (kind == 'S') {
        on[a % 2] = {a, b};
        continue;
      }
      std::string v = line.substr(used);
      for (char& c : v)
        if (c == '\x02') c = '\n';
      verdicts[{a, b}] += v;
    }
  };
  auto start = [&](size_t from, int parity) {
    testpeers::Child child;
    if (child.Fork() == 0) {
      close(fds[0]);
      Work(from, parity, fds[1]);
    }
    workers.Add(std::move(child), parity);
  };
  start(0, 0);
  start(0, 1);
  char buf[65536];
  while (workers.size() > 0) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n > 0) take_lines(std::string(buf, static_cast<size_t>(n)));
    }
    int status = 0;
    pid_t done = waitpid(-1, &status, WNOHANG);
    if (done <= 0) continue;
    int parity = workers.Done(done);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;
    // The worker ended on the pair it started last: read what it wrote
    // before, name the pair, and go on after it.
    while (poll(&p, 1, 0) > 0) {
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      take_lines(std::string(buf, static_cast<size_t>(n)));
    }
    auto [a, b] = on[parity];
    verdicts[{a, b}] += WIFEXITED(status) && WEXITSTATUS(status) == kEnded
                           ? "the program ended"
                           : "the worker ended with status " +
                                 std::to_string(status);
    start(a * all.size() + b + 1, parity);
  }
  close(fds[1]);
  take_lines(ReadAll(fds[0]));
  close(fds[0]);

  for (size_t a = 0; a < all.size(); ++a) {
    for (size_t b = 0; b < all.size(); ++b) {
      auto it = verdicts.find({a, b});
      std::string v = it == verdicts.end() ? "no verdict" : it->second;
      EXPECT_EQ(v, "ok") << all[b].keys << " after " << all[a].keys;
    }
  }
}

}  // namespace
}  // namespace vendarim::shell
