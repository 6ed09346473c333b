/*
 * Runs the transparency-portal export screen: it asks for a first and last year, reads the open
 * PROCESSO, EMPRESAS, LOTES, CADASTRO and UNIDADE tables and the installation settings into
 * PortalData, and hands that to WritePortalFiles. The LC and LI text files are then read back into
 * indexed DBF tables beside them and the export is validated. Any finding goes to PORTAL.LOG and
 * ends the run; a clean export may be zipped and mailed with the portal account from the settings.
 * Each step shows its own failure in a box and returns, and the saved screen and colour are put
 * back on every exit path.
 */
#include "mail/transp_screen.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "base/cp850.h"
#include "base/date.h"
#include "base/number.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "mail/portal_secret.h"
#include "mail/text_util.h"
#include "mail/transp_mail.h"
#include "runtime/frame.h"
#include "runtime/public_state.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "tui/read.h"
#include "ui/paths.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::mail {

using namespace vendarim::literals;
using expr::Value;

namespace {

// Shortcuts to process-wide singletons: the interpreter's name table, the screen and the shared
// work areas.
expr::Names& Names() { return expr::Interpreter::Get().names(); }
term::Screen& Scr() { return term::TheScreen(); }
dbf::WorkAreas& Areas() { return ui::TheWorkAreas(); }

// Shows an error box only for a failed status, so it can wrap calls whose failure should be seen
// but must not stop the caller.
void Report(const Status& s) {
  if (!s.ok()) tui::ReportError(s);
}

// A missing field, a read error or a value of another type yields an empty string, so a record
// with an odd field still exports.
std::string Text(dbf::WorkArea* a, const char* field) {
  auto v = a->GetField(field);
  return v.ok() && v->is_text() ? v->text() : std::string();
}
// Same fallback as Text: anything but a readable number gives 0.
double Num(dbf::WorkArea* a, const char* field) {
  auto v = a->GetField(field);
  return v.ok() && v->is_number() ? v->number() : 0;
}
// Anything but a readable date gives a default-constructed Date.
base::Date DateOf(dbf::WorkArea* a, const char* field) {
  auto v = a->GetField(field);
  return v.ok() && v->is_date() ? v->date() : base::Date();
}
// False unless the field reads as a logical that is true.
bool Logical(dbf::WorkArea* a, const char* field) {
  auto v = a->GetField(field);
  return v.ok() && v->is_logical() && v->logical();
}

// Visits every live record of an open alias in record order.
template <typename F>
void EachRecord(const char* alias, F&& fn) {
  // An alias that isn't open is skipped and adds no records.
  dbf::WorkArea* a = Areas().Find(alias);
  if (a == nullptr) return;
  // The active order is saved and set to 0 so records come in physical order, then restored after
  // the loop so the caller's order is unchanged; errors while moving are shown but don't end the
  // visit.
  int order = a->OrdNumber();
  Report(a->SetOrder(0));
  for (Report(a->GoTop()); !a->Eof(); Report(a->Skip())) {
    if (!a->Deleted()) fn(a);
  }
  Report(a->SetOrder(order));
}

// The read-back tables of the validation: a table named like the export
// file (".DBF") with one tag in its own compound index, made anew for each
// export and left in the folder. A crash while it is made leaves a scratch
// table that the next export makes again.
struct Column {
  // Field name in the read-back table.
  const char* name;
  // 'N', 'C' or 'D', as MakeReadBack handles them.
  char type;
  // Width of the column in the text file's fixed-width line; the table's field may be narrower.
  int len;
};

// Rebuilds one read-back table from a fixed-width text file: each CRLF-ended line becomes one
// record whose columns are cut left to right by their lengths, then the tag is built and the table
// closed. Requires f.path to end in a four-character extension, which is cut to make the .DBF and
// .CDX names.
Status MakeReadBack(const PortalFile& f, const char* alias, const char* tag,
                    const char* key, const std::vector<Column>& columns) {
  // The old table and its compound index are unlinked before Create, ignoring failure when they
  // don't exist, so no stale record or tag survives.
  std::string base = f.path.substr(0, f.path.size() - 4);
  std::string table = base + ".DBF";
  ::unlink((base + ".CDX").c_str());
  ::unlink(table.c_str());
  dbf::Structure fields;
  // Character fields of a table hold at most 254 bytes: the longer text
  // columns (object, description) keep their first 254 there; the
  // validation reads them whole from the text file.
  for (const Column& c : columns)
    fields.push_back({c.name, c.type,
                      c.type == 'D'   ? 8
                      : c.type == 'C' ? std::min(c.len, 254)
                                      : c.len,
                      0});
  VND_RETURN_IF_ERROR(dbf::Table::Create(table, fields));
  dbf::UseOptions o;
  // Opened exclusively while it is filled and indexed; closed at the end so the alias isn't left
  // in use.
  o.exclusive = true;
  VND_RETURN_IF_ERROR(Areas().Use(table, alias, o));
  dbf::WorkArea* a = Areas().Find(alias);
  // The whole file is read at once; an unreadable file gives no bytes and so an empty table with
  // just the tag.
  std::ifstream in(f.path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)),
                    std::istreambuf_iterator<char>());
  // A leading CRLF is skipped so it doesn't become an empty first record.
  size_t pos = bytes.compare(0, 2, "\r\n") == 0 ? 2 : 0;
  while (pos < bytes.size()) {
    size_t eol = bytes.find("\r\n", pos);
    // A last line without CRLF runs to the end; pos then becomes size+2 and the loop stops. A
    // trailing CRLF leaves pos equal to size, so no empty record follows it.
    if (eol == std::string::npos) eol = bytes.size();
    // The line passes through Cp1252ToCp850 before slicing, so the column offsets apply to the
    // converted bytes.
    std::string line = base::Cp1252ToCp850(bytes.substr(pos, eol - pos));
    pos = eol + 2;
    VND_RETURN_IF_ERROR(a->Append(true));
    // at is the running byte offset: for LC, CORGS takes bytes 0–4, CORG 5–14, TORG 15, and so on
    // by each declared len.
    size_t at = 0;
    for (const Column& c : columns) {
      // A line shorter than the columns gives empty text for the missing ones, fitted by FitLeft
      // to the column width.
      std::string cell = FitLeft(at < line.size() ? line.substr(at) : "",
                                 static_cast<size_t>(c.len));
      at += static_cast<size_t>(c.len);
      // Numbers go through Val, dates through Stod, and text is cut to 254 to match the field
      // width set above.
      Value v = c.type == 'N'   ? Value::Number(base::Val(cell))
                : c.type == 'D' ? Value::FromDate(base::Stod(cell))
                                : Value::Text(cell.substr(0, 254));
      VND_RETURN_IF_ERROR(a->PutField(c.name, v));
    }
  }
  // The key joins fixed-width STR() forms, so records sort by number, then modality, and for LI
  // then item.
  dbf::OrderSpec spec;
  spec.tag = tag;
  spec.key = key;
  VND_RETURN_IF_ERROR(a->OrdCreate(spec));
  // Commit comes before Close so the records and index are written out.
  VND_RETURN_IF_ERROR(a->Commit());
  return Areas().Close(alias);
}

// Read-back of the LC file into TEMPLC with tag LC; these widths decide where each field sits in a
// line, so they must match the layout the writer uses.
Status MakeReadBackLc(const PortalFile& f) {
  return MakeReadBack(f, "TEMPLC", "LC", "STR(NUMEROLIC,14)+STR(MODALIDADE,2)",
                      {{"CORGS", 'N', 5},
                       {"CORG", 'N', 10},
                       {"TORG", 'N', 1},
                       {"UASG", 'N', 6},
                       {"MODALIDADE", 'N', 2},
                       {"NUMEROLIC", 'N', 14},
                       {"NUMEROPROC", 'C', 25},
                       {"OBJETO", 'C', 1000},
                       {"DABERTURA", 'D', 8},
                       {"HABERTURA", 'C', 4},
                       {"LOCAL", 'C', 100},
                       {"MUNICIPIO", 'C', 4},
                       {"UF", 'C', 2},
                       {"DPUBEDITAL", 'D', 8},
                       {"SITUACAO", 'C', 20},
                       {"RESPONSA", 'C', 80},
                       {"DATAREG", 'D', 8},
                       {"HORAREG", 'C', 4}});
}

// Read-back of the LI file into TEMPLI, keyed additionally by item number.
Status MakeReadBackLi(const PortalFile& f) {
  return MakeReadBack(f, "TEMPLI", "LI",
                      "STR(NUMEROLIC,14)+STR(MODALIDADE,2)+STR(NUMEROITEM,5)",
                      {{"CORG", 'N', 10},
                       {"TORG", 'N', 1},
                       {"UASG", 'N', 6},
                       {"MODALIDADE", 'N', 2},
                       {"NUMEROLIC", 'N', 14},
                       {"NUMEROITEM", 'N', 5},
                       {"DESCRICAO", 'C', 500},
                       {"QUANTIDADE", 'N', 10},
                       {"VALORITEM", 'N', 19},
                       {"CNPJ_CPF", 'N', 14},
                       {"RAZAOSOC", 'C', 80},
                       {"DATAREG", 'D', 8},
                       {"HORAREG", 'C', 4}});
}

// Progress lines of the export screen, each on its own row from column 0.
void Line(int row, const std::string& text) {
  Scr().SayColour(row, 0, text, "W+/W");
}

// The portal mail account of the settings, its password revealed; a
// password an administrator typed in clear is stored protected at once.
Result<PortalMailSettings> PortalAccount() {
  // Works on a copy of the settings; the current ones are replaced only after a successful Save.
  runtime::InstallationSettings s = runtime::CurrentSettings();
  bool was_clear = false;
  // A password that can't be revealed fails the mailing with RevealSecret's status.
  VND_ASSIGN_OR_RETURN(std::string password,
                       RevealSecret(s.portal_smtp_password_protected,
                                    s.password_key, &was_clear));
  // Settings without a path are never saved, so their clear password stays clear; a failed
  // protection or Save is ignored and the revealed password is still used.
  if (was_clear && !s.path.empty()) {
    auto protectedform = ProtectSecret(password, s.password_key);
    if (protectedform.ok()) {
      s.portal_smtp_password_protected = *protectedform;
      if (s.Save().ok()) runtime::SetCurrentSettings(s);
    }
  }
  PortalMailSettings p;
  // Server, user and sender are trimmed; subject and signature lines are passed as stored.
  p.account.server = AllTrim(s.portal_smtp_server);
  p.account.port = s.portal_smtp_port;
  p.account.user = AllTrim(s.portal_smtp_user);
  p.account.password = password;
  p.account.require_tls = s.smtp_require_tls;
  p.account.pop3_require_tls = s.pop3_require_tls;
  p.sender = AllTrim(s.portal_sender);
  p.subject = s.portal_subject;
  for (int i = 0; i < 3; ++i) p.signature[i] = s.portal_signature[i];
  return p;
}

// Packs, reads the account, then sends; every failure ends in the same error box, without the
// status text, and leaves the files and any archive where they are.
void Mail(const std::string& folder, const PortalExport& files,
          const std::string& recipient) {
  Line(14, "Preparando email... AGUARDE!");
  long long bytes = 0;
  Status st;
  auto zip = PackPortalFiles(folder, files, &bytes);
  if (!zip.ok()) st = zip.status();
  // The size shows with two decimals: e.g. 1300 bytes give 1300/1024 = 1.2695, shown as 1.27Kb.
  if (st.ok()) {
    Line(15,
         "Enviando arquivo Portal.zip por email... (" +
             AllTrim(base::Str(static_cast<double>(bytes) / 1024.0, 12, 2)) +
             "Kb) AGUARDE!");
    // The account is read only after the archive exists, so a packing failure never touches the
    // settings.
    auto account = PortalAccount();
    st = account.ok() ? SendPortalMail(*account, recipient, *zip, files)
                      : account.status();
  }
  if (st.ok()) {
    ui::MsgBox("ARQUIVOS ENVIADOS COM ÊXITO."_cp, "SUCESSO!", "W+/G", "G*/W");
  } else {
    ui::MsgBox("Falha ao enviar o email.", "ERRO!", "GR+/R", "R/GR+*");
  }
}

}  // namespace

// Only the first UNIDADE record is used; municipality and state come from the settings, not from
// the table.
PortalData ReadPortalData() {
  PortalData d;
  const runtime::InstallationSettings& settings = runtime::CurrentSettings();
  if (dbf::WorkArea* ug = Areas().Find("UG")) {
    Report(ug->GoTop());
    d.unit.orgaosup = Text(ug, "ORGAOSUP");
    d.unit.orgao = Text(ug, "ORGAO");
    d.unit.tiporgao = Text(ug, "TIPORGAO");
    d.unit.uasg = Text(ug, "UASG");
    d.unit.emailcgu = Text(ug, "EMAILCGU");
    d.unit.endereco = Text(ug, "ENDERECO");
    d.unit.bairro = Text(ug, "BAIRRO");
    d.unit.cep = Text(ug, "CEP");
  }
  d.unit.municipio = settings.portal_municipio;
  d.unit.uf = settings.portal_uf;
  // ARESULTA is used only when it is an array; entries that aren't text are kept as empty strings
  // so the list keeps its positions.
  Value results = Names().Get("ARESULTA");
  if (results.is_array())
    for (const auto& r : results.array())
      d.results.push_back(r.is_text() ? r.text() : "");
  // Processes, participants and lots are copied in physical record order without deleted records;
  // NUMERO, ITEMLOTE and TRESULTADO are truncated to int.
  EachRecord("PRO", [&](dbf::WorkArea* a) {
    PortalProcess p;
    p.modalidade = Text(a, "MODALIDADE");
    p.tipo = Text(a, "TIPO");
    p.numero = static_cast<int>(Num(a, "NUMERO"));
    p.complement = Text(a, "COMPL");
    p.ano = Text(a, "ANO");
    p.internac = Logical(a, "INTERNAC");
    p.processo = Text(a, "PROCESSO");
    p.protocolo = Text(a, "PROTOCOLO");
    p.objeto = Text(a, "OBJETO");
    p.sessao = DateOf(a, "SESSAO");
    p.sessaohora = Text(a, "SESSAOHORA");
    p.publicacao = DateOf(a, "PUBLICACAO");
    p.inicio = DateOf(a, "INICIO");
    p.dresultado = DateOf(a, "DRESULTADO");
    p.tresultado = static_cast<int>(Num(a, "TRESULTADO"));
    p.respnome = Text(a, "RESPNOME");
    d.processes.push_back(std::move(p));
  });
  EachRecord("EMP", [&](dbf::WorkArea* a) {
    PortalParticipant w;
    w.modalidade = Text(a, "MODALIDADE");
    w.numero = static_cast<int>(Num(a, "NUMERO"));
    w.ano = Text(a, "ANO");
    w.complement = Text(a, "COMPL");
    w.empresa = Text(a, "EMPRESA");
    w.cnpj = Text(a, "CNPJ");
    w.itemlote = static_cast<int>(Num(a, "ITEMLOTE"));
    w.contratado = Num(a, "CONTRATADO");
    d.participants.push_back(std::move(w));
  });
  EachRecord("LT", [&](dbf::WorkArea* a) {
    PortalLot l;
    l.modalidade = Text(a, "MODALIDADE");
    l.numero = static_cast<int>(Num(a, "NUMERO"));
    l.complement = Text(a, "COMPL");
    l.ano = Text(a, "ANO");
    l.itemlote = static_cast<int>(Num(a, "ITEMLOTE"));
    l.descricao = Text(a, "DESCRICAO");
    l.quantidade = Num(a, "QUANTIDADE");
    d.lots.push_back(std::move(l));
  });
  // Company names from CADASTRO, keyed by the trimmed CNPJ.
  EachRecord("CRC", [&](dbf::WorkArea* a) {
    d.razao.emplace(AllTrim(Text(a, "CNPJ")), Text(a, "RAZAO"));
  });
  return d;
}

void Transp() {
  ui::RoutineScope scope("TRANSP");
  // Screen and colour are saved before anything is drawn; Restore's destructor puts them back on
  // every return, including Esc and each failure.
  std::string screen = Scr().SaveScreen();
  std::string colour = Scr().GetColor();
  struct Restore {
    std::string& screen;
    std::string& colour;
    ~Restore() {
      Scr().SetColor(colour);
      Scr().RestoreScreen(screen);
    }
  } restore{screen, colour};

  runtime::Desktop(runtime::MainTitle(),
                "Rotina de exportação p/ o Portal da Transparência"_cp);
  Scr().SetColor("W+/W,W/N");
  Scr().Clear(2, 0, 22, 79, *term::ParseColourPair("W+/W"));
  ui::TrJanela(2, 0, 4, 31, "W+/W", "PERÍODO A SER INFORMADO"_cp);
  // Default year from the public XANO, cut or space-padded to exactly 4 characters; a non-text
  // XANO gives four spaces.
  std::string ano = [] {
    Value v = Names().Get("XANO");
    std::string s = v.is_text() ? v.text() : "";
    s.resize(4, ' ');
    return s;
  }();
  // Both years start at the default; the user may change either.
  Value first = Value::Text(ano), last = Value::Text(ano);
  // Gets left pending by a caller are dropped so Read edits only these two.
  tui::PendingGets().clear();
  Scr().Say(3, 8, "Ano");
  tui::AddGet(
      tui::Get(3, 12, tui::BindValue(&first))
          .SetPicture("9999")
          .SetHint("Ano do período inicial.                              "_cp));
  Scr().Say(3, 17, "até"_cp);
  tui::AddGet(
      tui::Get(3, 21, tui::BindValue(&last))
          .SetPicture("9999")
          .SetHint("Ano do período final. Pode ser igual ao ano inicial. "_cp));
  tui::ReadOptions o;
  o.hint_row = 24;
  tui::Read(o);
  // Esc cancels: nothing is written.
  if (term::TheKeyboard().LastKey() == term::kKeyEsc) return;

  Line(5, "Gerando relatório, aguarde..."_cp);
  // Each table is opened under the alias ReadPortalData reads; if any fails the screen ends before
  // a file is written.
  for (auto [file, alias] :
       {std::pair{"UNIDADE", "UG"}, std::pair{"PROCESSO", "PRO"},
        std::pair{"EMPRESAS", "EMP"}, std::pair{"LOTES", "LT"},
        std::pair{"CADASTRO", "CRC"}}) {
    if (!ui::AbreDbf(file, alias)) return;
  }
  const std::string folder = ui::DirSepToOs(ui::DataFile("PORTAL"));
  PortalData data = ReadPortalData();
  Line(6, "Preparando arquivo de licitações... AGUARDE!"_cp);
  // A year that isn't text is passed as an empty string.
  auto files = WritePortalFiles(data, first.is_text() ? first.text() : "",
                                last.is_text() ? last.text() : "", folder);
  if (!files.ok()) {
    tui::Alert("Os arquivos não foram gerados: "_cp +
               files.status().ToString());
    return;
  }
  Line(7, "Importando TXT para DBF para viabilizar depuração... AGUARDE!"_cp);
  // LI's read-back is attempted only if LC's succeeded; either failure ends the screen with an
  // alert after the progress lines.
  Status made = MakeReadBackLc(files->lc);
  Line(8, "Preparando arquivo de licitantes... AGUARDE!");
  Line(9, "Importando TXT para DBF para viabilizar depuração... AGUARDE!"_cp);
  if (made.ok()) made = MakeReadBackLi(files->li);
  Line(10, "Preparando arquivo de controle... AGUARDE!");
  if (!made.ok()) {
    tui::Alert("Os arquivos não foram gerados: "_cp + made.ToString());
    return;
  }

  // The same report lines are shown now and again after a clean validation.
  std::vector<std::string> report = ReportLines(*files);
  ui::MsgBox(report, "SUCESSO! ARQUIVOS CRIADOS COM ÊXITO."_cp, "W+/G", "G*/W");
  Line(11, "Validando arquivo LC... AGUARDE!");
  // A failure of validation itself is reported like a failure to write the files.
  auto findings = ValidatePortalFiles(*files);
  Line(12, "Validando arquivo LI... AGUARDE!");
  if (!findings.ok()) {
    tui::Alert("Os arquivos não foram gerados: "_cp +
               findings.status().ToString());
    return;
  }
  // Any finding writes the log and returns without offering to mail.
  if (!findings->empty()) {
    Line(13,
         "Depurando erros e registrando o resultado no arquivo PORTAL.LOG... "
         "AGUARDE!");
    Report(WritePortalLog(folder, *files, *findings));
    tui::Alert(
        "Os arquivos foram gerados, mas contêm vícios. Verifique o arquivo "
        "PORTAL.LOG"_cp);
    return;
  }
  ui::MsgBox(report,
             "SUCESSO! ARQUIVOS CRIADOS ESTÃO APARENTEMENTE VÁLIDOS!"_cp,
             "W+/G", "G*/W");
  // Only the first button mails.
  if (tui::Alert("ENVIA ARQUIVOS POR EMAIL AGORA?", {"Sim", "Não"_cp}) != 1)
    return;
  // The recipient is EMAILCGU of UNIDADE as read; SendPortalMail trims and lower-cases it.
  Mail(folder, *files, data.unit.emailcgu);
}

void RegisterTransp(expr::Registry& registry) {
  // Arguments are ignored and the result is always an empty Value.
  registry.Register("TRANSP", [](expr::Args) -> Result<Value> {
    Transp();
    return Value();
  });
}

}  // namespace vendarim::mail
