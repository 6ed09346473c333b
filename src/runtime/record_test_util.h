#pragma once
// Whole-record comparison for the screen tests: a screen that writes a
// record is checked on every field the table holds, not only the one the
// test is about.
//
//  - Expected: one field's value as the table stores it (text padded to the
//    field's width, numbers rounded to its decimals, dates, logicals, memo
//    text), or Any() for a value the test cannot fix (named, never left out).
//    A plain C string is UTF-8 source text, taken as code page 850.
//  - ExpectedRecord: field name -> Expected, every field of the table.
//  - AuditStamp(user, day): the four audit fields as this workstation
//    stamps them (user code, the day, its login name when it fits in 15
//    characters, its computer name).
//  - StoredRecords(dir, table): the records of `dir`/`table` read from the
//    file through work areas of their own (the program's stay untouched),
//    in record order, deleted ones included and marked.
//  - RecordIs(stored, expected): passes when every field matches; fails
//    with a field-by-field list of the differences, of the table's fields
//    the expectation does not name and of names the table does not have.
//  - OtherStation: another workstation, a forked process that opens a
//    table shared and holds the lock of one of its records until the
//    object goes (the process is then ended and waited for).
//
// Not thread-safe; for test programs (links GoogleTest).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/date.h"
#include "dbf/structure.h"
#include "expr/value.h"
#include "peers/child.h"

namespace vendarim::runtime::testing {

class Expected {
 public:
  Expected(expr::Value value) : value_(std::move(value)) {}  // NOLINT
  Expected(const char* utf8);                                 // NOLINT
  Expected(const std::string& utf8) : Expected(utf8.c_str()) {}  // NOLINT
  Expected(double number) : value_(expr::Value::Number(number)) {}  // NOLINT
  Expected(int number) : value_(expr::Value::Number(number)) {}  // NOLINT
  Expected(bool logical) : value_(expr::Value::Logical(logical)) {}  // NOLINT
  Expected(base::Date date) : value_(expr::Value::FromDate(date)) {}  // NOLINT
  static Expected Any() { return Expected(); }

  bool any() const { return any_; }
  const expr::Value& value() const { return value_; }

 private:
  Expected() : any_(true) {}
  bool any_ = false;
  expr::Value value_;
};

using ExpectedRecord = std::vector<std::pair<std::string, Expected>>;

ExpectedRecord AuditStamp(const std::string& user, base::Date day);
// `base` followed by `more` (a field named in both keeps `more`'s value).
ExpectedRecord Joined(ExpectedRecord base, const ExpectedRecord& more);

struct StoredRecord {
  uint32_t recno = 0;
  bool deleted = false;
  dbf::Structure fields;
  std::vector<expr::Value> values;  // by field position
};

std::vector<StoredRecord> StoredRecords(const std::string& dir,
                                        const std::string& table);
// The same without the deleted records.
std::vector<StoredRecord> LiveRecords(const std::string& dir,
                                      const std::string& table);

::testing::AssertionResult RecordIs(const StoredRecord& stored,
                                    const ExpectedRecord& expected);

class OtherStation {
 public:
  // Returns once the other process holds the lock (a test failure when it
  // could not open the table or take the lock).
  OtherStation(const std::string& table_path, uint32_t recno);
  ~OtherStation();
  OtherStation(const OtherStation&) = delete;
  OtherStation& operator=(const OtherStation&) = delete;

 private:
  testpeers::Child child_;
  int release_fd_ = -1;
};

}  // namespace vendarim::runtime::testing
