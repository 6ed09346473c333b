/*
 * A key-reading layer over a Backend. Take reads from the type-ahead buffer first and from the
 * backend only when the buffer is empty, servicing pending signals around each backend wait.
 * Deliver notes the last key and fires a bound routine. NextKey and WaitNextKey peek by moving one
 * backend key into the buffer, so the following Inkey returns that key. RunBinding keeps a set of
 * running keys so a routine never re-enters itself.
 */
#include "term/keyboard.h"

#include "term/signals.h"

namespace vendarim::term {

Keyboard::Keyboard(Backend& backend) : backend_(backend) {}

int Keyboard::Take(double seconds) {
  ServicePendingSignal();
  if (!buffer_.empty()) {
    int key = buffer_.front();
    buffer_.pop_front();
    return key;
  }
  int key = backend_.ReadKey(seconds);
  ServicePendingSignal();
  return key;
}

// A time-out (0) changes neither LastKey nor runs any routine.
int Keyboard::Deliver(int key, Hotkeys hotkeys) {
  if (key == 0) return 0;
  last_key_ = key;
  if (hotkeys == Hotkeys::kFire) RunBinding(key);
  return key;
}

int Keyboard::Inkey(Hotkeys hotkeys) { return Deliver(Take(0), hotkeys); }

int Keyboard::Inkey(double seconds, Hotkeys hotkeys) {
  // Take treats 0 as a look, so a wait of 0 or less is mapped to -1, for ever.
  return Deliver(Take(seconds > 0 ? seconds : -1), hotkeys);
}

// Looks without waiting, and unlike Take services no signal.
int Keyboard::NextKey() {
  if (buffer_.empty()) {
    int key = backend_.ReadKey(0);
    if (key == 0) return 0;
    buffer_.push_back(key);
  }
  return buffer_.front();
}

int Keyboard::WaitNextKey(double seconds) {
  ServicePendingSignal();
  if (buffer_.empty()) {
    int key = backend_.ReadKey(seconds > 0 ? seconds : -1);
    ServicePendingSignal();
    if (key == 0) return 0;
    buffer_.push_back(key);
  }
  return buffer_.front();
}

void Keyboard::Stuff(std::string_view cp850) {
  // Clear also drains keys queued in the backend, so the stuffed text replaces all type-ahead.
  Clear();
  for (char c : cp850) buffer_.push_back(static_cast<unsigned char>(c));
}

void Keyboard::PutKey(int key) {
  if (key != 0) buffer_.push_back(key);
}

// Draining uses looks, so with a fixed clock a headless key scheduled later than now is not
// dropped.
void Keyboard::Clear() {
  buffer_.clear();
  // Keys typed ahead belong to the buffer too.
  while (backend_.ReadKey(0) != 0) {
  }
}

KeyHandler Keyboard::SetKey(int key, KeyHandler handler) {
  KeyHandler old = GetKey(key);
  if (handler) {
    bindings_[key] = std::move(handler);
  } else {
    bindings_.erase(key);
  }
  return old;
}

KeyHandler Keyboard::GetKey(int key) const {
  auto it = bindings_.find(key);
  return it == bindings_.end() ? KeyHandler() : it->second;
}

bool Keyboard::RunBinding(int key) {
  auto it = bindings_.find(key);
  if (it == bindings_.end() || running_.count(key)) return false;
  // A copy: the routine may rebind or unbind its own key while it runs.
  KeyHandler handler = it->second;
  running_.insert(key);
  // The guard's destructor removes the key from running_ even if the routine throws.
  struct Done {
    std::set<int>& running;
    int key;
    ~Done() { running.erase(key); }
  } done{running_, key};
  handler(key);
  return true;
}

}  // namespace vendarim::term
