#pragma once
// ScreenRun<T>: the state of one run of a screen, owned by the screen's
// own function (a local it declares), and found by the routines that the
// screen's browse calls by name while it runs (its insert and balance
// routines) through ScreenRun<T>::Current(). Declaring a ScreenRun makes
// the given state the current one until the declaration's scope ends, also
// when the run ends early; a run inside a run of the same screen hides the
// outer one until it ends. Outside a run Current() is nullptr, and a
// routine called by name then does nothing.
//
// Not thread-safe (one thread).

namespace vendarim::contracts {

template <class T>
class ScreenRun {
 public:
  explicit ScreenRun(T& state) : outer_(current_) { current_ = &state; }
  ~ScreenRun() { current_ = outer_; }
  ScreenRun(const ScreenRun&) = delete;
  ScreenRun& operator=(const ScreenRun&) = delete;

  static T* Current() { return current_; }

 private:
  T* outer_;
  static inline T* current_ = nullptr;
};

}  // namespace vendarim::contracts
