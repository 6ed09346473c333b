#pragma once
// Fixture of the company tests: a data folder made by the schema check, a
// logged-in supervisor, the company tables open under their aliases, and a
// replies server (tests/peers/replies_server.py) on 127.0.0.1 named as
// both web services' base address in the installation settings.

#include <memory>
#include <string>
#include <vector>

#include "expr/value.h"
#include "shell/menu_test_util.h"
#include "peers/peer.h"

namespace vendarim::companies::testing {

inline constexpr char kKey[] = "chave-de-teste-0123456789";

class WebFixture : public shell::testing::MenuFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sets the reply of each target: {target, reply object as JSON text}.
  void Replies(const std::vector<std::pair<std::string, std::string>> &replies);
  // Requests received so far: request line and headers (name, value).
  struct Request {
    std::string line;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string Header(const std::string &name) const;
  };
  std::vector<Request> Requests() const;
  // The message bar (last screen row) without its centring blanks.
  std::string MessageBar() const;
  // The live record of CADASTRO with that CNPJ, read from the file.
  Row Company(const std::string &cnpj);
  std::vector<Row> Partners(const std::string &cnpj);
  // Appends a company record with the given fields (CNPJ included).
  void AddCompany(
      const std::vector<std::pair<std::string, expr::Value>> &fields);
  std::string BaseAddress() const;
  // Field value of a row read back, as text trimmed at the right ("" when
  // missing); dates as yyyymmdd, numbers as printed with 2 decimals.
  static std::string FieldText(const Row &row, const std::string &field);
  void SetTimeout(int seconds);

  testpeers::TempDir temp_;
  std::unique_ptr<testpeers::Peer> server_;
};

// A reply entry of the replies server: that status and body (UTF-8).
std::string ReplyEntry(int status, const std::string &body);

// A recorded-shape reply of the service for CNPJ 11222333000181.
std::string CompanyReply();

}  // namespace vendarim::companies::testing
