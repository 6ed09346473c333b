#pragma once
// The read loop (READ) over the pending fields, and its settings.
//
// Fields are added with AddGet (the "@ ... GET" of a screen): the field is
// drawn at once and joins the pending list. Read() reads the pending list
// (which is then empty) from its first field: Up/Shift+Tab go to the
// previous field, Down/Tab/Enter to the next, Ctrl+Home to the first,
// PgUp/PgDn/Ctrl+W end the read keeping the values, Esc ends it (the field
// being edited is undone) when Settings().escape is on. Enter on the last
// field ends the read; Up on the first and Down on the last stay. A field
// whose WHEN is false is skipped in the direction of travel. A field is
// left only when its VALID is true (Esc leaves without validating); an
// impossible date keeps the field. With Settings().confirm on, typing into
// the last position does not leave the field (Enter is needed).
//
// Keys bound with term::Keyboard::SetKey fire while a field waits: the
// field's value is first taken into its variable, the routine runs, and the
// field is then redrawn from the variable.
//
// A read saves and restores the state of the read around it (active field,
// updated flag), so a VALID or a bound key may run a nested read; routines
// that build fields while others are pending set them aside with SavedGets.
// EndRead() (from a VALID, a WHEN or a bound routine) ends the running read
// after the current field, keeping the values.
//
// Text reaches the read through the routines GETACTIVE(), READVAR() and
// UPDATED() (RegisterReadRoutines).
//
// Not thread-safe (one thread).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "expr/registry.h"
#include "tui/get.h"

namespace vendarim::tui {

// Program-wide settings of the readers.
struct Settings {
  bool confirm = false;  // SET CONFIRM: Enter needed to leave a full field
  bool escape = true;    // SET ESCAPE: Esc ends a read
  bool wrap = false;     // SET WRAP: light-bar menus wrap around
  bool insert = false;   // insert mode of fields and the memo editor
};
Settings& TheSettings();

// Where the read writes each field's hint.
struct ReadOptions {
  int hint_row = -1;  // -1: no hint row
  int hint_left = 0;
  int hint_right = -1;  // -1: the last column
  std::string hint_colour = "W+/BG";
  bool hint_centre = false;
};

using GetList = std::vector<std::shared_ptr<Get>>;

// The pending fields of the current screen.
GetList& PendingGets();

// @ ... GET: takes the colours in force (unless the field has its own),
// draws the field and appends it to the pending list.
Get& AddGet(Get get);

// Reads the pending fields (see above) and empties the list. Returns
// UPDATED(): whether any field's value was changed.
bool Read(const ReadOptions& options = {});

// Sets the pending fields aside for its lifetime and puts them back after.
class SavedGets {
 public:
  SavedGets();
  ~SavedGets();
  SavedGets(const SavedGets&) = delete;
  SavedGets& operator=(const SavedGets&) = delete;

 private:
  GetList saved_;
};

// State of the running read (or of the last one, for Updated()).
bool Updated();
// Name of the active field (upper case as given), "" outside a read.
std::string ReadVar();
// The active field, nullptr outside a read.
Get* ActiveGet();
// Ends the running read after the current field; the values are kept.
void EndRead();

// The standard reader of a field, and its key handling: custom readers
// (Get::SetReader) use these. PreValidate evaluates WHEN (false: the exit
// state becomes kWhen); PostValidate assigns the buffer and evaluates VALID
// (it does not run for kEscape and reports true then).
void StandardReader(Get& get);
void ApplyKey(Get& get, int key);
bool PreValidate(Get& get);
bool PostValidate(Get& get);
// Reads one key for a field: bound keys run (value assigned first, field
// redrawn after) and come back as 0 so the reader ignores them.
int ReadFieldKey(Get& get);

// Where errors of condition texts go (default: standard error). The
// application installs its error dialog.
void SetErrorHandler(std::function<void(const Status&)> handler);
void ReportError(const Status& status);

// GETACTIVE(), READVAR(), UPDATED().
void RegisterReadRoutines(expr::Registry& registry);

}  // namespace vendarim::tui
