#!/usr/bin/env bash
# Opening a tender process with the real program in tmux on a fresh data
# folder: SUPERVISOR logs in, Cadastro > Licitação, a DISPENSA with its
# object and estimate, two lots entered in the form's lots browse, "Sim";
# the tables hold the process, its first progress row and both lots. In
# Andamento > Licitação the process shows its first progress row and gets
# two more. The user leaves, comes back: the history shows all three rows,
# and the next opening proposes number 2 and shows none of process 1's
# lots; the first process is still there with its lots.
#   process_opening.sh BIN_DIR
set -euo pipefail
bin="$1"
e2e_name="e2e process opening"
e2e_work="$(mktemp -d /tmp/vnd-e2e-open-XXXXXX)"
. "$(dirname "$0")/lib.sh"
work="$e2e_work"
session="vnd-open-$$"
cleanup() { tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/data" "$work/run" "$work/tmp"
cp "$bin/vendarim159" "$work/run/"

start() {
  local fresh=yes
  [ -e "$work/data/UNIDADE.DBF" ] && fresh=no
  tmux kill-session -t "$session" 2>/dev/null || true
  e2e_start "$session" "" \
    "cd '$work/run' && env VENDARIM='$work/data' TEMPQV='$work/tmp/' TERM=xterm ./vendarim159"
  if [ "$fresh" = yes ]; then e2e_install "$session"; fi
  e2e_wait_for "$session" "Usuário:" 60
}
# login PASSWORD first|again, up to the main menu (boxes of the update
# check are closed on the way).
login() {
  e2e_text "$session" "SUPERVISO"; e2e_keys "$session" Enter
  e2e_wait_for "$session" "Senha..:" 5
  e2e_text "$session" "$1"; e2e_keys "$session" Enter
  if [ "$2" = first ]; then
    e2e_wait_for "$session" "Repita:" 5
    e2e_text "$session" "$1"; e2e_keys "$session" Enter
  fi
  e2e_wait_for "$session" "Exercício:" 5
  e2e_keys "$session" Enter
  e2e_wait_for "$session" "ACESSO PERMITIDO" 5
  e2e_keys "$session" Enter
  for _ in $(seq 1 60); do
    if e2e_screen "$session" | grep -qF "M E N U  P R I N C I P A L"; then break; fi
    if e2e_screen "$session" | grep -qE "Ok|OK"; then e2e_keys "$session" Enter; fi
    sleep 0.5
  done
  e2e_wait_for "$session" " 8. Auxiliares" 5
}
open_form() {
  e2e_keys "$session" 1
  e2e_wait_for "$session" " 1. Licitação" 5
  e2e_keys "$session" 1
  e2e_wait_for "$session" "CADASTRO DE ABERTURA DE LICITAÇÃO" 10
  e2e_wait_for "$session" "Selecione a modalidade" 5
}
# The progress history of DISPENSA 1 of this year (Andamento > Licitação).
open_history() {
  e2e_keys "$session" 2
  e2e_wait_for "$session" "Registra andamento da licitação, fase interna e externa." 5
  e2e_keys "$session" 1
  e2e_wait_for "$session" "ANDAMENTO DO PROCESSO DE LICITAÇÃO" 10
  e2e_wait_for "$session" "USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA" 5
  e2e_keys "$session" Enter
  e2e_wait_for "$session" "Número da licitação" 5
  e2e_text "$session" "1"; e2e_keys "$session" Enter Enter Enter
  e2e_wait_for "$session" "Andamento do Processo" 10
}
leave_history() {
  e2e_keys "$session" Escape        # the history
  e2e_wait_for "$session" "USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA" 5
  e2e_keys "$session" Escape        # the key entry
  e2e_wait_for "$session" "M E N U  P R I N C I P A L" 10
}
# add_row DOWNS SECTOR: a new row now, the stage DOWNS below the first of
# the list, the sector.
add_row() {
  e2e_keys "$session" IC
  e2e_wait_for "$session" "Data da movimentação ou estágio do processo" 5
  e2e_keys "$session" Enter
  e2e_wait_for "$session" "Hora da movimentação ou estágio do processo" 5
  e2e_keys "$session" Enter
  e2e_wait_for "$session" "Use <Espaço> e/ou cursor e selecione" 5
  e2e_keys "$session" Space
  e2e_wait_for "$session" "ATENDER CONDICIONANTES" 5
  for _ in $(seq 1 "$1"); do e2e_keys "$session" Down; done
  e2e_keys "$session" Enter
  e2e_wait_for "$session" "Setor responsável / local do processo" 5
  e2e_text "$session" "$2"; e2e_keys "$session" Enter
  e2e_wait_for "$session" "Local onde está guardado o processo" 5
  e2e_keys "$session" Escape
  e2e_wait_for "$session" "│ $2" 5
}
table() {  # python body over the rows `rows` of the table in $1
  /usr/bin/python3 - "$work/data/$1.DBF" "$2" <<'PY'
import sys
from dbfread import DBF
rows = [r for r in DBF(sys.argv[1], encoding='cp850')]
exec(sys.argv[2])
PY
}
year="$(date +%Y)"

# ---- 1. Open process 1 with two lots ---------------------------------------
start
login senha1 first
open_form
e2e_fill_dispensa "$session" CANETAS PAPEL
e2e_keys "$session" PageDown
# The activity group and subgroup were left empty: their checks say so (and
# offer the search, declined) until the confirmation asks.
e2e_until_process_confirmation "$session"
e2e_wait_for "$session" "Sim=Grava. Não=Corrige. Aborta=Descarta. Sai=sai do cadastro." 1
e2e_keys "$session" S
e2e_wait_for "$session" "Selecione a modalidade" 10  # a new empty form
e2e_keys "$session" Escape
e2e_wait_for "$session" "M E N U  P R I N C I P A L" 10

table PROCESSO "
live = [r for r in rows]
assert len(live) == 1, live
p = live[0]
assert p['MODALIDADE'].strip() == 'DISPENSA' and p['NUMERO'] == 1, p
assert p['ANO'] == '$year' and p['TRESULTADO'] == 6 and p['VALIDADE'] == 60, p
assert p['OBJETO'].strip() == 'CANETAS E PAPEL' and p['ESTIMADO'] == 2500, p
" || e2e_fail "process record" "$session"
table POSICAO "
assert len(rows) == 1, rows
assert rows[0]['HISTORICO'].strip() == 'AUTUAÇÃO DO PROCESSO LICITATÓRIO.', rows
assert rows[0]['NUMERO'] == 1, rows
" || e2e_fail "first progress row" "$session"
table LOTES "
lots = sorted((r['NUMERO'], r['ITEMLOTE'], r['DESCRICAO'].strip()) for r in rows)
assert lots == [(1, 1, 'CANETAS'), (1, 2, 'PAPEL')], lots
" || e2e_fail "lots" "$session"

# ---- 2. Its progress: the first row, then two more -------------------------
open_history
e2e_wait_for "$session" "AUTUAÇÃO DO PROCESSO LICITATÓRIO." 5
add_row 1 JURIDICO
add_row 2 COMPRAS
leave_history
table POSICAO "
hist = sorted(r['HISTORICO'].strip() + '|' + r['LUGAR'].strip() for r in rows)
assert len(hist) == 3, hist
assert 'CORRIGIR PROCESSO ADMINISTRATIVO|JURIDICO' in hist, hist
assert 'ACOSTAR DOCUMENTOS PENDENTES|COMPRAS' in hist, hist
" || e2e_fail "progress rows" "$session"

# ---- 3. Leave, come back: the history and the next opening -----------------
e2e_keys "$session" Escape
e2e_wait_for "$session" "EXIT=0" 10
start
login senha1 again
open_history
e2e_wait_for "$session" "AUTUAÇÃO DO PROCESSO LICITATÓRIO." 5
e2e_wait_for "$session" "CORRIGIR PROCESSO ADMINISTRATIVO" 1
e2e_wait_for "$session" "ACOSTAR DOCUMENTOS PENDENTES" 1
leave_history
open_form
e2e_keys "$session" PageDown
e2e_wait_for "$session" "Confirme o próximo número livre" 5
e2e_screen "$session" | grep -qF -- "Nº  2" || e2e_fail "process 1 is not seen by the proposal" "$session"
e2e_keys "$session" PageDown
e2e_wait_for "$session" "Lotes da licitação" 10
if e2e_screen "$session" | grep -qF "CANETAS"; then e2e_fail "lots of process 1 shown under process 2" "$session"; fi
e2e_keys "$session" Escape          # read 3 ends: both warnings, then "Esc"
e2e_wait_for "$session" "Você esqueceu de cadastrar o OBJETO!" 5
e2e_keys "$session" Escape
e2e_wait_for "$session" "Você esqueceu de cadastrar o VALOR ESTIMADO!" 5
e2e_keys "$session" Escape
e2e_wait_for "$session" "CONFIRMA DADOS?" 5
e2e_keys "$session" Escape
e2e_wait_for "$session" "Selecione a modalidade" 5
e2e_keys "$session" Escape
e2e_wait_for "$session" "M E N U  P R I N C I P A L" 10
e2e_keys "$session" Escape
e2e_wait_for "$session" "EXIT=0" 10
table PROCESSO "assert len(rows) == 1, rows" || e2e_fail "a process was written" "$session"
table POSICAO "assert len(rows) == 3, rows" || e2e_fail "progress rows changed" "$session"
table LOTES "assert len(rows) == 2, rows" || e2e_fail "lots changed" "$session"
echo "e2e process opening: ok"
