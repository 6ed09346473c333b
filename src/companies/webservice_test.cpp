// CNPJA, WEBCADEMP and CREDITOS against a replies server on 127.0.0.1 that
// serves replies of the service's shapes and records the requests.

#include "companies/webservice.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/cp850.h"
#include "companies/web_test_util.h"
#include "net/json.h"
#include "runtime/settings_secret.h"
#include "term/keys.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::companies {
namespace {

using namespace vendarim::literals;
using expr::Value;
using testing::CompanyReply;
using testing::kKey;

// The CNPJ of the recorded reply CompanyReply; on the message bar it appears masked as
// 11.222.333/0001-81.
constexpr char kCnpj[] = "11222333000181";

std::string Reply(int status, const std::string &body) {
  return testing::ReplyEntry(status, body);
}

// Decodes a test body; a decoding failure fails the test and yields a default Value, which
// IsCompanyRecord rejects because it is not a map.
Value Json(const std::string &utf8) {
  auto v = net::DecodeJson(utf8);
  EXPECT_TRUE(v.ok()) << v.status().ToString();
  return v.ok() ? *v : Value();
}

class WebServiceTest : public testing::WebFixture {};

TEST_F(WebServiceTest, CompanyIsFetchedWithTheExactRequestAndWritten) {
  Replies({{"/office/11222333000181", Reply(200, CompanyReply())}});
  // No key is given and the fixture opens no UG area, so KeyFor falls to the installation's key,
  // kKey.
  Lookup got = LookUpCompany(kCnpj);
  ASSERT_EQ(got.outcome, LookupOutcome::kFound) << got.message;
  ASSERT_TRUE(got.record.is_map());
  // On kFound finish shows nothing, so the progress text is still on the bar.
  EXPECT_EQ(MessageBar(),
            "Buscando dados do CNPJ 11.222.333/0001-81, aguarde...");

  auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The base address joined by WithSlash with "office/" and the bare CNPJ.
  EXPECT_EQ(requests[0].line, "GET /office/11222333000181 HTTP/1.1");
  // The key alone, no scheme word before it.
  EXPECT_EQ(requests[0].Header("Authorization"), kKey);

  // True because the company was not yet registered.
  EXPECT_TRUE(WebCadEmp(got.record));  // appended: it was not registered
  EXPECT_EQ(MessageBar(), "Atualizando cadastro da empresa automaticamente...");
  Row c = Company(kCnpj);
  ASSERT_FALSE(c.deleted);
  // Worked values: ENDERECO is street, a comma and the number; CAPITAL has two decimals; FUNDACAO
  // is the dashed date without dashes; the phones are placed by the fill rules; WEBSITE is the
  // first address's domain. The _cp texts are in code page 850, as stored.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"RAZAO", "PADARIA PÃO QUENTE LTDA"_cp},
      {"FANTASIA", "Padaria Pão Quente"_cp},
      {"ENDERECO", "Rua das Flores, 123"},
      {"COMPLEMENT", "Sala 2"},
      {"BAIRRO", "Centro"},
      {"CIDADE", "São Paulo"_cp},
      {"UF", "SP"},
      {"CEP", "01001000"},
      {"CAPITAL", "150000.50"},
      {"ATIVIDADE", "Fabricação de produtos de padaria e confeitaria"_cp},
      {"NATUREZA", "Sociedade Empresária Limitada"_cp},
      {"FUNDACAO", "19980315"},
      {"TELEFONE", "(11) 3333-4444"},
      {"CELULAR", "(11) 98765-4321"},
      {"FAX", ""},
      {"EMAIL1", "contato@padaria.com.br"},
      {"EMAIL2", ""},
      {"WEBSITE", "padaria.com.br"},
  };
  for (const auto &[field, value] : expected)
    EXPECT_EQ(FieldText(c, field), value) << field;
  // CRC stands on the company.
  dbf::WorkArea *crc = ui::TheWorkAreas().Find("CRC");
  // WebCadEmp ends with CRC on the company's record.
  EXPECT_EQ(crc->GetField("CNPJ")->text(), kCnpj);
}

TEST_F(WebServiceTest, PartnersOfEachType) {
  // The record goes straight to WEBCADEMP with no look-up; any map that passes IsCompanyRecord is
  // written.
  ASSERT_TRUE(WebCadEmp(Json(CompanyReply())));
  auto partners = Partners(kCnpj);
  ASSERT_EQ(partners.size(), 3u);
  struct Expect {
    const char *name;
    const char *cpf;
    const char *age;
    const char *role;
    const char *since;
  };
  // A company's CNPJ never ends up cut in CPF; a foreigner has no CPF even
  // after a partner that had one; only natural persons carry an age band.
  const Expect expected[] = {
      {"HOLDING XYZ PARTICIPAÇÕES S.A.", "", "", "Sócio", "20150601"},
      {"JOHN SMITH", "", "", "Sócio Pessoa Física", "20191130"},
      {"JOSÉ DA SILVA", "***123456**", "41-50", "Sócio-Administrador",
       "20100120"},
  };
  // Sorted by name, so the expectations do not depend on the order the rows come back in.
  std::sort(partners.begin(), partners.end(), [](const Row &a, const Row &b) {
    return FieldText(a, "NOME") < FieldText(b, "NOME");
  });
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].name);
    // Stored names are in code page 850, so the UTF-8 expectation is converted first.
    EXPECT_EQ(FieldText(partners[i], "NOME"),
              base::Utf8ToCp850(expected[i].name));
    // The masked CPF stays 11 characters, because only dots, dashes, slashes and blanks are
    // removed; the holding's 14-digit id gives "".
    EXPECT_EQ(FieldText(partners[i], "CPF"), expected[i].cpf);
    EXPECT_EQ(FieldText(partners[i], "IDADE"), expected[i].age);
    EXPECT_EQ(FieldText(partners[i], "FUNCAO"),
              base::Utf8ToCp850(expected[i].role));
    EXPECT_EQ(FieldText(partners[i], "DESDE"), expected[i].since);
  }
  // A second fill adds nobody; a stored name that the member's name begins
  // counts as present.
  ASSERT_FALSE(WebCadEmp(Json(CompanyReply())));
  EXPECT_EQ(Partners(kCnpj).size(), 3u);
  std::string shorter = CompanyReply();
  // 12 is the length of "JOHN SMITH" with its two quotes, so exactly the JSON text is swapped.
  shorter.replace(shorter.find("\"JOHN SMITH\""), 12, "\"JOHN\"");
  WebCadEmp(Json(shorter));
  // The seek on CNPJ plus "JOHN" finds the stored "JOHN SMITH" record, so no partner is added.
  EXPECT_EQ(Partners(kCnpj).size(), 3u) << "JOHN begins a stored name";
  std::string longer = CompanyReply();
  // "JOHN SMITH JUNIOR" is longer than any stored name and begins none, so the seek misses and one
  // partner is appended.
  longer.replace(longer.find("\"JOHN SMITH\""), 12, "\"JOHN SMITH JUNIOR\"");
  WebCadEmp(Json(longer));
  EXPECT_EQ(Partners(kCnpj).size(), 4u)
      << "JOHN SMITH JUNIOR begins no stored name";
}

struct ErrorCase {
  const char *name;
  int status;
  const char *body;
  const char *message;  // UTF-8
  LookupOutcome outcome;
  // A whole entry of the replies server, for bodies made while sent
  // (status and body above are then unused).
  const char *entry = nullptr;
};

TEST_F(WebServiceTest, ErrorRepliesAreToldApartAndNeverWritten) {
  // Cases are grouped by top-level key count, as LookUpCompany's switch sorts them. A code sent as
  // text counts as 0, and "trace":null still counts as a key. Record-shaped bodies carry five keys
  // so they pass the switch and reach the record check. The two 64 MiB streamed entries (67108864
  // bytes, plain and gzip) exceed the 8 MB bound.
  const ErrorCase cases[] = {
      {"4 keys, 429", 429,
       R"({"message":"Credits exhausted","code":429,"required":1,"remaining":0})",
       "Os créditos do webservice acabaram! Digite, por favor.",
       LookupOutcome::kNoCredits},
      {"4 keys, other code", 402,
       R"({"message":"x","code":402,"required":1,"remaining":0})",
       "Resposta desconhecida do webservice (HTTP 402).",
       LookupOutcome::kServiceError},
      {"4 keys, no code", 200, R"({"a":1,"b":2,"c":3,"d":4})",
       "Resposta desconhecida do webservice (HTTP 200).",
       LookupOutcome::kServiceError},
      {"3 keys, 400", 400,
       R"({"message":"bad","code":400,"constraints":["taxId"]})",
       "CNPJ incorreto!", LookupOutcome::kServiceError},
      {"3 keys, 403", 403, R"({"message":"suspended","code":403,"details":{}})",
       "Acesso negado, conta suspensa.", LookupOutcome::kServiceError},
      {"3 keys, 429 is not the credits reply", 429,
       R"({"message":"x","code":429,"constraints":[]})",
       "Resposta desconhecida do webservice (HTTP 429).",
       LookupOutcome::kServiceError},
      {"3 keys, code as a text", 400,
       R"({"message":"bad","code":"400","constraints":[]})",
       "Resposta desconhecida do webservice (HTTP 400).",
       LookupOutcome::kServiceError},
      {"2 keys, 401", 401, R"({"message":"Unauthorized","code":401})",
       "Chave API inválida! Obtenha uma no site https://www.cnpja.com/",
       LookupOutcome::kServiceError},
      {"2 keys, 429", 429, R"({"message":"Too many","code":429})",
       "Taxa de utilização por minuto excedida. Mude o plano ou tente mais "
       "tarde.",
       LookupOutcome::kServiceError},
      {"2 keys, 404", 404, R"({"message":"Not found","code":404})",
       "CNPJ não existe!", LookupOutcome::kServiceError},
      {"2 keys, 503", 503, R"({"message":"Unavailable","code":503})",
       "Webservice fora do ar!", LookupOutcome::kServiceError},
      {"2 keys, 504", 504, R"({"message":"Gateway","code":504})",
       "Webservice não respondeu tempestivamente (gateway timeout)",
       LookupOutcome::kServiceError},
      {"2 keys, other code", 418, R"({"message":"teapot","code":418})",
       "Resposta desconhecida do webservice (HTTP 418).",
       LookupOutcome::kServiceError},
      {"2 keys, no code", 500, R"({"error":"boom","trace":null})",
       "Resposta desconhecida do webservice (HTTP 500).",
       LookupOutcome::kServiceError},
      {"proxy error page", 502,
       "<html><head><title>502 Bad "
       "Gateway</title></head><body>nginx</body></html>",
       "Resposta inválida do webservice (HTTP 502).", LookupOutcome::kFailed},
      {"another company", 200,
       R"({"taxId":"99888777000166","company":{"name":"OUTRA"},"a":1,"b":2,"c":3})",
       "Resposta do webservice não traz os dados do CNPJ pedido.",
       LookupOutcome::kFailed},
      {"no taxId", 200,
       R"({"company":{"name":"X"},"address":{},"alias":"Y","b":2,"c":3})",
       "Resposta do webservice não traz os dados do CNPJ pedido.",
       LookupOutcome::kFailed},
      {"unexpected shape", 200,
       R"({"taxId":"11222333000181","company":"X","address":[],"alias":"Y","b":2})",
       "Resposta do webservice não traz os dados do CNPJ pedido.",
       LookupOutcome::kFailed},
      {"a JSON list", 200, R"([1,2,3])",
       "Resposta inválida do webservice (HTTP 200).", LookupOutcome::kFailed},
      // 64 MiB, made by the server while it sends them.
      {"oversize reply", 200, "",
       "Resposta do webservice grande demais (mais de 8 MB).",
       LookupOutcome::kFailed,
       R"({"stream": "filler", "size": 67108864})"},
      {"gzip bomb", 200, "",
       "Resposta do webservice grande demais (mais de 8 MB).",
       LookupOutcome::kFailed,
       R"({"stream": "gzip_zeros", "size": 67108864})"},
  };
  for (const ErrorCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so the credits case cannot hold the key for the cases after it.
    ForgetSpentCredits();
    Replies({{"/office/11222333000181",
              c.entry != nullptr ? c.entry : Reply(c.status, c.body)}});
    // Request counts are compared to the count before the case, since the server keeps every
    // request of the test.
    size_t before = Requests().size();
    Lookup got = LookUpCompany(kCnpj);
    EXPECT_EQ(got.outcome, c.outcome);
    EXPECT_EQ(LastLookupOutcome(), c.outcome);
    ASSERT_TRUE(got.record.is_map());
    EXPECT_EQ(got.record.map().size(), 0u);
    // Every failure says what happened.
    std::string message = base::Utf8ToCp850(c.message);
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(got.message, message);
    EXPECT_EQ(MessageBar(), message);
    // Exactly one request per look-up: no retry.
    EXPECT_EQ(Requests().size(), before + 1);
    // The clerk's next request: asked again, unless the credits ran out.
    const bool credits = c.outcome == LookupOutcome::kNoCredits;
    Lookup again = LookUpCompany(kCnpj);
    EXPECT_EQ(again.outcome, c.outcome);
    EXPECT_EQ(again.message, message);
    // Only the credits case is answered from the hold without a request; every other case asks
    // again.
    EXPECT_EQ(Requests().size(), before + (credits ? 1 : 2));
    // Whatever came, nothing is written; a reply that is no record is not
    // written even when handed to WEBCADEMP directly.
    EXPECT_FALSE(WebCadEmp(got.record));
    // "another company" is a well-formed record of another CNPJ, so WEBCADEMP, which checks
    // without a CNPJ, would write it.
    if (std::string(c.name) != "another company") {
      EXPECT_FALSE(WebCadEmp(
          Json(c.body[0] == '{' || c.body[0] == '[' ? c.body : "null")));
    }
    // No case leaves a company record behind.
    EXPECT_TRUE(ReadTable("CADASTRO").empty());
  }
}

TEST_F(WebServiceTest, TimeOutAndRefusalSayWhatWentWrong) {
  // A one-second time-out against a four-second delay.
  SetTimeout(1);
  Replies({{"/office/11222333000181",
            R"({"status": 200, "body": "{}", "delay": 4})"}});
  Lookup slow = LookUpCompany(kCnpj);
  EXPECT_EQ(slow.outcome, LookupOutcome::kFailed);
  EXPECT_EQ(MessageBar(),
            "Webservice não respondeu a tempo (tempo esgotado)."_cp);
  // The timed-out request is not repeated.
  EXPECT_EQ(Requests().size(), 1u);

  // A different CNPJ, with nobody listening: the connection failure takes the default branch of
  // WebRequestFailure.
  server_->Stop();  // nobody listens on the port any more
  Lookup refused = LookUpCompany("99888777000166");
  EXPECT_EQ(refused.outcome, LookupOutcome::kFailed);
  EXPECT_EQ(MessageBar(), "Sem conexão com o webservice."_cp);
  EXPECT_EQ(refused.record.map().size(), 0u);
}

// A service address that redirects to itself is said as such, not as a
// missing connection.
TEST_F(WebServiceTest, ARedirectLoopIsSaid) {
  Replies({{"/office/11222333000181",
            R"({"status": 302, "location": "/office/11222333000181"})"}});
  Lookup got = LookUpCompany(kCnpj);
  EXPECT_EQ(got.outcome, LookupOutcome::kFailed);
  EXPECT_EQ(got.record.map().size(), 0u);
  EXPECT_EQ(MessageBar(),
            "Webservice redirecionou em círculo (redirecionamentos demais)."_cp);
  // Redirects are followed before giving up, so the server sees more than one request.
  EXPECT_GT(Requests().size(), 1u);  // it was followed, then given up
}

// A failed look-up is not kept: after a network blink the clerk's next
// request fills the company. Only the service's "credits ran out" is kept,
// for that key and for a while by the program's clock.
TEST_F(WebServiceTest, EachRequestIsANewTryButSpentCreditsWaitAWhile) {
  // A blink (a proxy's error page), then the service is back.
  Replies({{"/office/11222333000181",
            Reply(502, "<html><body>502 Bad Gateway</body></html>")}});
  // A proxy error page is kFailed and is not kept; the next call asks again and succeeds.
  EXPECT_EQ(LookUpCompany(kCnpj).outcome, LookupOutcome::kFailed);
  Replies({{"/office/11222333000181", Reply(200, CompanyReply())}});
  EXPECT_EQ(LookUpCompany(kCnpj).outcome, LookupOutcome::kFound);
  EXPECT_EQ(Requests().size(), 2u);

  // The credits run out: that key is not sent for ten minutes, another
  // key is; after the pause the key is tried again.
  base::Clock::SetFixed(base::Date::FromYmd(2026, 3, 2), 23 * 3600 + 55 * 60);
  Replies({{"/office/11222333000181",
            Reply(429,
                  R"({"message":"Credits exhausted","code":429,"required":1,)"
                  R"("remaining":0})")}});
  EXPECT_EQ(LookUpCompany(kCnpj).outcome, LookupOutcome::kNoCredits);
  Replies({{"/office/11222333000181", Reply(200, CompanyReply())}});
  // 599 s after the credits reply, which is one second short of the 600-second pause, so the key
  // is still held.
  base::Clock::Advance(9 * 60 + 59);  // past midnight
  Lookup held = LookUpCompany(kCnpj);
  EXPECT_EQ(held.outcome, LookupOutcome::kNoCredits);
  EXPECT_EQ(held.record.map().size(), 0u);
  EXPECT_EQ(MessageBar(),
            "Os créditos do webservice acabaram! Digite, por favor."_cp);
  // The held call sent nothing; the count is still three.
  EXPECT_EQ(Requests().size(), 3u);
  // The hold is per key: another key is sent and succeeds.
  EXPECT_EQ(LookUpCompany(kCnpj, "outra-chave").outcome, LookupOutcome::kFound);
  EXPECT_EQ(Requests().size(), 4u);
  // Now 600 s have passed, which is not below the pause, so the entry is dropped and the key goes
  // out again.
  base::Clock::Advance(1);
  EXPECT_EQ(LookUpCompany(kCnpj).outcome, LookupOutcome::kFound);
  EXPECT_EQ(Requests().size(), 5u);
  // Back to the system clock, so later tests are not left on the fixed one.
  base::Clock::UseSystem();
}

TEST_F(WebServiceTest, NoKeyAndNoCnpjAskNothing) {
  // A blank CNPJ is checked before any key is looked for.
  EXPECT_EQ(LookUpCompany("").outcome, LookupOutcome::kNoCnpj);
  runtime::InstallationSettings s = runtime::CurrentSettings();
  // With the installation's key cleared and no UG open, KeyFor finds no key.
  s.cnpj_key = "";
  runtime::SetCurrentSettings(s);
  Lookup got = LookUpCompany(kCnpj);
  EXPECT_EQ(got.outcome, LookupOutcome::kNoKey);
  EXPECT_EQ(MessageBar(), "Chave API não cadastrada!"_cp);
  // A key given by the caller is used instead.
  Replies({{"/office/11222333000181", Reply(200, CompanyReply())}});
  EXPECT_EQ(LookUpCompany(kCnpj, "outra-chave").outcome, LookupOutcome::kFound);
  // One request only: the kNoCnpj and kNoKey calls sent nothing.
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].Header("Authorization"), "outra-chave");
}

// The institution's key, entered in its settings form and kept protected
// in UG->CHAVEAPI, is the one sent; the installation's serves only while
// the institution has none.
TEST_F(WebServiceTest, TheInstitutionsKeyComesBeforeTheInstallations) {
  // The settings table is opened under UG, where KeyFor looks for the institution's key.
  ASSERT_TRUE(ui::AbreDbf("UNIDADE", "UG"));
  ASSERT_TRUE(ui::TheWorkAreas().SelectAlias("UG").ok());
  dbf::WorkArea *ug = ui::TheWorkAreas().Find("UG");
  auto set_key = [&](const std::string &plain) {
    // Stored in the protected form that KeyFor reveals with the same field name.
    auto stored = runtime::ProtectSetting(plain, "CHAVEAPI", 73);
    ASSERT_TRUE(stored.ok());
    ASSERT_TRUE(ug->GoTop().ok());
    ASSERT_FALSE(ug->Eof());
    // ui::LockReg locks on the selected area, which is UG.
    ASSERT_TRUE(ui::LockReg());
    ASSERT_TRUE(ug->PutField("CHAVEAPI", Value::Text(*stored)).ok());
    ASSERT_TRUE(ug->Unlock().ok());
    ASSERT_TRUE(ug->Commit().ok());
  };
  Replies({{"/office/11222333000181", Reply(200, CompanyReply())},
           {"/office/99888777000166", Reply(200, CompanyReply())}});
  set_key("chave-da-instituicao");
  // No key argument, so the institution's key is sent.
  EXPECT_EQ(Cnpja(kCnpj).map().size() > 0, true);
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].Header("Authorization"), "chave-da-instituicao");
  // Stored protected, never in clear text.
  EXPECT_EQ(ug->GetField("CHAVEAPI")->text().find("chave-da-instituicao"),
            std::string::npos);
  // An empty institution key lets KeyFor fall back to the installation's key, kKey.
  set_key("");
  LookUpCompany("99888777000166");
  ASSERT_EQ(Requests().size(), 2u);
  EXPECT_EQ(Requests()[1].Header("Authorization"), kKey);
}

struct CodePageCase {
  const char *name;
  std::string body_hex;  // empty: the UTF-8 name below as a JSON text
  std::string name_json;
  std::string expected;  // code page 850
};

// Lower-case hex of raw bytes, so a reply can carry bytes that are not UTF-8 through the replies
// server's body_hex.
std::string Hex(const std::string &bytes) {
  static const char *d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

TEST_F(WebServiceTest, ReplyTextsComeIntoTheCodePage) {
  // Five top-level keys, so the reply passes the key-count switch and is read as a record; alias
  // is null, which counts as absent.
  auto body = [](const std::string &name_json) {
    return R"({"taxId":"11222333000181","company":{"name":)" + name_json +
           R"(},"address":{"street":"R","number":"1"},"alias":null,"founded":"2001-02-03"})";
  };
  // Expectations in code page 850: characters outside it come out as a plain letter or "?",
  // control characters as blanks, and RAZAO is cut to 40. A Windows 1252 body is read as such, and
  // a UTF-8 body that begins with a byte-order mark still decodes.
  const CodePageCase cases[] = {
      {"accents kept", "", "\"AÇÃO É ÓTIMA ÀS SÉRIES\"",
       "AÇÃO É ÓTIMA ÀS SÉRIES"_cp},
      {"escaped accents", "", "\"Caf\\u00e9 \\u00ba \\u00aa\"", "Café º ª"_cp},
      {"dash and quotes", "", "\"\\u201cBoa\\u201d \\u2013 Ltda \\u2026\"",
       "\"Boa\" - Ltda ..."},
      {"letter outside the code page", "", "\"\\u015cAO\"", "SAO"},
      {"emoji", "", "\"Doces \\ud83d\\ude00 Ltda\"", "Doces ? Ltda"},
      {"euro sign", "", "\"\\u20ac Loja\"", "E Loja"},
      {"control characters", "", "\"Linha\\nDois\\tTr\\u00eas\"",
       "Linha Dois Três"_cp},
      {"cut to the field", "", "\"" + std::string(45, 'X') + "\"",
       std::string(40, 'X')},
      // "PÃO & CIA – ME" in Windows 1252 bytes: not UTF-8 at all.
      {"Windows 1252 reply", Hex(body("\"P\xC3O & CIA \x96 ME\"")), "",
       "PÃO & CIA - ME"_cp},
      // A UTF-8 reply that opens with the byte-order mark.
      {"UTF-8 reply with a byte-order mark",
       Hex("\xEF\xBB\xBF" + body("\"PÃO & CIA\"")), "", "PÃO & CIA"_cp},
  };
  for (const CodePageCase &c : cases) {
    SCOPED_TRACE(c.name);
    ForgetSpentCredits();
    // A body_hex entry sends its bytes as they are, while ReplyEntry sends a UTF-8 body.
    std::string reply =
        c.body_hex.empty()
            ? Reply(200, body(c.name_json))
            : R"({"status": 200, "body_hex": ")" + c.body_hex + "\"}";
    Replies({{"/office/11222333000181", reply}});
    Lookup got = LookUpCompany(kCnpj);
    ASSERT_EQ(got.outcome, LookupOutcome::kFound) << got.message;
    // The first case appends the company and later cases change it; either way RAZAO is read back.
    WebCadEmp(got.record);
    EXPECT_EQ(FieldText(Company(kCnpj), "RAZAO"), c.expected);
  }
}

struct FillCase {
  const char *name;
  // Stored before the fill: CELULAR, TELEFONE, FAX, EMAIL1, EMAIL2.
  std::vector<std::string> before;
  const char *phones;  // JSON list
  const char *emails;  // JSON list
  // After: CELULAR, TELEFONE, FAX, EMAIL1, EMAIL2, WEBSITE.
  std::vector<std::string> after;
};

TEST_F(WebServiceTest, PhoneAndEmailFillRules) {
  // Example of the phone rules for "a fourth phone is never read": landline 1 goes to the empty
  // TELEFONE, landline 2 to FAX, the mobile to CELULAR, and the fourth phone is past the three
  // read. In "all filled", WEBSITE stays empty because EMAIL1 was taken.
  const FillCase cases[] = {
      {"landline of ten digits",
       {"", "", "", "", ""},
       R"([{"area":"61","number":"32221111"}])",
       "[]",
       {"", "(61) 3222-1111", "", "", "", ""}},
      {"mobile of eleven digits",
       {"", "", "", "", ""},
       R"([{"area":"61","number":"998887777"}])",
       "[]",
       {"(61) 99888-7777", "", "", "", "", ""}},
      {"number beginning with 8 is a mobile",
       {"", "", "", "", ""},
       R"([{"area":"61","number":"88887777"}])",
       "[]",
       {"(61) 8888-7777", "", "", "", "", ""}},
      {"first mobile dropped when CELULAR is filled, later ones go on",
       {"(11) 1111-1111", "", "", "", ""},
       R"([{"area":"61","number":"991110000"},{"area":"61","number":"992220000"},
           {"area":"61","number":"993330000"}])",
       "[]",
       {"(11) 1111-1111", "(61) 99222-0000", "(61) 99333-0000", "", "", ""}},
      {"first landline dropped when TELEFONE is filled",
       {"", "(11) 2222-2222", "", "", ""},
       R"([{"area":"61","number":"32221111"},{"area":"61","number":"32223333"}])",
       "[]",
       {"", "(11) 2222-2222", "(61) 3222-3333", "", "", ""}},
      {"a fourth phone is never read",
       {"", "", "", "", ""},
       R"([{"area":"61","number":"31110000"},{"area":"61","number":"32220000"},
           {"area":"61","number":"991110000"},{"area":"61","number":"33330000"}])",
       "[]",
       {"(61) 99111-0000", "(61) 3111-0000", "(61) 3222-0000", "", "", ""}},
      {"all filled: nothing changes",
       {"(11) 1", "(11) 2", "(11) 3", "a@b", "c@d"},
       R"([{"area":"61","number":"991110000"},{"area":"61","number":"32220000"}])",
       R"([{"address":"x@y.com","domain":"y.com"},{"address":"z@y.com","domain":"y.com"}])",
       {"(11) 1", "(11) 2", "(11) 3", "a@b", "c@d", ""}},
      {"two e-mails fill both",
       {"", "", "", "", ""},
       "[]",
       R"([{"address":" Vendas@Loja.com ","domain":"loja.com"},{"address":"sac@loja.com","domain":"loja.com"}])",
       {"", "", "", "Vendas@Loja.com", "sac@loja.com", "loja.com"}},
      {"three e-mails fill only the first",
       {"", "", "", "", ""},
       "[]",
       R"([{"address":"a@loja.com","domain":"loja.com"},{"address":"b@loja.com","domain":"loja.com"},
           {"address":"c@loja.com","domain":"loja.com"}])",
       {"", "", "", "a@loja.com", "", "loja.com"}},
      {"empty domain leaves the web site",
       {"", "", "", "", ""},
       "[]",
       R"([{"address":"a@loja.com","domain":""}])",
       {"", "", "", "a@loja.com", "", ""}},
  };
  int n = 0;
  for (const FillCase &c : cases) {
    SCOPED_TRACE(c.name);
    // A registered company per case, with its contacts as given.
    std::string cnpj = "1122233300" + std::to_string(1000 + n++);
    // Registered first, so WebCadEmp changes the record instead of appending it.
    AddCompany({{"CNPJ", Value::Text(cnpj)},
                {"RAZAO", Value::Text("ANTIGA")},
                {"CELULAR", Value::Text(c.before[0])},
                {"TELEFONE", Value::Text(c.before[1])},
                {"FAX", Value::Text(c.before[2])},
                {"EMAIL1", Value::Text(c.before[3])},
                {"EMAIL2", Value::Text(c.before[4])}});
    std::string reply =
        std::string(R"({"taxId":")") + cnpj +
        R"(","company":{"name":"NOVA"},"address":{"street":"R","number":"2"},"phones":)" +
        c.phones + R"(,"emails":)" + c.emails + "}";
    EXPECT_FALSE(WebCadEmp(Json(reply)));  // changed, not appended
    Row r = Company(cnpj);
    // The name is overwritten even where contacts are kept.
    EXPECT_EQ(FieldText(r, "RAZAO"), "NOVA");  // the name is overwritten
    const char *fields[] = {"CELULAR", "TELEFONE", "FAX",
                            "EMAIL1",  "EMAIL2",   "WEBSITE"};
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(FieldText(r, fields[i]), c.after[i]) << fields[i];
  }
  // Non-digits are dropped: "11" and "3333-4444" give ten digits, hence the shorter mask.
  EXPECT_EQ(PhoneText("11", "3333-4444"), "(11) 3333-4444");
}

TEST_F(WebServiceTest, CreditsAreAskedWithTheKeyAndShown) {
  // A whole count, 27, is printed without decimals.
  Replies({{"/me/credit", Reply(200, R"({"perpetual": 0, "transient": 27})")}});
  std::string shown;
  // Captures the screen while the alert is up; the queued keys let the alert return without a
  // person.
  on_snapshot_ = [&] {
    shown =
        snapshots_.back().Shows("Créditos: 27 restante(s)."_cp) ? "yes" : "no";
  };
  Keys({term::kKeyF12, term::kKeyEnter});
  Creditos();
  EXPECT_EQ(shown, "yes");
  auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The base address joined with "me/credit" by WithSlash.
  EXPECT_EQ(requests[0].line, "GET /me/credit HTTP/1.1");
  EXPECT_EQ(requests[0].Header("Authorization"), kKey);

  // An error reply has no count: no alert, and never a credits message.
  Replies(
      {{"/me/credit", Reply(401, R"({"message":"Unauthorized","code":401})")}});
  // The 401 object decodes but has no transient number, so there is no alert, only the message.
  Creditos();
  EXPECT_EQ(MessageBar(), "Webservice não informou os créditos restantes."_cp);

  // Without any key nothing is asked.
  runtime::InstallationSettings s = runtime::CurrentSettings();
  s.cnpj_key = "";
  runtime::SetCurrentSettings(s);
  // No key at all: Creditos returns before any request, so the count stays at two.
  Creditos();
  EXPECT_EQ(Requests().size(), 2u);
}

}  // namespace
}  // namespace vendarim::companies
