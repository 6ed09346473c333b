#include "mail/mailing_screens.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "base/cp850.h"
#include "base/number.h"
#include "base/picture.h"
#include "companies/groups.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "mail/mailing.h"
#include "mail/text_util.h"
#include "runtime/frame.h"
#include "runtime/public_state.h"
#include "os/files.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "tui/read.h"
#include "tui/secret.h"
#include "ui/navegar.h"
#include "ui/paths.h"
#include "ui/record_helpers.h"
#include "ui/routine_args.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::mail {

using namespace vendarim::literals;
using expr::Value;

namespace {

constexpr char kListColours[] = "R/W, N/W, W+/W, W/N, W+/W, W+/W, GR+/W, N/W+";

expr::Names& Names() { return expr::Interpreter::Get().names(); }
term::Screen& Scr() { return term::TheScreen(); }
dbf::WorkAreas& Areas() { return ui::TheWorkAreas(); }

void Report(const Status& s) {
  if (!s.ok()) tui::ReportError(s);
}

std::string VarText(const char* name) {
  Value v = Names().Get(name);
  return v.is_text() ? v.text() : std::string();
}

std::string Field(const char* alias, const char* field) {
  dbf::WorkArea* a = Areas().Find(alias);
  if (a == nullptr) return "";
  auto v = a->GetField(field);
  return v.ok() && v->is_text() ? v->text() : std::string();
}

double Number(const char* alias, const char* field) {
  dbf::WorkArea* a = Areas().Find(alias);
  if (a == nullptr) return 0;
  auto v = a->GetField(field);
  return v.ok() && v->is_number() ? v->number() : 0;
}

std::string TextOf(const Value& v) { return v.is_text() ? v.text() : ""; }

// The changed flag of MEDIT's status line: one for the three screens, for
// the whole run.
bool& Changed() {
  static bool changed = false;
  return changed;
}

std::vector<std::string> Modalities() {
  std::vector<std::string> out;
  Value v = Names().Get("AMODAL");
  if (v.is_array())
    for (const auto& item : v.array()) out.push_back(TextOf(item));
  return out;
}

struct Sender {
  std::string email, telefone, nome, cargo, lotacao;
};

struct Process {
  std::string modalidade, complement, ano, objeto, tipo;
  int numero = 0;
  std::string text;  // "PREGÃO ELETRÔNICO 005/2026"
};

enum class Screen { kCotacao, kOrcamento, kEmailic };

struct Run {
  Screen kind;
  const char* name;
  Sender sender;
  Process process;
  MailAccount account;
  MailMessage message;
  std::string packed;  // archive made for this run, removed at its end
  long long attachment_bytes = 0;
};

std::string TelefoneShown(const std::string& t) {
  return base::TransformText(t, base::ParsePicture("@R (99) 9999-9999"));
}

Sender ReadSender() {
  Sender s;
  dbf::WorkArea* us = Areas().Find("US");
  if (us != nullptr) {
    Report(us->SetOrder("CODIGO"));
    std::string code = VarText("XOPERADOR");
    code.resize(3, ' ');
    Report(us->Seek(Value::Text(code)));
  }
  s.email = base::Lower(AllTrim(Field("US", "EMAIL")));
  s.telefone = TelefoneShown(Field("US", "TELEFONE"));
  s.nome = AllTrim(Field("US", "NOME"));
  s.cargo = AllTrim(Field("US", "CARGO"));
  s.lotacao = AllTrim(Field("US", "LOTACAO"));
  return s;
}

std::string ProcessText(const Process& p) {
  return RightTrim(p.modalidade) + " " + ZeroFilled(p.numero, 3) +
         AllTrim(p.complement) + "/" + p.ano;
}

// The process prompt; nullopt on Esc. The process record is current in PRO.
std::optional<Process> AskProcess(Screen kind, int right) {
  std::vector<std::string> modal = Modalities();
  Value mod = Value::Text(
      modal.empty()
          ? std::string(20, ' ')
          : modal[kind == Screen::kEmailic && modal.size() > 2 ? 2 : 0]);
  Value num = Value::Number(0, 3, 0);
  Value complement = Value::Text(" ");
  std::string ano = VarText("XANO");
  ano.resize(4, ' ');
  Value year = Value::Text(ano);
  while (true) {
    ui::TrJanela(2, 0, 5, right, "W+/W", "PROCESSO LICITATÓRIO"_cp);
    if (kind == Screen::kOrcamento)
      ui::MsgRoda(
          "Informe o processo ao qual pretende cotar com fornecedores "
          "cadastrados");
    tui::PendingGets().clear();
    tui::ListBoxDef def;
    def.items = modal;
    def.bottom = 18;
    def.right = 12 + 20;
    def.caption = "&Modalidade";
    def.colours = kListColours;
    tui::AddGet(tui::Get(3, 12, tui::BindValue(&mod), "CMODAL")
                    .SetListBox(std::move(def))
                    .SetHint("USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> "
                             "ABRE LISTA"_cp));
    Scr().Say(4, 1, "Nº"_cp);
    tui::AddGet(tui::Get(4, 4, tui::BindValue(&num), "NNUM").SetPicture("999"));
    tui::AddGet(
        tui::Get(4, 7, tui::BindValue(&complement), "CCOMPL").SetPicture("@!"));
    Scr().Say(4, 9, "/");
    tui::AddGet(
        tui::Get(4, 10, tui::BindValue(&year), "CANO").SetPicture("9999"));
    tui::ReadOptions o;
    o.hint_row = Scr().Rows() - 1;
    tui::Read(o);
    if (term::TheKeyboard().LastKey() == term::kKeyEsc) return std::nullopt;
    Process p;
    p.modalidade = TextOf(mod);
    p.modalidade.resize(20, ' ');
    p.numero = static_cast<int>(num.is_number() ? num.number() : 0);
    p.complement = TextOf(complement);
    p.complement.resize(1, ' ');
    p.ano = TextOf(year);
    p.ano.resize(4, ' ');
    dbf::WorkArea* pro = Areas().Find("PRO");
    if (pro != nullptr) {
      Report(pro->SetOrder("PROC"));
      Report(pro->Seek(Value::Text(p.modalidade + p.ano +
                                   ZeroFilled(p.numero, 3) + p.complement)));
    }
    if (pro == nullptr || !pro->Found()) {
      tui::Alert("NÃO EXISTE!"_cp);
      continue;
    }
    p.objeto = Field("PRO", "OBJETO");
    p.tipo = Field("PRO", "TIPO");
    p.text = ProcessText(p);
    return p;
  }
}

// Budget sentence parts: " code" for each non-empty code.
std::string Codes(const char* a, const char* b) {
  std::string out;
  for (const char* f : {a, b}) {
    std::string v = AllTrim(Field("PRO", f));
    if (!v.empty()) out += " " + v;
  }
  return out;
}

std::string Signature(const Sender& s, const char* after_cargo, bool email) {
  std::string t = s.nome + "\r\n" + s.cargo + "/" + s.lotacao + after_cargo +
                  "\r\n" + s.telefone + "\r\n";
  if (email) t += s.email + "\r\n";
  t += AllTrim(Field("UG", "NOME")) + "\r\n";
  std::string filial = AllTrim(Field("UG", "FILIAL"));
  std::string apelido = AllTrim(Field("UG", "APELIDO"));
  if (!filial.empty())
    t += filial + (apelido.empty() ? "" : "/" + apelido) + "\r\n";
  return t;
}

std::string CotacaoTemplate(const Run& r) {
  const Process& p = r.process;
  bool dispensa = p.modalidade.rfind("DISPENSA", 0) == 0;
  std::string budget =
      "O recurso orçamentário está previsto no Plano Interno "_cp +
      Codes("PI", "PIPPS") + " e Natureza de Despesa " + Codes("ND", "NDPPS") +
      ", contido no processo de " + p.text;
  std::string t = "Prezados,\r\n\r\n";
  if (dispensa) {
    t += "Estamos solicitando cotação do objeto epigrafado no assunto deste "
         "email cujas especificações constam no anexo.\r\n"_cp +
         budget + " e fundamentado no " + AllTrim(Field("PRO", "FULCRO")) +
         ".\r\n" +
         "Abra o anexo deste email para verificar se sua empresa trabalha com "
         "o objeto que atende as nossas necessidades.\r\n"
         "Todos os custos devem estar incluídos na proposta (Frete, diferença "
         "de ICMS etc.)\r\n"
         "Será contratado a proposta mais vantajosa, o critério é 'menor "
         "preço'.\r\n"
         "A Nota de Empenho do recurso orçamentário é sua garantia de "
         "pagamento!\r\n"
         "Gentileza confirmar o recebimento deste email e manifestar se há "
         "interesse.\r\n"
         "PS.: Email enviado automaticamente aos fornecedores cadastrados via "
         "sistema.\r\n"
         "Atenciosamente,\r\n\r\n"_cp +
         Signature(r.sender, "", true);
  } else {
    t += "Estamos encaminhando um ato convocatório de licitação referente ao "
         "objeto epigrafado no assunto deste email cujas especificações "
         "constam no anexo.\r\n"_cp +
         budget + ".\r\n" +
         "No anexo deste email consta todas as informações necessárias para a "
         "participação da sua empresa.\r\n"
         "A data e a hora da sessão pública, assim como o prazo de "
         "acolhimento dos envelopes, constam no arquivo anexo. Esperamos sua "
         "participação!\r\n"
         "Gentileza confirmar o recebimento deste email e manifestar se há "
         "interesse.\r\n"
         "PS.: Email enviado automaticamente aos fornecedores cadastrados via "
         "sistema.\r\n"
         "Atenciosamente,\r\n\r\n"_cp +
         Signature(r.sender, "/ULP-RIA/NORVEL", true);
  }
  return t;
}

std::string OrcamentoTemplate(const Run& r) {
  const Sender& s = r.sender;
  std::string t =
      "Prezados,\r\n\r\n"
      "Estamos solicitando cotação do objeto epigrafado no assunto deste "
      "email cujas especificações constam no anexo.\r\n"
      "O recurso orçamentário está previsto no Plano Interno"_cp +
      Codes("PI", "PIPPS") + " e Natureza de Despesa" + Codes("ND", "NDPPS") +
      ".\r\n" +
      "Abra o anexo deste email para verificar se sua empresa trabalha com o "
      "objeto que possa atender as nossas necessidades.\r\n"
      "Todos os custos devem estar incluídos na proposta (Frete, diferença de "
      "ICMS etc.)\r\n"
      "Será contratado a proposta mais vantajosa, o critério é '"_cp +
      AllTrim(r.process.tipo) + "'.\r\n" +
      "A Nota de Empenho do recurso orçamentário é sua garantia de "
      "pagamento!\r\n"
      "Gentileza confirmar o recebimento deste email e manifestar interesse "
      "em participar.\r\n"
      "Atenciosamente,\r\n\r\n"_cp +
      s.nome + "\r\n" + s.telefone + "\r\n" + s.cargo + "/" + s.lotacao +
      "\r\n" + AllTrim(Field("UG", "NOME")) + "\r\n";
  std::string filial = AllTrim(Field("UG", "FILIAL"));
  std::string apelido = AllTrim(Field("UG", "APELIDO"));
  if (!filial.empty())
    t += filial + (apelido.empty() ? "" : "/" + apelido) + "\r\n";
  t += "\r\nCNPJ: " + CnpjShown(Field("UG", "CNPJ")) +
       "   IE: " + Field("UG", "IE");
  return t;
}

std::string EmailicTemplate(const Run& r) {
  const Sender& s = r.sender;
  std::string t =
      "Prezados,\r\n\r\nEste é um email automático enviado pelo nosso "
      "sistema a todos os interessados na licitação "_cp +
      r.process.text + ".\r\n" +
      "Abra o anexo deste email para ter acesso ao conteúdo do ofício.\r\n"
      "Atenciosamente,\r\n\r\n"_cp +
      s.nome + "\r\n" + s.cargo + "/" + s.lotacao + "\r\n" + s.telefone +
      "\r\n";
  std::string filial = AllTrim(Field("UG", "FILIAL"));
  std::string apelido = AllTrim(Field("UG", "APELIDO"));
  if (!filial.empty())
    t += "\r\n" + filial + (apelido.empty() ? "" : "/" + apelido) + "\r\n";
  return t;
}

MailAccount AccountFor(const std::string& server, int port,
                       const std::string& user, const std::string& password) {
  const runtime::InstallationSettings& settings = runtime::CurrentSettings();
  MailAccount a;
  a.server = AllTrim(server);
  a.port = port;
  a.user = user;
  a.password = password;
  a.require_tls = settings.smtp_require_tls;
  a.pop3_server = a.server;
  a.pop3_require_tls = settings.pop3_require_tls;
  return a;
}

tui::Get& Say(int row, int col, const std::string& label, Value* value,
              const std::string& picture, const std::string& hint) {
  Scr().Say(row, col, label);
  return tui::AddGet(tui::Get(row, col + static_cast<int>(label.size()) + 1,
                              tui::BindValue(value))
                         .SetPicture(picture)
                         .SetHint(hint));
}

void ReadForm() {
  tui::ReadOptions o;
  o.hint_row = Scr().Rows() - 1;
  tui::Read(o);
}

// The attachment step: the file when it exists, packed on request.
void TakeAttachment(Run& r, const std::string& typed) {
  std::string path = ui::DirSepToOs(AllTrim(typed));
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return;
  if (OffersPacking(path) &&
      tui::Alert("COMPACTA ARQUIVO PARA EMAIL?", {"Sim", "Não"_cp}) == 1) {
    auto packed = PackAttachment(
        path, Areas().temp_dir().empty() ? "/tmp" : Areas().temp_dir());
    if (packed.ok()) {
      r.packed = *packed;
      path = *packed;
    } else {
      tui::ReportError(packed.status());
    }
  }
  if (::stat(path.c_str(), &st) == 0) r.attachment_bytes = st.st_size;
  r.message.attachments = {path};
}

std::string SizeKb(const Run& r) {
  if (r.message.attachments.empty()) return "1";
  return AllTrim(
      base::Str(static_cast<double>(r.attachment_bytes) / 1024.0, 12, 2));
}

// The sender form of COTACAO and EMAILIC; Esc does not cancel.
void SenderForm(Run& r, const std::string& subject_default,
                const std::string& subject_hint, const std::string& file_hint) {
  ui::TrJanela(6, 0, 21, 79, "W+/W", "DADOS DO EMAIL");
  std::string object = AllTrim(r.process.objeto);
  std::string shown = object.substr(0, 80);
  Scr().Say(22, static_cast<int>((80 - shown.size()) / 2), shown);
  Value from = Value::Text(FitLeft(r.sender.email, 50));
  Value user = Value::Text(
      FitLeft(r.sender.email.substr(0, r.sender.email.find('@')), 50));
  tui::PendingGets().clear();
  Say(7, 1, "Email remetente.:", &from, "",
      "Informe o email do remetente desta mensagem eletrônica."_cp);
  Say(8, 1, "Usuário do email:"_cp, &user, "",
      "Informe nome do usuário deste email."_cp);
  ReadForm();
  std::string password =
      AllTrim(tui::ReadSecret(9, 1, "Senha do email..:", 15));
  Value subject = Value::Text(FitLeft(subject_default, 254));
  Value file = Value::Text(FitLeft("C:\\", 100));
  tui::PendingGets().clear();
  Say(10, 1, "Assunto:", &subject, "@S60", subject_hint);
  Say(11, 1, "Arquivo:", &file, "@S60", file_hint);
  ReadForm();
  r.message.from = base::Lower(AllTrim(TextOf(from)));
  r.message.subject = AllTrim(TextOf(subject));
  r.account =
      AccountFor(Field("UG", "SMTP"), static_cast<int>(Number("UG", "PORTA")),
                 AllTrim(TextOf(user)), password);
  TakeAttachment(r, TextOf(file));
}

// The body in the memo editor; returns the edited text.
std::string EditBody(const std::string& text, int top, int bottom) {
  ui::MsgRoda(
      "Alt+W = Termina edição com mudanças. Esc = Termina sem mudanças."_cp);
  tui::MemoOptions o;
  o.routine = [](tui::MemoMode m, int l, int c) { return Medit(m, l, c); };
  return BodyOf(tui::MemoEdit(text, top, 1, bottom, 78, o));
}

void ShowLog(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  std::string saved = Scr().SaveScreen();
  ui::TrJanela(3, 2, 20, 77, "W+/B", "FALHAS NO ENVIO DE EMAIL");
  ui::MsgRoda("TECLE [ESC] P/ SAIR");
  tui::MemoOptions o;
  o.editable = false;
  tui::MemoEdit(text, 4, 3, 19, 76, o);
  Scr().RestoreScreen(saved);
  (void)path;
}

void ShowResult(const char* log_name, const std::string& first_line,
                const std::vector<std::string>& failures) {
  if (failures.empty()) {
    ui::MsgBox("TODOS OS EMAILS FORAM ENVIADOS COM SUCESSO.", "SUCESSO!",
               "W+/G", "G*/W");
    return;
  }
  std::string path = ui::DataFile(log_name);
  ui::MsgRoda("Preparando arquivo " + path +
              " com erros encontrados... AGUARDE!");
  Report(WriteFailureLog(path, first_line, failures));
  std::vector<std::string> lines = {
      first_line, "FALHA NO ENVIO DE EMAIL P/ AS SEGUINTES EMPRESAS:", ""};
  lines.insert(lines.end(), failures.begin(), failures.end());
  ShowLog(path, lines);
}

Company CompanyFromRegister(const std::string& cnpj) {
  Company c;
  c.cnpj = cnpj;
  dbf::WorkArea* crc = Areas().Find("CRC");
  if (crc != nullptr) {
    Report(crc->SetOrder("CNPJ"));
    Report(crc->Seek(Value::Text(cnpj)));
  }
  c.registered = crc != nullptr && crc->Found();
  if (!c.registered) return c;
  c.razao = Field("CRC", "RAZAO");
  c.name = RightTrim(c.razao);
  c.contato = Field("CRC", "CONTATO");
  c.celular = Field("CRC", "CELULAR");
  c.telefone = Field("CRC", "TELEFONE");
  c.fax = Field("CRC", "FAX");
  c.email1 = Field("CRC", "EMAIL1");
  c.email2 = Field("CRC", "EMAIL2");
  return c;
}

// The mailing list work table MAIL in the temporary folder.
class MailList {
 public:
  MailList() {
    std::string dir = Areas().temp_dir().empty() ? "/tmp" : Areas().temp_dir();
    for (int tries = 0; tries < 50 && path_.empty(); ++tries) {
      std::string p = os::JoinPath(
          dir, "TEMP" + std::to_string(ui::Ran(9999)) + ".DBF");
      if (::access(p.c_str(), F_OK) == 0) continue;
      if (dbf::Table::Create(p, {{"NOME", 'C', 40, 0},
                                 {"FANTASIA", 'C', 40, 0},
                                 {"CNPJ", 'C', 14, 0},
                                 {"EMAIL1", 'C', 50, 0},
                                 {"EMAIL2", 'C', 50, 0}})
              .ok())
        path_ = p;
    }
    dbf::UseOptions o;
    o.exclusive = true;
    Report(Areas().Use(path_, "MAIL", o));
    dbf::OrderSpec order;
    order.tag = "NOME";
    order.key = "NOME";
    order.temporary = true;
    if (dbf::WorkArea* m = Areas().Find("MAIL")) Report(m->OrdCreate(order));
  }
  ~MailList() {
    if (Areas().Find("MAIL") != nullptr) Report(Areas().Close("MAIL"));
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  void Add(const Company& c, const std::string& fantasia) {
    dbf::WorkArea* m = Areas().Find("MAIL");
    if (m == nullptr) return;
    Report(m->Append(true));
    Report(m->PutField("NOME", Value::Text(c.razao)));
    Report(m->PutField("FANTASIA", Value::Text(fantasia)));
    Report(m->PutField("CNPJ", Value::Text(c.cnpj)));
    Report(m->PutField("EMAIL1", Value::Text(c.email1)));
    Report(m->PutField("EMAIL2", Value::Text(c.email2)));
    Report(m->Commit());
    Report(m->Unlock());
  }
  // The rows left after the browse, in NOME order.
  std::vector<Company> Rows() {
    std::vector<Company> out;
    dbf::WorkArea* m = Areas().Find("MAIL");
    if (m == nullptr) return out;
    Report(m->SetOrder("NOME"));
    for (Report(m->GoTop()); !m->Eof(); Report(m->Skip())) {
      if (m->Deleted()) continue;
      Company c = CompanyFromRegister(Field("MAIL", "CNPJ"));
      c.name = RightTrim(Field("MAIL", "NOME"));
      c.email1 = Field("MAIL", "EMAIL1");
      c.email2 = Field("MAIL", "EMAIL2");
      out.push_back(c);
    }
    return out;
  }

 private:
  std::string path_;
};

// The speciality rows of a group and subgroup, by CNPJ.
std::vector<std::string> SpecialityCnpjs(int group, int subgroup) {
  std::vector<std::pair<std::string, uint32_t>> rows;
  dbf::WorkArea* esp = Areas().Find("ESP");
  if (esp == nullptr) return {};
  Report(esp->SetOrder(0));
  for (Report(esp->GoTop()); !esp->Eof(); Report(esp->Skip())) {
    if (esp->Deleted()) continue;
    if (static_cast<int>(Number("ESP", "GRUPO")) == group &&
        static_cast<int>(Number("ESP", "SUBGRUPO")) == subgroup)
      rows.push_back({Field("ESP", "CNPJ"), esp->RecNo()});
  }
  std::stable_sort(rows.begin(), rows.end());
  std::vector<std::string> out;
  for (auto& r : rows) out.push_back(r.first);
  return out;
}

// Lists, browses and sends to the suppliers of a group and subgroup
// (COTACAO, ORCAMENTO). False when the screen must end.
bool SendToSuppliers(Run& r, int group, int subgroup, int list_top,
                     int list_bottom, const char* log_name,
                     const std::string& first_line) {
  std::vector<std::string> cnpjs = SpecialityCnpjs(group, subgroup);
  if (cnpjs.empty()) {
    ui::MsgBox("Não há fornecedores cadastrados nesta especialidade!"_cp,
               "FRACASSO", "W+/R", "R/GR+*");
    return false;
  }
  std::vector<std::string> failures;
  MailList list;
  std::vector<std::string> listed;
  int added = 0;
  for (const std::string& cnpj : cnpjs) {
    if (std::find(listed.begin(), listed.end(), cnpj) != listed.end())
      continue;  // a second speciality of the same company
    listed.push_back(cnpj);
    Company c = CompanyFromRegister(cnpj);
    if (AllTrim(c.email1).empty()) {
      failures.push_back(NoEmailText(c));
      continue;
    }
    list.Add(c, Field("CRC", "FANTASIA"));
    ++added;
  }
  const int total = static_cast<int>(cnpjs.size());
  if (added == 0) {
    tui::Alert("Foram encontrados " + std::to_string(total) +
               " fornecedore(s), mas sem email cadastrado");
  } else {
    ui::NavegarArgs a;
    a.top = list_top;
    a.left = 2;
    a.bottom = list_bottom;
    a.right = 77;
    a.title = "LISTA DE FORNECEDORES ENCONTRADOS";
    a.titles = {"RAZÃO SOCIAL"_cp, "NOME FANTASIA", "EMAIL Nº1"_cp,
                "EMAIL Nº2"_cp};
    a.columns = {"NOME", "FANTASIA", "EMAIL1", "EMAIL2"};
    a.pictures = {"@S25", "@S15", "@S25", "@S25"};
    auto nothing = ui::MakeAction([](expr::Args) {});
    a.actions = {nothing, nothing, Value(), nothing};
    Report(Areas().SelectAlias("MAIL"));
    if (dbf::WorkArea* m = Areas().Find("MAIL")) {
      Report(m->SetOrder("NOME"));
      Report(m->GoTop());
    }
    ui::MsgRoda(
        "Você pode retirar [Delete] empresas desta lista que não atenderão "
        "esse objeto"_cp);
    ui::Navegar(a);
    if (tui::Alert("CONFIRMA EMAIL PARA TODOS DESTA LISTA?",
                   {"Sim", "Não"_cp}) == 1) {
      std::vector<Company> rows = list.Rows();
      MailingOutcome out = SendToCompanies(
          r.kind == Screen::kCotacao ? MailingKind::kCotacao
                                     : MailingKind::kOrcamento,
          r.account, r.message, rows, [&](int n) {
            const std::string& name = rows[static_cast<size_t>(n - 1)].name;
            if (r.kind == Screen::kCotacao)
              ui::MsgRoda("Enviando email para " + AllTrim(name) +
                          "... AGUARDE! (#" + std::to_string(n) + "/" +
                          std::to_string(total) + " " + SizeKb(r) + "Kb)");
            else
              ui::MsgRoda("Enviando email (" + SizeKb(r) + "Kb) para " +
                          AllTrim(name) + ". AGUARDE!");
          });
      failures.insert(failures.end(), out.failures.begin(), out.failures.end());
      ShowResult(log_name, first_line, failures);
      return true;
    }
  }
  if (!failures.empty()) ShowResult(log_name, first_line, failures);
  return true;
}

void EndRun(Run& r) {
  if (!r.packed.empty()) RemovePacked(r.packed);
  r.packed.clear();
}

struct Frame {
  std::string screen = Scr().SaveScreen();
  std::string colour = Scr().GetColor();
  ~Frame() {
    Scr().SetColor(colour);
    Scr().RestoreScreen(screen);
  }
};

bool OpenTables(std::initializer_list<std::pair<const char*, const char*>> t) {
  for (auto [file, alias] : t)
    if (!ui::AbreDbf(file, alias)) return false;
  return true;
}

// The tables of the mailings to the suppliers of a group and subgroup
// (COTACAO, ORCAMENTO).
bool OpenSupplierTables() {
  return OpenTables({{"GRUPOS", "GRP"},
                     {"SUBGRUPO", "SGR"},
                     {"USUARIOS", "US"},
                     {"UNIDADE", "UG"},
                     {"CADASTRO", "CRC"},
                     {"ESPECIAL", "ESP"},
                     {"PROCESSO", "PRO"}});
}

// A new message of a mailing: high priority, read receipt asked for.
MailMessage NewMessage() {
  MailMessage m;
  m.priority = 1;
  m.read_receipt = true;
  return m;
}

}  // namespace

std::string BodyOf(const tui::MemoResult& edited) {
  std::string text = edited.text;
  for (size_t at : edited.soft_returns)
    if (at < text.size() && text[at] == tui::kSoftReturn) text[at] = ' ';
  return text;
}

int Medit(tui::MemoMode mode, int line, int col) {
  term::Keyboard& kb = term::TheKeyboard();
  switch (mode) {
    case tui::MemoMode::kInit:
      tui::TheSettings().insert = false;
      return tui::kMemoDefault;
    case tui::MemoMode::kIdle: {
      int key = kb.LastKey();
      if (key >= 32 && key <= 255) Changed() = true;
      int row = Scr().Rows() - 1;
      Scr().Clear(row, 0, row, Scr().Cols() - 1,
                  *term::ParseColourPair("W/BG"));
      Scr().SayColour(
          row, 2,
          "[Alt]+S Salva. [Esc] Sai. [Lin: " + std::to_string(line) +
              " Col: " + std::to_string(col) + "]" + "══"_cp +
              (tui::TheSettings().insert ? "[Ins]" : "[Sbr]") +
              (Changed() ? "══[Mudou]"_cp : "") + std::string(6, ' '),
          "W/BG");
      return tui::kMemoDefault;
    }
    case tui::MemoMode::kKeyUnchanged:
    case tui::MemoMode::kKeyChanged: {
      Changed() = mode == tui::MemoMode::kKeyChanged;
      int key = kb.LastKey();
      if (key == term::kKeyAltS) return term::kKeyAltW;
      if (key == term::kKeyEsc) Changed() = false;
      return tui::kMemoDefault;
    }
  }
  return tui::kMemoDefault;
}

void Cotacao() {
  ui::RoutineScope scope("COTACAO");
  Frame frame;
  if (!OpenSupplierTables()) return;
  Run r{Screen::kCotacao, "COTACAO", ReadSender(), {}, {}, {}, {}, 0};
  runtime::Desktop(runtime::MainTitle(), "ENVIO DE EDITAL POR EMAIL");
  while (true) {
    auto p = AskProcess(Screen::kCotacao, 40);
    if (!p) return;
    r.process = *p;
    r.message = NewMessage();
    SenderForm(r, "CONTRATAÇÃO DE: "_cp + AllTrim(p->objeto),
               "Informe o objeto da cotação."_cp,
               "Informe o caminho do arquivo (path) do edital. Se vários, "
               "compacte-os em 1 zip."_cp);
    r.message.body = EditBody(CotacaoTemplate(r), 12, 20);
    int group = static_cast<int>(Number("PRO", "GRUPO"));
    int subgroup = static_cast<int>(Number("PRO", "SUBGRUPO"));
    if (group == 0 || subgroup == 0) {
      tui::Alert(
          "Esta licitação não está classificada em nenhum Grupo e Subgrupo "
          "de fornecedores! Impossível continuar!"_cp);
      EndRun(r);
      continue;
    }
    bool go_on = SendToSuppliers(
        r, group, subgroup, 6, 20, "COTACAO.LOG",
        "COTAÇÃO P/ "_cp + p->text + " - " + AllTrim(p->objeto));
    EndRun(r);
    if (!go_on) return;
    runtime::Desktop(runtime::MainTitle(), "ENVIO DE EDITAL POR EMAIL");
  }
}

void Orcamento() {
  ui::RoutineScope scope("ORCAMENTO");
  Frame frame;
  if (!OpenSupplierTables()) return;
  Run r{Screen::kOrcamento, "ORCAMENTO", ReadSender(), {}, {}, {}, {}, 0};
  Report(Scr().SetMode(43, 80));
  struct Back {
    ~Back() { (void)Scr().SetMode(25, 80); }
  } back;
  auto title = [] {
    Scr().Clear();
    std::string t = "SOLICITAÇÃO DE ORÇAMENTO POR EMAIL"_cp;
    Scr().Clear(1, 0, 1, 79, *term::ParseColourPair("N/W+*"));
    Scr().SayColour(1, static_cast<int>((80 - t.size()) / 2), t, "N/W+*");
  };
  title();
  while (true) {
    auto p = AskProcess(Screen::kOrcamento, 79);
    if (!p) return;
    r.process = *p;
    r.message = NewMessage();
    ui::TrJanela(6, 0, 8, 79, "W+/W", "OBJETO");
    Scr().Say(7, 1, p->objeto.substr(0, 79));
    ui::TrJanela(9, 0, 12, 79, "W+/W",
                 "ESPECIALIDADE DAS EMPRESAS CADASTRADAS");
    int group = static_cast<int>(Number("PRO", "GRUPO"));
    int subgroup = static_cast<int>(Number("PRO", "SUBGRUPO"));
    if (group != 0) {
      Scr().Say(10, 20, companies::ShowGrp(group));
      dbf::WorkArea* sgr = Areas().Find("SGR");
      if (sgr != nullptr) {
        Report(sgr->SetOrder(1));
        Report(sgr->Seek(
            Value::Text(ZeroFilled(group, 2) + ZeroFilled(subgroup, 2))));
        Scr().Say(11, 20, Field("SGR", "NOMESGRP"));
      }
    } else {
      ui::MsgRoda(
          "Grupo e Especialidade não foram cadastradas. Cadastre agora!"_cp);
      Value g = Value::Number(0, 2, 0), sg = Value::Number(0, 2, 0);
      tui::PendingGets().clear();
      Say(10, 1, "Grupo........:", &g, "99",
          "Informe o grupo da atividade econômica associada ao objeto da "
          "licitação   "_cp)
          .SetValid([](tui::Get& get) {
            return companies::ValGrp(get.AsObject(), true);
          });
      Say(11, 1, "Especialidade:", &sg, "99",
          "Informe o subgrupo da atividade econômica associada ao objeto da "
          "licitação"_cp)
          .SetValid([&g](tui::Get& get) {
            return companies::ValSub2(get.AsObject(), true,
                                      static_cast<int>(g.number()));
          });
      ReadForm();
      if (term::TheKeyboard().LastKey() == term::kKeyEsc) return;
      group = static_cast<int>(g.number());
      subgroup = static_cast<int>(sg.number());
      Report(Areas().SelectAlias("PRO"));
      if (ui::LockReg()) {
        dbf::WorkArea* pro = Areas().Find("PRO");
        Report(pro->PutField("GRUPO", Value::Number(group, 2, 0)));
        Report(pro->PutField("SUBGRUPO", Value::Number(subgroup, 2, 0)));
        Report(pro->Unlock());
        Report(pro->Commit());
      }
    }
    ui::TrJanela(13, 0, 18, 79, "W+/W",
                 "EMAIL, SERVIDOR E DADOS DE LOGIN DO REMETENTE");
    Value from = Value::Text(FitLeft(r.sender.email, 50));
    Value server = Value::Text(FitLeft(AllTrim(Field("UG", "SMTP")), 50));
    Value port = Value::Number(Number("UG", "PORTA"), 5, 0);
    Value user = Value::Text(
        FitLeft(r.sender.email.substr(0, r.sender.email.find('@')), 50));
    tui::PendingGets().clear();
    Say(14, 1, "Email remetente.:", &from, "",
        "Informe o email do remetente desta mensagem eletrônica."_cp);
    Say(15, 1, "Servidor SMTP...:", &server, "@S45",
        "Só altere se você não usa o email institucional.       "_cp);
    Say(15, 67, "Porta:", &port, "99999", "");
    Say(16, 1, "Usuário do email:"_cp, &user, "",
        "Informe esses dados do seu login para enviar o email.  "_cp);
    ReadForm();
    ui::MsgRoda("Essa senha não fica armazenada"_cp);
    std::string password =
        AllTrim(tui::ReadSecret(17, 1, "Senha do email..:", 15));
    ui::TrJanela(19, 0, 41, 79, "W+/W", "DADOS DO EMAIL");
    Value subject = Value::Text(
        FitLeft("PEDIDO DE COTAÇÃO P/ "_cp + AllTrim(p->objeto), 254));
    Value file = Value::Text(FitLeft("C:\\", 100));
    tui::PendingGets().clear();
    Say(20, 1, "Assunto:", &subject, "@S69", "Informe o objeto da cotação."_cp);
    Say(21, 1, "Anexo..:", &file, "@S69",
        "Informe o caminho (path) do arquivo contendo o Termo de "
        "Referência."_cp);
    ReadForm();
    if (term::TheKeyboard().LastKey() == term::kKeyEsc) return;
    r.message.from = base::Lower(AllTrim(TextOf(from)));
    r.message.subject = AllTrim(TextOf(subject));
    r.account = AccountFor(
        TextOf(server), static_cast<int>(port.is_number() ? port.number() : 0),
        AllTrim(TextOf(user)), password);
    TakeAttachment(r, TextOf(file));
    r.message.body = EditBody(OrcamentoTemplate(r), 23, 40);
    bool go_on = SendToSuppliers(r, group, subgroup, 13, 35, "ORCAMENT.LOG",
                                 "SOLICITAÇÃO DE ORÇAMENTO"_cp);
    EndRun(r);
    if (!go_on) return;
    title();
  }
}

void Emailic() {
  ui::RoutineScope scope("EMAILIC");
  Frame frame;
  if (!OpenTables({{"USUARIOS", "US"},
                   {"UNIDADE", "UG"},
                   {"CADASTRO", "CRC"},
                   {"CADLIC", "LIC"},
                   {"PROCESSO", "PRO"}}))
    return;
  Run r{Screen::kEmailic, "EMAILIC", ReadSender(), {}, {}, {}, {}, 0};
  runtime::Desktop(runtime::MainTitle(), "EMAIL AOS INTERESSADOS DO CERTAME");
  while (true) {
    auto p = AskProcess(Screen::kEmailic, 40);
    if (!p) return;
    r.process = *p;
    // The interested companies of the process (modality, year, number),
    // by CNPJ.
    std::vector<std::string> cnpjs;
    dbf::WorkArea* lic = Areas().Find("LIC");
    const std::string key = p->modalidade + p->ano + ZeroFilled(p->numero, 3);
    Report(lic->SetOrder(0));
    for (Report(lic->GoTop()); !lic->Eof(); Report(lic->Skip())) {
      if (lic->Deleted()) continue;
      std::string k = FitLeft(Field("LIC", "MODALIDADE"), 20) +
                      FitLeft(Field("LIC", "ANO"), 4) +
                      ZeroFilled(static_cast<int>(Number("LIC", "NUMERO")), 3);
      if (k == key) cnpjs.push_back(Field("LIC", "CNPJ"));
    }
    std::stable_sort(cnpjs.begin(), cnpjs.end());
    if (cnpjs.empty()) {
      tui::Alert("NÃO HÁ INTERESSADOS NESTE CERTAME"_cp);
      return;
    }
    r.message = NewMessage();
    SenderForm(r, AllTrim(p->objeto), "Informe o assunto do email.",
               "Informe o caminho do arquivo (path) a anexar. Se vários, "
               "compate-os."_cp);
    r.message.body = EditBody(EmailicTemplate(r), 12, 20);
    std::vector<std::string> failures;
    if (tui::Alert("CONFIRMA O ENVIO DESTE EMAIL?", {"Sim", "Não"_cp}) == 1) {
      std::vector<Company> companies;
      for (const auto& cnpj : cnpjs)
        companies.push_back(CompanyFromRegister(cnpj));
      MailingOutcome out = SendToCompanies(
          MailingKind::kEmailic, r.account, r.message, companies, [&](int) {
            ui::MsgRoda("Enviando arquivo por email... (" + SizeKb(r) +
                        "Kb) AGUARDE!");
          });
      ShowResult("EMAILIC.LOG",
                 "INTERESSADOS DO(A) " + p->text + " - " + AllTrim(p->objeto),
                 out.failures);
    }
    EndRun(r);
    runtime::Desktop(runtime::MainTitle(), "EMAIL AOS INTERESSADOS DO CERTAME");
  }
}

void RegisterMailing(expr::Registry& registry) {
  registry.Register("COTACAO", ui::ScreenRoutine(Cotacao));
  registry.Register("ORCAMENTO", ui::ScreenRoutine(Orcamento));
  registry.Register("EMAILIC", ui::ScreenRoutine(Emailic));
  registry.Register("MEDIT", [](expr::Args args) -> Result<Value> {
    auto num = [&](size_t i) {
      return i < args.size() && args[i].is_number()
                 ? static_cast<int>(args[i].number())
                 : 0;
    };
    return Value::Number(
        Medit(static_cast<tui::MemoMode>(num(0)), num(1), num(2)));
  });
}

}  // namespace vendarim::mail
