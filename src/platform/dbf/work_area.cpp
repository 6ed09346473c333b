// Work areas: record pointer, buffered changes, orders, filter, relations.
//
// Invariants of index maintenance:
//  1. orig_ is the record as it was read from disk (or appended); rec_ is
//     what the program made of it. When the buffer is written, every open
//     order loses the key of orig_ (when orig_ passed its FOR condition)
//     and gains the key of rec_ (when rec_ passes it), so an order always
//     holds exactly the keys of the records on disk, whoever wrote them.
//  2. Index files are changed only under the table's index lock held
//     exclusively, after the bag dropped what it had cached; a change is
//     flushed before the lock is released. A seek or a step reads without
//     the lock while no bag carries the mark of a change, and under it
//     (shared) otherwise (WithIndexRead); walks over a whole order read
//     under it.
//  3. A unique order holds the first record (in record number order) of
//     each key at the time it was built; later writes add a key only when
//     no entry has it and remove only the entry of their own record.
//  4. The record buffer is written before the pointer moves, before any
//     lock is released, and before the area closes.
//  5. The table write of a record and the index changes it needs form one
//     update of every open bag (WriteWithKeys): the bags carry the mark of
//     a change from before the table write until after the last index page,
//     so a writer killed in between leaves the mark and the next holder of
//     the index lock rebuilds the bag (RepairHalfChanged).
#include "dbf/work_area.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <random>
#include <set>

#include "base/collation.h"
#include "base/cp850.h"
#include "base/number.h"
#include "dbf/order.h"
#include "dbf/work_areas.h"

namespace vendarim::dbf {

std::string EncodeNumberKey(double value) {
  if (value == 0) value = 0;  // -0 sorts with 0
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  if (bits & (uint64_t{1} << 63)) {
    bits = ~bits;
  } else {
    bits |= uint64_t{1} << 63;
  }
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(bits >> (56 - 8 * i));
  return out;
}

double DecodeNumberKey(std::string_view b) {
  if (b.size() < 8) return 0;
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | static_cast<unsigned char>(b[i]);
  if (bits & (uint64_t{1} << 63)) {
    bits &= ~(uint64_t{1} << 63);
  } else {
    bits = ~bits;
  }
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

WorkArea::WorkArea(WorkAreas* set, int number, std::string alias,
                   std::unique_ptr<Table> table)
    : set_(set), number_(number), alias_(std::move(alias)),
      table_(std::move(table)) {
  rec_ = Record(&table_->layout());
  orig_ = rec_;
  recno_ = 1;
}

WorkArea::~WorkArea() {
  (void)FlushRecord();
  (void)CloseOrders();
}

int WorkArea::FieldPos(std::string_view name) const {
  return FindField(structure(), name);
}

// ---------------------------------------------------------------- records

void WorkArea::SetPhantom() {
  rec_ = Record(&table_->layout());
  orig_ = rec_;
  dirty_ = false;
  eof_ = true;
  recno_ = table_->record_count() + 1;
  cur_key_valid_ = false;
}

Status WorkArea::FreshPhantom() {
  VND_RETURN_IF_ERROR(table_->RefreshCount().status());
  SetPhantom();
  return {};
}

Status WorkArea::LoadRecord(uint32_t recno) {
  // An exclusive table changes only through this open: the record the area
  // stands on, unchanged and read at the table's current version, is what
  // the file holds, and is not read again. A shared table is read every
  // time (what another user wrote since must show).
  if (!table_->exclusive() || eof_ || dirty_ || recno != recno_ ||
      loaded_version_ != table_->records_version()) {
    // orig_ stays as it was when the read fails. Read into rec_ (unless it
    // holds changes still to be written) and copy to orig_ on success.
    if (dirty_) {
      VND_RETURN_IF_ERROR(table_->ReadRecord(recno, &orig_));
      rec_ = orig_;
    } else {
      Status s = table_->ReadRecord(recno, &rec_);
      if (!s.ok()) {
        rec_ = orig_;
        return s;
      }
      orig_ = rec_;  // reuses orig_'s buffer
    }
    loaded_version_ = table_->records_version();
  }
  dirty_ = false;
  eof_ = false;
  recno_ = recno;
  cur_key_valid_ = false;
  return {};
}

Status WorkArea::FlushRecord() {
  if (!dirty_ || eof_) {
    dirty_ = false;
    return {};
  }
  if (!table_->CanWrite(recno_)) {
    return Locked(alias_ + ": record " + std::to_string(recno_) + " not locked");
  }
  bool written = false;
  Status s = WriteWithKeys(recno_, &orig_, rec_, [&]() -> Status {
    VND_RETURN_IF_ERROR(table_->WriteRecord(recno_, rec_));
    written = true;
    return Status();
  });
  if (written) {
    // On disk now; a failure of the index update left its mark.
    orig_ = rec_;
    loaded_version_ = table_->records_version();
    dirty_ = false;
    cur_key_valid_ = false;
  }
  return s;
}

Result<expr::Value> WorkArea::Eval(const expr::Expression& e,
                                   const Record* rec, uint32_t recno) {
  const Record* saved = eval_rec_;
  uint32_t saved_no = eval_recno_;
  eval_rec_ = rec;
  eval_recno_ = recno;
  ScopedSelect sel(*set_, number_);
  Result<expr::Value> v = e.Evaluate();
  eval_rec_ = saved;
  eval_recno_ = saved_no;
  return v;
}

Result<bool> WorkArea::VisibleRec(const Record& rec, uint32_t recno) {
  if (&rec == &rec_ && eof_) return false;
  if (set_->hide_deleted() && rec.deleted()) return false;
  if (!filter_.empty()) {
    VND_ASSIGN_OR_RETURN(expr::Value v, Eval(filter_, &rec, recno));
    if (!v.is_logical()) {
      return RuntimeError("filter is not a logical value: " + filter_text_);
    }
    return v.logical();
  }
  return true;
}

Status WorkArea::AfterMove() {
  for (Relation& r : relations_) {
    WorkArea* child = set_->Find(r.child);
    if (child == nullptr) continue;
    VND_ASSIGN_OR_RETURN(expr::Value key, Eval(r.key, &rec_, recno_));
    if (child->Controlling() != nullptr) {
      VND_RETURN_IF_ERROR(child->Seek(key));
    } else if (key.is_number()) {
      VND_RETURN_IF_ERROR(child->GoTo(static_cast<uint32_t>(
          base::WholeWithin(key.number(), 0, UINT32_MAX))));
    } else {
      return RuntimeError("relation key of " + alias_ +
                          " into " + r.child + " is not a record number");
    }
  }
  return {};
}

// -------------------------------------------------------------- navigation

Result<uint32_t> WorkArea::RecCount() { return table_->RefreshCount(); }

Status WorkArea::GoTo(uint32_t recno) {
  VND_RETURN_IF_ERROR(FlushRecord());
  // The count only grows while the table is open shared (pack and zap need
  // it exclusively), so it is re-read only for a record past the count
  // known here, which another user may have appended since, and for the
  // phantom record, whose number follows the count.
  if (recno == 0 || recno > table_->record_count()) {
    VND_RETURN_IF_ERROR(table_->RefreshCount().status());
  }
  bof_ = false;
  found_ = false;
  if (recno == 0 || recno > table_->record_count()) {
    SetPhantom();
  } else {
    VND_RETURN_IF_ERROR(LoadRecord(recno));
  }
  return AfterMove();
}

Status WorkArea::GoTop() {
  VND_RETURN_IF_ERROR(FlushRecord());
  VND_RETURN_IF_ERROR(table_->RefreshCount().status());
  bof_ = false;
  found_ = false;
  if (Controlling() != nullptr) {
    VND_RETURN_IF_ERROR(OrderSeekFirst(true));
  } else {
    uint32_t n = table_->record_count();
    uint32_t r = 1;
    for (; r <= n; ++r) {
      VND_RETURN_IF_ERROR(LoadRecord(r));
      VND_ASSIGN_OR_RETURN(bool vis, Visible());
      if (vis) break;
    }
    if (r > n) SetPhantom();
  }
  if (eof_) bof_ = true;
  return AfterMove();
}

Status WorkArea::GoBottom() {
  VND_RETURN_IF_ERROR(FlushRecord());
  VND_RETURN_IF_ERROR(table_->RefreshCount().status());
  bof_ = false;
  found_ = false;
  if (Controlling() != nullptr) {
    VND_RETURN_IF_ERROR(OrderSeekFirst(false));
  } else {
    uint32_t r = table_->record_count();
    for (; r >= 1; --r) {
      VND_RETURN_IF_ERROR(LoadRecord(r));
      VND_ASSIGN_OR_RETURN(bool vis, Visible());
      if (vis) break;
    }
    if (r == 0) SetPhantom();
  }
  if (eof_) bof_ = true;
  return AfterMove();
}

Status WorkArea::Skip(long n) {
  if (dirty_) VND_RETURN_IF_ERROR(FlushRecord());
  found_ = false;
  if (n == 0) {
    // SKIP 0 re-reads the current record.
    if (!eof_) VND_RETURN_IF_ERROR(LoadRecord(recno_));
    return AfterMove();
  }
  bof_ = false;
  if (Controlling() != nullptr) {
    // Keys may name records other users appended since the count was read:
    // the walk re-reads the count where one does, and at EOF.
    VND_RETURN_IF_ERROR(OrderSkip(n));
    return relations_.empty() ? Status() : AfterMove();
  }
  // In record order the count is re-read only where it matters: at the end
  // of the known records (other users may have appended) and from EOF.
  if (n > 0) {
    for (long i = 0; i < n && !eof_; ++i) {
      uint32_t r = recno_ + 1;
      for (;; ++r) {
        if (r > table_->record_count()) {
          VND_RETURN_IF_ERROR(table_->RefreshCount().status());
          if (r > table_->record_count()) break;
        }
        VND_RETURN_IF_ERROR(LoadRecord(r));
        VND_ASSIGN_OR_RETURN(bool vis, Visible());
        if (vis) break;
      }
      if (r > table_->record_count()) SetPhantom();
    }
  } else {
    for (long i = 0; i < -n; ++i) {
      if (eof_) VND_RETURN_IF_ERROR(table_->RefreshCount().status());
      uint32_t start = eof_ ? table_->record_count() : recno_ - 1;
      uint32_t r = start;
      for (; r >= 1; --r) {
        VND_RETURN_IF_ERROR(LoadRecord(r));
        VND_ASSIGN_OR_RETURN(bool vis, Visible());
        if (vis) break;
      }
      if (r == 0) {
        // Ran off the top: stay on the first visible record.
        VND_RETURN_IF_ERROR(GoTop());
        bof_ = true;
        return {};
      }
    }
  }
  return AfterMove();
}

// ------------------------------------------------------------------ fields

Result<expr::Value> WorkArea::GetField(int i) {
  if (i < 0 || i >= FieldCount()) {
    return InvalidArgument(alias_ + ": no field number " + std::to_string(i + 1));
  }
  const Record& rec = eval_rec_ ? *eval_rec_ : rec_;
  const FieldDef& f = structure()[i];
  if (f.type == 'N' || f.type == 'F') {
    // The common case built in place.
    return expr::Value::Number(rec.Number(i), f.len, f.dec);
  }
  expr::Value v;
  VND_RETURN_IF_ERROR(ReadFieldValue(rec, i, &v));
  return v;
}

Result<expr::Value> WorkArea::GetField(std::string_view name) {
  int i = FieldPos(name);
  if (i < 0) return NotFound(alias_ + ": no field " + std::string(name));
  return GetField(i);
}

Status WorkArea::ReadFieldValue(const Record& rec, int i, expr::Value* out) {
  const FieldDef& f = structure()[i];
  switch (f.type) {
    case 'N':
    case 'F':
      *out = expr::Value::Number(rec.Number(i), f.len, f.dec);
      return {};
    case 'D':
      *out = expr::Value::FromDate(rec.DateValue(i));
      return {};
    case 'L':
      *out = expr::Value::Logical(rec.Logical(i));
      return {};
    case 'M': {
      VND_ASSIGN_OR_RETURN(std::string text, table_->ReadMemoField(rec, i));
      *out = expr::Value::Memo(std::move(text));
      return {};
    }
    default:
      *out = expr::Value::Text(rec.Text(i));
      return {};
  }
}

Status WorkArea::PutField(int i, const expr::Value& v) {
  if (i < 0 || i >= FieldCount()) {
    return InvalidArgument(alias_ + ": no field number " + std::to_string(i + 1));
  }
  if (table_->read_only()) return PermissionDenied(alias_ + " is read-only");
  if (eof_) return InvalidArgument(alias_ + ": no record to change (EOF)");
  if (!table_->CanWrite(recno_)) {
    return Locked(alias_ + ": record " + std::to_string(recno_) + " not locked");
  }
  const FieldDef& f = structure()[i];
  auto mismatch = [&]() {
    return InvalidArgument(std::string("type mismatch assigning ") +
                           v.TypeName() + " to field " + f.name);
  };
  if (v.is_nil()) {
    if (f.type == 'M') {
      rec_.SetMemoBlock(i, 0);
    } else {
      rec_.SetRaw(i, "");
    }
  } else {
    switch (f.type) {
      case 'C':
        if (!v.is_text()) return mismatch();
        rec_.SetText(i, v.text());
        break;
      case 'N':
      case 'F':
        if (!v.is_number()) return mismatch();
        rec_.SetNumber(i, v.number());
        break;
      case 'D':
        if (!v.is_date()) return mismatch();
        rec_.SetDate(i, v.date());
        break;
      case 'L':
        if (!v.is_logical()) return mismatch();
        rec_.SetLogical(i, v.logical());
        break;
      case 'M': {
        if (!v.is_text()) return mismatch();
        VND_ASSIGN_OR_RETURN(uint32_t block,
                             table_->WriteMemo(v.text(), rec_.MemoBlock(i)));
        rec_.SetMemoBlock(i, block);
        break;
      }
      default:
        return InvalidArgument("cannot assign field " + f.name + " of type " +
                               std::string(1, f.type));
    }
  }
  dirty_ = true;
  return {};
}

Status WorkArea::PutField(std::string_view name, const expr::Value& v) {
  int i = FieldPos(name);
  if (i < 0) return NotFound(alias_ + ": no field " + std::string(name));
  return PutField(i, v);
}

// ----------------------------------------------------------------- changes

Status WorkArea::Append(bool wait) {
  VND_RETURN_IF_ERROR(FlushRecord());
  // As APPEND BLANK does: the area's other record locks go; the new record
  // will be the locked one.
  if (!table_->HoldsFileLock()) {
    for (uint32_t r : std::set<uint32_t>(table_->record_locks())) {
      VND_RETURN_IF_ERROR(table_->UnlockRecord(r));
    }
  }
  net_error_ = false;
  set_->set_net_error(false);
  // The new record goes to disk marked deleted and becomes live only when
  // its buffer is first written: an appender killed before that leaves a
  // deleted record, never a live blank one.
  // The image is built in a buffer the area keeps, so that a run of
  // appends allocates nothing per record.
  Record& image = appended_;
  image.Assign(&table_->layout(), {});
  image.set_deleted(true);
  uint32_t recno = 0;
  Status s = WithIndexLock(true, [&]() -> Status {
    VND_ASSIGN_OR_RETURN(recno, table_->AppendRecord(image, wait));
    std::vector<KeyChange> changes;
    Status k = KeyChanges(nullptr, image, recno, &changes);
    if (k.ok()) k = ApplyKeyChanges(changes, recno);
    if (!k.ok()) keys_incomplete_ = true;
    return k;
  });
  if (recno == 0) {
    if (s.code() == StatusCode::kBusy) {
      net_error_ = true;
      set_->set_net_error(true);
    }
    return s;
  }
  rec_.Assign(&table_->layout(), {});
  std::swap(orig_, image);
  dirty_ = true;
  eof_ = bof_ = found_ = false;
  recno_ = recno;
  cur_key_valid_ = false;
  VND_RETURN_IF_ERROR(s);
  return AfterMove();
}

Status WorkArea::Delete() {
  if (eof_) return {};
  if (!table_->CanWrite(recno_)) {
    return Locked(alias_ + ": record " + std::to_string(recno_) + " not locked");
  }
  rec_.set_deleted(true);
  dirty_ = true;
  return {};
}

Status WorkArea::Recall() {
  if (eof_) return {};
  if (!table_->CanWrite(recno_)) {
    return Locked(alias_ + ": record " + std::to_string(recno_) + " not locked");
  }
  rec_.set_deleted(false);
  dirty_ = true;
  return {};
}

Status WorkArea::Commit() {
  VND_RETURN_IF_ERROR(FlushRecord());
  for (Bag& b : bags_) VND_RETURN_IF_ERROR(b.bag->Flush());
  return table_->Commit();
}

Status WorkArea::Pack() {
  VND_RETURN_IF_ERROR(FlushRecord());
  if (!table_->exclusive()) return table_->Pack();  // Busy
  // The index files carry the mark of a change from before the table is
  // replaced until they are rebuilt from it.
  VND_RETURN_IF_ERROR(WithIndexLock(true, [&]() -> Status {
    VND_RETURN_IF_ERROR(table_->Pack());
    return Reindex();
  }));
  return GoTop();
}

Status WorkArea::Zap() {
  VND_RETURN_IF_ERROR(FlushRecord());
  if (!table_->exclusive()) return table_->Zap();  // Busy
  VND_RETURN_IF_ERROR(WithIndexLock(true, [&]() -> Status {
    VND_RETURN_IF_ERROR(table_->Zap());
    return Reindex();
  }));
  return GoTop();
}

// ------------------------------------------------------------------- locks

Status WorkArea::Lock(bool wait) {
  VND_RETURN_IF_ERROR(FlushRecord());
  if (eof_) return InvalidArgument(alias_ + ": no record to lock (EOF)");
  uint32_t keep = recno_;
  // RLOCK releases the area's other locks first.
  if (!table_->HoldsFileLock()) {
    for (uint32_t r : std::set<uint32_t>(table_->record_locks())) {
      if (r != keep) VND_RETURN_IF_ERROR(table_->UnlockRecord(r));
    }
  }
  VND_RETURN_IF_ERROR(table_->LockRecord(keep, wait));
  // Another user may have written the record since we read it.
  return LoadRecord(keep);
}

Status WorkArea::LockRecord(uint32_t recno, bool wait) {
  VND_RETURN_IF_ERROR(FlushRecord());
  VND_RETURN_IF_ERROR(table_->LockRecord(recno, wait));
  if (!eof_ && recno == recno_) return LoadRecord(recno);
  return {};
}

Status WorkArea::LockFile(bool wait) {
  VND_RETURN_IF_ERROR(FlushRecord());
  VND_RETURN_IF_ERROR(table_->LockFile(wait));
  if (!eof_) return LoadRecord(recno_);
  return {};
}

Status WorkArea::Unlock() {
  Status s = FlushRecord();  // written before the lock goes
  Status u = table_->UnlockAll();
  return s.ok() ? u : s;
}

Status WorkArea::UnlockRecord(uint32_t recno) {
  if (recno == recno_) VND_RETURN_IF_ERROR(FlushRecord());
  return table_->UnlockRecord(recno);
}

// ------------------------------------------------------ filter, relations

Status WorkArea::SetFilter(std::string_view text) {
  if (text.find_first_not_of(' ') == std::string_view::npos) {
    filter_ = expr::Expression();
    filter_text_.clear();
    return {};
  }
  VND_ASSIGN_OR_RETURN(expr::Expression e, expr::Expression::Compile(text));
  filter_ = std::move(e);
  filter_text_ = std::string(text);
  return {};
}

Status WorkArea::SetRelation(std::string_view child_alias,
                             std::string_view key_text, bool additive) {
  if (!additive) relations_.clear();
  WorkArea* child = set_->Find(child_alias);
  if (child == nullptr) {
    return NotFound("relation into unknown alias " + std::string(child_alias));
  }
  VND_ASSIGN_OR_RETURN(expr::Expression e, expr::Expression::Compile(key_text));
  relations_.push_back({child->alias(), std::string(key_text), std::move(e)});
  return AfterMove();
}

void WorkArea::ClearRelations() { relations_.clear(); }

}  // namespace vendarim::dbf
