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
#include "runtime/record_test_util.h"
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

// A screen of 43 blank rows of 80 columns to draw the expected boxes and
// texts on, as the window kit draws them (single-line box, title after the
// top-left corner and one line).
class FormCanvas {
 public:
  FormCanvas() : rows_(43, std::string(80, ' ')) {}
  void Box(int top, int bottom, const std::string& title) {
    rows_[top] = "\xda\xc4" + title;
    rows_[top].resize(79, '\xc4');
    rows_[top] += '\xbf';
    for (int r = top + 1; r < bottom; ++r) {
      rows_[r][0] = '\xb3';
      rows_[r][79] = '\xb3';
    }
    rows_[bottom] = "\xc0" + std::string(78, '\xc4') + "\xd9";
  }
  void Put(int row, int col, const std::string& text) {
    rows_[row].replace(col, text.size(), text);
  }
  const std::string& Row(int r) const { return rows_[r]; }

 private:
  std::vector<std::string> rows_;
};

// A text padded with blanks (or cut) to `width`.
std::string Cell(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// The colours of a row as "column:colour" where each run starts.
std::string ColourRuns(const shell::testing::Snapshot& s, int row) {
  std::string runs, last;
  for (int c = 0; c < s.screen_cols; ++c) {
    const std::string colour = s.Colour(row, c);
    if (colour == last) continue;
    runs += (runs.empty() ? "" : " ") + std::to_string(c) + ":" + colour;
    last = colour;
  }
  return runs;
}

// The colours of the form's rows 2 to 41 with NOME being edited: labels
// and boxes in "W+/W", the field being edited in the form's second colour,
// the other fields unselected, the boxes' shadow.
void ExpectFormColours(const shell::testing::Snapshot& s) {
  struct Run {
    int row;
    std::string runs;  // "column:colour" where each run starts
  } colours[] = {
      {2, "0:W+/W"},
      {3, "0:W+/W 7:W/N 67:W+/W 79:N+/W"},
      {4, "0:W+/W 18:N/W 78:W+/W 79:N+/W"},
      {5, "0:W+/W 34:N/W 48:W+/W 79:N+/W"},
      {6, "0:W+/W 11:N/W 51:W+/W 79:N+/W"},
      {7, "0:W+/W 14:N/W 34:W+/W 79:N+/W"},
      {8, "0:W+/W 9:N/W 29:W+/W 79:N+/W"},
      {9, "0:W+/W 9:N/W 24:W+/W 29:N/W 31:W+/W 37:N/W 47:W+/W 79:N+/W"},
      {10, "0:W+/W 1:N+/W"},
      {11, "0:W+/W"},
      {12, "0:W+/W 11:N/W 26:W+/W 32:N/W 47:W+/W 55:N/W 79:N+/W"},
      {13, "0:W+/W 1:N+/W"},
      {14, "0:W+/W"},
      {15, "0:W+/W 10:N/W 40:W+/W 43:N/W 46:W+/W 49:N/W 52:W+/W 79:N+/W"},
      {16, "0:W+/W 1:N+/W"},
      {17, "0:W+/W"},
      {18, "0:W+/W 16:N/W 21:W+/W 28:N/W 38:W+/W 45:N/W 46:W+/W 53:N/W "
           "59:W+/W 79:N+/W"},
      {19, "0:W+/W 35:N/W 70:W+/W 79:N+/W"},
      {20, "0:W+/W 1:N+/W"},
      {21, "0:W+/W"},
      {22, "0:W+/W 79:N+/W"},
      {23, "0:W+/W 1:N+/W"},
      {24, "0:W+/W"},
      {25, "0:W+/W 16:N/W 66:W+/W 79:N+/W"},
      {26, "0:W+/W 16:N/W 21:W+/W 79:N+/W"},
      {27, "0:W+/W 1:N+/W"},
      {28, "0:W+/W"},
      {29, "0:W+/W 15:N/W 65:W+/W 74:N/W 79:N+/W"},
      {30, "0:W+/W 14:N/W 64:W+/W 79:N+/W"},
      {31, "0:W+/W 12:N/W 27:W+/W 79:N+/W"},
      {32, "0:W+/W 16:N/W 66:W+/W 79:N+/W"},
      {33, "0:W+/W 1:N+/W"},
      {34, "0:W+/W"},
      {35, "0:W+/W 1:N/W 74:W+/W 79:N+/W"},
      {36, "0:W+/W 1:N+/W"},
      {37, "0:W+/W"},
      {38, "0:W+/W"},
      {39, "0:W+/W"},
      {40, "0:W+/W"},
      {41, "0:W+/W"},
  };
  for (const Run& run : colours) {
    EXPECT_EQ(ColourRuns(s, run.row), run.runs) << "row " << run.row;
  }
}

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
  ExpectFormColours(form);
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

// The first run's record as the service gives it, whole: the identity and
// address stored, the rest of the record kept. A reply with one phone
// fills TELEFONE only and one without e-mails keeps EMAIL; the message bar
// says where the data came from. Esc (an empty CNPJ) at the CNPJ window
// is refused with its alert and the window comes back.
TEST_F(ConfigTest, FirstRunStoresTheServicesRecordWhole) {
  std::string one_phone = CompanyReply();
  one_phone.replace(one_phone.find("\"phones\""),
                    one_phone.find("\"sideActivities\"") -
                        one_phone.find("\"phones\""),
                    "\"phones\": [{\"area\": \"43\", \"number\": \"999998888\"}],\n"
                    "  \"emails\": [],\n  ");
  one_phone.replace(one_phone.find("\"Sala 2\""), 8, "\"\"");
  namespace rt = runtime::testing;
  struct Case {
    const char* name;
    std::string reply;
    bool esc_first;  // Esc at the CNPJ window first
    rt::ExpectedRecord stored;
  } cases[] = {
      {"one phone, no e-mail", one_phone, false,
       {{"TELEFONE", "(43) 99999-8888"}, {"COMPLEMENT", ""}}},
      {"two phones and an e-mail, after an empty CNPJ", CompanyReply(), true,
       {{"TELEFONE", "(11) 3333-4444"},
        {"FAX", "(11) 98765-4321"},
        {"COMPLEMENT", "Sala 2"},
        {"EMAIL", "contato@padaria.com.br"}}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replies({{"/office/11222333000181", ReplyEntry(200, c.reply)}});
    SetField("CNPJ", Value::Text(""));
    const auto before = rt::LiveRecords(dir_, "UNIDADE.DBF");
    ASSERT_EQ(before.size(), 1u);
    snapshots_.clear();
    if (c.esc_first) Keys({term::kKeyEsc, term::kKeyF12, term::kKeyEnter});
    Keys("11222333000181\r");
    Keys({term::kKeyF12, term::kKeyEnter});  // "Pode preencher o cadastro agora"
    Keys({term::kKeyCtrlW});
    Keys({term::kKeyEnter});  // the supervisor's next screen
    EXPECT_TRUE(Config());
    ASSERT_EQ(snapshots_.size(), c.esc_first ? 2u : 1u);
    if (c.esc_first) {
      EXPECT_TRUE(snapshots_[0].Shows("CNPJ não pode ser vazio!"_cp));
    }
    EXPECT_EQ(snapshots_.back().rows[42],
              Centred("Dados obtidos pelo webservice CNPJá..."_cp));
    rt::ExpectedRecord want;
    for (size_t i = 0; i < before[0].fields.size(); ++i)
      want.emplace_back(before[0].fields[i].name, before[0].values[i]);
    want = rt::Joined(want, {{"CNPJ", "11222333000181"},
                             {"NOME", "PADARIA PÃO QUENTE LTDA"},
                             {"FILIAL", "Padaria Pão Quente"},
                             {"ENDERECO", "Rua das Flores, 123"},
                             {"BAIRRO", "Centro"},
                             {"CIDADE", "São Paulo"},
                             {"UF", "SP"},
                             {"CEP", "01001000"},
                             {"FTPPASS", rt::Expected::Any()},
                             {"CHAVEAPI", rt::Expected::Any()}});
    want = rt::Joined(want, c.stored);
    const auto after = rt::LiveRecords(dir_, "UNIDADE.DBF");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(rt::RecordIs(after[0], want));
  }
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

// A CNPJ with wrong check digits: after the alert the entry starts again
// blank with the cursor on its first digit, and every key typed ahead after
// the alert goes into it, the first one included.
TEST_F(ConfigTest, AWrongCnpjIsTypedAgainFromABlankEntry) {
  Replies({{"/office/11222333000181", ReplyEntry(404, "{}")}});
  SetField("CNPJ", Value::Text(""));
  int cursor_row = -1, cursor_col = -1;
  on_snapshot_ = [&] {
    cursor_row = backend_->cursor_row();
    cursor_col = backend_->cursor_col();
  };
  Keys("11222333000180\r");
  Keys({term::kKeyF12, term::kKeyEnter});  // "Digite um CNPJ válido!"
  Keys({term::kKeyF12});                    // the entry after the alert
  Keys("11222333000181\r");
  Keys({term::kKeyEnter});  // the look-up failed
  Keys({term::kKeyEnter});  // "Pode preencher..."
  Keys({term::kKeyCtrlW, term::kKeyEnter});
  EXPECT_TRUE(Config());
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_TRUE(snapshots_[0].Shows("Digite um CNPJ válido!"_cp));
  const auto& again = snapshots_[1];
  EXPECT_EQ(again.Text(11, 10, 61),
            Cell("\xb3 CNPJ: " + std::string("  .   .   /    -  "), 60) + "\xb3");
  EXPECT_EQ(again.Colour(11, 18), "W/N");
  EXPECT_EQ(cursor_row, 11);
  EXPECT_EQ(cursor_col, 18);
  EXPECT_EQ(Stored("CNPJ"), "11222333000181");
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

// The form's rows 2 to 41 as the institution sees them over a filled
// record: every box with its title, every label at its place, every value
// one column after its label in its width (the long ones cut by their
// pictures, the secrets as asterisks), and the colour of every cell.
TEST_F(ConfigTest, TheWholeFormShowsEveryBoxLabelAndStoredValue) {
  const std::string nome =
      "PREFEITURA MUNICIPAL DE SAO JOAO DO OESTE - SECRETARIA DE ADMINISTRACAO";
  SetField("CNPJ", Value::Text("11222333000181"));
  SetField("NOME", Value::Text(nome));
  SetField("FILIAL", Value::Text("SECRETARIA DE ADMINISTRACAO"));
  SetField("IE", Value::Text("12345678901234"));
  SetField("ENDERECO", Value::Text("Rua das Flores, 123"));
  SetField("COMPLEMENT", Value::Text("Sala 2"));
  SetField("BAIRRO", Value::Text("Centro"));
  SetField("CIDADE", Value::Text("Curitiba"));
  SetField("UF", Value::Text("PR"));
  SetField("CEP", Value::Text("80010000"));
  SetField("TELEFONE", Value::Text("(41) 3333-4444"));
  SetField("FAX", Value::Text("(41) 3333-5555"));
  SetField("EMAIL", Value::Text("contato@prefeitura.pr.gov.br"));
  SetField("LOGOTIPO", Value::Text("logo.bmp"));
  SetField("LOGOW", Value::Number(120));
  SetField("LOGOH", Value::Number(80));
  SetField("ORGAOSUP", Value::Text("56000"));
  SetField("ORGAO", Value::Text("5610100001"));
  SetField("TIPORGAO", Value::Text("2"));
  SetField("UASG", Value::Text("560001"));
  SetField("EMAILCGU", Value::Text("portal@cgu.gov.br"));
  SetField("SMTP", Value::Text("smtp.prefeitura.pr.gov.br"));
  SetField("PORTA", Value::Number(587));
  SetField("FTPSERVER", Value::Text("ftp.prefeitura.pr.gov.br"));
  SetField("FTPPORT", Value::Number(2121));
  SetField("FTPUSER", Value::Text("backup"));
  Protected("FTPPASS", "segredo1", 15);
  SetField("FTPFOLDER", Value::Text("/backups"));
  Protected("CHAVEAPI", std::string(36, 'c') + "-" + std::string(36, '2'), 73);
  SetField("CNPJALL", Value::Logical(true));
  Keys({term::kKeyF12, term::kKeyEsc});
  EXPECT_TRUE(Config());
  ASSERT_EQ(snapshots_.size(), 1u);
  const auto& s = snapshots_[0];

  FormCanvas want;
  want.Box(2, 10, "ENDEREÇO DA INSTITUIÇÃO (ÓRGÃO)"_cp);
  want.Put(3, 1, "NOME: " + nome.substr(0, 60));
  want.Put(4, 1, "FANTASIA/FILIAL: " + Cell("SECRETARIA DE ADMINISTRACAO", 60));
  want.Put(5, 1, "CNPJ: 11.222.333/0001-81");
  want.Put(5, 30, "IE: 12345678901234");
  want.Put(6, 1, "ENDEREÇO: "_cp + Cell("Rua das Flores, 123", 40));
  want.Put(7, 1, "COMPLEMENTO: " + Cell("Sala 2", 20));
  want.Put(8, 1, "BAIRRO: " + Cell("Centro", 20));
  want.Put(9, 1, "CIDADE: " + Cell("Curitiba", 15));
  want.Put(9, 25, "UF: PR");
  want.Put(9, 32, "CEP: 80.010-000");
  want.Box(11, 13, "CONTATOS DA INSTITUIÇÃO"_cp);
  want.Put(12, 1, "TELEFONE: (41) 3333-4444 ");
  want.Put(12, 27, "FAX: (41) 3333-5555 ");
  want.Put(12, 48, "EMAIL: contato@prefeitura.pr.go");
  want.Box(14, 16,
           "ARQUIVO DE IMAGEM BITMAP (.BMP) DO LOGOTIPO DA INSTITUIÇÃO"_cp);
  want.Put(15, 1, "ARQUIVO: " + Cell("logo.bmp", 30));
  want.Put(15, 43, "120");
  want.Put(15, 47, "x  80");
  want.Put(15, 53, "pixels");
  want.Box(17, 20, "CÓDIGOS DE IDENTIFICAÇÃO DO ÓRGÃO FORNECIDOS PELO CGU"_cp);
  want.Put(18, 1, "ÓRGÃO SUPERIOR 56000"_cp);
  want.Put(18, 22, "ÓRGÃO 5610100001"_cp);
  want.Put(18, 40, "TIPO 2");
  want.Put(18, 48, "UASG 560001");
  want.Put(19, 1, "Email do Portal da Transparência: "_cp +
                      Cell("portal@cgu.gov.br", 35));
  want.Box(21, 23, "LOG IN DO USUÁRIO ADMINISTRADOR"_cp);
  want.Put(22, 1, "LOG IN: SUPERVISOR");
  want.Box(24, 27, "SERVIDOR DE EMAILS");
  want.Put(25, 1, "Servidor SMTP: " + Cell("smtp.prefeitura.pr.gov.br", 50));
  want.Put(26, 1, "Porta........:   587");
  want.Box(28, 33, "SERVIDOR FTP");
  want.Put(29, 1, "Servidor FTP: " + Cell("ftp.prefeitura.pr.gov.br", 50));
  want.Put(29, 67, "Porta:  2121");
  want.Put(30, 1, "Usuário FTP: "_cp + Cell("backup", 50));
  want.Put(31, 1, "Senha FTP: " + Cell("********", 15));
  want.Put(32, 1, "Diretório FTP: "_cp + Cell("/backups", 50));
  want.Box(34, 36, "CHAVE API do CNPJá!"_cp);
  want.Put(35, 1, std::string(73, '*'));
  want.Box(37, 40, "Consultar dados cadastrais do CNPJ:");
  want.Put(38, 1,
           "( ) Dos Vencedores (recomendado para o plano grátis com 30 "
           "consultas/dia)."_cp);
  want.Put(39, 1, "(*) Todas as empresas (recomendado para planos pagos).");
  for (int r = 2; r <= 41; ++r) {
    EXPECT_EQ(s.rows[r], want.Row(r)) << "row " << r;
  }

  ExpectFormColours(s);
}

// The hint of each field on the bottom row, in "W+/BG", while that field is
// being edited; a field without a hint leaves the row blank.
TEST_F(ConfigTest, EachFieldShowsItsHintOnTheBottomRow) {
  SetField("CNPJ", Value::Text("11222333000181"));
  const std::string key_hint = "Obtenha uma Chave API no site: "_cp +
                               runtime::CurrentSettings().cnpj_site +
                               " e coloque ela aqui";
  const std::vector<std::string> hints = {
      "Nome da instituição matriz."_cp,
      "Nome unidade gestora.",
      "Inscrição Estadual."_cp,
      "Endereço desta instituição"_cp,
      "Complemento do endereço desta instituição"_cp,
      "Bairro onde está localizado esta Instituição"_cp,
      "",
      "Unidade Federativa onde está localizada esta Instituição"_cp,
      "Código de Endereçamento Postal (CEP) desta Instituição"_cp,
      "",
      "",
      "Email p/ enviar os arquivos ao Portal da Transparência"_cp,
      "Nome da imagem com extensão, deve estar aqui mesma pasta. Exemplo: "
      "logo.bmp"_cp,
      "Largura (width) da imagem em pixels",
      "Altura (height) da imagem em pixels",
      "Código do órgão superior ao órgão. Ex.: 56000 Min. das Cidades"_cp,
      "Código do órgão. Ex.: 56101 MCIDADES"_cp,
      "Tipo do órgão. Ex.: 2"_cp,
      "Unidade responsável p/ licitação. Ex.: 560001 Coordenação-Geral de "
      "Licitações"_cp,
      "Email p/ enviar os arquivos ao Portal da Transparência"_cp,
      "Essa informação é necessária para que o sistema possa enviar emails "
      "[opcional]"_cp,
      "Informe qual é a porta utilizada pelo servidor SMTP"_cp,
      "Nome do servidor FTP para backups remotos",
      "Porta do servidor FTP",
      "Nome do usuário da conta FTP"_cp,
      "Senha do usuário da conta FTP"_cp,
      "Diretório criado no servidor FTP onde os backups ficarão guardados"_cp,
      key_hint,
      "Selecione com o cursor ou pressionando a tecla V ou T",
  };
  for (size_t i = 0; i < hints.size(); ++i) {
    if (i > 0) Keys({term::kKeyDown});
    Keys({term::kKeyF12});
  }
  Keys({term::kKeyEsc});
  EXPECT_TRUE(Config());
  ASSERT_EQ(snapshots_.size(), hints.size());
  for (size_t i = 0; i < hints.size(); ++i) {
    const std::string row = base::RightTrim(snapshots_[i].rows[42]);
    EXPECT_EQ(row, hints[i]) << "field " << i;
    if (!hints[i].empty()) {
      EXPECT_EQ(snapshots_[i].Colour(42, 0), "W+/BG") << "field " << i;
    }
  }
}

// Every field typed into the form lands in the settings record as typed
// (the portal's mailbox in lower case, the secrets protected), the radio
// group's second button as CNPJALL true, and every other field of the
// record stays as it was.
TEST_F(ConfigTest, EveryTypedFieldIsStoredAndTheRestOfTheRecordKept) {
  SetField("CNPJ", Value::Text("11222333000181"));
  SetField("ARQUIVOS", Value::Text("ARQ.TXT"));
  SetField("BACKUP", Value::Text("BAK"));
  SetField("APELIDO", Value::Text("PREF"));
  const auto before = runtime::testing::LiveRecords(dir_, "UNIDADE.DBF");
  ASSERT_EQ(before.size(), 1u);
  const std::string key = std::string(36, 'd') + "-" + std::string(36, '3');
  const std::vector<std::pair<std::string, std::string>> typed = {
      {"NOME", "Prefeitura de Teste"},
      {"FILIAL", "Secretaria"},
      {"IE", "998877"},
      {"ENDERECO", "Rua Um, 10"},
      {"COMPLEMENT", "Sala 3"},
      {"BAIRRO", "Centro"},
      {"CIDADE", "Londrina"},
      {"UF", "pr"},
      {"CEP", "86010000"},
      {"TELEFONE", "(43) 3333-4444"},
      {"FAX", "(43) 3333-5555"},
      {"EMAIL", "Contato@Pref.br"},
      {"LOGOTIPO", "logo.bmp"},
      {"LOGOW", "120"},
      {"LOGOH", "80"},
      {"ORGAOSUP", "56000"},
      {"ORGAO", "5610100001"},
      {"TIPORGAO", "2"},
      {"UASG", "560001"},
      {"EMAILCGU", "PORTAL@CGU.GOV.BR"},
      {"SMTP", "smtp.pref.br"},
      {"PORTA", "587"},
      {"FTPSERVER", "ftp.pref.br"},
      {"FTPPORT", "2121"},
      {"FTPUSER", "backup"},
      {"FTPPASS", "s3nha"},
      {"FTPFOLDER", "/bak"},
      {"CHAVEAPI", key},
  };
  for (const auto& [field, text] : typed) Keys(text + "\r");
  Keys("T");
  Keys({term::kKeyCtrlW, term::kKeyF12});  // F12 while the save is said
  EXPECT_TRUE(Config());
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_EQ(snapshots_[0].rows[42], Centred("ALTERAÇÕES SALVAS"_cp));
  EXPECT_EQ(snapshots_[0].Colour(42, 31), "W+/BG");
  const auto after = runtime::testing::LiveRecords(dir_, "UNIDADE.DBF");
  ASSERT_EQ(after.size(), 1u);
  runtime::testing::ExpectedRecord want;
  for (size_t i = 0; i < before[0].fields.size(); ++i) {
    want.emplace_back(before[0].fields[i].name, before[0].values[i]);
  }
  want = runtime::testing::Joined(
      want, {{"NOME", "Prefeitura de Teste"},
             {"FILIAL", "Secretaria"},
             {"IE", "998877"},
             {"ENDERECO", "Rua Um, 10"},
             {"COMPLEMENT", "Sala 3"},
             {"BAIRRO", "Centro"},
             {"CIDADE", "Londrina"},
             {"UF", "PR"},
             {"CEP", "86010000"},
             {"TELEFONE", "(43) 3333-4444"},
             {"FAX", "(43) 3333-5555"},
             {"EMAIL", "Contato@Pref.br"},
             {"LOGOTIPO", "logo.bmp"},
             {"LOGOW", 120},
             {"LOGOH", 80},
             {"ORGAOSUP", "56000"},
             {"ORGAO", "5610100001"},
             {"TIPORGAO", "2"},
             {"UASG", "560001"},
             {"EMAILCGU", "portal@cgu.gov.br"},
             {"SMTP", "smtp.pref.br"},
             {"PORTA", 587},
             {"FTPSERVER", "ftp.pref.br"},
             {"FTPPORT", 2121},
             {"FTPUSER", "backup"},
             {"FTPPASS", runtime::testing::Expected::Any()},
             {"FTPFOLDER", "/bak"},
             {"CHAVEAPI", runtime::testing::Expected::Any()},
             {"CNPJALL", true}});
  EXPECT_TRUE(runtime::testing::RecordIs(after[0], want));
  EXPECT_EQ(runtime::RevealSetting(StoredRaw("FTPPASS"), "FTPPASS"), "s3nha");
  EXPECT_EQ(runtime::RevealSetting(StoredRaw("CHAVEAPI"), "CHAVEAPI"), key);
  EXPECT_EQ(Bytes("UNIDADE.DBF").find("s3nha"), std::string::npos);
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
  // The folder's box in the installation's colour, the field in its second
  // colour while it is being edited.
  FormCanvas folder_box;
  folder_box.Box(2, 4, "DIRETÓRIO DOS BANCOS DE DADOS"_cp);
  folder_box.Put(3, 1, "PASTA:");
  for (int r = 2; r <= 4; ++r) {
    EXPECT_EQ(snapshots_[0].rows[r], folder_box.Row(r)) << "row " << r;
  }
  EXPECT_EQ(ColourRuns(snapshots_[0], 2), "0:W+/W");
  EXPECT_EQ(ColourRuns(snapshots_[0], 3), "0:W+/W 8:W/N 78:W+/W 79:N+/W");
  EXPECT_EQ(ColourRuns(snapshots_[0], 4), "0:W+/W 1:N+/W");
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
  // The start-up's screen before the installation, given back after it.
  term::TheScreen().SetColor("GR+/B");
  term::TheScreen().Say(20, 5, "TELA DE ENTRADA");
  std::vector<std::string> before_rows;
  for (int r = 0; r < 43; ++r) before_rows.push_back(backend_->Text(r));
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
  for (int r = 0; r < 43; ++r) {
    EXPECT_EQ(backend_->Text(r), before_rows[r]) << "row " << r;
  }
  EXPECT_EQ(backend_->ColourAt(20, 5), "GR+/B");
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
