// The order layer of the work areas: controlling order, seeks, skips in key
// order, scopes, key counts, and the maintenance of every open order when a
// record is written (invariants at the top of work_area.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "base/collation.h"
#include "base/cp850.h"
#include "base/date.h"
#include "base/number.h"
#include "expr/interpreter.h"
#include "dbf/key_position.h"
#include "dbf/order.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"

namespace vendarim::dbf {

std::string ValueToKey(const expr::Value& v, char type, int len) {
  switch (type) {
    case 'C': {
      std::string s = v.is_text() ? v.text() : std::string();
      s.resize(len, ' ');
      return s;
    }
    case 'N': return EncodeNumberKey(v.is_number() ? v.number() : 0);
    case 'D':
      return EncodeNumberKey(
          v.is_date() ? static_cast<double>(v.date().julian()) : 0);
    default: return v.is_logical() && v.logical() ? "T" : "F";
  }
}

expr::Value KeyToValue(std::string_view key, char type) {
  switch (type) {
    case 'C': return expr::Value::Text(std::string(key));
    case 'N': return expr::Value::Number(DecodeNumberKey(key), 0);
    case 'D':
      return expr::Value::FromDate(
          base::Date::FromJulian(static_cast<long>(base::WholeWithin(
              DecodeNumberKey(key), 0, std::numeric_limits<long>::max()))));
    default: return expr::Value::Logical(!key.empty() && key[0] == 'T');
  }
}

namespace {

bool KeyMatches(std::string_view entry_key, std::string_view want) {
  return entry_key.substr(0, want.size()) == want;
}

// Temporary bags are "TEMP" + 12 random hex digits: the program's start-up
// deletes TEMP*.CDX from its temporary folder, which removes bags left by a
// crashed run, and 48 random bits keep two users' names apart.
std::string RandomName() {
  static std::mt19937_64 rng(std::random_device{}());
  static const char kHex[] = "0123456789ABCDEF";
  std::string s = "TEMP";
  uint64_t v = rng();
  for (int i = 0; i < 12; ++i) s += kHex[(v >> (4 * i)) & 15];
  return s;
}

std::function<std::string()>& TempNameSource() {
  static std::function<std::string()> source;
  return source;
}

// Reserves a fresh temporary bag name in `dir` by creating the file
// exclusively; a name another run (or user) holds is skipped and another
// drawn. The empty file is replaced by the bag.
Result<std::string> ReserveTempBag(const std::string& dir) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name =
        TempNameSource() ? TempNameSource()() : RandomName();
    std::string path = dir + "/" + name + ".CDX";
    int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      return path;
    }
    if (errno != EEXIST) return ErrnoStatus("temporary index " + path, errno);
  }
  return IoError("no free temporary index name in " + dir);
}

bool IdentStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IdentChar(char c) { return IdentStart(c) || (c >= '0' && c <= '9'); }

// A literal that evaluates to `v`; "" for values text cannot hold.
std::string Literal(const expr::Value& v) {
  if (v.is_text()) {
    const std::string& t = v.text();
    if (t.find('"') == std::string::npos) return "\"" + t + "\"";
    if (t.find('\'') == std::string::npos) return "'" + t + "'";
    std::string out;  // both quotes: pieces joined with CHR(34)
    std::string piece;
    auto flush = [&] {
      if (!out.empty()) out += "+";
      out += "\"" + piece + "\"";
      piece.clear();
    };
    for (char c : t) {
      if (c == '"') {
        flush();
        out += "+CHR(34)";
      } else {
        piece += c;
      }
    }
    flush();
    return "(" + out + ")";
  }
  if (v.is_number()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v.number());
    return std::string("(") + buf + ")";
  }
  if (v.is_logical()) return v.logical() ? ".T." : ".F.";
  if (v.is_date()) return "STOD(\"" + base::Dtos(v.date()) + "\")";
  return "";
}

// The FOR text of a temporary order with every private variable it names
// replaced by its value now: the order outlives the screen that made it,
// and every later write to the table evaluates the text again, when the
// private may be gone or hold something else. Fields of the area, calls,
// alias->name, M->name, quoted text and .OPERATOR. words are left alone.
std::string BindPrivates(const std::string& text, const WorkArea& area) {
  expr::Names& names = expr::Interpreter::Get().names();
  std::string out;
  size_t i = 0;
  char quote = 0;
  while (i < text.size()) {
    char c = text[i];
    if (quote != 0) {
      out += c;
      if (c == quote) quote = 0;
      ++i;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      out += c;
      ++i;
      continue;
    }
    if (!IdentStart(c) || (i > 0 && IdentChar(text[i - 1]))) {
      out += c;
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && IdentChar(text[end])) ++end;
    std::string name = text.substr(i, end - i);
    size_t before = out.find_last_not_of(' ');
    size_t after = text.find_first_not_of(' ', end);
    char prev = before == std::string::npos ? 0 : out[before];
    char next = after == std::string::npos ? 0 : text[after];
    bool arrow_before = prev == '>' && before > 0 && out[before - 1] == '-';
    bool arrow_after = next == '-' && after + 1 < text.size() &&
                       text[after + 1] == '>';
    bool word = prev == '.' && end < text.size() && text[end] == '.';
    std::string literal;
    if (!arrow_before && !arrow_after && !word && next != '(' && prev != ':' &&
        area.FieldPos(name) < 0) {
      expr::Names::Variable* var = names.Lookup(name);
      if (var != nullptr && var->value() != nullptr && !var->is_public()) {
        literal = Literal(*var->value());
      }
    }
    out += literal.empty() ? name : literal;
    i = end;
  }
  return out;
}

std::string WithCdxExtension(std::string p) {
  size_t slash = p.rfind('/');
  std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
  if (base.find('.') == std::string::npos) p += ".CDX";
  return p;
}

}  // namespace

void SetTempIndexNamesForTests(std::function<std::string()> source) {
  TempNameSource() = std::move(source);
}

Order* WorkArea::Controlling() const {
  if (order_ <= 0 || order_ > static_cast<int>(orders_.size())) return nullptr;
  return orders_[order_ - 1].get();
}

Status WorkArea::WithIndexLock(bool exclusive, const std::function<Status()>& fn) {
  if (bags_.empty()) return fn();
  if (index_lock_depth_ > 0) return fn();
  VND_RETURN_IF_ERROR(table_->LockIndex(exclusive));
  Status s = RepairHalfChanged(exclusive);
  for (Bag& b : bags_) {
    if (!s.ok()) break;
    s = b.bag->Refresh();
  }
  size_t begun = 0;
  if (s.ok() && exclusive) {
    for (; begun < bags_.size(); ++begun) {
      s = bags_[begun].bag->BeginUpdate();
      if (!s.ok()) break;
    }
  }
  keys_incomplete_ = false;
  if (s.ok()) {
    ++index_lock_depth_;
    s = fn();
    --index_lock_depth_;
  }
  // A change that found a bag disagreeing with its table (Corrupt), or that
  // could not work out its keys after the table was written, leaves the
  // bags marked: the next holder of the lock rebuilds them.
  bool completed = s.code() != StatusCode::kCorrupt && !keys_incomplete_;
  keys_incomplete_ = false;
  for (size_t i = 0; i < begun; ++i) {
    Status f = bags_[i].bag->EndUpdate(completed);
    if (s.ok()) s = f;
  }
  Status u = table_->UnlockIndex();
  return s.ok() ? u : s;
}

bool WorkArea::CanReadIndexWithoutLock() const {
  if (bags_.empty() || index_lock_depth_ > 0) return false;
  // No lock while no open index file carries the mark of a change: every
  // call into an index file compares its change counter and repeats a read
  // that a change overlapped, so it sees one version. A mark (a writer at
  // work, or a dead one), or a read that met a change in progress, sends
  // the read to the index lock, which waits for a live writer and repairs
  // what a dead one left. An exclusive open reads the same way: its index
  // files change only through it, and a mark is its own failed change.
  for (const Bag& b : bags_) {
    if (b.bag->HalfChanged()) return false;
  }
  return true;
}

Status WorkArea::RepairHalfChanged(bool exclusive_held) {
  bool any = false;
  for (Bag& b : bags_) any = any || b.bag->HalfChanged();
  if (!any) return {};
  // The lock is held, so no live writer is half-way: the writer died. The
  // rebuild needs the lock exclusively (writers out, readers waiting).
  if (!exclusive_held) {
    VND_RETURN_IF_ERROR(table_->UnlockIndex());
    VND_RETURN_IF_ERROR(table_->LockIndex(true));
  }
  Status s;
  for (Bag& b : bags_) {
    if (!b.bag->HalfChanged()) continue;
    s = RebuildBag(b);
    if (!s.ok()) break;
  }
  if (!exclusive_held) {
    Status u = table_->UnlockIndex();
    if (u.ok()) u = table_->LockIndex(false);
    if (s.ok()) s = u;
  }
  return s;
}

Status WorkArea::RebuildBag(Bag& b) {
  Status s = b.bag->BeginRepair();
  if (s.code() == StatusCode::kPermissionDenied) {
    return Corrupt(b.bag->path() +
                   ": index left half-changed; the next program that opens " +
                   table_->path() + " for writing rebuilds it");
  }
  VND_RETURN_IF_ERROR(s);
  ++index_lock_depth_;
  for (IndexTag* t : b.bag->tags()) {
    Order o;
    o.tag = t;
    Result<expr::Expression> key = expr::Expression::Compile(t->info().key_expr);
    if (!key.ok()) {
      s = key.status();
      break;
    }
    o.key = std::move(*key);
    if (!t->info().for_expr.empty()) {
      Result<expr::Expression> cond = expr::Expression::Compile(t->info().for_expr);
      if (!cond.ok()) {
        s = cond.status();
        break;
      }
      o.cond = std::move(*cond);
    }
    s = FillOrder(o);
    if (!s.ok()) break;
  }
  --index_lock_depth_;
  Status e = b.bag->EndUpdate(s.ok());
  return s.ok() ? e : s;
}

Status WorkArea::KeyOf(Order& o, const Record& rec, uint32_t recno,
                       bool* in_for, std::string* key) {
  const TagInfo& info = o.info();
  if (o.key_field == -2) {
    // A bare field name evaluates to the field of this area, whose text
    // padded to the key length is the key.
    std::string_view name = info.key_expr;
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    int f = FieldPos(name);
    o.key_field = f >= 0 && info.key_type == 'C' && structure()[f].type == 'C' &&
                          structure()[f].len == info.key_len
                      ? f
                      : -1;
  }
  if (o.key_field >= 0) {
    *in_for = true;
    if (!o.cond.empty()) {
      VND_ASSIGN_OR_RETURN(expr::Value c, Eval(o.cond, &rec, recno));
      if (!c.is_logical()) {
        return RuntimeError("FOR condition " + info.for_expr + " of tag " +
                            info.name + " is not logical");
      }
      *in_for = c.logical();
    }
    key->assign(rec.Raw(o.key_field));
    return {};
  }
  VND_ASSIGN_OR_RETURN(expr::Value k, Eval(o.key, &rec, recno));
  char want = info.key_type;
  bool ok = (want == 'C' && k.is_text()) || (want == 'N' && k.is_number()) ||
            (want == 'D' && k.is_date()) || (want == 'L' && k.is_logical());
  if (!ok) {
    return RuntimeError("index key " + info.key_expr + " of tag " + info.name +
                        " gave " + k.TypeName());
  }
  *in_for = true;
  if (!o.cond.empty()) {
    VND_ASSIGN_OR_RETURN(expr::Value c, Eval(o.cond, &rec, recno));
    if (!c.is_logical()) {
      return RuntimeError("FOR condition " + info.for_expr + " of tag " +
                          info.name + " is not logical");
    }
    *in_for = c.logical();
  }
  *key = ValueToKey(k, want, info.key_len);
  return {};
}

Status WorkArea::CurrentKey(std::string* key) {
  Order* o = Controlling();
  if (o == nullptr || eof_) {
    key->clear();
    return {};
  }
  VND_RETURN_IF_ERROR(KnowCurrentKey(*o));
  *key = cur_key_;
  return {};
}

Status WorkArea::KnowCurrentKey(Order& o) {
  if (!cur_key_valid_) {
    bool in_for;
    VND_RETURN_IF_ERROR(KeyOf(o, rec_, recno_, &in_for, &cur_key_));
    cur_key_valid_ = true;
  }
  return {};
}

Status WorkArea::KeyChanges(const Record* before, const Record& after,
                            uint32_t recno, std::vector<KeyChange>* out) {
  for (auto& op : orders_) {
    Order& o = *op;
    bool old_in = false, new_in = false;
    std::string old_key, new_key;
    if (before != nullptr) {
      VND_RETURN_IF_ERROR(KeyOf(o, *before, recno, &old_in, &old_key));
    }
    VND_RETURN_IF_ERROR(KeyOf(o, after, recno, &new_in, &new_key));
    if (before != nullptr && old_in == new_in && old_key == new_key) continue;
    out->push_back({&o, old_in, std::move(old_key), new_in, std::move(new_key)});
  }
  return {};
}

Status WorkArea::ApplyKeyChanges(const std::vector<KeyChange>& changes,
                                 uint32_t recno) {
  for (const KeyChange& c : changes) {
    IndexTag& tag = *c.order->tag;
    if (c.remove) {
      Status s = tag.Remove(c.old_key, recno);
      if (s.code() == StatusCode::kNotFound) {
        // Only a unique order may lack the entry: another record holds the
        // key. Anything else means the index and the table disagree.
        bool held_by_other = false;
        if (tag.info().unique) {
          VND_ASSIGN_OR_RETURN(std::optional<IndexEntry> e, tag.SeekGE(c.old_key, 0));
          held_by_other = e && tag.Compare(e->key, c.old_key) == 0;
        }
        if (!held_by_other) {
          return Corrupt(alias_ + ": index tag " + tag.info().name +
                         " has no entry for record " + std::to_string(recno) +
                         " (index and table disagree; the index is rebuilt)");
        }
      } else if (!s.ok()) {
        return s;
      }
    }
    if (c.add) {
      if (tag.info().unique) {
        VND_ASSIGN_OR_RETURN(std::optional<IndexEntry> e, tag.SeekGE(c.new_key, 0));
        if (e && tag.Compare(e->key, c.new_key) == 0) continue;
      }
      VND_RETURN_IF_ERROR(tag.Insert(c.new_key, recno));
    }
  }
  return {};
}

Status WorkArea::WriteWithKeys(uint32_t recno, const Record* before,
                               const Record& after,
                               const std::function<Status()>& write) {
  if (orders_.empty()) return write();
  // Keys first: an expression that fails changes nothing on disk.
  std::vector<KeyChange> changes;
  VND_RETURN_IF_ERROR(KeyChanges(before, after, recno, &changes));
  // The record is written inside the update, so the mark of the change is
  // on the index files before the table changes and off only after the
  // last index page: a writer killed in between leaves the mark.
  return WithIndexLock(true, [&]() -> Status {
    VND_RETURN_IF_ERROR(write());
    return ApplyKeyChanges(changes, recno);
  });
}

Status IndexTag::BuildStream(
    const std::function<Result<bool>(IndexEntry&)>& next) {
  std::vector<IndexEntry> entries;
  std::set<std::string> seen;  // unique: the first record of each key
  IndexEntry e;
  for (;;) {
    VND_ASSIGN_OR_RETURN(bool more, next(e));
    if (!more) break;
    if (info().unique && !seen.insert(e.key).second) continue;
    entries.push_back(e);
  }
  return Build(std::move(entries));
}

Status WorkArea::FillOrder(Order& o, const OrderSpec* spec) {
  VND_RETURN_IF_ERROR(table_->RefreshCount().status());
  const uint32_t n = table_->record_count();
  const size_t len = table_->layout().record_len;
  // Records are read in blocks of about 256 KiB, each block in one read.
  const uint32_t per_block =
      static_cast<uint32_t>(std::max<size_t>(1, (size_t{256} << 10) / len));
  std::string block;
  uint32_t block_first = 1, block_n = 0;
  uint32_t i = 0;
  // One record and the entry's key keep their buffers from record to
  // record: the walk allocates nothing per record.
  Record r;
  const bool report = spec != nullptr && spec->records_read;
  const uint32_t every = report ? std::max<uint32_t>(1, spec->records_per_report) : 1;
  return o.tag->BuildStream([&](IndexEntry& e) -> Result<bool> {
    for (;;) {
      // Each count of records read comes here once.
      if (report && i != 0 && i % every == 0) spec->records_read(i, n);
      if (i >= n) return false;
      ++i;
      if (i >= block_first + block_n) {
        block_first = i;
        block_n = std::min(per_block, n - i + 1);
        VND_RETURN_IF_ERROR(table_->ReadRecords(i, block_n, &block));
      }
      r.Assign(&table_->layout(),
               std::string_view(block).substr(size_t{i - block_first} * len, len));
      bool in;
      VND_RETURN_IF_ERROR(KeyOf(o, r, i, &in, &e.key));
      if (!in) continue;
      e.recno = i;
      return true;
    }
  });
}

Status WorkArea::BuildOrder(Order& o) {
  return WithIndexLock(true, [&]() -> Status { return FillOrder(o); });
}

Result<bool> WorkArea::InScope(const Order& o, std::string_view key) const {
  auto cmp = [&](const std::string& bound) {
    return o.tag->Compare(key.substr(0, bound.size()), bound);
  };
  std::optional<std::string> lo = o.scope_top, hi = o.scope_bottom;
  if (lo && hi && o.tag->Compare(*lo, *hi) > 0) std::swap(lo, hi);
  if (lo && cmp(*lo) < 0) return false;
  if (hi && cmp(*hi) > 0) return false;
  return true;
}

Status WorkArea::Walk(Order& o, IndexEntry* e, bool asc_next) {
  for (;;) {
    if (!e) return FreshPhantom();
    if (o.scope_top || o.scope_bottom) {
      VND_ASSIGN_OR_RETURN(bool in_scope, InScope(o, e->key));
      if (!in_scope) return FreshPhantom();
    }
    if (e->recno > table_->record_count()) {
      // The key names a record another user appended after the count was
      // read (the index is changed after the record is on disk).
      VND_RETURN_IF_ERROR(table_->RefreshCount().status());
    }
    if (e->recno >= 1 && e->recno <= table_->record_count()) {
      VND_RETURN_IF_ERROR(LoadRecord(e->recno));
      VND_ASSIGN_OR_RETURN(bool vis, Visible());
      if (vis) {
        cur_key_.assign(e->key);
        cur_key_valid_ = Controlling() == &o;
        return {};
      }
    }
    VND_ASSIGN_OR_RETURN(bool more, o.tag->Step(*e, asc_next));
    if (!more) e = nullptr;
  }
}

// The order's spare key buffer, borrowed for one move and given back.
class SpareEntry {
 public:
  explicit SpareEntry(Order& o) : o_(o), e_(std::move(o.spare)) {}
  ~SpareEntry() { o_.spare = std::move(e_); }
  IndexEntry& operator*() { return e_; }
  IndexEntry* get() { return &e_; }

 private:
  Order& o_;
  IndexEntry e_;
};

Status WorkArea::OrderSeekFirst(bool from_top) {
  Order& o = *Controlling();
  SpareEntry e(o);
  // Captures of at most two pointers stay inside the std::function: no
  // allocation per move.
  struct Move {
    Order& o;
    IndexEntry& e;
    bool from_top;
  } m{o, *e, from_top};
  return WithIndexRead([this, &m]() -> Status {
    Order& o = m.o;
    std::optional<std::string> lo = o.scope_top, hi = o.scope_bottom;
    if (lo && hi && o.tag->Compare(*lo, *hi) > 0) std::swap(lo, hi);
    bool asc_next = m.from_top != o.descending;
    bool found;
    if (asc_next) {
      if (lo) {
        VND_ASSIGN_OR_RETURN(found, o.tag->SeekGEInto(*lo, 0, m.e));
      } else {
        VND_ASSIGN_OR_RETURN(auto f, o.tag->First());
        if ((found = f.has_value())) m.e = std::move(*f);
      }
    } else {
      if (hi) {
        VND_ASSIGN_OR_RETURN(found, o.tag->SeekLEInto(*hi, UINT32_MAX, m.e));
      } else {
        VND_ASSIGN_OR_RETURN(auto l, o.tag->Last());
        if ((found = l.has_value())) m.e = std::move(*l);
      }
    }
    return Walk(o, found ? &m.e : nullptr, asc_next);
  });
}

Status WorkArea::OrderSkip(long n) {
  Order& o = *Controlling();
  bool forward = n > 0;
  long steps = forward ? n : -n;
  for (long i = 0; i < steps; ++i) {
    if (eof_) {
      if (forward) return {};
      VND_RETURN_IF_ERROR(OrderSeekFirst(false));
      if (eof_) {
        bof_ = true;
        return {};
      }
      continue;
    }
    VND_RETURN_IF_ERROR(KnowCurrentKey(o));
    SpareEntry cur(o);
    struct Move {
      Order& o;
      IndexEntry& e;
      uint32_t from;
      bool asc_next;
    } m{o, *cur, recno_, forward != o.descending};
    VND_RETURN_IF_ERROR(WithIndexRead([this, &m]() -> Status {
      // Steps from the current entry on every attempt (a read repeated
      // under the index lock starts over).
      m.e.key.assign(cur_key_);
      m.e.recno = m.from;
      VND_ASSIGN_OR_RETURN(bool more, m.o.tag->Step(m.e, m.asc_next));
      return Walk(m.o, more ? &m.e : nullptr, m.asc_next);
    }));
    if (eof_ && !forward) {
      // Ran off the top: stay on the first record of the order.
      VND_RETURN_IF_ERROR(OrderSeekFirst(true));
      bof_ = true;
      return {};
    }
  }
  return {};
}

Result<std::string> WorkArea::EncodeSeekKey(const Order& o,
                                            const expr::Value& v,
                                            bool* is_prefix) const {
  const TagInfo& info = o.info();
  *is_prefix = false;
  switch (info.key_type) {
    case 'C': {
      if (!v.is_text()) break;
      std::string s = v.text();
      if (static_cast<int>(s.size()) > info.key_len) s.resize(info.key_len);
      *is_prefix = static_cast<int>(s.size()) < info.key_len;
      return s;
    }
    case 'N':
      if (!v.is_number()) break;
      return EncodeNumberKey(v.number());
    case 'D':
      if (!v.is_date()) break;
      return EncodeNumberKey(static_cast<double>(v.date().julian()));
    case 'L':
      if (!v.is_logical()) break;
      return std::string(v.logical() ? "T" : "F");
  }
  return InvalidArgument(std::string("seek key of type ") + v.TypeName() +
                         " does not match order " + info.name);
}

Status WorkArea::Seek(const expr::Value& value, bool soft, bool last) {
  VND_RETURN_IF_ERROR(FlushRecord());
  // The count is re-read where a key names a record past it, and at EOF.
  Order* op = Controlling();
  if (op == nullptr) return InvalidArgument(alias_ + ": seek without an order");
  Order& o = *op;
  bool prefix;
  VND_ASSIGN_OR_RETURN(std::string key, EncodeSeekKey(o, value, &prefix));
  bof_ = false;
  found_ = false;
  auto attempt = [&](bool want_last) -> Status {
    SpareEntry e(o);
    struct Move {
      Order& o;
      IndexEntry& e;
      const std::string& key;
      bool start_low;
    } m{o, *e, key, want_last == o.descending};
    return WithIndexRead([this, &m]() -> Status {
      bool found;
      if (m.start_low) {
        VND_ASSIGN_OR_RETURN(found, m.o.tag->SeekGEInto(m.key, 0, m.e));
      } else {
        VND_ASSIGN_OR_RETURN(found,
                             m.o.tag->SeekLEInto(m.key, UINT32_MAX, m.e));
      }
      return Walk(m.o, found ? &m.e : nullptr, m.start_low);
    });
  };
  VND_RETURN_IF_ERROR(attempt(last));
  found_ = !eof_ && KeyMatches(cur_key_, key);
  if (!found_ && last) {
    VND_RETURN_IF_ERROR(attempt(false));
    found_ = !eof_ && KeyMatches(cur_key_, key);
  }
  if (!found_ && !soft) VND_RETURN_IF_ERROR(FreshPhantom());
  return AfterMove();
}

Status WorkArea::SetScope(const expr::Value& top, const expr::Value& bottom) {
  Order* o = Controlling();
  if (o == nullptr) return InvalidArgument(alias_ + ": scope without an order");
  bool prefix;
  if (top.is_nil()) {
    o->scope_top.reset();
  } else {
    VND_ASSIGN_OR_RETURN(std::string k, EncodeSeekKey(*o, top, &prefix));
    o->scope_top = k;
  }
  if (bottom.is_nil()) {
    o->scope_bottom.reset();
  } else {
    VND_ASSIGN_OR_RETURN(std::string k, EncodeSeekKey(*o, bottom, &prefix));
    o->scope_bottom = k;
  }
  return {};
}

Status WorkArea::ClearScope() {
  Order* o = Controlling();
  if (o != nullptr) {
    o->scope_top.reset();
    o->scope_bottom.reset();
  }
  return {};
}

Status WorkArea::SetDescending(bool d) {
  Order* o = Controlling();
  if (o == nullptr) return InvalidArgument(alias_ + ": no controlling order");
  o->descending = d;
  return {};
}

bool WorkArea::descending() const {
  Order* o = Controlling();
  return o != nullptr && o->descending;
}

// --------------------------------------------------------------- counting

Result<uint32_t> WorkArea::OrdKeyCount() {
  VND_RETURN_IF_ERROR(FlushRecord());
  VND_RETURN_IF_ERROR(table_->RefreshCount().status());
  Order* op = Controlling();
  if (op == nullptr) return table_->record_count();
  Order& o = *op;
  uint32_t count = 0;
  VND_RETURN_IF_ERROR(WithIndexLock(false, [&]() -> Status {
    std::optional<IndexEntry> e;
    if (o.scope_top || o.scope_bottom) {
      std::optional<std::string> lo = o.scope_top, hi = o.scope_bottom;
      if (lo && hi && o.tag->Compare(*lo, *hi) > 0) std::swap(lo, hi);
      if (lo) {
        VND_ASSIGN_OR_RETURN(e, o.tag->SeekGE(*lo, 0));
      } else {
        VND_ASSIGN_OR_RETURN(e, o.tag->First());
      }
    } else if (filter_.empty() && !set_->hide_deleted()) {
      VND_ASSIGN_OR_RETURN(count, o.tag->KeyCount());
      return Status();
    } else {
      VND_ASSIGN_OR_RETURN(e, o.tag->First());
    }
    Record r;
    for (; e; ) {
      VND_ASSIGN_OR_RETURN(bool in, InScope(o, e->key));
      if (!in) {
        if (o.scope_bottom || o.scope_top) {
          // Past the high bound: done (entries below the low bound were
          // skipped by the seek).
          break;
        }
      }
      if (e->recno >= 1 && e->recno <= table_->record_count()) {
        VND_RETURN_IF_ERROR(table_->ReadRecord(e->recno, &r));
        VND_ASSIGN_OR_RETURN(bool vis, VisibleRec(r, e->recno));
        if (vis) ++count;
      }
      VND_ASSIGN_OR_RETURN(e, o.tag->Next(*e));
    }
    return Status();
  }));
  return count;
}

Result<uint32_t> WorkArea::OrdKeyNo() {
  VND_RETURN_IF_ERROR(FlushRecord());
  if (eof_) return uint32_t{0};
  Order* op = Controlling();
  if (op == nullptr) return recno_;
  Order& o = *op;
  std::string key;
  VND_RETURN_IF_ERROR(CurrentKey(&key));
  uint32_t pos = 0;
  VND_RETURN_IF_ERROR(WithIndexLock(false, [&]() -> Status {
    IndexEntry cur{key, recno_};
    bool asc_next = !o.descending;
    // Count visible entries from the current one back to the top.
    std::optional<IndexEntry> e = cur;
    Record r;
    while (e) {
      VND_ASSIGN_OR_RETURN(bool in, InScope(o, e->key));
      if (!in) break;
      if (e->recno >= 1 && e->recno <= table_->record_count()) {
        VND_RETURN_IF_ERROR(table_->ReadRecord(e->recno, &r));
        VND_ASSIGN_OR_RETURN(bool vis, VisibleRec(r, e->recno));
        if (vis) ++pos;
      }
      if (asc_next) {
        VND_ASSIGN_OR_RETURN(e, o.tag->Prev(*e));
      } else {
        VND_ASSIGN_OR_RETURN(e, o.tag->Next(*e));
      }
    }
    return Status();
  }));
  return pos;
}

// ------------------------------------------------ estimates (scroll bars)

Result<bool> WorkArea::ScopeEnds(Order& o, IndexEntry* low, IndexEntry* high) {
  std::optional<std::string> lo = o.scope_top, hi = o.scope_bottom;
  if (lo && hi && o.tag->Compare(*lo, *hi) > 0) std::swap(lo, hi);
  bool found;
  if (lo) {
    VND_ASSIGN_OR_RETURN(found, o.tag->SeekGEInto(*lo, 0, *low));
  } else {
    VND_ASSIGN_OR_RETURN(auto f, o.tag->First());
    if ((found = f.has_value())) *low = std::move(*f);
  }
  if (!found) return false;
  VND_ASSIGN_OR_RETURN(bool in, InScope(o, low->key));
  if (!in) return false;
  if (hi) {
    VND_ASSIGN_OR_RETURN(found, o.tag->SeekLEInto(*hi, UINT32_MAX, *high));
  } else {
    VND_ASSIGN_OR_RETURN(auto l, o.tag->Last());
    if ((found = l.has_value())) *high = std::move(*l);
  }
  return found;
}

Result<bool> WorkArea::EntryVisible(const IndexEntry& e, Record* scratch) {
  if (e.recno > table_->record_count()) {
    // A record another user appended after the count was read.
    VND_RETURN_IF_ERROR(table_->RefreshCount().status());
  }
  if (e.recno < 1 || e.recno > table_->record_count()) return false;
  if (!set_->hide_deleted() && filter_.empty()) return true;
  VND_RETURN_IF_ERROR(table_->ReadRecord(e.recno, scratch));
  return VisibleRec(*scratch, e.recno);
}

Result<bool> WorkArea::CountAlong(Order& o, IndexEntry e, bool include,
                                  bool asc_next, uint32_t max_entries,
                                  uint32_t max_visible, uint32_t* visible) {
  *visible = 0;
  Record scratch;
  bool scoped = o.scope_top || o.scope_bottom;
  for (uint32_t read = 0;;) {
    if (!include) {
      VND_ASSIGN_OR_RETURN(bool more, o.tag->Step(e, asc_next));
      if (!more) return true;
    }
    include = false;
    if (scoped) {
      VND_ASSIGN_OR_RETURN(bool in, InScope(o, e.key));
      if (!in) return true;
    }
    VND_ASSIGN_OR_RETURN(bool vis, EntryVisible(e, &scratch));
    if (vis && ++*visible >= max_visible) return false;
    if (++read >= max_entries) return false;
  }
}

Result<uint32_t> WorkArea::OrdKeyCountEstimate(bool* exact) {
  VND_RETURN_IF_ERROR(table_->RefreshCount().status());
  if (exact != nullptr) *exact = true;
  Order* op = Controlling();
  if (op == nullptr) return table_->record_count();
  Order& o = *op;
  uint32_t count = 0;
  bool whole = true;
  VND_RETURN_IF_ERROR(WithIndexRead([&]() -> Status {
    count = 0;
    whole = true;
    IndexEntry low, high;
    VND_ASSIGN_OR_RETURN(bool any, ScopeEnds(o, &low, &high));
    if (!any) return Status();
    uint32_t visible = 0;
    VND_ASSIGN_OR_RETURN(whole, CountAlong(o, low, true, true, kKeyWalk,
                                           UINT32_MAX, &visible));
    count = visible;
    if (whole) return Status();
    VND_ASSIGN_OR_RETURN(uint32_t from, o.tag->EstimatedPosition(low));
    VND_ASSIGN_OR_RETURN(uint32_t to, o.tag->EstimatedPosition(high));
    if (to >= from) count = std::max(count, to - from + 1);
    if (to >= from && to - from + 1 <= kExactCount) {
      // Small enough to count at once: the walk, bounded in case the pages
      // told too few entries, gives the exact figure.
      VND_ASSIGN_OR_RETURN(whole, CountAlong(o, low, true, true,
                                             2 * kExactCount, UINT32_MAX,
                                             &visible));
      if (whole) count = visible;
    }
    return Status();
  }));
  if (exact != nullptr) *exact = whole;
  return count;
}

Result<uint32_t> WorkArea::OrdKeyNoEstimate(uint32_t count) {
  if (eof_ || count == 0) return uint32_t{0};
  Order* op = Controlling();
  if (op == nullptr) {
    VND_ASSIGN_OR_RETURN(KeyEnds ends, OrdKeyEnds());
    return static_cast<uint32_t>(
        PinnedPosition(recno_, count, ends.first, ends.last));
  }
  Order& o = *op;
  VND_RETURN_IF_ERROR(KnowCurrentKey(o));
  long position = 0;
  VND_RETURN_IF_ERROR(WithIndexRead([&]() -> Status {
    const IndexEntry cur{cur_key_, recno_};
    // The top of the order is the tag's low end, or its high end when the
    // order runs backwards.
    const bool to_top = o.descending;
    uint32_t before = 0, after = 0;
    VND_ASSIGN_OR_RETURN(bool top_near,
                         CountAlong(o, cur, false, to_top, kKeyWalk, UINT32_MAX,
                                    &before));
    VND_ASSIGN_OR_RETURN(bool end_near,
                         CountAlong(o, cur, false, !to_top, kKeyWalk,
                                    UINT32_MAX, &after));
    long estimate;
    if (top_near) {
      estimate = static_cast<long>(before) + 1;
    } else if (end_near) {
      estimate = static_cast<long>(count) - static_cast<long>(after);
    } else {
      IndexEntry low, high;
      VND_ASSIGN_OR_RETURN(bool any, ScopeEnds(o, &low, &high));
      estimate = 2;
      if (any) {
        VND_ASSIGN_OR_RETURN(uint32_t from, o.tag->EstimatedPosition(low));
        VND_ASSIGN_OR_RETURN(uint32_t to, o.tag->EstimatedPosition(high));
        VND_ASSIGN_OR_RETURN(uint32_t at, o.tag->EstimatedPosition(cur));
        bool counted = false;
        if (to >= from && to - from + 1 <= kExactCount) {
          // A small order: the visible keys before the record, counted.
          VND_ASSIGN_OR_RETURN(counted,
                               CountAlong(o, cur, false, to_top,
                                          2 * kExactCount, UINT32_MAX,
                                          &before));
          if (counted) estimate = static_cast<long>(before) + 1;
        }
        if (!counted && to > from) {
          double share = (static_cast<double>(at) - from) / (to - from);
          if (o.descending) share = 1 - share;
          estimate = 1 + std::lround(share * (static_cast<double>(count) - 1));
        }
      }
    }
    position = PinnedPosition(estimate, count, top_near && before == 0,
                              end_near && after == 0);
    return Status();
  }));
  return static_cast<uint32_t>(position);
}

Result<bool> WorkArea::VisibleBesideInRecordOrder(bool after) {
  Record scratch;
  for (uint32_t k = 1; k <= kKeyWalk; ++k) {
    uint32_t r;
    if (after) {
      r = recno_ + k;
      if (r > table_->record_count()) {
        VND_RETURN_IF_ERROR(table_->RefreshCount().status());
        if (r > table_->record_count()) return false;
      }
    } else {
      if (k >= recno_) return false;
      r = recno_ - k;
    }
    VND_ASSIGN_OR_RETURN(bool vis, EntryVisible(IndexEntry{{}, r}, &scratch));
    if (vis) return true;
  }
  return true;  // none within the walk: taken as not an end
}

Result<WorkArea::KeyEnds> WorkArea::OrdKeyEnds() {
  KeyEnds ends;
  if (eof_) return ends;
  Order* op = Controlling();
  if (op == nullptr) {
    VND_ASSIGN_OR_RETURN(bool before, VisibleBesideInRecordOrder(false));
    VND_ASSIGN_OR_RETURN(bool after, VisibleBesideInRecordOrder(true));
    ends.first = !before;
    ends.last = !after;
    return ends;
  }
  Order& o = *op;
  VND_RETURN_IF_ERROR(KnowCurrentKey(o));
  VND_RETURN_IF_ERROR(WithIndexRead([&]() -> Status {
    const IndexEntry cur{cur_key_, recno_};
    uint32_t seen = 0;
    VND_ASSIGN_OR_RETURN(ends.first, CountAlong(o, cur, false, o.descending,
                                                kKeyWalk, 1, &seen));
    VND_ASSIGN_OR_RETURN(ends.last, CountAlong(o, cur, false, !o.descending,
                                               kKeyWalk, 1, &seen));
    return Status();
  }));
  return ends;
}

Result<expr::Value> WorkArea::OrdKeyVal() {
  Order* o = Controlling();
  if (o == nullptr || eof_) return expr::Value();
  std::string key;
  VND_RETURN_IF_ERROR(CurrentKey(&key));
  return KeyToValue(key, o->info().key_type);
}

// ------------------------------------------------------- order management

std::string WorkArea::OrdName(int n) const {
  if (n == 0) n = order_;
  if (n <= 0 || n > static_cast<int>(orders_.size())) return "";
  return orders_[n - 1]->info().name;
}

std::string WorkArea::OrdKey(int n) const {
  if (n == 0) n = order_;
  if (n <= 0 || n > static_cast<int>(orders_.size())) return "";
  return orders_[n - 1]->info().key_expr;
}

std::string WorkArea::OrdFor(int n) const {
  if (n == 0) n = order_;
  if (n <= 0 || n > static_cast<int>(orders_.size())) return "";
  return orders_[n - 1]->info().for_expr;
}

std::string WorkArea::OrdBag(int n) const {
  if (n == 0) n = order_;
  if (n <= 0 || n > static_cast<int>(orders_.size())) return "";
  return bags_[orders_[n - 1]->bag].bag->path();
}

Status WorkArea::SetOrder(int n) {
  if (n < 0 || n > static_cast<int>(orders_.size())) {
    return NotFound(alias_ + ": no order number " + std::to_string(n));
  }
  VND_RETURN_IF_ERROR(FlushRecord());
  order_ = n;
  cur_key_valid_ = false;
  return {};
}

Status WorkArea::SetOrder(std::string_view tag) {
  std::string want = base::Upper(tag);
  for (size_t i = 0; i < orders_.size(); ++i) {
    if (orders_[i]->info().name == want) return SetOrder(static_cast<int>(i) + 1);
  }
  return NotFound(alias_ + ": no order " + want);
}

Result<int> WorkArea::OpenBag(const std::string& path, bool create,
                              bool temporary) {
  for (size_t i = 0; i < bags_.size(); ++i) {
    if (base::Upper(bags_[i].bag->path()) == base::Upper(path)) {
      return static_cast<int>(i);
    }
  }
  IndexFactory& f = set_->index_factory();
  // Opened under the index lock (shared), so a bag found half-changed was
  // left so by a writer that died; the first use rebuilds it. A bag with
  // entries past the end of the table (an index file left from a longer
  // table) is as damaged: it is marked so, or refused by a read-only open.
  auto checked_open = [&](const std::string& p) -> Result<std::unique_ptr<IndexBag>> {
    VND_ASSIGN_OR_RETURN(auto opened, f.Open(p, table_->read_only()));
    VND_ASSIGN_OR_RETURN(bool past, PastTheTable(*opened));
    if (past && table_->read_only()) {
      return Corrupt(p + ": index holds entries past the end of " + table_->path());
    }
    if (past) VND_RETURN_IF_ERROR(MarkDamaged(*opened));
    return opened;
  };
  auto open = [&](const std::string& p) -> Result<std::unique_ptr<IndexBag>> {
    if (index_lock_depth_ > 0) return checked_open(p);
    VND_RETURN_IF_ERROR(table_->LockIndex(false));
    Result<std::unique_ptr<IndexBag>> r = checked_open(p);
    Status u = table_->UnlockIndex();
    if (r.ok() && !u.ok()) return u;
    return r;
  };
  std::unique_ptr<IndexBag> bag;
  Result<std::string> found =
      temporary ? Result<std::string>(NotFound("")) : FindFileAnyCase(path);
  if (found.ok()) {
    VND_ASSIGN_OR_RETURN(bag, open(*found));
  } else {
    // The in-memory factory has no files: try it by name before creating.
    Result<std::unique_ptr<IndexBag>> opened =
        temporary ? Result<std::unique_ptr<IndexBag>>(NotFound(""))
                  : open(UpperBaseName(path));
    if (opened.ok()) {
      bag = std::move(*opened);
    } else if (create) {
      VND_ASSIGN_OR_RETURN(bag, f.Create(UpperBaseName(path)));
    } else {
      return NotFound("index file not found: " + path);
    }
  }
  bags_.push_back({std::move(bag), temporary});
  return static_cast<int>(bags_.size()) - 1;
}

Result<bool> WorkArea::PastTheTable(IndexBag& bag) {
  // A bag a dead writer left is rebuilt at its first use anyway, and one
  // whose pages cannot be read is left to the same checks as before.
  if (bag.HalfChanged()) return false;
  // Every change goes into all tags of the bag at once, and a tag without a
  // FOR condition that is not unique holds one entry per record: one such
  // tag tells whether the file was left from a longer table. The one with
  // the shortest key is counted, which reads the fewest pages; a bag of
  // FOR and unique tags alone has each of them counted.
  std::vector<IndexTag*> tags = bag.tags();
  IndexTag* plain = nullptr;
  for (IndexTag* t : tags) {
    const TagInfo& info = t->info();
    if (!info.for_expr.empty() || info.unique) continue;
    if (plain == nullptr || info.key_len < plain->info().key_len) plain = t;
  }
  if (plain != nullptr) tags = {plain};
  // Counted before the records: a record is appended before its keys, so
  // an index in step with its table never counts more.
  std::vector<uint32_t> counts;
  for (IndexTag* t : tags) {
    Result<uint32_t> n = t->KeyCount();
    if (!n.ok()) return n.status().code() == StatusCode::kCorrupt ? Result<bool>(false)
                                                                  : Result<bool>(n.status());
    counts.push_back(*n);
  }
  VND_ASSIGN_OR_RETURN(uint32_t records, table_->RefreshCount());
  for (uint32_t n : counts) {
    if (n > records) return true;
  }
  return false;
}

Status WorkArea::MarkDamaged(IndexBag& bag) {
  // The mark is a change left unfinished; a change needs the lock alone.
  const bool shared_held = index_lock_depth_ == 0;
  if (shared_held) {
    VND_RETURN_IF_ERROR(table_->UnlockIndex());
    VND_RETURN_IF_ERROR(table_->LockIndex(true));
  }
  Status s = bag.Refresh();
  if (s.ok()) s = bag.BeginUpdate();
  // The unfinished change reports itself as Corrupt: that is the mark.
  if (s.ok()) (void)bag.EndUpdate(false);
  if (s.ok() && !bag.HalfChanged()) s = Internal(bag.path() + ": index not marked");
  if (shared_held) {
    Status u = table_->UnlockIndex();
    if (u.ok()) u = table_->LockIndex(false);
    if (s.ok()) s = u;
  }
  return s;
}

Status WorkArea::AddBagOrders(int bag, const std::string& except_tag) {
  for (IndexTag* t : bags_[bag].bag->tags()) {
    if (t->info().name == except_tag) continue;
    auto o = std::make_unique<Order>();
    o->tag = t;
    o->bag = bag;
    o->descending = t->info().descending;
    VND_ASSIGN_OR_RETURN(o->key, expr::Expression::Compile(t->info().key_expr));
    if (!t->info().for_expr.empty()) {
      VND_ASSIGN_OR_RETURN(o->cond, expr::Expression::Compile(t->info().for_expr));
    }
    orders_.push_back(std::move(o));
  }
  return {};
}

Status WorkArea::OrdListAdd(const std::string& bag_path) {
  VND_RETURN_IF_ERROR(FlushRecord());
  std::string path = WithCdxExtension(set_->ResolvePath(bag_path));
  size_t before_bags = bags_.size();
  VND_ASSIGN_OR_RETURN(int bag, OpenBag(path, false, false));
  if (static_cast<size_t>(bag) < before_bags) return {};  // already open
  size_t first = orders_.size();
  Status s = AddBagOrders(bag, "");
  if (!s.ok()) {
    orders_.resize(first);
    bags_.pop_back();
    return s;
  }
  if (order_ == 0 && orders_.size() > first) {
    order_ = static_cast<int>(first) + 1;
    cur_key_valid_ = false;
  }
  // A bag a dead writer left half-changed is rebuilt now.
  return WithIndexLock(false, [] { return Status(); });
}

Status WorkArea::CloseOrders() {
  Status result;
  orders_.clear();
  order_ = 0;
  cur_key_valid_ = false;
  for (Bag& b : bags_) {
    std::string path = b.bag->path();
    Status s = b.bag->Flush();
    if (result.ok()) result = s;
    b.bag.reset();
    if (b.temporary) unlink(path.c_str());
  }
  bags_.clear();
  return result;
}

Status WorkArea::OrdBagClose(const std::string& bag_path) {
  VND_RETURN_IF_ERROR(FlushRecord());
  int bag = -1;
  for (size_t i = 0; i < bags_.size(); ++i) {
    if (bags_[i].bag->path() == bag_path) bag = static_cast<int>(i);
  }
  if (bag < 0) return NotFound(alias_ + ": no index file " + bag_path);
  const Order* controlling = Controlling();
  std::vector<std::unique_ptr<Order>> kept;
  int new_order = 0;
  for (auto& o : orders_) {
    if (o->bag == bag) continue;
    if (o->bag > bag) --o->bag;
    if (o.get() == controlling) new_order = static_cast<int>(kept.size()) + 1;
    kept.push_back(std::move(o));
  }
  orders_ = std::move(kept);
  order_ = new_order;
  cur_key_valid_ = false;
  Bag closing = std::move(bags_[bag]);
  bags_.erase(bags_.begin() + bag);
  Status result = closing.bag->Flush();
  closing.bag.reset();
  if (closing.temporary) unlink(bag_path.c_str());
  return result;
}

Status WorkArea::OrdListClear() {
  VND_RETURN_IF_ERROR(FlushRecord());
  return CloseOrders();
}

Status WorkArea::OrdCreate(const OrderSpec& spec) {
  return CreateOrder(spec, nullptr);
}

Status WorkArea::OrdCreateScoped(const OrderSpec& spec, std::string_view via,
                                 const expr::Value& prefix) {
  Order* walked = nullptr;
  for (auto& o : orders_) {
    if (o->info().name == base::Upper(via)) {
      walked = o.get();
      break;
    }
  }
  if (walked == nullptr) return NotFound(alias_ + ": no order " + std::string(via));
  if (!walked->info().for_expr.empty()) {
    return InvalidArgument("order " + walked->info().name +
                           " has a FOR condition: its keys miss records");
  }
  if (!spec.additive || base::Upper(spec.tag) == walked->info().name) {
    return InvalidArgument("order " + walked->info().name +
                           " would be closed by the order it builds");
  }
  bool is_prefix;
  VND_ASSIGN_OR_RETURN(std::string key, EncodeSeekKey(*walked, prefix, &is_prefix));
  FillScope scope{walked, std::move(key)};
  return CreateOrder(spec, &scope);
}

Status WorkArea::FillOrderScoped(Order& o, const FillScope& scope) {
  VND_RETURN_IF_ERROR(table_->RefreshCount().status());
  const uint32_t n = table_->record_count();
  // The walk gives the records in key order; a tag is built from them in
  // record order, as FillOrder gives them.
  std::vector<uint32_t> recnos;
  IndexEntry e;
  VND_ASSIGN_OR_RETURN(bool more, scope.via->tag->SeekGEInto(scope.prefix, 0, e));
  while (more && KeyMatches(e.key, scope.prefix)) {
    if (e.recno >= 1 && e.recno <= n) recnos.push_back(e.recno);
    VND_ASSIGN_OR_RETURN(more, scope.via->tag->Step(e, true));
  }
  std::sort(recnos.begin(), recnos.end());
  size_t next = 0;
  std::string image;
  Record r;
  return o.tag->BuildStream([&](IndexEntry& out) -> Result<bool> {
    while (next < recnos.size()) {
      const uint32_t recno = recnos[next++];
      VND_RETURN_IF_ERROR(table_->ReadRecords(recno, 1, &image));
      r.Assign(&table_->layout(), image);
      bool in;
      VND_RETURN_IF_ERROR(KeyOf(o, r, recno, &in, &out.key));
      if (!in) continue;
      out.recno = recno;
      return true;
    }
    return false;
  });
}

Status WorkArea::CreateOrder(const OrderSpec& spec, const FillScope* scope) {
  VND_RETURN_IF_ERROR(FlushRecord());
  std::string tag_name = base::Upper(spec.tag);
  if (tag_name.empty() || tag_name.size() > 10) {
    return InvalidArgument("bad tag name: " + spec.tag);
  }
  VND_ASSIGN_OR_RETURN(expr::Expression key, expr::Expression::Compile(spec.key));
  std::string for_text = spec.temporary && !spec.for_cond.empty()
                             ? BindPrivates(spec.for_cond, *this)
                             : spec.for_cond;
  expr::Expression cond;
  if (!for_text.empty()) {
    VND_ASSIGN_OR_RETURN(cond, expr::Expression::Compile(for_text));
  }
  // The key's type and length come from its value on the current record.
  VND_ASSIGN_OR_RETURN(expr::Value sample, Eval(key, &rec_, recno_));
  TagInfo info;
  info.name = tag_name;
  info.key_expr = spec.key;
  info.for_expr = for_text;
  info.unique = spec.unique;
  info.descending = spec.descending;
  if (sample.is_text()) {
    info.key_type = 'C';
    info.key_len = std::min<int>(static_cast<int>(sample.text().size()), kMaxKeyLen);
    if (info.key_len == 0) return InvalidArgument("empty index key: " + spec.key);
  } else if (sample.is_number()) {
    info.key_type = 'N';
    info.key_len = 8;
  } else if (sample.is_date()) {
    info.key_type = 'D';
    info.key_len = 8;
  } else if (sample.is_logical()) {
    info.key_type = 'L';
    info.key_len = 1;
  } else {
    return InvalidArgument("index key of type " + std::string(sample.TypeName()) +
                           ": " + spec.key);
  }
  if (!spec.additive) VND_RETURN_IF_ERROR(CloseOrders());

  std::string path;
  if (spec.temporary) {
    std::string dir = set_->temp_dir();
    if (dir.empty()) dir = getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
    VND_ASSIGN_OR_RETURN(path, ReserveTempBag(dir));
  } else if (spec.bag.empty()) {
    std::string t = table_->path();
    size_t dot = t.rfind('.');
    size_t slash = t.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
      t.resize(dot);
    }
    path = t + ".CDX";
  } else {
    path = WithCdxExtension(set_->ResolvePath(spec.bag));
  }
  size_t before_bags = bags_.size();
  VND_ASSIGN_OR_RETURN(int bag, OpenBag(path, true, spec.temporary));
  // Orders on a tag of the same name in this bag go; the tag is replaced.
  for (size_t i = 0; i < orders_.size();) {
    if (orders_[i]->bag == bag && orders_[i]->info().name == tag_name) {
      orders_.erase(orders_.begin() + i);
    } else {
      ++i;
    }
  }
  if (static_cast<size_t>(bag) >= before_bags) {
    VND_RETURN_IF_ERROR(AddBagOrders(bag, tag_name));
  }
  auto o = std::make_unique<Order>();
  o->bag = bag;
  o->key = std::move(key);
  o->cond = std::move(cond);
  o->descending = spec.descending;
  // The tag is added and filled inside one update of the bag: a writer
  // killed before the last page leaves the bag marked, never an empty tag
  // that looks complete.
  VND_RETURN_IF_ERROR(WithIndexLock(true, [&]() -> Status {
    VND_ASSIGN_OR_RETURN(o->tag, bags_[bag].bag->AddTag(info));
    return scope != nullptr ? FillOrderScoped(*o, *scope) : FillOrder(*o, &spec);
  }));
  orders_.push_back(std::move(o));
  order_ = static_cast<int>(orders_.size());
  cur_key_valid_ = false;
  return GoTop();
}

Status WorkArea::Reindex() {
  // A rebuild reads every record; a writer that changed a record between
  // our read and its own index update would leave a stale entry, so other
  // writers must be out: exclusive use or the file lock.
  if (!table_->exclusive() && !table_->HoldsFileLock()) {
    return Busy(alias_ + ": re-indexing needs exclusive use or the file lock");
  }
  VND_RETURN_IF_ERROR(FlushRecord());
  for (auto& o : orders_) VND_RETURN_IF_ERROR(BuildOrder(*o));
  cur_key_valid_ = false;
  return {};
}

}  // namespace vendarim::dbf
