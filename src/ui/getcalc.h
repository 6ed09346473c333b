#pragma once
// GETCALC: a form-field reader for numbers typed from the right, as on a
// cash register: with "@E 99,999,999.99" holding 0,00, typing 1 2 3 shows
// 0,01, 0,12, 1,23; Backspace or Del drops the last digit again. A text
// field shifts left as digits enter at its end ("." once). A minus sign
// is refused with a beep and "Valor negativo não é aceito." on the message
// bar; the value stays as it was. Keys with a bound routine run it (value taken into the
// variable first, field redrawn after) and do nothing else.
//
// Set it as a field's reader: get.SetReader(GetCalc). Not thread-safe.

#include "tui/get.h"

namespace vendarim::ui {

void GetCalc(tui::Get& get);
// Applies one key to the field (GETCALCAPPLYKEY).
void GetCalcApplyKey(tui::Get& get, int key);

}  // namespace vendarim::ui
