/*
 * Keeps a stack of browser contexts: each BrowserContextScope pushes a heap copy of its context
 * and pops the last one when it ends, so scopes must end in reverse order of creation.
 * CurrentBrowserContext and MarkAppended act on the innermost entry.
 */
#include "ui/navegar_context.h"

#include <memory>
#include <utility>

namespace vendarim::ui {

namespace {

// Innermost last; unique_ptr keeps each context's address stable while
// nested browsers push theirs.
std::vector<std::unique_ptr<BrowserContext>> &Stack() {
  static std::vector<std::unique_ptr<BrowserContext>> stack;
  return stack;
}

} // namespace

BrowserContext *CurrentBrowserContext() {
  return Stack().empty() ? nullptr : Stack().back().get();
}

void MarkAppended() {
  if (BrowserContext *c = CurrentBrowserContext())
    c->appended = true;
}

// Columns count from 1, so column 2 of {"a","b"} gives "b"; 0, negatives and 3 give "".
std::string ContextAt(const std::vector<std::string> &list, int column) {
  if (column < 1 || static_cast<size_t>(column) > list.size())
    return "";
  return list[column - 1];
}

BrowserContextScope::BrowserContextScope(BrowserContext context) {
  Stack().push_back(std::make_unique<BrowserContext>(std::move(context)));
}

BrowserContextScope::~BrowserContextScope() { Stack().pop_back(); }

// Returns the innermost entry, which is this scope's own only while no inner scope is alive.
BrowserContext &BrowserContextScope::context() { return *Stack().back(); }

} // namespace vendarim::ui
