/*
 * Checks the whole catalogue against a reference text file. Listing turns each table, field, tag,
 * rename and seed into one text row, in catalogue order. Expected reads the reference rows, and
 * the test compares the two lists row by row.
 */
#include "schema/catalogue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace vendarim::schema {
namespace {

// The catalogue written out one row a line, in the form of
// catalogue_tables.txt: every table, every field, tag, rename and seed value.
std::vector<std::string> Listing() {
  // The enum names as they appear in the reference file. A value outside the switch prints "?", so
  // it can never match a reference row.
  auto mode = [](Mode m) {
    switch (m) {
      case Mode::kCreate: return "create";
      case Mode::kMigrateByName: return "by-name";
      case Mode::kMigrateByPosition: return "by-position";
      case Mode::kSettings: return "settings";
    }
    return "?";
  };
  auto rebuild = [](Rebuild r) {
    switch (r) {
      case Rebuild::kNever: return "never";
      case Rebuild::kUpTo146OrUnset: return "up-to-1.46-or-unset";
      case Rebuild::kSetAndUpTo146: return "set-and-up-to-1.46";
    }
    return "?";
  };
  std::vector<std::string> out;
  for (const TableDef& t : Catalogue()) {
    out.push_back("TABLE " + t.name + " alias=" + (t.alias.empty() ? "-" : t.alias) +
                  " mode=" + mode(t.mode) + " layout=" + (t.layout == Layout::kA ? "A" : "B") +
                  " rebuild=" + rebuild(t.rebuild));
    // For example, a field {X, 'C', 10, 0} becomes "FIELD X C 10 0".
    for (const FieldDef& f : t.fields) {
      out.push_back("FIELD " + f.name + " " + std::string(1, f.type) + " " +
                    std::to_string(f.len) + " " + std::to_string(f.dec));
    }
    for (const TagDef& g : t.tags) {
      // The FOR part and the ADDITIVE word appear only when they are set, so a plain tag row holds
      // just its name and key.
      out.push_back("TAG " + g.name + " " + g.key + (g.for_cond.empty() ? "" : " FOR " + g.for_cond) +
                    (g.additive ? " ADDITIVE" : ""));
    }
    for (const auto& [from, to] : t.renames) out.push_back("RENAME " + from + " " + to);
    for (const auto& [field, value] : t.seed) out.push_back("SEED " + field + " " + value);
  }
  return out;
}

std::vector<std::string> Expected() {
  // The reference file is found through VENDARIM_SOURCE_DIR. When that variable is unset the
  // result is empty and the test stops at its first assertion.
  const char* root = std::getenv("VENDARIM_SOURCE_DIR");
  std::vector<std::string> lines;
  if (root == nullptr) return lines;
  std::ifstream in(std::string(root) + "/src/schema/catalogue_tables.txt");
  for (std::string line; std::getline(in, line);) {
    // Blank lines and lines starting with # are skipped, so the row numbers reported by the test
    // count only data rows, not file lines.
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

// The stored layout of every table is what other programs and older data
// folders rely on: each row is compared, none is left out.
TEST(CatalogueListingTest, EveryTableFieldTagAndSeedAsListed) {
  const std::vector<std::string> expected = Expected();
  ASSERT_FALSE(expected.empty()) << "catalogue_tables.txt not found";
  const std::vector<std::string> actual = Listing();
  // Runs to the end of the longer list and shows a missing row on either side as "(nothing)".
  // Extra rows and lacking rows both fail, and the first difference ends the test.
  for (size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
    const std::string want = i < expected.size() ? expected[i] : "(nothing)";
    const std::string got = i < actual.size() ? actual[i] : "(nothing)";
    ASSERT_EQ(got, want) << "row " << i + 1 << " of the listing";
  }
}

}  // namespace
}  // namespace vendarim::schema
