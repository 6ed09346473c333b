// The institution form and the installation: headless screens, the web fill
// from the replies server on 127.0.0.1, the secrets of the record, and the
// data folder remembered for the next start.

#include "maintenance/config.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/text.h"
#include "companies/web_test_util.h"
#include "companies/webservice.h"
#include "runtime/data_folder_pref.h"
#include "runtime/frame.h"
#include "runtime/public_state.h"
#include "runtime/settings_secret.h"
#include "peers/peer.h"
#include "ui/error_dialog.h"
#include "ui/record_helpers.h"

namespace vendarim::maintenance {
namespace {

using namespace vendarim::literals;
using companies::testing::CompanyReply;
using companies::testing::ReplyEntry;
using expr::Value;

TEST(SettingsSecretTest, RoundTripsAndNeverStoresTheClearText) {
  struct Case {
    std::string plain, field;
    int width;
  } cases[] = {
      {"s3nha!", "FTPPASS", 15},
      {"", "FTPPASS", 15},
      {"123456789012345", "FTPPASS", 15},
      {std::string(36, 'a') + "-" + std::string(36, '0'), "CHAVEAPI", 73}};
  for (const Case& c : cases) {
    auto p = runtime::ProtectSecret(c.plain, c.field, c.width, "ABCDEFGH");
    ASSERT_TRUE(p.ok()) << c.plain;
    EXPECT_EQ(p->size(), static_cast<size_t>(c.width));
    EXPECT_TRUE(runtime::IsProtectedSecret(*p));
    if (!c.plain.empty()) EXPECT_EQ(p->find(c.plain), std::string::npos);
    EXPECT_EQ(runtime::RevealSecret(*p, c.field, "ABCDEFGH"), c.plain);
    // Another installation's key does not read it.
    if (!c.plain.empty()) {
      EXPECT_NE(runtime::RevealSecret(*p, c.field, "HGFEDCBA"), c.plain);
    }
  }
  // A value an earlier installation stored in clear is read as it is.
  EXPECT_EQ(runtime::RevealSecret("antiga         ", "FTPPASS", "ABCDEFGH"), "antiga");
  EXPECT_FALSE(runtime::ProtectSecret("senha\x87", "FTPPASS", 15, "K").ok());
  EXPECT_FALSE(runtime::ProtectSecret(std::string(16, 'x'), "FTPPASS", 15, "K").ok());
}

class ConfigTest : public companies::testing::WebFixture {
 protected:
  void SetUp() override {
    WebFixture::SetUp();
    ASSERT_TRUE(ui::AbreDbf("UNIDADE", "UG"));
    ug_ = ui::TheWorkAreas().Find("UG");
    ASSERT_NE(ug_, nullptr);
  }
  void SetField(const std::string& field, const Value& v) {
    ASSERT_TRUE(ui::TheWorkAreas().SelectAlias("UG").ok());
    (void)ug_->GoTop();
    if (ug_->Eof())
      ui::Insere();
    else
      ASSERT_TRUE(ui::LockReg());
    ASSERT_TRUE(ug_->PutField(field, v).ok());
    ASSERT_TRUE(ug_->Unlock().ok());
    ASSERT_TRUE(ug_->Commit().ok());
  }
  std::string Stored(const std::string& field) {
    for (auto& r : ReadTable("UNIDADE")) {
      if (!r.deleted) return FieldText(r, field);
    }
    return "<none>";
  }
  std::string StoredRaw(const std::string& field) {
    for (auto& r : ReadTable("UNIDADE")) {
      if (!r.deleted) return r.Get(field).text();
    }
    return "<none>";
  }
  void Protected(const std::string& field, const std::string& plain,
                 int width) {
    auto p = runtime::ProtectSetting(plain, field, width);
    ASSERT_TRUE(p.ok());
    SetField(field, Value::Text(*p));
  }
  // `text` centred in the 80 columns, as the frame writes its rows 0 and 1.
  static std::string Centred(const std::string& text) {
    int left = (80 - static_cast<int>(text.size())) / 2;
    return std::string(left, ' ') + text + std::string(80 - left - text.size(), ' ');
  }
  dbf::WorkArea* ug_ = nullptr;
};

TEST_F(ConfigTest, FirstRunAsksTheCnpjAndFillsTheInstitutionFromTheService) {
  std::string reply = CompanyReply();
  // An address in capitals from the service is stored in lower case.
  reply.replace(reply.find(" contato@padaria.com.br "), 24,
                " CONTATO@PADARIA.COM.BR ");
  Replies({{"/office/11222333000181", ReplyEntry(200, reply)}});
  SetField("CNPJ", Value::Text(""));
  Keys({term::kKeyF12});
  Keys("11222333000181\r");
  Keys({term::kKeyEnter});  // "Pode preencher o cadastro agora"
  Keys({term::kKeyF12, term::kKeyCtrlW});
  Keys({term::kKeyEnter});  // the supervisor's next screen
  EXPECT_TRUE(Config());
  ASSERT_EQ(snapshots_.size(), 2u);
  const auto& window = snapshots_[0];
  EXPECT_EQ(window.Text(11, 12, 5), "CNPJ:");
  EXPECT_EQ(window.Colour(11, 12), "W+/B");
  const auto& form = snapshots_[1];
  EXPECT_EQ(form.Text(5, 1, 24), "CNPJ: 11.222.333/0001-81");
  EXPECT_EQ(form.Text(3, 1, 29), "NOME: PADARIA PÃO QUENTE LTDA"_cp);
  EXPECT_EQ(Stored("CNPJ"), "11222333000181");
  EXPECT_EQ(Stored("NOME"), "PADARIA PÃO QUENTE LTDA"_cp);
  EXPECT_EQ(Stored("FILIAL"), "Padaria Pão Quente"_cp);
  EXPECT_EQ(Stored("ENDERECO"), "Rua das Flores, 123");
  EXPECT_EQ(Stored("COMPLEMENT"), "Sala 2");
  EXPECT_EQ(Stored("CIDADE"), "São Paulo"_cp);
  EXPECT_EQ(Stored("CEP"), "01001000");
  EXPECT_EQ(Stored("TELEFONE"), "(11) 3333-4444");
  EXPECT_EQ(Stored("FAX"), "(11) 98765-4321");
  EXPECT_EQ(Stored("EMAIL"), "contato@padaria.com.br");
}

TEST_F(ConfigTest, WithoutTheServiceTheFormIsFilledByHand) {
  Replies({{"/office/11222333000181", ReplyEntry(404, "{}")}});
  SetField("CNPJ", Value::Text(""));
  Keys("11222333000181\r");
  Keys({term::kKeyF12, term::kKeyEnter});  // the look-up failed
  Keys({term::kKeyEnter});                 // "Pode preencher..."
  Keys("Prefeitura de Teste\r");
  Keys({term::kKeyCtrlW, term::kKeyEnter});
  EXPECT_TRUE(Config());
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows(
      "Não foi possível ler dados do CNPJ automaticamente pela"_cp));
  EXPECT_EQ(Stored("NOME"), "Prefeitura de Teste");
}

TEST_F(ConfigTest, FormScreenTextsPositionsAndColours) {
  SetField("CNPJ", Value::Text("11222333000181"));
  Protected("FTPPASS", "segredo1", 15);
  Keys({term::kKeyF12, term::kKeyEsc});
  EXPECT_TRUE(Config());
  ASSERT_EQ(snapshots_.size(), 1u);
  const auto& s = snapshots_[0];
  EXPECT_EQ(s.screen_rows, 43);
  struct At {
    int row, col;
    std::string text;
  } texts[] = {
      {3, 1, "NOME:"},
      {4, 1, "FANTASIA/FILIAL:"},
      {5, 1, "CNPJ: 11.222.333/0001-81"},
      {5, 30, "IE:"},
      {6, 1, "ENDEREÇO:"_cp},
      {9, 25, "UF:"},
      {9, 32, "CEP:"},
      {12, 48, "EMAIL:"},
      {15, 1, "ARQUIVO:"},
      {15, 47, "x"},
      {15, 53, "pixels"},
      {18, 1, "ÓRGÃO SUPERIOR"_cp},
      {19, 1, "Email do Portal da Transparência:"_cp},
      {22, 1, "LOG IN: SUPERVISOR"},
      {25, 1, "Servidor SMTP:"},
      {26, 1, "Porta........:"},
      {29, 67, "Porta:"},
      {31, 1, "Senha FTP: ********       "},
      {32, 1, "Diretório FTP:"_cp},
  };
  for (const At& a : texts) {
    EXPECT_EQ(s.Text(a.row, a.col, a.text.size()), a.text) << a.text;
  }
  EXPECT_TRUE(s.Shows("ENDEREÇO DA INSTITUIÇÃO (ÓRGÃO)"_cp));
  EXPECT_TRUE(s.Shows("CHAVE API do CNPJá!"_cp));
  EXPECT_TRUE(s.Shows("Dos Vencedores (recomendado para o plano grátis"_cp));
  EXPECT_TRUE(s.Shows("Consultar dados cadastrais do CNPJ:"));
  EXPECT_FALSE(s.Shows("segredo1"));
  // The hint of the field being edited, on row 42.
  EXPECT_TRUE(s.Text(42, 0, 80).find("Nome da instituição matriz."_cp) !=
              std::string::npos);
  size_t hint = s.Text(42, 0, 80).find("Nome");
  EXPECT_EQ(s.Colour(42, static_cast<int>(hint)), "W+/BG");
  EXPECT_EQ(s.Colour(3, 1), "W+/W");
}

// From Auxiliares > Instituição: the main menu's frame (25 rows) stays on
// rows 0 and 1 of the 43-row form, and the menu's screen is back whole
// after it.
TEST_F(ConfigTest, FromTheMenuTheFormKeepsTheFrameOnRowsZeroAndOne) {
  SetField("CNPJ", Value::Text("11222333000181"));
  term::Screen& screen = term::TheScreen();
  ASSERT_EQ(screen.Rows(), 25);
  auto& names = expr::Interpreter::Get().names();
  runtime::Desktop(names.Text("CMAINTITLE"), names.Text("CPROGRAMA"));
  screen.SetColor("W+/W");
  screen.Clear(2, 0, 22, 79);
  std::vector<std::string> before_rows, before_colours;
  for (int r = 0; r < 25; ++r) {
    before_rows.push_back(backend_->Text(r));
    for (int c = 0; c < 80; ++c) before_colours.push_back(backend_->ColourAt(r, c));
  }
  Keys({term::kKeyF12, term::kKeyEsc});
  EXPECT_TRUE(Config());
  ASSERT_EQ(snapshots_.size(), 1u);
  const auto& form = snapshots_[0];
  EXPECT_EQ(form.screen_rows, 43);
  EXPECT_EQ(form.rows[0], Centred(names.Text("CMAINTITLE")));
  EXPECT_EQ(form.rows[1], Centred(std::string(runtime::kMainMenuName)));
  for (int r = 0; r <= 1; ++r) {
    for (int c = 0; c < 80; ++c) {
      EXPECT_EQ(form.Colour(r, c), before_colours[r * 80 + c]) << "row " << r << " col " << c;
    }
  }
  EXPECT_EQ(form.Text(2, 0, 1), "\xda");  // the form's first box
  // Back on the menu's screen as it was.
  ASSERT_EQ(backend_->rows(), 25);
  for (int r = 0; r < 25; ++r) {
    EXPECT_EQ(backend_->Text(r), before_rows[r]) << "row " << r;
    for (int c = 0; c < 80; ++c) {
      EXPECT_EQ(backend_->ColourAt(r, c), before_colours[r * 80 + c])
          << "row " << r << " col " << c;
    }
  }
}

TEST_F(ConfigTest, MaskedSecretsKeepTheStoredValueUnlessANewOneIsTyped) {
  SetField("CNPJ", Value::Text("11222333000181"));
  Protected("FTPPASS", "segredo1", 15);
  const std::string key = std::string(36, 'b') + "-" + std::string(36, '1');
  Protected("CHAVEAPI", key, 73);
  // Saved without touching them: both stay.
  Keys("Outro Nome\r");
  Keys({term::kKeyCtrlW});
  EXPECT_TRUE(Config());
  EXPECT_EQ(Stored("NOME"), "Outro Nome");
  EXPECT_EQ(runtime::RevealSetting(StoredRaw("FTPPASS"), "FTPPASS"), "segredo1");
  EXPECT_EQ(runtime::RevealSetting(StoredRaw("CHAVEAPI"), "CHAVEAPI"), key);
  // Passed through with Enter up to the radio group: still kept.
  for (int i = 0; i < 28; ++i) Keys({term::kKeyEnter});
  Keys({term::kKeyCtrlW});
  EXPECT_TRUE(Config());
  EXPECT_EQ(runtime::RevealSetting(StoredRaw("FTPPASS"), "FTPPASS"), "segredo1");
  // A new password typed into the field replaces it; it is stored
  // protected, never in clear.
  for (int i = 0; i < 25; ++i) Keys({term::kKeyDown});
  Keys("nova");
  Keys({term::kKeyCtrlW});
  EXPECT_TRUE(Config());
  EXPECT_EQ(runtime::RevealSetting(StoredRaw("FTPPASS"), "FTPPASS"), "nova");
  EXPECT_EQ(Bytes("UNIDADE.DBF").find("nova"), std::string::npos);
  EXPECT_EQ(runtime::RevealSetting(StoredRaw("CHAVEAPI"), "CHAVEAPI"), key);
}

TEST_F(ConfigTest, AClearPasswordOfAnEarlierInstallationIsReadAndProtected) {
  SetField("CNPJ", Value::Text("11222333000181"));
  SetField("FTPPASS", Value::Text("antiga"));
  Keys({term::kKeyCtrlW});
  EXPECT_TRUE(Config());
  EXPECT_EQ(runtime::RevealSetting(StoredRaw("FTPPASS"), "FTPPASS"), "antiga");
  EXPECT_TRUE(runtime::IsProtectedSecret(StoredRaw("FTPPASS")));
}

TEST_F(ConfigTest, EscOutsideTheFirstRunLeavesTheRecordUnchanged) {
  SetField("CNPJ", Value::Text("11222333000181"));
  SetField("NOME", Value::Text("Antes"));
  SetField("EMAILCGU", Value::Text(""));
  const std::string before = Bytes("UNIDADE.DBF");
  Keys("Depois\r");
  Keys({term::kKeyEsc});
  EXPECT_TRUE(Config());
  EXPECT_EQ(Stored("NOME"), "Antes");
  EXPECT_EQ(Bytes("UNIDADE.DBF"), before);
  // The portal's mailbox typed in capitals is stored in lower case.
  for (int i = 0; i < 19; ++i) Keys({term::kKeyDown});
  Keys("PORTAL@CGU.GOV.BR");
  Keys({term::kKeyCtrlW});
  EXPECT_TRUE(Config());
  EXPECT_EQ(Stored("EMAILCGU"), "portal@cgu.gov.br");
}

// The form stores only for a group with the change right: a clerk of a
// group without it types and saves, and the record stays as it was.
TEST_F(ConfigTest, WithoutTheChangeRightTheFormStoresNothing) {
  AddGroup("002", true, true, false, true, true);
  AddUser("002", "MARIA", "002");
  SetField("CNPJ", Value::Text("11222333000181"));
  SetField("NOME", Value::Text("Antes"));
  SetField("EMAILCGU", Value::Text(""));
  const std::string before = Bytes("UNIDADE.DBF");
  LogInAs("002");
  Keys("Depois\r");
  Keys({term::kKeyCtrlW});
  EXPECT_TRUE(Config());
  EXPECT_EQ(Stored("NOME"), "Antes");
  EXPECT_EQ(Bytes("UNIDADE.DBF"), before);
  // The supervisor's group has it: the same keys store the name.
  LogInAs("001");
  Keys("Depois\r");
  Keys({term::kKeyCtrlW});
  EXPECT_TRUE(Config());
  EXPECT_EQ(Stored("NOME"), "Depois");
}

// Over an emptied settings table: its record deleted (the file still holds
// it, hidden) or no record in the file at all. The first run asks the CNPJ
// and stores the form into a record appended for a group with the insert
// right; a group without it gets the form and nothing is stored.
class EmptySettingsTest : public ConfigTest {
 protected:
  enum class Shape { kRecordDeleted, kNoRecord };
  void SetUp() override {
    ConfigTest::SetUp();
    // An end of the program here is a failure, never a silent exit.
    ui::SetExitProcedure([] {
      std::fputs("the institution form ended the program\n", stderr);
      std::_Exit(3);
    });
    Replies({{"/office/11222333000181", ReplyEntry(404, "{}")}});
  }
  void TearDown() override {
    ui::SetExitProcedure(nullptr);
    ConfigTest::TearDown();
  }
  void Empty(Shape shape) {
    dbf::WorkAreas& areas = ui::TheWorkAreas();
    ASSERT_TRUE(areas.Close("UG").ok());
    ASSERT_TRUE(areas.Use("UNIDADE", "UG", {.exclusive = true}).ok());
    ASSERT_TRUE(areas.Current()->Zap().ok());
    ASSERT_TRUE(areas.Close("UG").ok());
    ASSERT_TRUE(ui::AbreDbf("UNIDADE", "UG"));
    ug_ = areas.Find("UG");
    ASSERT_NE(ug_, nullptr);
    if (shape == Shape::kRecordDeleted) {
      SetField("CNPJ", Value::Text("99888777000100"));
      SetField("NOME", Value::Text("Apagada"));
      ASSERT_TRUE(ui::LockReg());
      ASSERT_TRUE(ug_->Delete().ok());
      ASSERT_TRUE(ug_->Unlock().ok());
      ASSERT_TRUE(ug_->Commit().ok());
    }
  }
  int LiveRecords() {
    int n = 0;
    for (auto& r : ReadTable("UNIDADE")) n += r.deleted ? 0 : 1;
    return n;
  }
  // The clerk's first run: the CNPJ (the form's window shown), the
  // service's failure and the form's note answered, a name typed, the form
  // saved and the supervisor's note answered.
  void FirstRunKeys() {
    Keys({term::kKeyF12});
    Keys("11222333000181\r");
    Keys({term::kKeyEnter});  // no record from the service
    Keys({term::kKeyEnter});  // "Pode preencher o cadastro agora"
    Keys("Prefeitura de Teste\r");
    Keys({term::kKeyCtrlW});
    Keys({term::kKeyEnter});  // "Na próxima tela, entre com ..."
  }
  void ExpectScriptUsedUp() {
    EXPECT_EQ(backend_->PendingKeys(), 0);
    EXPECT_EQ(backend_->starved_reads(), 0);
  }
};

TEST_F(EmptySettingsTest, WithTheInsertRightTheFirstRunStoresTheForm) {
  for (Shape shape : {Shape::kRecordDeleted, Shape::kNoRecord}) {
    SCOPED_TRACE(shape == Shape::kRecordDeleted ? "record deleted" : "no record");
    Empty(shape);
    snapshots_.clear();
    FirstRunKeys();
    EXPECT_TRUE(Config());
    ExpectScriptUsedUp();
    // A deleted record is not the institution's: its CNPJ is asked.
    ASSERT_EQ(snapshots_.size(), 1u);
    EXPECT_EQ(snapshots_[0].Text(11, 12, 5), "CNPJ:");
    ASSERT_EQ(LiveRecords(), 1);
    EXPECT_EQ(Stored("CNPJ"), "11222333000181");
    EXPECT_EQ(Stored("NOME"), "Prefeitura de Teste");
    // The next run opens the form on the stored record: no CNPJ asked.
    snapshots_.clear();
    Keys({term::kKeyF12, term::kKeyCtrlW});
    EXPECT_TRUE(Config());
    ExpectScriptUsedUp();
    ASSERT_EQ(snapshots_.size(), 1u);
    EXPECT_EQ(snapshots_[0].Text(5, 1, 24), "CNPJ: 11.222.333/0001-81");
    EXPECT_EQ(snapshots_[0].Text(3, 1, 25), "NOME: Prefeitura de Teste");
    EXPECT_EQ(LiveRecords(), 1);
  }
}

TEST_F(EmptySettingsTest, WithoutTheInsertRightNothingIsStored) {
  // Every right but insert, the change right included.
  AddGroup("002", true, false, true, true, true);
  AddUser("002", "MARIA", "002");
  for (Shape shape : {Shape::kRecordDeleted, Shape::kNoRecord}) {
    SCOPED_TRACE(shape == Shape::kRecordDeleted ? "record deleted" : "no record");
    LogInAs("001");
    Empty(shape);
    const std::string before = Bytes("UNIDADE.DBF");
    LogInAs("002");
    snapshots_.clear();
    FirstRunKeys();
    EXPECT_TRUE(Config());
    ExpectScriptUsedUp();
    ASSERT_EQ(snapshots_.size(), 1u);
    EXPECT_EQ(snapshots_[0].Text(11, 12, 5), "CNPJ:");
    EXPECT_EQ(LiveRecords(), 0);
    EXPECT_TRUE(Bytes("UNIDADE.DBF") == before) << "the settings file changed";
  }
}

// The installation on a folder without tables: the folder as typed (case
// kept), the tables there, and the folder remembered for the next start.
class InstalacaoTest : public ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    setenv("XDG_CONFIG_HOME", home_.path().c_str(), 1);
    // An end of the program here is a failure, never a silent exit.
    ui::SetExitProcedure([] {
      std::fputs("the installation ended the program\n", stderr);
      std::_Exit(3);
    });
    unsetenv("VENDARIM");
    unsetenv("VENDARIM_CONF");
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    ui::SetExitProcedure(nullptr);
    ConfigTest::TearDown();
  }
  testpeers::TempDir home_;
  testpeers::TempDir data_;
};

TEST_F(InstalacaoTest, KeepsTheFolderCaseAndTheNextStartFindsIt) {
  const std::string folder = data_ / "Dados-Mixed";
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  (void)ui::TheWorkAreas().CloseAll();
  ui::TheWorkAreas().set_default_dir(data_ / "Vazia");
  ASSERT_EQ(::mkdir((data_ / "Vazia").c_str(), 0777), 0);
  Keys({term::kKeyF12});
  Keys(folder + "\r");
  Keys("11222333000181\r");
  // No key for the service here: its note waits a second for a key.
  Keys({term::kKeyF11});
  Keys({term::kKeyEnter});  // no record from the service
  Keys({term::kKeyEnter});  // "Pode preencher o cadastro agora"
  Keys({term::kKeyCtrlW, term::kKeyEnter});
  {
    // Run as the start-up runs it: under the start-up's private CPROGRAMA.
    expr::Names::PrivateFrame startup(expr::Interpreter::Get().names());
    startup.Declare("CPROGRAMA", Value::Text(""));
    Instalacao();
  }
  ASSERT_GE(snapshots_.size(), 1u);
  EXPECT_EQ(base::AllTrim(snapshots_[0].rows[1]),
            "INSTALAÇÃO/CONFIGURAÇÃO DO SISTEMA"_cp);
  EXPECT_EQ(snapshots_[0].Text(3, 1, 6), "PASTA:");
  EXPECT_TRUE(snapshots_[0].Shows("DIRETÓRIO DOS BANCOS DE DADOS"_cp));
  struct stat st {};
  EXPECT_EQ(::stat((folder + "/UNIDADE.DBF").c_str(), &st), 0);
  EXPECT_EQ(runtime::ReadDataFolderPref(), folder);
  // The folder's name exactly as typed, in the user's own file.
  EXPECT_EQ(testpeers::ReadFileBytes(home_ / "vendarim/pasta"), folder + "\n");
  (void)ui::TheWorkAreas().CloseAll();
}

// The installation on the start-up's 43-row screen: its frame, which names
// the installation on row 1, stays on rows 0 and 1 under the CNPJ window
// and the form.
TEST_F(InstalacaoTest, TheFormShowsTheInstallationsFrame) {
  const std::string folder = data_ / "Nova";
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  (void)ui::TheWorkAreas().CloseAll();
  ui::TheWorkAreas().set_default_dir(data_ / "Vazia");
  ASSERT_EQ(::mkdir((data_ / "Vazia").c_str(), 0777), 0);
  ASSERT_TRUE(term::TheScreen().SetMode(43, 80).ok());
  Keys(folder + "\r");
  Keys({term::kKeyF12});  // the CNPJ window
  Keys("11222333000181\r");
  Keys({term::kKeyF11});
  Keys({term::kKeyEnter});  // no record from the service
  Keys({term::kKeyEnter});  // "Pode preencher o cadastro agora"
  Keys({term::kKeyF12, term::kKeyCtrlW, term::kKeyEnter});
  {
    expr::Names::PrivateFrame startup(expr::Interpreter::Get().names());
    startup.Declare("CPROGRAMA", Value::Text(""));
    Instalacao();
  }
  ASSERT_EQ(snapshots_.size(), 2u);
  const std::string title = expr::Interpreter::Get().names().Text("CMAINTITLE");
  for (const auto& s : snapshots_) {
    EXPECT_EQ(s.screen_rows, 43);
    EXPECT_EQ(s.rows[0], Centred(title));
    EXPECT_EQ(s.rows[1], Centred("INSTALAÇÃO/CONFIGURAÇÃO DO SISTEMA"_cp));
    for (int c = 0; c < 80; ++c) {
      EXPECT_EQ(s.Colour(0, c), "W+/BG") << c;
      EXPECT_EQ(s.Colour(1, c), "N+/W*") << c;
    }
  }
  EXPECT_EQ(snapshots_[0].Text(11, 12, 5), "CNPJ:");
  EXPECT_EQ(snapshots_[1].Text(22, 1, 18), "LOG IN: SUPERVISOR");
  (void)ui::TheWorkAreas().CloseAll();
}

TEST_F(InstalacaoTest, ARememberedFolderThatIsGoneIsNotUsed) {
  const std::string folder = data_ / "Some";
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  ASSERT_TRUE(runtime::WriteDataFolderPref(folder).ok());
  EXPECT_EQ(runtime::ReadDataFolderPref(), folder);
  ASSERT_EQ(::rmdir(folder.c_str()), 0);
  EXPECT_EQ(runtime::ReadDataFolderPref(), "");
}

}  // namespace
}  // namespace vendarim::maintenance
