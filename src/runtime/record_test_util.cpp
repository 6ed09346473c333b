/*
 * Reads table records straight from their files and compares them field by field with a test's
 * expectation. StoredRecords decodes each record into typed values by field type. RecordIs walks
 * the table's fields against the expected names, using Matches to compare values as the table
 * stores them and Shown to render values for messages. Joined and AuditStamp build expectations.
 * OtherStation forks a process that holds a record lock until a pipe tells it to finish.
 */
#include "runtime/record_test_util.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "base/cp850.h"
#include "dbf/table.h"
#include "os/environment.h"

namespace vendarim::runtime::testing {

using expr::Value;

namespace {

// A value as the test reads it in a failure message (UTF-8).
std::string Shown(const Value& v) {
  if (v.is_nil()) return "(nil)";
  // Text is held in code page 850, so converting it makes accented characters readable in the
  // failure output.
  if (v.is_text()) return "\"" + base::Cp850ToUtf8(v.text()) + "\"";
  if (v.is_number()) {
    std::ostringstream out;
    // Fifteen significant digits print 10.5 as 10.5 while keeping close values such as 10.5 and
    // 10.51 distinct.
    out.precision(15);
    out << v.number();
    return out.str();
  }
  if (v.is_date()) {
    base::Date d = v.date();
    return d.empty() ? "(empty date)" : "date " + base::Dtos(d);
  }
  if (v.is_logical()) return v.logical() ? ".T." : ".F.";
  return "(other value)";
}

// Rounds to `dec` decimals: 10.501 with dec 2 scales to 1050.1, rounds to 1050 and gives back
// 10.5.
double Rounded(double x, int dec) {
  double scale = std::pow(10.0, dec);
  return std::round(x * scale) / scale;
}

// Whether the stored value of `field` is `want`, as the table stores it.
bool Matches(const dbf::FieldDef& field, const Value& stored,
             const Value& want) {
  switch (field.type) {
    case 'C': {
      if (!want.is_text() || !stored.is_text()) return false;
      std::string padded = want.text();
      // Expected text longer than the field could never be stored there, so it fails instead of
      // being cut: "012   " has six characters against a width of 5.
      if (static_cast<int>(padded.size()) > field.len) return false;
      // "012" in a five-wide field becomes "012  ", which is the stored form.
      padded.resize(field.len, ' ');
      return stored.text() == padded;
    }
    case 'M':
      return want.is_text() && stored.is_text() && stored.text() == want.text();
    case 'N':
      return want.is_number() && stored.is_number() &&
             Rounded(stored.number(), field.dec) ==
                 Rounded(want.number(), field.dec);
    case 'D':
      return want.is_date() && stored.is_date() &&
             stored.date() == want.date();
    case 'L':
      return want.is_logical() && stored.is_logical() &&
             stored.logical() == want.logical();
  }
  // Any field type not listed above never matches.
  return false;
}

}  // namespace

Expected::Expected(const char* utf8)
    : value_(Value::Text(base::Utf8ToCp850(utf8))) {}

ExpectedRecord AuditStamp(const std::string& user, base::Date day) {
  std::string login = os::LoginName();
  // A login name over 15 characters is expected as blank.
  if (login.size() > 15) login.clear();
  return {{"LAST_USER", Value::Text(user)},
          {"MUDANCA", Value::FromDate(day)},
          {"REDEUSU", Value::Text(login)},
          {"REDECOM", Value::Text(os::ComputerName())}};
}

ExpectedRecord Joined(ExpectedRecord base, const ExpectedRecord& more) {
  for (const auto& [name, value] : more) {
    bool replaced = false;
    // Every entry of `base` with this name is overwritten, so duplicates all take the new value. A
    // name not found is appended at the end.
    for (auto& [have, old] : base) {
      if (have == name) {
        old = value;
        replaced = true;
      }
    }
    if (!replaced) base.emplace_back(name, value);
  }
  return base;
}

std::vector<StoredRecord> StoredRecords(const std::string& dir,
                                        const std::string& table) {
  std::vector<StoredRecord> out;
  auto opened = dbf::Table::Open(dir + "/" + table, {.read_only = true});
  EXPECT_TRUE(opened.ok()) << table << ": " << opened.status().ToString();
  if (!opened.ok()) return out;
  dbf::Table& t = **opened;
  const dbf::Structure& fields = t.structure();
  dbf::Record rec;
  for (uint32_t recno = 1; recno <= t.record_count(); ++recno) {
    Status st = t.ReadRecord(recno, &rec);
    EXPECT_TRUE(st.ok()) << table << " record " << recno << ": " << st.ToString();
    // A failed read stops the scan, and the records read before it are still returned.
    if (!st.ok()) break;
    StoredRecord r;
    r.recno = recno;
    r.deleted = rec.deleted();
    r.fields = fields;
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
      switch (fields[i].type) {
        case 'N':
          r.values.push_back(Value::Number(rec.Number(i)));
          break;
        case 'D':
          r.values.push_back(Value::FromDate(rec.DateValue(i)));
          break;
        case 'L':
          r.values.push_back(Value::Logical(rec.Logical(i)));
          break;
        case 'M': {
          auto memo = t.ReadMemoField(rec, i);
          EXPECT_TRUE(memo.ok()) << table << "->" << fields[i].name;
          // A memo that cannot be read is kept as "" after the failed expectation, so the
          // comparison of the other fields goes on.
          r.values.push_back(Value::Text(memo.ok() ? *memo : ""));
          break;
        }
        default:
          r.values.push_back(Value::Text(rec.Text(i)));
      }
    }
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<StoredRecord> LiveRecords(const std::string& dir,
                                      const std::string& table) {
  std::vector<StoredRecord> out;
  for (auto& r : StoredRecords(dir, table))
    if (!r.deleted) out.push_back(std::move(r));
  return out;
}

::testing::AssertionResult RecordIs(const StoredRecord& stored,
                                    const ExpectedRecord& expected) {
  std::map<std::string, const Expected*> by_name;
  std::ostringstream diff;
  for (const auto& [name, want] : expected) {
    // A name given twice is reported, and the later value is the one compared.
    if (by_name.count(name)) diff << "  " << name << ": named twice\n";
    by_name[name] = &want;
  }
  std::set<std::string> in_table;
  for (size_t i = 0; i < stored.fields.size(); ++i) {
    const dbf::FieldDef& field = stored.fields[i];
    in_table.insert(field.name);
    auto it = by_name.find(field.name);
    if (it == by_name.end()) {
      diff << "  " << field.name << ": not named by the test (stored "
           << Shown(stored.values[i]) << "; give its value or Any())\n";
      continue;
    }
    // Any() accepts whatever is stored but still counts as naming the field.
    if (it->second->any()) continue;
    if (!Matches(field, stored.values[i], it->second->value())) {
      diff << "  " << field.name << ": stored " << Shown(stored.values[i])
           << ", expected " << Shown(it->second->value()) << "\n";
    }
  }
  // Names the table lacks can be found only after the pass over the table's fields has filled
  // in_table.
  for (const auto& [name, want] : by_name) {
    if (!in_table.count(name))
      diff << "  " << name << ": the table has no such field\n";
  }
  if (diff.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "record " << stored.recno << (stored.deleted ? " (deleted)" : "")
         << " differs:\n"
         << diff.str();
}

OtherStation::OtherStation(const std::string& table_path, uint32_t recno) {
  int ready[2], release[2];
  EXPECT_EQ(pipe(ready), 0);
  EXPECT_EQ(pipe(release), 0);
  // `ready` carries one byte from the child once it has tried the lock. The parent keeps the write
  // end of `release` open, and the child blocks reading it.
  if (child_.Fork() == 0) {
    close(ready[0]);
    close(release[1]);
    auto t = dbf::Table::Open(table_path);
    // The byte is 'y' only when both the open and the record lock succeed; 'n' makes the parent's
    // expectation fail.
    char ok = t.ok() && (*t)->LockRecord(recno, false).ok() ? 'y' : 'n';
    (void)!write(ready[1], &ok, 1);
    char c;
    (void)!read(release[0], &c, 1);  // until released or the test ends
    // _exit skips the atexit handlers and stdio flushing that the child inherited from the test
    // process.
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  release_fd_ = release[1];
  char ok = 0;
  // This blocks until the child reports, so the constructor returns with the lock held or with a
  // failure recorded.
  EXPECT_EQ(read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, 'y') << "the other station could not hold record " << recno
                     << " of " << table_path;
  close(ready[0]);
}

OtherStation::~OtherStation() {
  // Closing the write end makes the child's blocked read return at end of file; Kill then ends the
  // child.
  close(release_fd_);
  child_.Kill();
}

}  // namespace vendarim::runtime::testing
