// The audit-column builder: the four columns and which lists each option
// fills, so that every list of a browse stays aligned with its titles.

#include "ui/audit_columns.h"

#include <gtest/gtest.h>

#include "base/cp850.h"

namespace vendarim::ui {
namespace {

using namespace vendarim::literals;

// Each case starts from a one-column browse (DATA). This shows that the audit columns are appended
// after existing entries: titles and columns both grow to five, with the new ones at indexes 1 to
// 4.
TEST(AuditColumns, OptionsFillOnlyTheListsTheyName) {
  struct Case {
    const char* name;
    AuditColumnOptions options;
    const char* user_column;
    const char* computer_column;
    size_t conditions, validations, hints;
  };
  // plain keeps the defaults: no alias, the ' ' separator, conditions on, and validations and
  // hints off.
  AuditColumnOptions plain, qualified, full;
  qualified.alias = "ESP";
  qualified.conditions = false;
  full.chr_blank = true;
  full.validations = true;
  full.hints = true;
  // Expected sizes are 4 or 0. The starting browse has no conditions, validations or hints, so a
  // list that the options leave off stays empty.
  for (const Case& c : std::vector<Case>{
           {"default", plain, "LAST_USER+' '+USER(LAST_USER)", "REDECOM", 4, 0,
            0},
           {"qualified, no conditions", qualified,
            "ESP->LAST_USER+' '+USER(ESP->LAST_USER)", "ESP->REDECOM", 0, 0, 0},
           {"every list", full, "LAST_USER+CHR(32)+USER(LAST_USER)", "REDECOM",
            4, 4, 4}}) {
    SCOPED_TRACE(c.name);
    NavegarArgs a;
    a.titles = {"DATA"};
    a.columns = {"DATA"};
    a.pictures = {""};
    AddAuditColumns(a, c.options);
    EXPECT_EQ(a.titles,
              (std::vector<std::string>{"DATA", "USUÁRIO/SISTEMA"_cp,
                                        "COMPUTADOR", "USUÁRIO/REDE"_cp,
                                        "MUDANÇA"_cp}));
    ASSERT_EQ(a.columns.size(), 5u);
    EXPECT_EQ(a.columns[1], c.user_column);
    EXPECT_EQ(a.columns[2], c.computer_column);
    // Pictures start with one empty entry and always get four more, so there are five blanks
    // whatever the options.
    EXPECT_EQ(a.pictures, std::vector<std::string>(5, ""));
    EXPECT_EQ(a.conditions.size(), c.conditions);
    EXPECT_EQ(a.validations.size(), c.validations);
    EXPECT_EQ(a.hints.size(), c.hints);
    // These are checked only when the list is non-empty, because indexing an empty list would be
    // out of range.
    if (c.conditions > 0) EXPECT_EQ(a.conditions[0], ".F.");
    if (c.validations > 0) EXPECT_EQ(a.validations[0], ".T.");
    if (c.hints > 0)
      EXPECT_EQ(a.hints[3], "Data da última alteração deste registro"_cp);
  }
}

}  // namespace
}  // namespace vendarim::ui
