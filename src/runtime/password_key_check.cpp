/*
 * Computes, reads and records the check value that identifies a data folder's users' password key.
 * PasswordKeyCheck turns a key into 64 uppercase hexadecimal digits. KeyCheckOfTable and
 * StoredKeyCheck read the value the settings table holds, with trailing blanks trimmed.
 * RecordPasswordKeyCheck writes the value into the settings record open under alias UG only when
 * the held value differs.
 */
#include "runtime/password_key_check.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "expr/value.h"
#include "os/files.h"
#include "ui/error_dialog.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::runtime {
namespace {

// The text the check value authenticates. Changing it makes every recorded
// check value foreign: it is part of the stored data.
constexpr std::string_view kCheckedText = "VENDARIM: chave das senhas dos usuarios";

constexpr std::string_view kSettingsTable = "UNIDADE.DBF";

}  // namespace

std::string PasswordKeyCheck(std::string_view key) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  // HMAC-SHA256 keyed by `key` over the fixed text fills 32 bytes of digest and sets n to 32, so
  // the loop below yields 64 characters.
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(kCheckedText.data()), kCheckedText.size(),
       digest, &n);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    // The high nibble comes first: a byte 0xA7 gives "A" then "7".
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

Result<std::string> KeyCheckOfTable(const std::string& path) {
  VND_ASSIGN_OR_RETURN(auto table, dbf::Table::Open(path, {.read_only = true}));
  const int field = dbf::FindField(table->structure(), kKeyCheckField);
  // A table without the field or without records has no value yet, so the result is "" and not an
  // error.
  if (field < 0 || table->record_count() == 0) return std::string();
  dbf::Record rec;
  VND_RETURN_IF_ERROR(table->ReadRecord(1, &rec));
  std::string value = rec.Text(field);
  // Stored text is padded to the field width, and trimming makes it comparable with the unpadded
  // hex. An all-blank field gives npos + 1 == 0, so everything is erased and "" results.
  value.erase(value.find_last_not_of(' ') + 1);
  return value;
}

Result<std::string> StoredKeyCheck(const std::string& data_folder) {
  auto path = dbf::FindFileAnyCase(
      os::JoinPath(data_folder.empty() ? "." : data_folder, std::string(kSettingsTable)));
  // A folder with no settings table under any case of the name has no value yet, which is not an
  // error.
  if (!path.ok()) return std::string();
  return KeyCheckOfTable(*path);
}

bool RecordPasswordKeyCheck(std::string_view key) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::WorkArea* ug = areas.Find("UG");
  if (ug == nullptr) return false;
  // The caller's selected work area is saved here and selected again at the end, so the UG
  // selection below does not outlast the call.
  const int selected = areas.selected();
  ui::EndOnFailure(areas.SelectAlias("UG"));
  ui::EndOnFailure(ug->GoTop());
  const std::string value = PasswordKeyCheck(key);
  auto held = ug->GetField(kKeyCheckField);
  bool recorded = false;
  if (held.ok() && held->is_text() && !ug->Eof()) {
    std::string now = held->text();
    now.erase(now.find_last_not_of(' ') + 1);
    recorded = now == value;
    // A write happens only on a real difference. When the lock is not obtained, nothing is written
    // and the result stays false.
    if (!recorded && ui::LockCurrentRecord()) {
      ui::EndOnFailure(ug->PutField(kKeyCheckField, expr::Value::Text(value)));
      ui::EndOnFailure(ug->Unlock());
      ui::EndOnFailure(ug->Commit());
      recorded = true;
    }
  }
  areas.SelectNumber(selected);
  return recorded;
}

}  // namespace vendarim::runtime
