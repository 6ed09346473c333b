/*
 * Test fixture for the web lookups. SetUp starts a local reply server that answers from a replies
 * file and logs each request, points the installation's lookup and certificate addresses at it,
 * clears spent credits and opens the tables the lookups read and write. Replies rewrites the file
 * the server answers from, and Requests reads back what the server received. The row helpers read
 * stored companies and partners for assertions. TearDown stops the server before resetting
 * settings, credits and the clock. ReplyEntry and CompanyReply build reply bodies in the form
 * Replies takes.
 */
#include "companies/web_test_util.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/clock.h"
#include "base/date.h"
#include "companies/webservice.h"
#include "runtime/public_state.h"
#include "net/json.h"
#include "ui/record_helpers.h"

namespace vendarim::companies::testing {

using expr::Value;

void WebFixture::SetUp() {
  MenuFixture::SetUp();
  // Writing an empty map first means the replies file named to the server already exists when the
  // server starts.
  Replies({});
  server_ = std::make_unique<testpeers::Peer>(
      "replies_server.py",
      std::vector<std::string>{"--replies", temp_ / "replies.json", "--log",
                               temp_ / "requests.log"});
  // On failure the assertion returns from SetUp at once, so settings are never set and no table is
  // opened.
  ASSERT_TRUE(server_->Start()) << server_->error();
  runtime::InstallationSettings s;
  s.cnpj_address = BaseAddress();
  s.cnpj_site = "https://www.cnpja.com/";
  s.cnpj_key = kKey;
  s.certificate_address = BaseAddress();
  s.web_connect_timeout = 5;
  s.web_timeout = 20;
  runtime::SetCurrentSettings(s);
  // Credits are forgotten in both SetUp and TearDown, so no test starts with credits spent by
  // another.
  ForgetSpentCredits();
  for (auto [file, alias] : {std::pair{"GRUPOS", "GRP"},
                             {"SUBGRUPO", "SGR"},
                             {"ESPECIAL", "ESP"},
                             {"SOCIOS", "SOC"},
                             {"CADASTRO", "CRC"}}) {
    ASSERT_TRUE(ui::AbreDbf(file, alias)) << file;
  }
}

void WebFixture::TearDown() {
  server_.reset();
  runtime::SetCurrentSettings(runtime::InstallationSettings());
  ForgetSpentCredits();
  // A test may have swapped the clock; the system clock is put back before the base fixture tears
  // down.
  base::Clock::UseSystem();
  MenuFixture::TearDown();
}

std::string WebFixture::BaseAddress() const {
  return "http://127.0.0.1:" + std::to_string(server_ ? server_->port() : 0) +
         "/";
}

void WebFixture::SetTimeout(int seconds) {
  runtime::InstallationSettings s = runtime::CurrentSettings();
  s.web_timeout = seconds;
  runtime::SetCurrentSettings(s);
}

void WebFixture::Replies(
    const std::vector<std::pair<std::string, std::string>> &replies) {
  // Each reply is copied verbatim as raw JSON. For example {{"/a", ReplyEntry(200, "x")}} gives
  // {"/a": {"status": 200, "body": "x"}}.
  std::string json = "{";
  for (size_t i = 0; i < replies.size(); ++i) {
    if (i > 0) json += ",";
    // Targets are plain ASCII paths.
    json += "\"" + replies[i].first + "\": " + replies[i].second;
  }
  json += "}";
  // The new content goes to a side file and is renamed over the old one, so on POSIX the server
  // reads either the whole old map or the whole new one.
  testpeers::WriteFileBytes(temp_ / "replies.json.new", json);
  std::rename((temp_ / "replies.json.new").c_str(),
              (temp_ / "replies.json").c_str());
}

std::string WebFixture::Request::Header(const std::string &name) const {
  for (const auto &[k, v] : headers) {
    if (k == name) return v;
  }
  return "<none>";
}

std::vector<WebFixture::Request> WebFixture::Requests() const {
  std::vector<Request> out;
  // Each log line is one JSON object holding "line" and "headers", the headers given as name/value
  // pairs. Lines that do not decode to a map are skipped.
  std::istringstream in(testpeers::ReadFileBytes(temp_ / "requests.log"));
  std::string line;
  while (std::getline(in, line)) {
    auto v = net::DecodeJson(line);
    if (!v.ok() || !v->is_map()) continue;
    Request r;
    r.line = v->map().Get("line").text();
    for (const Value &h : v->map().Get("headers").array()) {
      r.headers.emplace_back(h.array()[0].text(), h.array()[1].text());
    }
    out.push_back(std::move(r));
  }
  return out;
}

std::string WebFixture::MessageBar() const {
  // Takes the screen's last row and trims blanks on both sides; a blank row gives "".
  std::string row = backend_->Text(backend_->rows() - 1);
  size_t b = row.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return row.substr(b, row.find_last_not_of(' ') - b + 1);
}

schema::testing::SchemaTest::Row WebFixture::Company(const std::string &cnpj) {
  for (auto &r : ReadTable("CADASTRO")) {
    if (!r.deleted && FieldText(r, "CNPJ") == cnpj) return r;
  }
  // When no live record has this CNPJ, the result is a row with no fields and its flag set.
  return Row{true, {}};
}

std::vector<schema::testing::SchemaTest::Row> WebFixture::Partners(
    const std::string &cnpj) {
  std::vector<Row> out;
  for (auto &r : ReadTable("SOCIOS")) {
    if (!r.deleted && FieldText(r, "CNPJ") == cnpj) out.push_back(r);
  }
  return out;
}

void WebFixture::AddCompany(
    const std::vector<std::pair<std::string, Value>> &fields) {
  AddRecord("CADASTRO", "CRC", fields);
}

std::string WebFixture::FieldText(const Row &row, const std::string &field) {
  Value v = row.Get(field);
  if (v.is_text()) {
    std::string s = v.text();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  if (v.is_date()) return base::Dtos(v.date());
  if (v.is_number()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v.number());
    return buf;
  }
  if (v.is_logical()) return v.logical() ? "T" : "F";
  return "";
}

// Quotes and backslashes get a backslash before them, and a newline becomes \n. For example a"b
// becomes "a\"b" inside the body string.
std::string ReplyEntry(int status, const std::string &body) {
  std::string text = "\"";
  for (char c : body) {
    if (c == '"' || c == '\\') text += '\\';
    if (c == '\n') {
      text += "\\n";
      continue;
    }
    text += c;
  }
  return "{\"status\": " + std::to_string(status) + ", \"body\": " + text +
         "\"}";
}

// One company whose three members are a natural, a legal and a foreign person. It has two phones,
// one e-mail whose address carries surrounding blanks, and an empty side-activity list.
std::string CompanyReply() {
  return R"({
  "updated": "2026-04-30T12:00:00.000Z",
  "taxId": "11222333000181",
  "alias": "Padaria Pão Quente",
  "founded": "1998-03-15",
  "head": true,
  "company": {
    "id": 11222333,
    "name": "PADARIA PÃO QUENTE LTDA",
    "equity": 150000.5,
    "nature": {"id": 2062, "text": "Sociedade Empresária Limitada"},
    "size": {"id": 1, "acronym": "ME", "text": "Microempresa"},
    "members": [
      {"since": "2010-01-20",
       "person": {"id": "a1", "type": "NATURAL", "name": "JOSÉ DA SILVA",
                  "taxId": "***123456**", "age": "41-50"},
       "role": {"id": 49, "text": "Sócio-Administrador"}},
      {"since": "2015-06-01",
       "person": {"id": "a2", "type": "LEGAL", "name": "HOLDING XYZ PARTICIPAÇÕES S.A.",
                  "taxId": "99888777000166", "age": null},
       "role": {"id": 22, "text": "Sócio"}},
      {"since": "2019-11-30",
       "person": {"id": "a3", "type": "FOREIGN", "name": "JOHN SMITH",
                  "taxId": "***000000**", "age": "31-40"},
       "role": {"id": 37, "text": "Sócio Pessoa Física Residente no Exterior"}}
    ]
  },
  "statusDate": "2005-11-03",
  "status": {"id": 2, "text": "Ativa"},
  "address": {"municipality": 3550308, "street": "Rua das Flores", "number": "123",
              "district": "Centro", "city": "São Paulo", "state": "SP",
              "details": "Sala 2", "zip": "01001000",
              "country": {"id": 76, "name": "Brasil"}},
  "mainActivity": {"id": 1091102, "text": "Fabricação de produtos de padaria e confeitaria"},
  "phones": [{"area": "11", "number": "33334444"}, {"area": "11", "number": "987654321"}],
  "emails": [{"ownership": "CORPORATE", "address": " contato@padaria.com.br ",
              "domain": "padaria.com.br"}],
  "sideActivities": []
})";
}

}  // namespace vendarim::companies::testing
