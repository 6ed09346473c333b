#pragma once
// A data folder made by the schema check, with the access tables open as
// the start-up leaves them and the public state the login reads; users and
// groups added record by record; boxes captured while they wait (F10).

#include <string>
#include <vector>

#include "schema/schema_test_util.h"

namespace vendarim::shell::testing {

inline constexpr char kKey[] = "QWERTYUI";

class LoginTest : public schema::testing::SchemaTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Appends a user; `password` "" leaves SENHA blank, anything else is
  // stored enciphered under kKey (blank-padded to 10).
  void AddUser(const std::string& code, const std::string& login, const std::string& name,
               const std::string& group, bool active, const std::string& password);
  void AddGroup(const std::string& code, bool consult, bool change, bool insert = false);
  void SetSettings(const std::string& field, const expr::Value& value);
  expr::Value UserField(const std::string& login, const std::string& field);
  expr::Value SettingsField(const std::string& field);

  // Keys: text typed, then Enter.
  static std::vector<int> Line(const std::string& cp850);
  void Feed(const std::vector<std::vector<int>>& parts);

  // Screens captured by F10 (each capture also ends a message box's wait).
  std::vector<std::string> shots_;
};

}  // namespace vendarim::shell::testing
