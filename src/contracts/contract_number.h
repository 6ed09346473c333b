#pragma once
// Contract numbers and the contract behind them.
//
// A contract number is stored in five characters: the number as three
// digits followed by the two-digit year ("01224" is contract 012/24, shown
// with "@R 999/99"). Its key, under which every contract table is ordered,
// is the year followed by the number ("24012"), so contracts sort by year
// first.
//
//  - NormaliseContractNumber: what the user typed in the "999/99" entry
//    (the slash is part of the text) becomes the stored form: blanks are
//    removed, the digits before the slash are read as a number and written
//    as three digits, the last two characters are the year ("12/24",
//    " 12/24" -> "01224"; "5  /24" -> "00524"). The year is taken as typed.
//  - ContractKey: the key of a stored number (RIGHT(n,2)+LEFT(n,3)).
//  - SeekWinnerRow: positions EMP (the winner rows, tag CTR) on the first
//    winner row that carries the number; EMP stays in tag CTR.
//
// Read-only; no locks. Not thread-safe (one thread).

#include <string>
#include <string_view>

#include "dbf/work_area.h"

namespace vendarim::contracts {

std::string NormaliseContractNumber(std::string_view typed);
std::string ContractKey(std::string_view number);

bool SeekWinnerRow(dbf::WorkArea* emp, std::string_view number);

}  // namespace vendarim::contracts
