#pragma once
// The keyboard: a type-ahead buffer in front of the backend's keys, the last
// key read, and keys bound to routines.
//
// Inkey reads the next key: first from the type-ahead buffer (keys the
// program pushed), then from the backend. A key bound with SetKey fires its
// routine inside Inkey, wherever the program waits for a key, and Inkey then
// returns the key as well (0 still means "no key"). A routine never
// re-enters itself: while it runs, its own key reads as a plain key. Other
// bound keys still fire inside it.
//
// Waiting uses base::Clock: with a fixed clock the headless backend advances
// it instead of sleeping.
//
// While a read waits, a pending SIGHUP/SIGTERM runs the program's exit
// routine (signals.h).
//
// Not thread-safe: the main thread alone calls it.

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string_view>

#include "term/backend.h"
#include "term/keys.h"

namespace vendarim::term {

// A routine bound to a key; it receives the key.
using KeyHandler = std::function<void(int key)>;

enum class Hotkeys {
  kFire,    // bound keys run their routine (the normal case)
  kIgnore,  // the key is returned without running anything; callers that
            // must do something before the routine runs use RunBinding.
};

class Keyboard {
 public:
  // The backend must outlive the keyboard.
  explicit Keyboard(Backend& backend);

  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // Takes the next key without waiting; 0 when there is none.
  int Inkey(Hotkeys hotkeys = Hotkeys::kFire);
  // Waits for a key at most `seconds`; 0 (or less) waits for ever.
  // Returns 0 when the time ran out.
  int Inkey(double seconds, Hotkeys hotkeys = Hotkeys::kFire);

  // The last key Inkey returned (time-outs do not change it).
  int LastKey() const { return last_key_; }
  // The key the next Inkey would return, left in place; 0 when none.
  int NextKey();
  // Waits at most `seconds` (0 or less: for ever) until a key is there and
  // leaves it for the next Inkey; returns it, 0 when the time ran out. A
  // bound key does not fire here: it fires when it is read.
  int WaitNextKey(double seconds);

  // KEYBOARD: clears the type-ahead buffer and fills it with the bytes of a
  // code page 850 text.
  void Stuff(std::string_view cp850);
  // Appends one key code (any key, also function keys) to the buffer.
  void PutKey(int key);
  // Empties the buffer, including keys typed and not yet read.
  void Clear();
  // The keys in the type-ahead buffer (pushed or looked at, not yet read).
  const std::deque<int>& Buffered() const { return buffer_; }

  // Binds a routine to a key (an empty routine unbinds it) and returns the
  // routine bound before (empty when none), so a caller can put it back.
  KeyHandler SetKey(int key, KeyHandler handler);
  KeyHandler GetKey(int key) const;
  bool IsBound(int key) const { return bindings_.count(key) != 0; }
  // Runs the routine bound to `key` unless none is bound or it is already
  // running; returns whether it ran.
  bool RunBinding(int key);

 private:
  int Take(double seconds);  // < 0 for ever, 0 look, > 0 at most
  int Deliver(int key, Hotkeys hotkeys);

  Backend& backend_;
  std::deque<int> buffer_;
  int last_key_ = 0;
  std::map<int, KeyHandler> bindings_;
  std::set<int> running_;
};

}  // namespace vendarim::term
