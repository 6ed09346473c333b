#pragma once
// The browser context that every routine called by a running browse reads:
// the lists the screen handed to NAVEGAR/NAVEGAR2 (titles, columns,
// pictures, validations, entry conditions, hints) and the appended flag.
//
// The browser pushes its context when it starts and pops it when it ends,
// so CurrentBrowserContext() is always the innermost running browser's
// (NAVEGAR2 inside NAVEGAR gives NAVEGAR2's). Outside any browser it is
// nullptr. Action routines (insert, edit, delete, print), validation and
// entry-condition texts, and bound keys all see the same context; there is
// no other channel for these lists.
//
// appended: true once a row entry of this browser appended a record (the
// default insert, or an action routine that appends and says so through
// MarkAppended()); screens that must remove rows abandoned before they are
// saved read it when the browse ends. It is never reset during a run.
//
// stores: per column, the screen's own write of a cell typed in this
// browser (the default edit and the row entry, ui/editing.h); a column
// whose entry is missing or empty is written under LOCKREG. A store gets
// the value typed and answers kStored (written), kKept (nothing written:
// the user gave a lock up) or kRefused (the value may not be stored: the
// cell is read again).
//
// Not thread-safe (one thread).

#include <functional>
#include <string>
#include <vector>

#include "expr/value.h"

namespace vendarim::ui {

enum class CellStore { kStored, kKept, kRefused };
using CellStoreFn = std::function<CellStore(const expr::Value &value)>;

struct BrowserContext {
  std::vector<std::string> titles;
  std::vector<std::string> columns;
  std::vector<std::string> pictures;
  std::vector<std::string> validations;
  std::vector<std::string> conditions;
  std::vector<std::string> hints;
  bool nested = false;
  bool appended = false;
  std::vector<CellStoreFn> stores;
};

// The innermost running browser's context, nullptr when none runs.
BrowserContext *CurrentBrowserContext();

// Sets the appended flag of the innermost running browser (no effect
// outside a browser).
void MarkAppended();

// The entry of a list, "" past its end (lists may be shorter than the
// columns).
std::string ContextAt(const std::vector<std::string> &list, int column);

// Pushes a browser's context for the lifetime of the scope.
class BrowserContextScope {
public:
  explicit BrowserContextScope(BrowserContext context);
  ~BrowserContextScope();
  BrowserContextScope(const BrowserContextScope &) = delete;
  BrowserContextScope &operator=(const BrowserContextScope &) = delete;
  BrowserContext &context();
};

} // namespace vendarim::ui
