#pragma once
// WorkArea: one open table under an alias, with its record pointer, its
// orders, filter, scopes and relations. Work areas live in a WorkAreas set
// (dbf/work_areas.h), which owns them and resolves aliases.
//
// Records and positioning:
//  - The record pointer stands on a record or on the phantom record past the
//    end (EOF()): RECNO() is then RECCOUNT()+1 and every field reads blank
//    (blank text, 0, empty date, .F., empty memo).
//  - BOF() becomes true when a skip backwards runs before the first visible
//    record (the pointer stays on that record); an empty table (or a filter
//    that hides everything) has BOF() and EOF() both true after GoTop.
//  - Deleted records (when the set hides them) and records for which the
//    filter is false are skipped by GoTop/GoBottom/Skip/Seek, never by GoTo.
//  - With a controlling order, GoTop/GoBottom/Skip/Seek follow its keys,
//    within its scopes, backwards when it is descending.
//  - After every move, each relation of this area seeks its child.
//
// Changes (multi-user safety, docs/locking.md):
//  - PutField, Delete and Recall need the record locked (RLOCK, FLOCK, the
//    record just appended, or an exclusive open); otherwise Locked.
//  - Changes are kept in the record buffer and written (with every open
//    order updated: old key out, new key in, FOR conditions re-evaluated)
//    when the pointer moves, on Commit, on Unlock and on close. Unlock
//    writes before it releases the lock.
//  - Lock re-reads the record from disk after the lock is taken.
//  - Append takes the table's header lock; when another user holds it the
//    append fails at once with Busy and net_error() is set (NETERR()). The
//    new record is on disk marked deleted until its buffer is first
//    written, so a program killed in between leaves no live blank record.
//  - Every record write, append, pack and zap runs inside one update of the
//    open index files, which marks them (change counter odd) from before
//    the table is written until after their last page. Whoever takes the
//    index lock and finds an index file marked knows its writer died, and
//    rebuilds it from the table first (docs/locking.md, invariants 9-10).
//    A key to remove that the index does not hold is Corrupt, and leaves
//    the mark for that rebuild.
//
// Errors: Status for everything expected (locks, busy tables, corrupt files,
// expression errors in keys, filters and relations). Not thread-safe.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "dbf/order_index.h"
#include "dbf/record.h"
#include "dbf/table.h"
#include "expr/compiler.h"
#include "expr/value.h"

namespace vendarim::dbf {

class WorkAreas;
class Order;

// What OrdCreate builds (INDEX ON key TAG tag [OF bag] [FOR cond] ...).
struct OrderSpec {
  std::string bag = "";   // index file; "" = the table's own .CDX name
  std::string tag = "";   // tag name (upper-cased)
  std::string key = "";   // key expression text
  std::string for_cond = "";  // "" = every record
  bool unique = false;    // keep the first record (in record order) per key
  bool descending = false;
  // Temporary: the bag lives in the temporary folder under a random name
  // ("TEMP" + 12 hex digits + ".CDX"; bag is then ignored), reserved by an
  // exclusive create (a name that exists is never reused: another is
  // drawn), and is deleted when the area closes, its orders are cleared or
  // the bag is closed. Its FOR text keeps the values that the private
  // variables it names have when the order is made (they are written into
  // the text as literals), so later writes never depend on them.
  bool temporary = false;
  // Additive: keep the orders already open; otherwise they are closed first.
  bool additive = true;
  // While the tag is filled from the records: called with the records read
  // so far and the table's count after every `records_per_report` records
  // (a long build's progress; plain counts, cheap to call).
  std::function<void(uint32_t done, uint32_t total)> records_read = nullptr;
  uint32_t records_per_report = 32768;
};

// Tests only: the base names (without ".CDX") temporary bags are drawn
// from; an empty function restores the random names.
void SetTempIndexNamesForTests(std::function<std::string()> source);

class WorkArea {
 public:
  ~WorkArea();
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  int number() const { return number_; }
  const std::string& alias() const { return alias_; }
  Table& table() { return *table_; }
  const Structure& structure() const { return table_->structure(); }

  // ---- navigation ----
  Status GoTop();
  Status GoBottom();
  Status GoTo(uint32_t recno);  // out of range: the phantom record
  Status Skip(long n = 1);
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool Found() const { return found_; }
  // While an expression of this area is evaluated against another record
  // image (index keys of the old record, counting), RECNO() and DELETED()
  // describe that record.
  uint32_t RecNo() const { return eval_rec_ ? eval_recno_ : recno_; }
  // Records in the file, deleted ones included (RECCOUNT/LASTREC); re-reads
  // the header.
  Result<uint32_t> RecCount();
  bool Deleted() const {
    return eval_rec_ ? eval_rec_->deleted() : !eof_ && rec_.deleted();
  }

  // ---- fields (0-based positions) ----
  int FieldCount() const { return static_cast<int>(structure().size()); }
  int FieldPos(std::string_view name) const;  // -1 when missing
  Result<expr::Value> GetField(int i);
  Result<expr::Value> GetField(std::string_view name);
  // Assigns a value of the field's type (text for C and M, number for N,
  // date for D, logical for L; nil blanks the field). Text is cut or padded
  // to the width; numbers are rounded to the field's decimals.
  Status PutField(int i, const expr::Value& value);
  Status PutField(std::string_view name, const expr::Value& value);
  const Record& record() const { return rec_; }

  // ---- changes ----
  // Appends a blank record, positions on it and keeps it locked (the area's
  // other record locks are released first, after their records are
  // written; a file lock stays). wait=false
  // fails at once with Busy (and sets net_error()) while another user
  // appends or holds the file lock; wait=true waits for the header lock.
  Status Append(bool wait = false);
  Status Delete();
  Status Recall();
  Status Commit();  // writes the buffer and flushes file and indexes
  Status Pack();    // exclusive; rebuilds the open orders
  Status Zap();     // exclusive; empties the open orders
  bool net_error() const { return net_error_; }

  // ---- locks ----
  // RLOCK: locks the current record after releasing the area's other record
  // locks (their changes written first); wait=false fails at once (Locked).
  Status Lock(bool wait = false);
  // Adds a lock on record recno, keeping the others (DBRLOCK).
  Status LockRecord(uint32_t recno, bool wait = false);
  Status LockFile(bool wait = false);  // FLOCK
  Status Unlock();                     // every lock of this area
  Status UnlockRecord(uint32_t recno);

  // ---- filter (SET FILTER TO text) ----
  Status SetFilter(std::string_view text);  // "" clears
  const std::string& filter_text() const { return filter_text_; }

  // ---- relations (SET RELATION TO key INTO child) ----
  // Every move of this area evaluates key here and seeks the result in the
  // child's controlling order (exact seek; not found puts the child on its
  // phantom record); a child without an order goes to the record whose
  // number the key gives.
  Status SetRelation(std::string_view child_alias, std::string_view key_text,
                     bool additive = true);
  void ClearRelations();

  // ---- orders ----
  // Opens an index file and adds its tags; the first tag becomes the
  // controlling order when none was controlling.
  Status OrdListAdd(const std::string& bag_path);
  // Closes every order (temporary ones are deleted); natural order.
  Status OrdListClear();
  // Closes the orders of one index file (its path as OrdBag() gives it); a
  // temporary one is deleted. When the controlling order was among them
  // the area is left in natural order, else that order stays controlling.
  // NotFound when no open index file has that path.
  Status OrdBagClose(const std::string& bag_path);
  // Creates (or replaces) a tag, builds it from the records and makes it the
  // controlling order; the pointer goes to the first record.
  Status OrdCreate(const OrderSpec& spec);
  // OrdCreate that tries only the records an open order reaches: those
  // whose keys in the order tagged `via` begin with `prefix` (a seek, then
  // a walk while the key matches), instead of every record of the table;
  // spec's FOR condition still decides which of them enter. It builds what
  // OrdCreate builds whenever every record that passes the FOR condition
  // has such a key in `via` (the caller's promise: a FOR that holds the
  // same fields to the same values as the prefix does). Later writes keep
  // the order up to date as any other. NotFound when no open order is
  // tagged `via`; InvalidArgument when that order has a FOR condition of
  // its own (its keys would not reach every record), when spec would close
  // or replace it (not additive, or the same tag name), or when the prefix
  // does not suit its key type.
  Status OrdCreateScoped(const OrderSpec& spec, std::string_view via,
                         const expr::Value& prefix);
  Status SetOrder(int n);               // 0 = natural order
  Status SetOrder(std::string_view tag);  // NotFound when no such tag
  int OrdNumber() const { return order_; }  // ORDNUMBER(), 0 = none
  int OrdCount() const { return static_cast<int>(orders_.size()); }
  // n = 0 means the controlling order; "" when there is no such order.
  std::string OrdName(int n = 0) const;
  std::string OrdKey(int n = 0) const;
  std::string OrdFor(int n = 0) const;
  std::string OrdBag(int n = 0) const;
  // Keys visible in the controlling order (scope, filter and deleted
  // records respected), or RECCOUNT without one. Exact: walks the whole
  // order, reading every record while deleted records are hidden or a
  // filter is set.
  Result<uint32_t> OrdKeyCount();
  // 1-based position of the current record among them (0 at EOF). Exact:
  // walks from the current key back to the top of the order.
  Result<uint32_t> OrdKeyNo();

  // ---- positions for scroll bars and position counters ----
  // The same figures at a cost that does not grow with the table: at most
  // kKeyWalk index entries each way (each with its record while deleted
  // records are hidden or a filter is set) and a few paths of index pages
  // (IndexTag::EstimatedPosition). None of them moves the record pointer
  // or writes the record buffer: the current record's key is worked out
  // from the buffer as it stands.
  static constexpr uint32_t kKeyWalk = 256;
  // An order whose index pages give it at most this many entries (within
  // its scopes) is small enough to count at once: its count and positions
  // are walked exactly, so a scroll bar over it never stands a row off.
  static constexpr uint32_t kExactCount = 5000;
  // The visible keys of the controlling order, exactly (*exact true) when a
  // walk from the first key of the order (within its scopes) meets its end
  // within kKeyWalk entries, or the order is small (kExactCount) and the
  // walk over it ends. Otherwise an estimate: the entries of the
  // order within its scopes as the index pages give them (records that are
  // deleted or fail the filter count too), and never fewer than the visible
  // ones the walk met. Without an order: RECCOUNT, exact.
  Result<uint32_t> OrdKeyCountEstimate(bool* exact = nullptr);
  // Where the current record stands among `count` keys (a count the call
  // above gave, however long ago): 0 at EOF and for a count of 0, else
  // within 1..count (dbf/key_position.h):
  //  - exactly 1 on the first visible record and count on the last (as
  //    OrdKeyEnds tells them);
  //  - exact (the visible keys before it, plus one) when the top of the
  //    order is within kKeyWalk entries or the order is small
  //    (kExactCount); count minus the visible keys after it when the end
  //    is within kKeyWalk;
  //  - elsewhere estimated: its share of the order's entries, from the path
  //    of index pages down to its key, times count, within 2..count-1.
  // Without an order the record number stands for the estimate.
  Result<uint32_t> OrdKeyNoEstimate(uint32_t count);
  // Whether the current record is the first and whether it is the last
  // visible record of the controlling order (of the table in record order
  // without one); both false at EOF. Reads the entries (records) up to the
  // next visible one each way, at most kKeyWalk: a record followed (or
  // preceded) by more hidden ones than that is taken as not an end.
  struct KeyEnds {
    bool first = false;
    bool last = false;
  };
  Result<KeyEnds> OrdKeyEnds();
  // The key of the current record in the controlling order (nil without).
  Result<expr::Value> OrdKeyVal();
  // Runtime direction of the controlling order (ORDDESCEND).
  Status SetDescending(bool descending);
  bool descending() const;
  // Seek in the controlling order. Text keys match as a prefix. Exact: not
  // found -> phantom record, FOUND() false. soft: not found -> the next key
  // after it. last: the last record with the key instead of the first.
  Status Seek(const expr::Value& key, bool soft = false, bool last = false);
  // Scopes of the controlling order (ORDSCOPE); nil clears one side.
  Status SetScope(const expr::Value& top, const expr::Value& bottom);
  Status ClearScope();
  // Rebuilds every open order from the records. Needs exclusive use or the
  // file lock (Busy otherwise).
  Status Reindex();

 private:
  friend class WorkAreas;
  WorkArea(WorkAreas* set, int number, std::string alias,
           std::unique_ptr<Table> table);

  Status FlushRecord();
  Status ReadFieldValue(const Record& rec, int i, expr::Value* out);
  Status CurrentKey(std::string* key);
  // Works out cur_key_ (the current record's key in o, the controlling
  // order) unless it is known.
  Status KnowCurrentKey(Order& o);
  Status LoadRecord(uint32_t recno);
  void SetPhantom();
  Status FreshPhantom();  // SetPhantom after re-reading the count
  Result<bool> Visible() { return VisibleRec(rec_, recno_); }
  // Deleted / filter test of a record image of record number recno.
  Result<bool> VisibleRec(const Record& rec, uint32_t recno);
  Status Walk(Order& o, IndexEntry* e, bool asc_next);  // e null: none
  Result<int> OpenBag(const std::string& path, bool create, bool temporary);
  // An index file whose tags hold more entries than the table has records
  // (index lock held).
  Result<bool> PastTheTable(IndexBag& bag);
  // Marks such a file as a dead writer's, so that the first use rebuilds it.
  Status MarkDamaged(IndexBag& bag);
  Status AddBagOrders(int bag, const std::string& except_tag);
  Status AfterMove();       // relations
  // Evaluates e with this area current and its fields, DELETED() and
  // RECNO() reading `rec` as record number `recno`.
  Result<expr::Value> Eval(const expr::Expression& e, const Record* rec,
                           uint32_t recno);
  // The key of `rec` in order o into *key (its buffer is reused), and
  // whether the record passes the order's FOR condition.
  Status KeyOf(Order& o, const Record& rec, uint32_t recno, bool* in_for,
               std::string* key);
  // Index maintenance of one record change (work_area_orders.cpp).
  struct KeyChange {
    Order* order;
    bool remove;  // old_key leaves the order
    std::string old_key;
    bool add;  // new_key enters it
    std::string new_key;
  };
  Status KeyChanges(const Record* before, const Record& after, uint32_t recno,
                    std::vector<KeyChange>* out);
  Status ApplyKeyChanges(const std::vector<KeyChange>& changes, uint32_t recno);
  // Runs `write` (the table write of record recno, from `before` to
  // `after`; before null for a new record) and the index changes it needs
  // as one update of every open bag.
  Status WriteWithKeys(uint32_t recno, const Record* before, const Record& after,
                       const std::function<Status()>& write);
  // Builds o from the records (lock held), telling `spec`'s records_read.
  Status FillOrder(Order& o, const OrderSpec* spec = nullptr);
  // What OrdCreateScoped fills from: the order walked and the key prefix.
  struct FillScope {
    Order* via;
    std::string prefix;
  };
  // OrdCreate's steps; fills from `scope` when given (OrdCreateScoped).
  Status CreateOrder(const OrderSpec& spec, const FillScope* scope);
  // Builds o from the records `scope` reaches, in record order (lock held).
  Status FillOrderScoped(Order& o, const FillScope& scope);
  Status BuildOrder(Order& o);  // the same under the index lock
  struct Bag;
  Status RepairHalfChanged(bool exclusive_held);
  Status RebuildBag(Bag& b);
  Result<std::string> EncodeSeekKey(const Order& o, const expr::Value& v,
                                    bool* is_prefix) const;
  Status OrderSeekFirst(bool from_top);
  // The first and last entries of order o within its scopes (ascending
  // order of the tag); false when the scopes hold none.
  Result<bool> ScopeEnds(Order& o, IndexEntry* low, IndexEntry* high);
  // Whether the entry names a visible record (its record read into
  // *scratch only while deleted records are hidden or a filter is set).
  Result<bool> EntryVisible(const IndexEntry& e, Record* scratch);
  // Walks order o from e (e itself counted when `include`) one way in the
  // tag's ascending order, within the scopes, counting visible entries into
  // *visible, until `max_visible` are counted or `max_entries` entries are
  // read. True when it ran off the order's end.
  Result<bool> CountAlong(Order& o, IndexEntry e, bool include, bool asc_next,
                          uint32_t max_entries, uint32_t max_visible,
                          uint32_t* visible);
  // A visible record before / after the current one in record order:
  // false when the walk meets the table's end first, true when it meets a
  // visible record or has read kKeyWalk records.
  Result<bool> VisibleBesideInRecordOrder(bool after);
  Status OrderSkip(long n);
  Result<bool> InScope(const Order& o, std::string_view key) const;
  Order* Controlling() const;
  Status CloseOrders();
  Status WithIndexLock(bool exclusive, const std::function<Status()>& fn);
  // A read of one position of the orders (seek, step): without the index
  // lock while no index file is marked, else under it (invariant 7). The
  // lock-free attempt calls fn directly; only a read sent to the lock pays
  // for the std::function.
  template <class Fn>
  Status WithIndexRead(Fn&& fn) {
    if (CanReadIndexWithoutLock()) {
      Status s = fn();
      if (s.code() != StatusCode::kBusy && s.code() != StatusCode::kCorrupt) {
        return s;
      }
    }
    return WithIndexLock(false, fn);
  }
  bool CanReadIndexWithoutLock() const;

  WorkAreas* set_;
  int number_;
  std::string alias_;
  std::unique_ptr<Table> table_;

  Record rec_;        // the current record (possibly changed)
  Record orig_;       // the record as read, for the old index keys
  Record appended_;   // room for the image an append writes (kept buffer)
  bool dirty_ = false;
  uint32_t recno_ = 0;
  uint64_t loaded_version_ = UINT64_MAX;  // table version orig_ was read at
  bool bof_ = false, eof_ = true, found_ = false;
  bool net_error_ = false;
  const Record* eval_rec_ = nullptr;  // record expressions read
  uint32_t eval_recno_ = 0;

  std::string filter_text_;
  expr::Expression filter_;

  struct Relation {
    std::string child;
    std::string key_text;
    expr::Expression key;
  };
  std::vector<Relation> relations_;

  struct Bag {
    std::unique_ptr<IndexBag> bag;
    bool temporary = false;
  };
  std::vector<Bag> bags_;
  std::vector<std::unique_ptr<Order>> orders_;
  int order_ = 0;  // controlling order, 1-based; 0 = natural
  std::string cur_key_;  // key of the current record in the controlling order
  bool cur_key_valid_ = false;
  int index_lock_depth_ = 0;
  bool keys_incomplete_ = false;  // the running update could not finish
};

}  // namespace vendarim::dbf
