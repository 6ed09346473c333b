#include "maintenance/config.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "base/cp850.h"
#include "base/picture.h"
#include "companies/webservice.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "runtime/access_tables.h"
#include "runtime/data_folder_pref.h"
#include "runtime/frame.h"
#include "runtime/helpers.h"
#include "runtime/installation_settings.h"
#include "runtime/public_state.h"
#include "runtime/settings_secret.h"
#include "os/environment.h"
#include "os/files.h"
#include "schema/migration.h"
#include "schema/schema_check.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "tui/get.h"
#include "tui/read.h"
#include "ui/cgc.h"
#include "ui/error_dialog.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"
#include "ui/window_kit.h"
#include "ui/rights.h"

namespace vendarim::maintenance {
namespace {

using namespace vendarim::literals;
using expr::Value;

constexpr int kHintRow = 42;

std::string Lower(std::string s) { return base::Lower(s); }

// The boxes of the form: rows and title.
struct BoxDef {
  int top, bottom;
  std::string title;
};

// One field of the form: its label at (row, col) and the field one column
// after it, or at (field_row, field_col) when given.
struct FieldDef {
  int row, col;
  std::string label;
  std::string field;  // "" for a label alone
  std::string picture;
  std::string hint;
  int field_col = -1;
  bool masked = false;
};

const std::vector<BoxDef>& Boxes() {
  static const std::vector<BoxDef> boxes = {
      {2, 10, "ENDEREÇO DA INSTITUIÇÃO (ÓRGÃO)"_cp},
      {11, 13, "CONTATOS DA INSTITUIÇÃO"_cp},
      {14, 16, "ARQUIVO DE IMAGEM BITMAP (.BMP) DO LOGOTIPO DA INSTITUIÇÃO"_cp},
      {17, 20, "CÓDIGOS DE IDENTIFICAÇÃO DO ÓRGÃO FORNECIDOS PELO CGU"_cp},
      {21, 23, "LOG IN DO USUÁRIO ADMINISTRADOR"_cp},
      {24, 27, "SERVIDOR DE EMAILS"},
      {28, 33, "SERVIDOR FTP"},
      {34, 36, "CHAVE API do CNPJá!"_cp},
  };
  return boxes;
}

std::string KeyHint() {
  std::string site = runtime::CurrentSettings().cnpj_site;
  if (site.empty()) site = "https://www.cnpja.com/";
  return "Obtenha uma Chave API no site: "_cp + site + " e coloque ela aqui";
}

// The editable fields in reading order (CNPJ is shown only).
const std::vector<FieldDef>& Fields() {
  static const std::vector<FieldDef> fields = {
      {3, 1, "NOME:", "NOME", "@S60", "Nome da instituição matriz."_cp},
      {4, 1, "FANTASIA/FILIAL:", "FILIAL", "@S60", "Nome unidade gestora."},
      {5, 30, "IE:", "IE", "", "Inscrição Estadual."_cp},
      {6, 1, "ENDEREÇO:"_cp, "ENDERECO", "", "Endereço desta instituição"_cp},
      {7, 1, "COMPLEMENTO:", "COMPLEMENT", "",
       "Complemento do endereço desta instituição"_cp},
      {8, 1, "BAIRRO:", "BAIRRO", "",
       "Bairro onde está localizado esta Instituição"_cp},
      {9, 1, "CIDADE:", "CIDADE", "", ""},
      {9, 25, "UF:", "UF", "@!",
       "Unidade Federativa onde está localizada esta Instituição"_cp},
      {9, 32, "CEP:", "CEP", "@R 99.999-999",
       "Código de Endereçamento Postal (CEP) desta Instituição"_cp},
      {12, 1, "TELEFONE:", "TELEFONE", "", ""},
      {12, 27, "FAX:", "FAX", "", ""},
      {12, 48, "EMAIL:", "EMAIL", "@S24",
       "Email p/ enviar os arquivos ao Portal da Transparência"_cp},
      {15, 1, "ARQUIVO:", "LOGOTIPO", "@S30",
       "Nome da imagem com extensão, deve estar aqui mesma pasta. Exemplo: "
       "logo.bmp"_cp},
      {15, 43, "", "LOGOW", "", "Largura (width) da imagem em pixels", 43},
      {15, 47, "x", "LOGOH", "", "Altura (height) da imagem em pixels"},
      {18, 1, "ÓRGÃO SUPERIOR"_cp, "ORGAOSUP", "99999",
       "Código do órgão superior ao órgão. Ex.: 56000 Min. das Cidades"_cp},
      {18, 22, "ÓRGÃO"_cp, "ORGAO", "9999999999",
       "Código do órgão. Ex.: 56101 MCIDADES"_cp},
      {18, 40, "TIPO", "TIPORGAO", "9", "Tipo do órgão. Ex.: 2"_cp},
      {18, 48, "UASG", "UASG", "999999",
       "Unidade responsável p/ licitação. Ex.: 560001 Coordenação-Geral de "
       "Licitações"_cp},
      {19, 1, "Email do Portal da Transparência:"_cp, "EMAILCGU", "@S35",
       "Email p/ enviar os arquivos ao Portal da Transparência"_cp},
      {25, 1, "Servidor SMTP:", "SMTP", "",
       "Essa informação é necessária para que o sistema possa enviar emails "
       "[opcional]"_cp},
      {26, 1, "Porta........:", "PORTA", "",
       "Informe qual é a porta utilizada pelo servidor SMTP"_cp},
      {29, 1, "Servidor FTP:", "FTPSERVER", "",
       "Nome do servidor FTP para backups remotos"},
      {29, 67, "Porta:", "FTPPORT", "", "Porta do servidor FTP"},
      {30, 1, "Usuário FTP:"_cp, "FTPUSER", "",
       "Nome do usuário da conta FTP"_cp},
      {31, 1, "Senha FTP:", "FTPPASS", "", "Senha do usuário da conta FTP"_cp,
       -1, true},
      {32, 1, "Diretório FTP:"_cp, "FTPFOLDER", "",
       "Diretório criado no servidor FTP onde os backups ficarão guardados"_cp},
      {35, 1, "", "CHAVEAPI", "", "", 1, true},
  };
  return fields;
}

// The masked entry of a secret inside the form. The field is bound to the
// row of asterisks; the typed text lives here. Until the user types, the
// stored secret stays the value.
struct Secret {
  std::string stored;  // clear text of the stored value
  std::string typed;
  bool changed = false;
  int width = 0;
  Value mask;
  std::string Current() const { return changed ? typed : stored; }
  void ShowMask() {
    size_t n =
        std::min((changed ? typed : stored).size(), static_cast<size_t>(width));
    mask = Value::Text(std::string(n, '*') +
                       std::string(static_cast<size_t>(width) - n, ' '));
  }
};

void MaskedReader(tui::Get& get, Secret* secret) {
  if (!tui::PreValidate(get)) return;
  get.SetFocus();
  term::CursorShape shape =
      term::TheScreen().SetCursor(term::CursorShape::kNormal);
  while (get.exit_state() == tui::ExitState::kNone) {
    get.edit().set_pos(static_cast<int>(secret->Current().size()));
    get.Display();
    int key = tui::ReadFieldKey(get);
    switch (key) {
      case 0:
        break;
      case term::kKeyUp:
      case term::kKeyShiftTab:
        get.set_exit_state(tui::ExitState::kUp);
        break;
      case term::kKeyDown:
      case term::kKeyTab:
        get.set_exit_state(tui::ExitState::kDown);
        break;
      case term::kKeyEnter:
        get.set_exit_state(tui::ExitState::kEnter);
        break;
      case term::kKeyPgUp:
      case term::kKeyPgDn:
      case term::kKeyCtrlW:
        get.set_exit_state(tui::ExitState::kWrite);
        break;
      case term::kKeyEsc:
        if (tui::TheSettings().escape) {
          get.set_exit_state(tui::ExitState::kEscape);
        }
        break;
      case term::kKeyBackspace:
        // Editing a stored secret character by character would reveal its
        // length's worth of it; Backspace on it starts a new value.
        if (!secret->changed) {
          secret->changed = true;
          secret->typed.clear();
        } else if (!secret->typed.empty()) {
          secret->typed.pop_back();
        }
        break;
      default:
        if (key >= 32 && key <= 255) {
          if (!secret->changed) {
            secret->changed = true;
            secret->typed.clear();
          }
          if (secret->typed.size() < static_cast<size_t>(secret->width)) {
            secret->typed += static_cast<char>(key);
          }
        }
    }
    secret->ShowMask();
    get.SetBuffer(secret->mask.text());
  }
  get.KillFocus();
  term::TheScreen().SetCursor(shape);
}

// The form's values: every field of the record, by name.
using Values = std::map<std::string, Value>;

Values ReadRecord(dbf::WorkArea* ug) {
  Values v;
  for (int i = 0; i < ug->FieldCount(); ++i) {
    auto value = ug->GetField(i);
    if (value.ok()) v[ug->structure()[i].name] = *value;
  }
  return v;
}

// The table holds no record in use: a deleted record is hidden, so the
// count of the file says nothing; the top of an empty table is its end.
bool RecordIsEmpty(dbf::WorkArea* ug) { return !ug->GoTop().ok() || ug->Eof(); }

void WriteFields(dbf::WorkArea* ug, const Values& v,
                 const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    auto it = v.find(name);
    if (it != v.end()) (void)ug->PutField(name, it->second);
  }
}

std::string TextOf(const Values& v, const std::string& name) {
  auto it = v.find(name);
  return it != v.end() && it->second.is_text() ? it->second.text()
                                               : std::string();
}

Value Sized(const Values& v, const std::string& name, std::string text) {
  auto it = v.find(name);
  size_t width = it != v.end() && it->second.is_text()
                     ? it->second.text().size()
                     : text.size();
  if (text.size() > width) text.resize(width);
  text.resize(width, ' ');
  return Value::Text(text);
}

// Step 3.1-3.2: the institution's CNPJ, asked until one is given.
Value AskCnpj(term::Screen& s) {
  auto& names = expr::Interpreter::Get().names();
  Value cnpj = Value::Text(std::string(14, ' '));
  for (;;) {
    const std::string under = s.SaveRegion(10, 10, 13, 72);
    ui::TrJanela(10, 10, 12, 70, "W+/B", "CNPJ DA INSTITUIÇÃO"_cp,
                 names.Logical("LSOMBRA"));
    s.Say(11, 12, "CNPJ:");
    tui::SavedGets aside;
    tui::AddGet(tui::Get(11, 18, tui::BindValue(&cnpj), "CNPJ")
                    .SetPicture("@R 99.999.999/9999-99")
                    .SetHint("Digite o CNPJ desta instituição"_cp)
                    .SetValid([](tui::Get& g) {
                      std::string t = base::AllTrim(g.Buffer());
                      std::string digits;
                      for (char c : t)
                        if (c >= '0' && c <= '9') digits += c;
                      if (digits.empty() || ui::Cgc(digits)) return true;
                      // After the alert the number is typed again from
                      // a blank entry, its first key on the first digit.
                      g.VarPut(Value::Text(std::string(14, ' ')));
                      g.edit().Home();
                      return false;
                    }));
    tui::ReadOptions opts;
    opts.hint_row = kHintRow;
    tui::Read(opts);
    s.RestoreRegion(10, 10, 13, 72, under);
    if (!base::AllTrim(cnpj.text()).empty()) return cnpj;
    (void)tui::Alert("CNPJ não pode ser vazio!"_cp);
  }
}

// The named fields of `v` written into the settings record under its
// lock, and committed. An empty table (its record not appended, for a
// group without the insert right) has no record to store into.
bool StoreFields(dbf::WorkArea* ug, const Values& v,
                 const std::vector<std::string>& names) {
  if (!ui::TheWorkAreas().SelectAlias("UG").ok() || ug->Eof() ||
      !ui::LockReg()) {
    return false;
  }
  WriteFields(ug, v, names);
  (void)ug->Unlock();
  (void)ug->Commit();
  return true;
}

// A text of the register record at `path` ("" when missing).
std::string RecordText(const Value& m, std::initializer_list<const char*> path) {
  const Value* at = &m;
  for (const char* k : path) {
    if (!at->is_map()) return std::string();
    at = at->map().Find(k);
    if (at == nullptr) return std::string();
  }
  return at->is_text() ? base::AllTrim(at->text()) : std::string();
}

// The telephone of entry `i` of the record's phones, when there is one.
void TakePhone(const Value& r, size_t i, const char* field, Values& v) {
  const Value* phones = r.is_map() ? r.map().Find("phones") : nullptr;
  if (phones == nullptr || !phones->is_array() || phones->array().size() <= i) {
    return;
  }
  const Value& phone = phones->array()[i];
  v[field] = Sized(v, field,
                   companies::PhoneText(RecordText(phone, {"area"}),
                                        RecordText(phone, {"number"})));
}

// Step 3.4: the identity and address from the company register's record.
void TakeIdentity(const Value& r, Values& v) {
  ui::MsgRoda("Dados obtidos pelo webservice CNPJá..."_cp, "W+/BG");
  v["NOME"] = Sized(v, "NOME", RecordText(r, {"company", "name"}));
  v["FILIAL"] = Sized(v, "FILIAL", RecordText(r, {"alias"}));
  v["ENDERECO"] = Sized(v, "ENDERECO",
                        RecordText(r, {"address", "street"}) + ", " +
                            RecordText(r, {"address", "number"}));
  v["COMPLEMENT"] =
      Sized(v, "COMPLEMENT", RecordText(r, {"address", "details"}));
  v["BAIRRO"] = Sized(v, "BAIRRO", RecordText(r, {"address", "district"}));
  v["CIDADE"] = Sized(v, "CIDADE", RecordText(r, {"address", "city"}));
  v["UF"] = Sized(v, "UF", RecordText(r, {"address", "state"}));
  v["CEP"] = Sized(v, "CEP", RecordText(r, {"address", "zip"}));
  TakePhone(r, 0, "TELEFONE", v);
  TakePhone(r, 1, "FAX", v);
  const Value* emails = r.is_map() ? r.map().Find("emails") : nullptr;
  if (emails != nullptr && emails->is_array() && !emails->array().empty()) {
    v["EMAIL"] = Sized(v, "EMAIL",
                       Lower(RecordText(emails->array()[0], {"address"})));
  }
}

// Step 3: the CNPJ of a first run, and the identity from the register.
void FirstRun(dbf::WorkArea* ug, Values& v, term::Screen& s) {
  v["CNPJ"] = AskCnpj(s);
  (void)StoreFields(ug, v, {"CNPJ"});
  companies::Lookup found = companies::LookUpCompany(
      base::AllTrim(v["CNPJ"].text()), runtime::CurrentSettings().cnpj_key);
  if (found.outcome == companies::LookupOutcome::kFound) {
    TakeIdentity(found.record, v);
  } else {
    (void)tui::Alert(
        "Não foi possível ler dados do CNPJ automaticamente pela internet"_cp);
  }
  const std::vector<std::string> identity = {
      "NOME", "FILIAL", "ENDERECO", "BAIRRO", "CIDADE", "COMPLEMENT",
      "UF",   "CEP",    "TELEFONE", "FAX",    "EMAIL"};
  if (StoreFields(ug, v, identity)) {
    Values stored = ReadRecord(ug);
    for (const std::string& f : identity) v[f] = stored[f];
  }
}

void DrawForm(term::Screen& s, const Values& v) {
  s.SetColor("W+/W,W/N");
  for (const BoxDef& b : Boxes()) ui::Win(b.top, 0, b.bottom, 79, b.title);
  s.Say(5, 1, "CNPJ:");
  s.Say(5, 7,
        base::TransformText(base::AllTrim(TextOf(v, "CNPJ")),
                            base::ParsePicture("@R 99.999.999/9999-99")));
  s.Say(22, 1, "LOG IN: SUPERVISOR");
  s.Say(15, 53, "pixels");
}

// The secrets of the form, entered masked, by field name.
using Secrets = std::map<std::string, std::unique_ptr<Secret>>;

// Steps 4-5: one entry per field of the form, labels drawn; the secrets
// get a masked reader of their own.
void AddFieldGets(term::Screen& s, Values& v, Secrets& secrets) {
  s.SetColor("W+/W,W/N");
  for (const FieldDef& f : Fields()) {
    if (!f.label.empty()) s.Say(f.row, f.col, f.label);
    int col = f.field_col >= 0 ? f.field_col
                               : f.col + static_cast<int>(f.label.size()) + 1;
    std::string hint = f.field == "CHAVEAPI" ? KeyHint() : f.hint;
    if (f.masked) {
      auto secret = std::make_unique<Secret>();
      secret->width = static_cast<int>(TextOf(v, f.field).size());
      secret->stored = runtime::RevealSetting(TextOf(v, f.field), f.field);
      secret->ShowMask();
      Secret* raw = secret.get();
      secrets[f.field] = std::move(secret);
      tui::AddGet(
          tui::Get(f.row, col, tui::BindValue(&raw->mask), f.field)
              .SetHint(hint)
              .SetReader([raw](tui::Get& g) { MaskedReader(g, raw); }));
      continue;
    }
    tui::Get get(f.row, col, tui::BindValue(&v[f.field]), f.field);
    if (!f.picture.empty()) get.SetPicture(f.picture);
    if (!hint.empty()) get.SetHint(hint);
    tui::AddGet(std::move(get));
  }
}

// Steps 4-5: the radio group of CNPJALL, on `choice` (1 or 2).
void AddCnpjAllGroup(Value* choice) {
  tui::RadioGroupDef radio;
  radio.bottom = 40;
  radio.right = 79;
  radio.caption = "Consultar dados cadastrais do CNPJ:";
  radio.buttons = {
      {38, 1,
       "Dos &Vencedores (recomendado para o plano grátis com 30 "
       "consultas/dia)."_cp},
      {39, 1, "&Todas as empresas (recomendado para planos pagos)."}};
  tui::AddGet(tui::Get(37, 0, tui::BindValue(choice), "CNPJALL")
                  .SetRadioGroup(radio)
                  .SetColours("W+/W, W+/W, R+/W")
                  .SetHint("Selecione com o cursor ou pressionando a tecla V "
                           "ou T"));
  if (!tui::PendingGets().empty()) {
    tui::PendingGets().back()->SetColours(
        "W+/W,W+/W,W+/W,R+/W,W+/W,GR+/W,R+/W");
  }
}

// Step 8: every field of the form written under the record's lock, the
// secrets protected. A secret that cannot be protected refuses the save.
void SaveForm(dbf::WorkArea* ug, Values& v, const Secrets& secrets) {
  for (const auto& [field, secret] : secrets) {
    auto p = runtime::ProtectSecret(secret->Current(), field, secret->width,
                                    runtime::CurrentSettings().password_key);
    if (!p.ok()) {
      (void)tui::Alert("Use somente letras sem acento, números e sinais em "_cp +
                       field + ".");
      return;
    }
    v[field] = Value::Text(*p);
  }
  v["EMAILCGU"] = Value::Text(Lower(TextOf(v, "EMAILCGU")));
  (void)ui::TheWorkAreas().SelectAlias("UG");
  (void)ug->GoTop();
  std::vector<std::string> all;
  for (const FieldDef& f : Fields()) all.push_back(f.field);
  all.push_back("CNPJALL");
  if (StoreFields(ug, v, all)) {
    ui::MsgRoda("ALTERAÇÕES SALVAS"_cp, "W+/BG");
    (void)ui::WaitKey(1);
  }
}

// Step 1: the record's values (blank ones from an empty table, whose record
// is appended when the group may insert).
Values LoadRecord(dbf::WorkArea* ug, const ui::GroupRights& rights) {
  Values v = ReadRecord(ug);
  if (RecordIsEmpty(ug) && rights.inserir) {
    ui::Insere();
    (void)ug->Unlock();
    (void)ug->Commit();
  }
  return v;
}

}  // namespace

bool Config() {
  term::Screen& s = term::TheScreen();
  ui::AbreDbf("UNIDADE", "UG");
  dbf::WorkArea* ug = ui::TheWorkAreas().Find("UG");
  if (ug == nullptr) return true;
  (void)ui::TheWorkAreas().SelectAlias("UG");
  (void)ug->GoTop();
  const ui::GroupRights rights = ui::CurrentRights();
  // 1.
  Values v = LoadRecord(ug, rights);
  // 2. The screen.
  const std::string saved = s.SaveScreen();
  const std::string old_colour = s.GetColor();
  // The frame on rows 0 and 1 is the caller's (the installation's, or the
  // main menu's at 25 rows): it stays across the switch to 43 rows, and the
  // form clears and draws everything below it.
  const std::string frame = s.SaveRegion(0, 0, 1, 79);
  (void)s.SetMode(43, 80);
  s.RestoreRegion(0, 0, 1, 79, frame);
  s.SetColor("W+/W,W/N");
  s.Clear(2, 0, s.MaxRow(), s.MaxCol());
  DrawForm(s, v);
  // 3. A first run asks for the CNPJ.
  const bool first = base::AllTrim(TextOf(v, "CNPJ")).empty();
  if (first) {
    FirstRun(ug, v, s);
    DrawForm(s, v);
    (void)tui::Alert("Pode preencher o cadastro agora");
  }
  // 4-5. The form.
  Secrets secrets;
  {
    tui::SavedGets aside;
    AddFieldGets(s, v, secrets);
    Value choice = Value::Number(
        v["CNPJALL"].is_logical() && v["CNPJALL"].logical() ? 2 : 1);
    AddCnpjAllGroup(&choice);
    tui::ReadOptions opts;
    opts.hint_row = kHintRow;
    opts.hint_colour = "W+/BG";
    tui::Read(opts);
    const bool esc = term::TheKeyboard().LastKey() == term::kKeyEsc;
    // 6. Esc on the first run ends the program (the CNPJ stays stored).
    if (first && esc) {
      s.SetColor(old_colour);
      return false;
    }
    // 7.
    v["CNPJALL"] = Value::Logical(choice.number() == 2);
    if (RecordIsEmpty(ug) && rights.inserir) {
      ui::Insere();
      (void)ug->Unlock();
    }
    if (first) {
      (void)tui::Alert(
          "Na próxima tela, entre com o usuário 'SUPERVISOR' e defina uma "
          "senha"_cp);
    }
    // 8. The record, under its lock.
    if (rights.alterar && !esc) SaveForm(ug, v, secrets);
  }
  // 9.
  s.SetColor(old_colour);
  s.Clear();
  if (!first) {
    (void)s.SetMode(25, 80);
    s.RestoreScreen(saved);
  }
  return true;
}

void Instalacao() {
  term::Screen& s = term::TheScreen();
  auto& names = expr::Interpreter::Get().names();
  // 1.
  const std::string saved = s.SaveScreen();
  if (dbf::FindFileAnyCase(schema::DataPath("UNIDADE.DBF")).ok()) {
    s.RestoreScreen(saved);
    return;
  }
  // 2.
  s.SetColor("W+/W, W/N");
  s.Clear();
  names.Assign("CPROGRAMA",
               Value::Text("INSTALAÇÃO/CONFIGURAÇÃO DO SISTEMA"_cp));
  runtime::Desktop(names.Text("CMAINTITLE"), names.Text("CPROGRAMA"));
  // 3. The folder keeps the case it is typed in: on this system "dados"
  // and "DADOS" are different folders.
  std::string folder;
  const bool from_env = !os::GetEnv("VENDARIM").empty();
  if (!from_env) {
    ui::Win(2, 0, 4, 79, "DIRETÓRIO DOS BANCOS DE DADOS"_cp);
    s.Say(3, 1, "PASTA:");
    Value typed = Value::Text(std::string(200, ' '));
    {
      tui::SavedGets aside;
      tui::AddGet(tui::Get(3, 8, tui::BindValue(&typed), "PASTA")
                      .SetPicture("@S70")
                      .SetHint("Digite o diretório completo onde serão "
                               "instalados os bancos de dados"_cp));
      tui::ReadOptions opts;
      opts.hint_row = s.MaxRow();
      tui::Read(opts);
    }
    if (term::TheKeyboard().LastKey() == term::kKeyEsc) ui::EndProgram();
    folder = base::AllTrim(typed.text());
  } else {
    folder = os::GetEnv("VENDARIM");
  }
  // 4.
  if (!folder.empty() &&
      !os::DirectoryExists(runtime::TqDirSepToOs(base::Cp850ToUtf8(folder)))) {
    (void)tui::Alert("DIRETÓRIO INEXISTENTE! ("_cp + folder + ")");
    (void)tui::Alert(
        "Informe um diretório válido na váriável de ambiente VENDARIM "
        "[opcional]."_cp);
    if (tui::Alert("Instala no diretório corrente?"_cp, {"Sim", "Não"_cp}) != 1) {
      ui::EndProgram();
    }
    folder.clear();
  }
  // 5. The data folder of this run, its installation settings, and the
  // folder remembered for this user's next start.
  const std::string os_folder = runtime::TqDirSepToOs(folder);
  names.SetPublic("XPATH", Value::Text(folder));
  ui::TheWorkAreas().set_default_dir(os_folder);
  auto settings = runtime::InstallationSettings::LoadOrCreate(os_folder);
  if (settings.ok()) {
    runtime::SetCurrentSettings(std::move(*settings));
    runtime::SetSettingsState(names, runtime::CurrentSettings());
  }
  if (!from_env) (void)runtime::WriteDataFolderPref(folder);
  (void)schema::CriaDbf();
  // The access tables, US on the first user (the schema check made the
  // start-up's user "001", SUPERVISOR).
  runtime::ReopenAccessTables();
  if (!Config()) ui::EndProgram();
  // 6.
  s.RestoreScreen(saved);
}

void RegisterConfigRoutines(expr::Registry& registry) {
  registry.Register("INSTALACAO", [](expr::Args) -> Result<Value> {
    Instalacao();
    return Value();
  });
  registry.Register("CONFIG", [](expr::Args) -> Result<Value> {
    (void)Config();
    return Value();
  });
}

}  // namespace vendarim::maintenance
