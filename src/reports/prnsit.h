#pragma once
// PRNSIT: the printed history of the process on which PRO stands, from the
// progress rows of POS in date and hour order (F2 of the progress history).
// Landscape, MAXPROW(.T.) rows a page; each new page closes the previous
// one through CABECALHO and repeats the heading block. A page takes rows
// while its footer still fits below them on the last printable row, where
// the last page's closing line stands. The days since the
// previous row and since the start are blank when either date is empty.
// POS is put back on the row it stood on.

#include "expr/registry.h"

namespace vendarim::reports {

void Prnsit();

// PRNSIT.
void RegisterPrnsit(expr::Registry& registry);

}  // namespace vendarim::reports
