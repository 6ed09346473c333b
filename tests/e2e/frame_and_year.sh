#!/usr/bin/env bash
# Row 1 and the stored working year with the real program in tmux on a fresh
# data folder: the settings form of the installation shows the installation's
# frame (row 1 names it); SUPERVISOR's first login, confirming the offered
# year, stores it in the new settings record; from the main menu, Auxiliares >
# Backup (keys 8 5) and Auxiliares > Restaura (keys 8 6) name themselves on
# row 1, not the main menu, while Auxiliares > Instituição (keys 8 4) keeps
# the main menu's frame over its 43-row form; "Exercício" confirmed
# unchanged keeps the year stored; a DISPENSA opened today then shows in
# Relatórios > Modalidades (the PDF read back with pdftotext), which selects
# by the stored year.
#   frame_and_year.sh BIN_DIR
set -euo pipefail
bin="$1"
e2e_name="e2e frame and year"
e2e_work="$(mktemp -d /tmp/vnd-e2e-frame-XXXXXX)"
. "$(dirname "$0")/lib.sh"
work="$e2e_work"
session="vnd-frame-$$"
cleanup() {
  tmux kill-session -t "$session" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/data" "$work/run" "$work/tmp"
cp "$bin/vendarim159" "$work/run/"
year="$(date +%Y)"

# row1: the screen name on row 1, without the blanks that centre it.
row1() { e2e_screen "$session" | sed -n 2p | sed 's/^ *//; s/ *$//'; }
expect_row1() {
  local got
  got="$(row1)"
  [ "$got" = "$1" ] || e2e_fail "row 1 reads '$got', not '$1'" "$session"
}
stored_year() {
  /usr/bin/python3 - "$work/data/UNIDADE.DBF" <<'PY'
import sys
from dbfread import DBF
rows = [r for r in DBF(sys.argv[1], encoding='cp850')]
print('|'.join(str(r['ANO']) for r in rows))
PY
}
menu() { e2e_wait_for "$session" "M E N U  P R I N C I P A L" 10; }

# ---- 1. The installation, SUPERVISOR's first login ------------------------
e2e_start "$session" "" \
  "cd '$work/run' && env VENDARIM='$work/data' TEMPQV='$work/tmp/' CUPS_SERVER=127.0.0.1:9 TERM=xterm ./vendarim159"
# The settings form keeps the installation's frame: row 1 names it.
e2e_wait_for "$session" "CNPJ DA INSTITUI" 60
expect_row1 "INSTALAÇÃO/CONFIGURAÇÃO DO SISTEMA"
e2e_install "$session"
e2e_wait_for "$session" "Usuário:" 60
e2e_first_login "$session" senha1  # the year offered, unchanged
e2e_wait_gone "$session" "ACESSO PERMITIDO" 5
# Boxes of the update check and the daily backup are closed on the way.
for _ in $(seq 1 600); do
  if e2e_screen "$session" | grep -qF "M E N U  P R I N C I P A L"; then break; fi
  if e2e_screen "$session" | grep -qE "Ok|OK"; then e2e_press_changing "$session" Enter 5; fi
  sleep 0.05
done
menu
e2e_wait_for "$session" " 8. Auxiliares" 5
[ "$(stored_year)" = "$year" ] || e2e_fail "stored year after login: '$(stored_year)'" "$session"

# ---- 2. Backup and restore name themselves on row 1 --------------------------
e2e_keys "$session" 8
e2e_wait_for "$session" " 5. Backup" 5
e2e_keys "$session" 5
e2e_wait_for "$session" " 1. Backup Local" 10
expect_row1 "BACKUP DO BANCO DE DADOS DO SISTEMA"
e2e_keys "$session" Escape
e2e_wait_gone "$session" " 1. Backup Local" 5
menu
expect_row1 "M E N U  P R I N C I P A L"
e2e_keys "$session" 8
e2e_wait_for "$session" " 6. Restaura" 5
e2e_keys "$session" 6
e2e_wait_for "$session" " 1. Restaura Backup Local" 10
expect_row1 "RESTAURAÇÃO DE BACKUPS"
e2e_keys "$session" Escape
e2e_wait_gone "$session" " 1. Restaura Backup Local" 5
menu

# ---- 2b. Auxiliares > Instituição keeps the main menu's frame ----------------
e2e_keys "$session" 8
e2e_wait_for "$session" " 4. Instituição" 5
e2e_keys "$session" 4
e2e_wait_for "$session" "LOG IN: SUPERVISOR" 10
expect_row1 "M E N U  P R I N C I P A L"
e2e_keys "$session" Escape
e2e_wait_gone "$session" "LOG IN: SUPERVISOR" 5
menu

# ---- 3. "Exercício" confirmed unchanged --------------------------------------
e2e_keys "$session" 7
e2e_wait_for "$session" "ANO DE TRABALHO: $year" 5
e2e_keys "$session" Enter
e2e_wait_gone "$session" "ANO DE TRABALHO:" 5
menu
[ "$(stored_year)" = "$year" ] || e2e_fail "stored year after Exercício: '$(stored_year)'" "$session"

# ---- 4. A DISPENSA opened today (Cadastro > Licitação) -----------------------
e2e_keys "$session" 1
e2e_wait_for "$session" " 1. Licitação" 5
e2e_keys "$session" 1
e2e_wait_for "$session" "CADASTRO DE ABERTURA DE LICITAÇÃO" 10
e2e_wait_for "$session" "Selecione a modalidade" 5
e2e_fill_dispensa "$session" CANETAS
e2e_keys "$session" PageDown
e2e_until_process_confirmation "$session"
e2e_keys "$session" S
e2e_wait_for "$session" "Selecione a modalidade" 10  # a new empty form
e2e_keys "$session" Escape
menu

# ---- 5. Relatórios > Modalidades to the PDF destination ----------------------
# No print scheduler answers (CUPS_SERVER names a closed port): the default
# destination is the program's own PDF, kept in the data folder's RELATORIOS.
e2e_keys "$session" 6
e2e_wait_for "$session" " 8. Modalidades" 5
e2e_keys "$session" 8
e2e_wait_for "$session" "PERÍODO DE REFERÊNCIA" 10
e2e_keys "$session" Enter Enter     # today to today
e2e_wait_for "$session" "2. IMPRIME NA PADRAO" 20
e2e_keys "$session" 2
pdf_text="$(e2e_pdf_text "$work/data/RELATORIOS" "Final do relatório.")"
grep -qF "Final do relatório." <<<"$pdf_text" || e2e_fail "no report PDF in $work/data/RELATORIOS" "$session"
grep -qF "RELATÓRIO SINTÉTICO POR MODALIDADES DE LICITAÇÃO DEFLAGRADOS NO PERÍODO" <<<"$pdf_text" \
  || e2e_fail "the report has no page: $pdf_text" "$session"
grep -qE "DISPENSA +Quantidade: 001" <<<"$pdf_text" \
  || e2e_fail "the DISPENSA is not counted: $pdf_text" "$session"
# The note stays until a key, which the menu would take, or a few seconds.
e2e_wait_for "$session" "Relatório gravado em $work/data/RELATORIOS/" 20
e2e_wait_gone "$session" "Relatório gravado em $work/data/RELATORIOS/" 15
e2e_wait_for "$session" "Total de modalidades deflagradas no período" 20
e2e_keys "$session" Escape
e2e_wait_gone "$session" " D. Sessão" 5
menu

# ---- 6. The exit --------------------------------------------------------------
e2e_keys "$session" Escape
e2e_wait_for "$session" "Você saiu do sistema." 20
e2e_wait_for "$session" "EXIT=0" 20
echo "e2e frame and year: ok"
