#pragma once
// The table catalogue: every table of the data folder with its file name,
// alias, fields in file order, index tags in creation order (key and FOR
// texts exactly as stored in the index file), how the schema check treats it
// and its seed record. The schema check walks this list in its order; the
// migration compares a stored structure with `fields` row by row.
//
// Pure data: nothing here touches a file.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vendarim::schema {

// One field row: the same four values the table engine reports for the
// structure of an open table.
struct FieldDef {
  std::string name;
  char type;  // C N D L M
  int len;
  int dec;
};

struct TagDef {
  std::string name;
  std::string key;
  std::string for_cond;  // empty: no condition
  // Added to an index file that the earlier tags already opened (the last two
  // tags of TERMOS); stored like the others.
  bool additive;
};

// What the schema check does with an existing table file.
enum class Mode {
  kCreate,              // created when missing, otherwise left alone
  kMigrateByName,       // migrated when the stored fields differ by name
  kMigrateByPosition,   // migrated when the stored fields differ by position
  kSettings,            // UNIDADE: created with its record on a new folder,
                        // otherwise migrated by name
};

// Where the audit fields stand at the end of the record.
enum class Layout {
  kA,  // LAST_USER REDEUSU REDECOM MUDANCA SIGN(2)
  kB,  // SIGN(3) LAST_USER REDEUSU REDECOM MUDANCA
};

// When the tags are rebuilt although the index file exists, by the data
// version VERSAODBF of the settings record.
enum class Rebuild {
  kNever,
  kUpTo146OrUnset,  // VERSAODBF <= 1.46, 0 included
  kSetAndUpTo146,   // VERSAODBF != 0 and <= 1.46
};

struct TableDef {
  std::string name;   // file name without extension, upper case
  std::string alias;  // empty: opened without an alias of its own
  Mode mode;
  Layout layout;
  std::vector<FieldDef> fields;
  std::vector<TagDef> tags;  // empty: the table has no index file
  std::vector<std::pair<std::string, std::string>> renames;  // old -> new
  Rebuild rebuild;
  // Seed record written when the table is created: field name and value as
  // text ("T" for a true logical).
  std::vector<std::pair<std::string, std::string>> seed;

  bool has_memo() const;
  const FieldDef* field(std::string_view name) const;
};

// Every table, in the order the schema check handles them.
const std::vector<TableDef>& Catalogue();

// The table of that file name (case-insensitive), or nullptr.
const TableDef* FindTable(std::string_view name);

// The table opened under that alias (case-insensitive), or nullptr.
const TableDef* FindByAlias(std::string_view alias);

// File name of the users table.
inline constexpr std::string_view kUsersTable = "USUARIOS";

}  // namespace vendarim::schema
