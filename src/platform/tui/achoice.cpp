/*
 * Runs a pick list in a rectangle. A Chooser keeps the current item and the item shown on the top
 * row, fits the window to the current item and redraws after every change. It then waits for a key
 * until Enter, Esc or the user routine ends the list. Moves that run into an end, and keys the
 * list does not handle, go to the routine as modes. Apply turns the routine's answer into a
 * result, or into -1 to go on.
 */
#include "tui/achoice.h"

#include <algorithm>

#include "base/cp850.h"
#include "term/keys.h"
#include "term/terminal.h"

namespace vendarim::tui {

namespace {

class Chooser {
 public:
  // rows_ and width_ are at least 1 even when bottom or right lies before top or left. items and
  // options are held by reference, so they must outlive the Chooser, as they do inside AChoice.
  Chooser(int top, int left, int bottom, int right,
          const std::vector<std::string>& items, const ChoiceOptions& options)
      : top_(top), left_(left), rows_(std::max(bottom - top + 1, 1)),
        width_(std::max(right - left + 1, 1)), items_(items), opt_(options),
        n_(static_cast<int>(items.size())) {}

  int Run() {
    // With nothing to choose, the list is drawn once and the answer the routine gives for kNoItem
    // is ignored: the result is always 0.
    if (FirstSelectable() == 0) {
      Draw();
      if (opt_.routine) opt_.routine(ChoiceMode::kNoItem, 0, 0);
      return 0;
    }
    cur_ = std::clamp(opt_.initial, 1, n_);
    // An initial item that cannot be chosen moves to the next choosable one, or else to the
    // previous one.
    if (!Selectable(cur_)) cur_ = Next(cur_) ? Next(cur_) : Prev(cur_);
    if (opt_.initial_row >= 0) {
      // For example, item 10 with initial_row 3 in a five-row list puts item 7 on the top row; Fit
      // below may still move it to keep the window inside the list.
      first_ = std::max(cur_ - std::min(opt_.initial_row, rows_ - 1), 1);
    }
    term::Keyboard& kb = term::TheKeyboard();
    for (;;) {
      Fit();
      Draw();
      // kIdle is offered only when no key is already queued; a routine answer that does not end
      // the list is followed by a fresh Fit and Draw.
      if (opt_.routine && kb.NextKey() == 0) {
        int r = Apply(opt_.routine(ChoiceMode::kIdle, cur_, cur_ - first_));
        if (r >= 0) return r;
        Fit();
        Draw();
      }
      // Waits without a time-out, so bound keys fire inside this read before it returns.
      int key = kb.Inkey(0.0);
      ChoiceMode mode = ChoiceMode::kIdle;
      switch (key) {
        case term::kKeyUp:
          if (Prev(cur_)) cur_ = Prev(cur_); else mode = ChoiceMode::kTop;
          break;
        case term::kKeyDown:
          if (Next(cur_)) cur_ = Next(cur_); else mode = ChoiceMode::kBottom;
          break;
        case term::kKeyPgUp:
          if (!Prev(cur_)) {
            mode = ChoiceMode::kTop;
          } else {
            // Moves by up to one page of choosable items, stopping at the first one.
            for (int i = 0; i < rows_ && Prev(cur_); ++i) cur_ = Prev(cur_);
          }
          break;
        case term::kKeyPgDn:
          if (!Next(cur_)) {
            mode = ChoiceMode::kBottom;
          } else {
            for (int i = 0; i < rows_ && Next(cur_); ++i) cur_ = Next(cur_);
          }
          break;
        case term::kKeyHome:
        case term::kKeyCtrlPgUp:
          cur_ = FirstSelectable();
          break;
        case term::kKeyEnd:
        case term::kKeyCtrlPgDn:
          cur_ = LastSelectable();
          break;
        case 0:
          break;
        default:
          // With a routine, every key except the movement keys goes to it as kException, Enter and
          // Esc included.
          if (opt_.routine) {
            mode = ChoiceMode::kException;
          } else if (key == term::kKeyEnter) {
            return cur_;
          } else if (key == term::kKeyEsc) {
            return 0;
          } else if (key > 32 && key <= 255) {
            GotoLetter(static_cast<char>(key));
          }
          break;
      }
      if (mode != ChoiceMode::kIdle && opt_.routine) {
        Fit();
        Draw();
        int r = Apply(opt_.routine(mode, cur_, cur_ - first_));
        if (r >= 0) return r;
      }
    }
  }

 private:
  bool Selectable(int i) const {
    if (i < 1 || i > n_) return false;
    return opt_.selectable.empty() ||
           (i <= static_cast<int>(opt_.selectable.size()) &&
            opt_.selectable[i - 1]);
  }
  int Next(int i) const {
    for (int k = i + 1; k <= n_; ++k) if (Selectable(k)) return k;
    return 0;
  }
  int Prev(int i) const {
    for (int k = i - 1; k >= 1; --k) if (Selectable(k)) return k;
    return 0;
  }
  int FirstSelectable() const { return Selectable(1) ? 1 : Next(1); }
  int LastSelectable() const { return Selectable(n_) ? n_ : Prev(n_); }

  void Fit() {
    if (cur_ < first_) first_ = cur_;
    // Keeps cur_ inside the window, then clamps first_ so that the window never runs past the last
    // item. For example, 10 items in 4 rows with item 10 current give first_ 7; with fewer items
    // than rows, first_ is 1.
    if (cur_ >= first_ + rows_) first_ = cur_ - rows_ + 1;
    first_ = std::max(1, std::min(first_, std::max(n_ - rows_ + 1, 1)));
  }

  void Draw() {
    term::Screen& s = term::TheScreen();
    for (int r = 0; r < rows_; ++r) {
      int i = first_ + r;
      // Rows past the last item are drawn blank in the standard colour; every text is padded or
      // cut to width_.
      std::string text = i <= n_ ? items_[i - 1] : "";
      text.resize(width_, ' ');
      term::Attr attr = s.Colour(term::kStandard);
      if (i <= n_ && !Selectable(i)) attr = s.Colour(term::kUnselected);
      if (i == cur_) attr = s.Colour(term::kEnhanced);
      s.Say(top_ + r, left_, text, attr);
    }
    s.SetPos(top_ + cur_ - first_, left_);
  }

  void GotoLetter(char c) {
    char want = base::ToUpper(c);
    for (int k = 1; k <= n_; ++k) {
      // Searches from the item after cur_ and wraps around, so the current item is tried last:
      // with 5 items and cur_ 4 the order is 5, 1, 2, 3, 4.
      int i = (cur_ - 1 + k) % n_ + 1;
      const std::string& t = items_[i - 1];
      size_t p = t.find_first_not_of(' ');
      // Compares the first non-blank character, ignoring case; all-blank and unchoosable items are
      // skipped.
      if (Selectable(i) && p != std::string::npos &&
          base::ToUpper(t[p]) == want) {
        cur_ = i;
        return;
      }
    }
  }

  // -1 to go on, else the result of the list.
  int Apply(ChoiceAction action) {
    switch (action) {
      case ChoiceAction::kAbort: return 0;
      case ChoiceAction::kSelect: return cur_;
      case ChoiceAction::kGoto: {
        int key = term::TheKeyboard().LastKey();
        if (key > 32 && key <= 255) GotoLetter(static_cast<char>(key));
        return -1;
      }
      case ChoiceAction::kContinue: return -1;
    }
    return -1;
  }

  int top_, left_, rows_, width_;
  const std::vector<std::string>& items_;
  const ChoiceOptions& opt_;
  int n_;
  // 1-based index of the highlighted item.
  int cur_ = 1;
  // 1-based index of the item shown on the top row of the rectangle.
  int first_ = 1;
};

}  // namespace

int AChoice(int top, int left, int bottom, int right,
            const std::vector<std::string>& items,
            const ChoiceOptions& options) {
  return Chooser(top, left, bottom, right, items, options).Run();
}

}  // namespace vendarim::tui
