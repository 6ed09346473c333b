#!/usr/bin/env bash
# Opening a tender process with the real program in tmux on a fresh data
# folder: SUPERVISOR logs in, Cadastro > Licitação, a DISPENSA with its
# object and estimate, two lots entered in the form's lots browse, "Sim";
# the tables hold the process, its first progress row and both lots. The
# user leaves, comes back, and the next opening proposes number 2 and shows
# none of process 1's lots; the first process is still there with its lots.
#   process_opening.sh BIN_DIR
set -euo pipefail
bin="$1"
work="$(mktemp -d /tmp/vnd-e2e-open-XXXXXX)"
session="vnd-open-$$"
cleanup() { tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/data" "$work/run" "$work/tmp"
cp "$bin/vendarim159" "$work/run/"

screen() { tmux capture-pane -p -t "$session"; }
keys() { tmux send-keys -t "$session" "$@"; }
text() { tmux send-keys -t "$session" -l "$1"; }
fail() { echo "e2e process opening: $1" >&2; screen >&2; exit 1; }
wait_for() {  # text, seconds
  for _ in $(seq 1 $(( $2 * 10 ))); do
    if screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  fail "not shown: $1"
}
start() {
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x 100 -y 50 \
    "sleep 0.5; cd '$work/run' && env VENDARIM='$work/data' TEMPQV='$work/tmp/' TERM=xterm ./vendarim159; echo EXIT=\$?; sleep 60"
  wait_for "Usuário:" 60
}
# login PASSWORD first|again, up to the main menu (boxes of the update
# check are closed on the way).
login() {
  text "SUPERVISO"; keys Enter
  wait_for "Senha..:" 5
  text "$1"; keys Enter
  if [ "$2" = first ]; then
    wait_for "Repita:" 5
    text "$1"; keys Enter
  fi
  wait_for "Exercício:" 5
  keys Enter
  wait_for "ACESSO PERMITIDO" 5
  keys Enter
  for _ in $(seq 1 60); do
    if screen | grep -qF "M E N U  P R I N C I P A L"; then break; fi
    if screen | grep -qE "Ok|OK"; then keys Enter; fi
    sleep 0.5
  done
  wait_for " 8. Auxiliares" 5
}
wait_gone() {  # text, seconds
  for _ in $(seq 1 $(( $2 * 10 ))); do
    if ! screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  fail "still shown: $1"
}
# The activity group and subgroup were left empty: their checks say so (and
# offer the search, declined) until the confirmation asks.
until_confirmation() {
  for _ in $(seq 1 50); do
    s="$(screen)"
    if grep -qF "CONFIRMA DADOS?" <<<"$s"; then return 0; fi
    if grep -qF "Pesquisa?" <<<"$s"; then
      keys N; wait_gone "Pesquisa?" 5; continue
    fi
    for t in "Grupo não existente!" "Especialidade não existente!" \
             "Não há grupos cadastrados!" "Não há subgrupos cadastrados!"; do
      if grep -qF "$t" <<<"$s"; then keys Enter; wait_gone "$t" 5; continue 2; fi
    done
    sleep 0.2
  done
  fail "the confirmation was not asked"
}
open_form() {
  keys 1
  wait_for " 1. Licitação" 5
  keys 1
  wait_for "CADASTRO DE ABERTURA DE LICITAÇÃO" 10
  wait_for "Selecione a modalidade" 5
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
keys PageDown                       # read 1 as it stands: DISPENSA, this year
wait_for "Confirme o próximo número livre" 5
keys PageDown                       # the proposed number
wait_for "Informe o nº do processo administrativo" 10
wait_for "Lotes da licitação" 5
for _ in 1 2 3 4 5 6 7 8; do keys Enter; done
wait_for "Veja no Termo de Referência" 5
text "CANETAS E PAPEL"; keys Enter
wait_for "Busque no PPS/PCM" 5
text "250000"; keys Enter           # 2.500,00
keys Enter Enter                    # quantity, definition
wait_for "Informe 'S' caso a licitação tenha mais de 1 lote" 5
text "S"; keys Enter
wait_for "OBSERVE AS DICAS DE PREENCHIMENTO" 5
keys IC Enter
wait_for "Descrição do objeto desse lote" 5
text "CANETAS"; keys Enter
wait_for "Informe a quantidade desse lote" 5
keys Escape
wait_for "  1  │ CANETAS" 5
keys IC Enter
wait_for "Descrição do objeto desse lote" 5
text "PAPEL"; keys Enter
wait_for "Informe a quantidade desse lote" 5
keys Escape
wait_for "  2  │ PAPEL" 5
keys Escape                         # the lots browse; the form goes on
wait_for "Informe o grupo da atividade" 5
keys PageDown
until_confirmation
wait_for "Sim=Grava. Não=Corrige. Aborta=Descarta. Sai=sai do cadastro." 1
keys S
wait_for "Selecione a modalidade" 10  # a new empty form
keys Escape
wait_for "M E N U  P R I N C I P A L" 10

table PROCESSO "
live = [r for r in rows]
assert len(live) == 1, live
p = live[0]
assert p['MODALIDADE'].strip() == 'DISPENSA' and p['NUMERO'] == 1, p
assert p['ANO'] == '$year' and p['TRESULTADO'] == 6 and p['VALIDADE'] == 60, p
assert p['OBJETO'].strip() == 'CANETAS E PAPEL' and p['ESTIMADO'] == 2500, p
" || fail "process record"
table POSICAO "
assert len(rows) == 1, rows
assert rows[0]['HISTORICO'].strip() == 'AUTUAÇÃO DO PROCESSO LICITATÓRIO.', rows
assert rows[0]['NUMERO'] == 1, rows
" || fail "first progress row"
table LOTES "
lots = sorted((r['NUMERO'], r['ITEMLOTE'], r['DESCRICAO'].strip()) for r in rows)
assert lots == [(1, 1, 'CANETAS'), (1, 2, 'PAPEL')], lots
" || fail "lots"

# ---- 2. Leave, come back: the next opening ----------------------------------
keys Escape
wait_for "EXIT=0" 10
start
login senha1 again
open_form
keys PageDown
wait_for "Confirme o próximo número livre" 5
screen | grep -qF -- "Nº  2" || fail "process 1 is not seen by the proposal"
keys PageDown
wait_for "Lotes da licitação" 10
if screen | grep -qF "CANETAS"; then fail "lots of process 1 shown under process 2"; fi
keys Escape                         # read 3 ends: both warnings, then "Esc"
wait_for "Você esqueceu de cadastrar o OBJETO!" 5
keys Escape
wait_for "Você esqueceu de cadastrar o VALOR ESTIMADO!" 5
keys Escape
wait_for "CONFIRMA DADOS?" 5
keys Escape
wait_for "Selecione a modalidade" 5
keys Escape
wait_for "M E N U  P R I N C I P A L" 10
keys Escape
wait_for "EXIT=0" 10
table PROCESSO "assert len(rows) == 1, rows" || fail "a process was written"
table LOTES "assert len(rows) == 2, rows" || fail "lots changed"
echo "e2e process opening: ok"
