/*
 * Looks up one company by its CNPJ in a register web service, writes the returned record into the
 * company table (alias CRC) and the partners table (alias SOC), and offers both, plus a credits
 * query, as the routines CNPJA, WEBCADEMP and CREDITOS. A look-up picks a key (the caller's, then
 * the institution's protected UG->CHAVEAPI, then the installation's) and sends one GET through
 * Get. Get turns transport failures and non-object bodies into messages. The decoded object is
 * then sorted into the service's error replies by its number of top-level keys and its code, or
 * checked as a record by IsCompanyRecord. Two function-local statics are shared across calls: the
 * last look-up outcome, and when each key's credits were last seen spent, which holds back that
 * key for ten minutes. WebCadEmp overwrites the name and address fields, fills contacts only into
 * empty fields, appends unseen partners and restores the caller's selected area.
 */
#include "companies/webservice.h"

#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

#include "base/clock.h"
#include "base/cp850.h"
#include "base/date.h"
#include "base/picture.h"
#include "base/text.h"
#include "dbf/work_areas.h"
#include "runtime/public_state.h"
#include "runtime/settings_secret.h"
#include "net/http.h"
#include "net/json.h"
#include "tui/alert.h"
#include "tui/read.h"
#include "ui/record_helpers.h"
#include "ui/routine_args.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::companies {

using namespace vendarim::literals;
using expr::Value;

namespace {

// Outcome of the latest LookUpCompany, set by its finish step on every return path; it starts as
// kNoCnpj, so a run with no look-up reads as nothing asked.
LookupOutcome &LastOutcome() {
  static LookupOutcome outcome = LookupOutcome::kNoCnpj;
  return outcome;
}

// How long the service's "credits ran out" holds before a key is tried
// again: a plan's credits come back, a clerk's request should then go out.
constexpr double kCreditsPauseSeconds = 10 * 60;

// When each key's credits were last seen spent, in seconds on the
// program's clock.
std::map<std::string, double> &SpentCredits() {
  // Keyed by the key text itself; an entry is removed lazily by CreditsSpent once its pause is
  // over, or all at once by ForgetSpentCredits.
  static std::map<std::string, double> spent;
  return spent;
}

// Julian day number times 86400 plus the seconds of the day, so a span across midnight stays
// continuous: spent at 23:55 and asked 599 s later gives 599, not a negative gap.
double ClockSeconds() {
  const base::DateTime now = base::Clock::Now();
  return static_cast<double>(now.date.julian()) * 86400 + now.seconds;
}

// True while `key`'s credits ran out less than the pause ago.
bool CreditsSpent(const std::string &key) {
  auto it = SpentCredits().find(key);
  if (it == SpentCredits().end()) return false;
  // Seen at t and asked at t+599, the key is held; at t+600 it is not. A negative span (the clock
  // set back) also ends the hold, and the entry is dropped so the key is sent again.
  const double since = ClockSeconds() - it->second;
  if (since >= 0 && since < kCreditsPauseSeconds) return true;
  SpentCredits().erase(it);
  return false;
}

// A failed table operation is reported and the caller goes on with its next step; no write is
// undone.
void Report(const Status &st) {
  if (!st.ok()) tui::ReportError(st);
}

// An empty string fails, so an empty or missing taxId can never pass the 14-digit check.
bool AllDigits(const std::string &s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Adds a slash only when one is missing, so a base address with or without a trailing slash joins
// "office/..." or "me/credit" with exactly one separator.
std::string WithSlash(std::string base) {
  if (!base.empty() && base.back() != '/') base += '/';
  return base;
}

// The caller's key, else the institution's (UG->CHAVEAPI, kept protected),
// else the installation's.
std::string KeyFor(const std::string &given) {
  // A non-empty caller key wins even when the institution has one stored.
  if (!given.empty()) return given;
  // UG may not be open; then only the installation's key is left.
  if (dbf::WorkArea *ug = ui::TheWorkAreas().Find("UG"); ug != nullptr) {
    auto stored = ug->GetField("CHAVEAPI");
    if (stored.ok() && stored->is_text()) {
      // The field holds the protected form; RevealSetting with the field name gives the plain key,
      // and an empty result falls through to the installation's key.
      std::string key = runtime::RevealSetting(stored->text(), "CHAVEAPI");
      if (!key.empty()) return key;
    }
  }
  // Trimmed, so a setting of blanks counts as no key and LookUpCompany reports kNoKey.
  return base::AllTrim(runtime::CurrentSettings().cnpj_key);
}

// Well-formed UTF-8? A reply in another encoding is read as Windows 1252.
bool IsUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the count of continuation bytes: 0xxxxxxx none, 110xxxxx one, 1110xxxx
    // two, 11110xxx three; any other lead byte (a stray 10xxxxxx, or 0xF8 and up) fails.
    int more = c < 0x80         ? 0
               : (c >> 5) == 6  ? 1
               : (c >> 4) == 14 ? 2
               : (c >> 3) == 30 ? 3
                                : -1;
    // The sequence must end inside the string: with two more bytes after position i, the last is
    // i+2, so i+2 must be below the size.
    if (more < 0 || (more > 0 && i + more >= s.size())) return false;
    for (int k = 1; k <= more; ++k) {
      // Each continuation byte must have the form 10xxxxxx.
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += more + 1;
  }
  return true;
}

// Result of one GET: ok only when the body decoded to a JSON object; otherwise message holds a
// whole sentence for the message bar.
struct Reply {
  bool ok = false;      // a JSON object arrived
  long status = 0;      // the HTTP status of the reply, when one came
  Value object;         // the decoded object (texts in code page 850)
  std::string message;  // why not, for the message bar
};

}  // namespace

std::string WebRequestFailure(const Status &failure, size_t max_body_bytes) {
  switch (failure.code()) {
    case StatusCode::kTimeout:
      return "webservice não respondeu a tempo (tempo esgotado)"_cp;
    case StatusCode::kPermissionDenied:
      return "conexão segura com o webservice recusada"_cp;
    case StatusCode::kCorrupt:
      // Whole MiB, rounded down: a bound of 8388608 bytes prints "8".
      return "resposta do webservice grande demais (mais de "_cp +
             std::to_string(max_body_bytes >> 20) + " MB)";
    case StatusCode::kNotFound:  // redirects in a loop, or too many
      return "webservice redirecionou em círculo (redirecionamentos demais)"_cp;
    default:
      return "sem conexão com o webservice"_cp;
  }
}

namespace {

Reply Get(const std::string &url,
          std::vector<std::pair<std::string, std::string>> headers) {
  // The time-outs are read from the settings on each call, so a changed setting applies to the
  // next request.
  const runtime::InstallationSettings &st = runtime::CurrentSettings();
  net::HttpRequest req;
  req.url = url;
  req.headers = std::move(headers);
  req.connect_timeout = std::chrono::seconds(st.web_connect_timeout);
  req.timeout = std::chrono::seconds(st.web_timeout);
  Reply r;
  auto got = net::HttpGet(req);
  if (!got.ok()) {
    // WebRequestFailure's lower-case phrase becomes a sentence: its first letter raised and a
    // final point added.
    r.message = WebRequestFailure(got.status(), req.max_body_bytes) + ".";
    r.message[0] = static_cast<char>(std::toupper(
        static_cast<unsigned char>(r.message[0])));
    return r;
  }
  std::string body = got->body;
  // A body that is not well-formed UTF-8 is taken as Windows 1252 and brought to UTF-8 through
  // code page 850, so the decoder only ever sees UTF-8.
  if (!IsUtf8(body)) body = base::Cp850ToUtf8(base::Cp1252ToCp850(body));
  auto decoded = net::DecodeJson(body);
  // A decodable array or scalar is as invalid as an HTML error page; only an object goes on.
  if (!decoded.ok() || !decoded->is_map()) {
    r.message = "Resposta inválida do webservice (HTTP "_cp +
                std::to_string(got->status) + ").";
    return r;
  }
  r.ok = true;
  // The HTTP status is kept for 4xx and 5xx replies too: success is judged by the object's
  // contents, and the status only enters messages.
  r.status = got->status;
  r.object = *decoded;
  return r;
}

const Value *Part(const Value &map, std::string_view key) {
  if (!map.is_map()) return nullptr;
  const Value *v = map.map().Find(key);
  // A JSON null counts as absent, so null and missing parts are the same to every reader below.
  return v == nullptr || v->is_nil() ? nullptr : v;
}

// A text of the record: missing, null or not a text is empty; control
// characters become blanks, surrounding blanks go.
std::string TextAt(const Value &map,
                   std::initializer_list<std::string_view> path) {
  const Value *v = &map;
  for (std::string_view k : path) {
    v = Part(*v, k);
    if (v == nullptr) return "";
  }
  if (!v->is_text()) return "";
  std::string s = v->text();
  for (char &c : s) {
    // Bytes below 0x20 and DEL become blanks, e.g. "Linha\nDois" gives "Linha Dois".
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return base::AllTrim(s);
}

// Cuts by bytes; the texts are in code page 850, one byte per character, so the width counts
// characters.
std::string Cut(std::string s, size_t width) {
  if (s.size() > width) s.resize(width);
  return s;
}

bool ShapeIs(const Value &map, std::string_view key, expr::Type type) {
  const Value *v = Part(map, key);
  // An absent or null part passes; a present part must have exactly the given type.
  return v == nullptr || v->type() == type;
}

const std::vector<Value> *ListAt(const Value &map, std::string_view key) {
  const Value *v = Part(map, key);
  return v != nullptr && v->is_array() ? &v->array() : nullptr;
}

base::Date DateOf(const std::string &yyyy_mm_dd) {
  std::string digits;
  for (char c : yyyy_mm_dd) {
    if (c != '-') digits += c;
  }
  // "1998-03-15" loses its dashes to "19980315" before base::Stod reads it.
  return base::Stod(digits);
}

}  // namespace

bool IsCompanyRecord(const Value &reply, const std::string &cnpj) {
  if (!reply.is_map()) return false;
  std::string tax_id = TextAt(reply, {"taxId"});
  if (tax_id.size() != 14 || !AllDigits(tax_id)) return false;
  // An empty `cnpj` accepts any 14-digit taxId; WEBCADEMP checks this way.
  if (!cnpj.empty() && tax_id != cnpj) return false;
  // Only parts that are present are checked; members are checked only under a company map.
  if (!ShapeIs(reply, "company", expr::Type::kMap) ||
      !ShapeIs(reply, "address", expr::Type::kMap) ||
      !ShapeIs(reply, "phones", expr::Type::kArray) ||
      !ShapeIs(reply, "emails", expr::Type::kArray)) {
    return false;
  }
  if (const Value *company = Part(reply, "company")) {
    if (!ShapeIs(*company, "members", expr::Type::kArray)) return false;
  }
  return true;
}

Lookup LookUpCompany(const std::string &cnpj, const std::string &given_key) {
  Lookup out;
  out.record = Value::NewMap();
  // Every return passes through here, so LastOutcome and the message bar always agree with the
  // returned Lookup.
  auto finish = [&](LookupOutcome o, std::string message) {
    out.outcome = o;
    out.message = std::move(message);
    if (!out.message.empty()) ui::MsgRoda(out.message);
    LastOutcome() = o;
    return out;
  };
  // A blank CNPJ returns before any key is chosen: no request and no message.
  if (base::AllTrim(cnpj).empty()) return finish(LookupOutcome::kNoCnpj, "");
  std::string key = KeyFor(given_key);
  if (key.empty()) {
    return finish(LookupOutcome::kNoKey, "Chave API não cadastrada!"_cp);
  }
  // The same text serves a fresh credits reply and a held key, so the clerk sees one message
  // either way.
  const std::string no_credits =
      "Os créditos do webservice acabaram! Digite, por favor."_cp;
  // A held key returns at once: no progress message, no request.
  if (CreditsSpent(key)) return finish(LookupOutcome::kNoCredits, no_credits);
  // Masks the CNPJ, e.g. 11222333000181 becomes 11.222.333/0001-81. On kFound this text stays on
  // the bar, because finish shows nothing then.
  ui::MsgRoda(
      "Buscando dados do CNPJ "_cp +
      base::TransformText(cnpj, base::ParsePicture("@R 99.999.999/9999-99")) +
      ", aguarde...");
  const runtime::InstallationSettings &st = runtime::CurrentSettings();
  Reply reply = Get(WithSlash(st.cnpj_address) + "office/" + cnpj,
                    {{"Authorization", key}});
  auto fail = [&](LookupOutcome o, std::string message) {
    // Only the credits outcome starts a hold; every other failure leaves the next call free to ask
    // again.
    if (o == LookupOutcome::kNoCredits) SpentCredits()[key] = ClockSeconds();
    return finish(o, std::move(message));
  };
  if (!reply.ok) return fail(LookupOutcome::kFailed, reply.message);

  // A true reply.ok means Get already checked that the object is a map.
  const expr::Map &m = reply.object.map();
  const Value *code_value = m.Find("code");
  // A code sent as text, or no code at all, counts as 0, which no case below matches.
  int code = code_value != nullptr && code_value->is_number()
                 ? static_cast<int>(code_value->number())
                 : 0;
  // An error reply whose code has no message of its own still says that
  // nothing came, and what the server answered.
  std::string message = "Resposta desconhecida do webservice (HTTP "_cp +
                        std::to_string(reply.status) + ").";
  // The key count picks the error shape before the code is looked at: with four keys only 429
  // means credits; with three, 400 and 403 have messages; with two, 401, 429, 404, 503 and 504 do.
  // Any object of two to four keys ends here, keys holding null included; other counts go on to
  // the record check.
  switch (m.size()) {
    case 4:
      if (code == 429) return fail(LookupOutcome::kNoCredits, no_credits);
      return fail(LookupOutcome::kServiceError, message);
    case 3:
      if (code == 400) message = "CNPJ incorreto!";
      if (code == 403) message = "Acesso negado, conta suspensa.";
      return fail(LookupOutcome::kServiceError, message);
    case 2:
      if (code == 401)
        message = "Chave API inválida! Obtenha uma no site "_cp + st.cnpj_site;
      if (code == 429)
        message =
            "Taxa de utilização por minuto excedida. Mude o plano ou tente mais tarde."_cp;
      if (code == 404) message = "CNPJ não existe!"_cp;
      if (code == 503) message = "Webservice fora do ar!";
      if (code == 504)
        message =
            "Webservice não respondeu tempestivamente (gateway timeout)"_cp;
      return fail(LookupOutcome::kServiceError, message);
    default:
      break;
  }
  // The asked CNPJ is passed, so a record of another company is rejected.
  if (!IsCompanyRecord(reply.object, cnpj)) {
    return fail(LookupOutcome::kFailed,
                "Resposta do webservice não traz os dados do CNPJ pedido."_cp);
  }
  // Only here does the record replace the empty map set at the start.
  out.record = reply.object;
  return finish(LookupOutcome::kFound, "");
}

Value Cnpja(const std::string &cnpj, const std::string &key) {
  Lookup found = LookUpCompany(cnpj, key);
  // The missing key is held for a second; the key that ends the hold stays
  // for the caller's screen.
  if (found.outcome == LookupOutcome::kNoKey) (void)ui::PeekKey(kNoKeySeconds);
  return found.record;
}

LookupOutcome LastLookupOutcome() { return LastOutcome(); }

void ForgetSpentCredits() { SpentCredits().clear(); }

std::string PhoneText(const std::string &area, const std::string &number) {
  std::string digits;
  for (char c : area + number) {
    if (c >= '0' && c <= '9') digits += c;
  }
  // Digits only, so punctuation in the input is ignored: "61"+"32221111" gives ten digits and
  // "(61) 3222-1111"; eleven digits use the longer mask.
  const char *pic =
      digits.size() == 10 ? "@R (99) 9999-9999" : "@R (99) 99999-9999";
  return base::TransformText(digits, base::ParsePicture(pic));
}

namespace {

// Writes `value` into a field of the current area; a failure is a bug.
void Put(dbf::WorkArea &a, std::string_view field, const Value &value) {
  Report(a.PutField(field, value));
}

std::string FieldText(dbf::WorkArea &a, std::string_view field) {
  auto v = a.GetField(field);
  // An unreadable or non-text field reads as empty, so it will be filled.
  return v.ok() && v->is_text() ? base::AllTrim(v->text()) : "";
}

void FillPhones(dbf::WorkArea &a, const Value &record) {
  const std::vector<Value> *phones = ListAt(record, "phones");
  // No phones list, or one that is not an array, leaves all three fields untouched.
  if (phones == nullptr) return;
  std::string cel = FieldText(a, "CELULAR");
  std::string tel = FieldText(a, "TELEFONE");
  std::string fax = FieldText(a, "FAX");
  // At most three phones are read; a fourth is never looked at.
  for (size_t i = 0; i < phones->size() && i < 3; ++i) {
    const Value &p = (*phones)[i];
    std::string number = TextAt(p, {"number"});
    std::string text = PhoneText(TextAt(p, {"area"}), number);
    // A number whose first digit is 9 or 8 is a mobile; the area code is not looked at.
    bool mobile = !number.empty() && (number[0] == '9' || number[0] == '8');
    std::string *into = nullptr;
    // A mobile goes to an empty CELULAR. The first phone otherwise goes only to an empty TELEFONE,
    // and only if it is a landline, so it is dropped when that slot is taken. A later phone goes
    // to TELEFONE, then FAX, whichever is empty first, e.g. with CELULAR filled, three mobiles
    // give nothing, TELEFONE, FAX.
    if (mobile && cel.empty()) {
      into = &cel;
    } else if (i == 0) {
      if (!mobile && tel.empty()) into = &tel;
    } else if (tel.empty()) {
      into = &tel;
    } else if (fax.empty()) {
      into = &fax;
    }
    if (into != nullptr) *into = text;
  }
  // All three are written back, unchanged ones included.
  Put(a, "CELULAR", Value::Text(cel));
  Put(a, "TELEFONE", Value::Text(tel));
  Put(a, "FAX", Value::Text(fax));
}

void FillEmails(dbf::WorkArea &a, const Value &record) {
  const std::vector<Value> *emails = ListAt(record, "emails");
  if (emails == nullptr || emails->empty()) return;
  // The first address, and the domain as WEBSITE, fill only an empty EMAIL1; an empty domain
  // leaves WEBSITE as it was.
  if (FieldText(a, "EMAIL1").empty()) {
    Put(a, "EMAIL1", Value::Text(Cut(TextAt((*emails)[0], {"address"}), 50)));
    std::string domain = TextAt((*emails)[0], {"domain"});
    if (!domain.empty()) Put(a, "WEBSITE", Value::Text(Cut(domain, 150)));
  }
  // EMAIL2 is filled only when exactly two addresses came; with three it stays empty.
  if (emails->size() == 2 && FieldText(a, "EMAIL2").empty()) {
    Put(a, "EMAIL2", Value::Text(Cut(TextAt((*emails)[1], {"address"}), 50)));
  }
}

// The CPF stored for a member: a natural person's 11-character tax id; a
// foreigner, or a member whose id does not fit (a company's CNPJ), gets
// none rather than a cut number that would pass for somebody's CPF.
std::string MemberCpf(const std::string &type, const std::string &tax_id) {
  if (type == "FOREIGN") return "";
  std::string id;
  for (char c : tax_id) {
    if (c != '.' && c != '-' && c != '/' && c != ' ') id += c;
  }
  // Only dots, dashes, slashes and blanks are removed: "***.123.456-**" keeps its asterisks as
  // "***123456**"; a 14-digit CNPJ gives "".
  return id.size() == 11 ? id : "";
}

void WritePartners(dbf::WorkAreas &areas, const std::string &cnpj,
                   const Value &record, std::vector<uint32_t> *appended) {
  const Value *company = Part(record, "company");
  // With no company part, no members list or no SOC area, nothing is added; the company record is
  // already written by then.
  if (company == nullptr) return;
  const std::vector<Value> *members = ListAt(*company, "members");
  dbf::WorkArea *soc = areas.Find("SOC");
  if (members == nullptr || soc == nullptr) return;
  // SOC becomes the selected area before ui::Insere, which takes no area argument; WebCadEmp
  // restores the selection afterwards.
  Report(areas.SelectAlias("SOC"));
  for (const Value &member : *members) {
    if (!member.is_map()) continue;
    // The name is cut to 35 before the seek, so the key matches what NOME stores.
    std::string name = Cut(TextAt(member, {"person", "name"}), 35);
    std::string type = TextAt(member, {"person", "type"});
    // The key is CNPJ plus name; a member already found is skipped, so stored partners are never
    // changed.
    Report(soc->Seek(Value::Text(cnpj + name)));
    if (soc->Found()) continue;
    ui::Insere();
    Put(*soc, "CNPJ", Value::Text(cnpj));
    Put(*soc, "NOME", Value::Text(name));
    Put(*soc, "CPF",
        Value::Text(MemberCpf(type, TextAt(member, {"person", "taxId"}))));
    // Only a NATURAL person gets an age text; every other type stores an empty one.
    Put(*soc, "IDADE",
        Value::Text(type == "NATURAL"
                        ? Cut(TextAt(member, {"person", "age"}), 5)
                        : ""));
    Put(*soc, "FUNCAO", Value::Text(Cut(TextAt(member, {"role", "text"}), 20)));
    Put(*soc, "DESDE", Value::FromDate(DateOf(TextAt(member, {"since"}))));
    Report(soc->Unlock());
    Report(soc->Commit());
    // The record number is read after the commit, so the caller can find each appended partner.
    if (appended != nullptr) appended->push_back(soc->RecNo());
  }
}

}  // namespace

bool WebCadEmp(const Value &record, std::vector<uint32_t> *appended_partners) {
  // Checked without a CNPJ: any well-formed record is written under its own taxId.
  if (!IsCompanyRecord(record)) return false;
  dbf::WorkAreas &areas = ui::TheWorkAreas();
  dbf::WorkArea *crc = areas.Find("CRC");
  // Returns before the selection changes, so nothing needs restoring.
  if (crc == nullptr) return false;
  ui::MsgRoda("Atualizando cadastro da empresa automaticamente...");
  // Remembered so every later return puts the caller's area back.
  int selected = areas.selected();
  std::string cnpj = TextAt(record, {"taxId"});
  Report(areas.SelectAlias("CRC"));
  Report(crc->Seek(Value::Text(cnpj)));
  // True means a new record; the return value tells appended from changed.
  bool appended = !crc->Found();
  if (appended) {
    ui::Insere();
  } else if (!ui::LockReg()) {
    areas.SelectNumber(selected);
    return false;
  }
  std::string street = TextAt(record, {"address", "street"});
  std::string number = TextAt(record, {"address", "number"});
  const Value *company = Part(record, "company");
  const Value *equity = company != nullptr ? Part(*company, "equity") : nullptr;
  Put(*crc, "CNPJ", Value::Text(cnpj));
  Put(*crc, "RAZAO", Value::Text(Cut(TextAt(record, {"company", "name"}), 40)));
  Put(*crc, "FANTASIA", Value::Text(Cut(TextAt(record, {"alias"}), 40)));
  // "Rua das Flores" and "123" give "Rua das Flores, 123", then cut to 40.
  Put(*crc, "ENDERECO", Value::Text(Cut(street + ", " + number, 40)));
  Put(*crc, "COMPLEMENT",
      Value::Text(Cut(TextAt(record, {"address", "details"}), 20)));
  Put(*crc, "BAIRRO",
      Value::Text(Cut(TextAt(record, {"address", "district"}), 20)));
  Put(*crc, "CIDADE",
      Value::Text(Cut(TextAt(record, {"address", "city"}), 15)));
  Put(*crc, "UF", Value::Text(Cut(TextAt(record, {"address", "state"}), 2)));
  Put(*crc, "CEP", Value::Text(Cut(TextAt(record, {"address", "zip"}), 8)));
  // Kept with two decimals; a missing or non-number equity gives 0.
  Put(*crc, "CAPITAL",
      Value::Number(
          equity != nullptr && equity->is_number() ? equity->number() : 0, 2));
  Put(*crc, "ATIVIDADE",
      Value::Text(Cut(TextAt(record, {"mainActivity", "text"}), 70)));
  Put(*crc, "NATUREZA",
      Value::Text(Cut(TextAt(record, {"company", "nature", "text"}), 35)));
  Put(*crc, "FUNDACAO", Value::FromDate(DateOf(TextAt(record, {"founded"}))));
  // Unlike the name and address fields, which are overwritten, contacts are only filled into empty
  // fields.
  FillPhones(*crc, record);
  FillEmails(*crc, record);
  Report(crc->Unlock());
  Report(crc->Commit());
  // Saved so CRC can be put back on the company after the partners are written and CommitAll runs.
  uint32_t company_recno = crc->RecNo();
  WritePartners(areas, cnpj, record, appended_partners);
  Report(areas.CommitAll());
  Report(crc->GoTo(company_recno));
  areas.SelectNumber(selected);
  return appended;
}

void Creditos(const std::string &given_key) {
  std::string key = KeyFor(given_key);
  // Without any key nothing is asked and nothing is shown.
  if (key.empty()) return;
  ui::MsgRoda("Consultando o crédito diário restante"_cp);
  Reply reply =
      Get(WithSlash(runtime::CurrentSettings().cnpj_address) + "me/credit",
          {{"Authorization", key}});
  if (!reply.ok) {
    ui::MsgRoda(reply.message);
    return;
  }
  const Value *transient = Part(reply.object, "transient");
  // An error reply, e.g. a 401 object, has no number here and gets this message instead of an
  // alert.
  if (transient == nullptr || !transient->is_number()) {
    ui::MsgRoda("Webservice não informou os créditos restantes."_cp);
    return;
  }
  double n = transient->number();
  char buf[64];
  // A whole count prints with no decimals (27 gives "27"). A fraction prints its own decimals, at
  // least one, e.g. 2.5 gives "2.5".
  if (n == std::floor(n)) {
    std::snprintf(buf, sizeof buf, "%.0f", n);
  } else {
    std::snprintf(buf, sizeof buf, "%.*f", std::max(transient->decimals(), 1),
                  n);
  }
  tui::Alert("Créditos: "_cp + buf + " restante(s).");
}

void RegisterCompanyWebService(expr::Registry &registry) {
  registry.Register("CNPJA", [](expr::Args a) -> Result<Value> {
    // Both arguments are trimmed, so a blank key argument falls back like an empty one.
    return Cnpja(base::AllTrim(ui::ArgText(a, 0)), base::AllTrim(ui::ArgText(a, 1)));
  });
  registry.Register("WEBCADEMP", [](expr::Args a) -> Result<Value> {
    // The appended flag is dropped; the routine always returns an empty value.
    WebCadEmp(expr::Arg(a, 0));
    return Value();
  });
  registry.Register("CREDITOS", [](expr::Args a) -> Result<Value> {
    Creditos(base::AllTrim(ui::ArgText(a, 0)));
    return Value();
  });
}

}  // namespace vendarim::companies
