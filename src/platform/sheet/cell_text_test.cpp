// Long cell texts through both workbook writers, read back by openpyxl.
#include "sheet/cell_text.h"

#include <gtest/gtest.h>

#include <functional>

#include "peers/peer.h"
#include "sheet/sheet_test_util.h"
#include "sheet/text_sheet.h"
#include "sheet/workbook.h"

namespace vendarim::sheet {
namespace {

using testpeers::TempDir;

// Repeats `s` n times; it builds expected UTF-8 texts whose characters take two bytes, such as n
// copies of "ç".
std::string Times(size_t n, const std::string& s) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

struct Case {
  const char* name;
  std::string cp850;
  std::string utf8;  // what the cell holds
};

// The last case has 10923 copies of "bb\fb". Once the form feeds are dropped that is 32769 'b's,
// cut to 32767, so the cut is counted after the drop. The case before it has 32766 'a's and then
// three bytes. The cut keeps only the 'ç', so the cut falls right after a multi-byte character.
std::vector<Case> Cases() {
  const size_t max = kMaxCellChars;
  // "ç" and "é": one byte in code page 850, two in UTF-8.
  return {
      {"short", "Licita\x87\xC6o", "Licitação"},
      {"plain, 40,000", std::string(40000, 'a'), std::string(max, 'a')},
      {"accented, 40,000", std::string(40000, '\x87'), Times(max, "ç")},
      {"accented, at the limit", std::string(max, '\x82'), Times(max, "é")},
      {"cut right after an accent", std::string(max - 1, 'a') + "\x87\xC6o",
       std::string(max - 1, 'a') + "ç"},
      {"control bytes do not count", Times(max / 3 + 1, "bb\fb"),
       std::string(max, 'b')},
  };
}

using Writer =
    std::function<Status(const std::string& path, const std::vector<Case>&)>;

TEST(CellTextTest, LongTextsAreCutBetweenCharactersAndTheBookIsWritten) {
  // Both writers put case i in row i of column A, so row i read back must equal case i.
  const std::pair<const char*, Writer> writers[] = {
      {"workbook",
       [](const std::string& path, const std::vector<Case>& cases) {
         Sheet sheet;
         for (size_t i = 0; i < cases.size(); ++i)
           sheet.Text(static_cast<int>(i), 0, cases[i].cp850);
         return sheet.Write(path);
       }},
      {"text sheet",
       [](const std::string& path, const std::vector<Case>& cases) {
         std::vector<std::string> rows;
         for (const Case& c : cases) rows.push_back(c.cp850);
         return WriteTextSheet(path, rows);
       }},
  };
  const std::vector<Case> cases = Cases();
  // Each writer gets its own temporary folder, so one writer's file cannot stand in for the
  // other's.
  for (const auto& [name, write] : writers) {
    SCOPED_TRACE(name);
    TempDir dir;
    std::string path = dir / "LONG.XLSX";
    Status st = write(path, cases);
    ASSERT_TRUE(st.ok()) << st.ToString();
    // ReadColumnA fails if any column-A cell holds something other than text, so an empty error
    // also shows every row came back as a string.
    testing::ColumnA book = testing::ReadColumnA(path);
    ASSERT_EQ(book.error, "");
    // The reader returns rows up to the sheet's last row, so an extra or lost row shows up here
    // before any text is compared.
    ASSERT_EQ(book.rows.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].name);
      // Compared whole, reported by size: the texts are long.
      EXPECT_TRUE(book.rows[i] == cases[i].utf8)
          << book.rows[i].size() << " bytes read, " << cases[i].utf8.size()
          << " expected";
    }
  }
}

}  // namespace
}  // namespace vendarim::sheet
