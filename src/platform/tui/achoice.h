#pragma once
// Pick list (ACHOICE): a list of texts in a rectangle with a light bar.
//
// Items are shown in the standard colour, the current one in the enhanced
// colour, items that cannot be chosen in the unselected colour (the bar
// passes over them). Up/Down, PgUp/PgDn, Home/End (first/last item),
// Ctrl+PgUp/Ctrl+PgDn move. Bound keys fire while it waits.
//
// Without a user routine: Enter chooses, Esc gives 0, a typed character
// moves to the next item that begins with it (case-insensitive), other keys
// are ignored.
//
// With a user routine: it is called with the mode, the current item
// (1-based) and the row of the bar inside the list (0-based), and answers
// with an action:
//   mode kIdle       no key is waiting (after every move)
//   mode kTop/kBottom a move ran into the first/last item
//   mode kException  a key the list does not handle (Enter, Esc, letters,
//                    anything but the movement keys); LastKey() tells it
//   mode kNoItem     no item can be chosen
// The actions are kAbort (end, result 0), kSelect (end, result the current
// item), kContinue, kGoto (move to the next item beginning with the last
// key's character, then go on).

#include <functional>
#include <string>
#include <vector>

namespace vendarim::tui {

enum class ChoiceMode : int {
  kIdle = 0,
  kTop = 1,
  kBottom = 2,
  kException = 3,
  kNoItem = 4,
};
enum class ChoiceAction : int {
  kAbort = 0,
  kSelect = 1,
  kContinue = 2,
  kGoto = 3,
};

using ChoiceRoutine =
    std::function<ChoiceAction(ChoiceMode mode, int item, int row)>;

struct ChoiceOptions {
  std::vector<bool> selectable;  // empty: every item can be chosen
  ChoiceRoutine routine;         // empty: the built-in keys above
  int initial = 1;               // item highlighted first
  int initial_row = -1;          // its row in the list; -1: as it falls
};

// Returns the chosen item (1-based) or 0.
int AChoice(int top, int left, int bottom, int right,
            const std::vector<std::string>& items,
            const ChoiceOptions& options = {});

}  // namespace vendarim::tui
