#!/usr/bin/env bash
# The company lists timed on the running program in tmux:
#
#   screens_tmux.sh BIN_DIR SOURCE_FOLDER PASSWORD
#
# SOURCE_FOLDER (for instance /work/large/large) is copied to a folder of
# our own; the program (BIN_DIR/vendarim159) starts on the copy in a
# 140x50 pane of a tmux server of its own, goes through the first start of
# the day (backup and indexes: a minute or more on the large folder, not
# timed), and SUPERVISOR logs in with PASSWORD. Then, each figure from the key sent to the screen
# showing the outcome (bench/tmux_timed.py reads the pane in a loop):
#   Consulta > Empresas: until the first company row is drawn
#   S, I, L, V, A one at a time: until the quick-search box shows the text
#   Esc, Consulta > Empresas again, "SILVA" sent at once: until it settles
#   Cadastro > Empresas, a wrong CNPJ, the alert, "SIM": until the pick list
#   shows its rows; then S, I, L, V, A one at a time, and "SILVA" at once
# Prints one line per figure. The copy and the session go on every exit.
set -euo pipefail
bin="$(cd "$1" && pwd)"
source_folder="$2"
password="$3"
work="$(mktemp -d /tmp/vnd-screens-tmux-XXXXXX)"
session="vnd-screens-$$"
# A tmux server of our own: nothing here touches other sessions.
socket="vnd-screens-$$"
tmux() { command tmux -L "$socket" "$@"; }
cleanup() {
  tmux kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/run" "$work/tmp"
cp -a "$source_folder" "$work/data"
cp "$bin/vendarim159" "$work/run/"

tmux new-session -d -s "$session" -x 140 -y 50 \
  "cd '$work/run' && env VENDARIM='$work/data' TEMPQV='$work/tmp/' TERM=xterm ./vendarim159; echo EXIT=\$?; exec tail -f /dev/null"

screen() { tmux capture-pane -p -t "$session"; }
fail() {
  echo "screens_tmux: $1" >&2
  screen >&2 || true
  exit 1
}
# wait_for TEXT SECONDS: until the fixed string is on the screen.
wait_for() {
  local end=$(( $(date +%s) + $2 ))
  until screen | grep -qF -- "$1"; do
    [ "$(date +%s)" -le "$end" ] || fail "not shown: $1"
  done
}
keys() { tmux send-keys -t "$session" "$@"; }
text() { tmux send-keys -t "$session" -l "$1"; }
# timed NAME CHECK ARG -- KEYS...: bench/tmux_timed.py on this session.
here="$(cd "$(dirname "$0")" && pwd)"
timed() {
  local name="$1" check="$2" arg="$3"
  shift 4
  /usr/bin/python3 "$here/tmux_timed.py" "$socket" "$session" "$name" "$check" "$arg" "$@" ||
    fail "$name"
}

# ---- the first start of the day, login ------------------------------------
wait_for "Usuário:" 600
text "SUPERVISOR"; keys Enter
wait_for "Senha..:" 10
text "$password"; keys Enter
wait_for "Exercício:" 10
keys Enter
wait_for "ACESSO PERMITIDO" 10
keys Enter
for _ in $(seq 1 600); do
  if screen | grep -qF "M E N U  P R I N C I P A L"; then break; fi
  if screen | grep -qE "Ok|OK"; then keys Enter; sleep 0.2; fi
  sleep 0.05
done
wait_for "M E N U  P R I N C I P A L" 5
wait_for " 8. Auxiliares" 5

# The quick-search box: screen row 38 in the consultation (43 rows, the
# window down to row 40), row 20 in the pick list (window rows 10 to 22).
consulta_box=38
pick_box=20
# silva_by_key WHERE BOX_ROW: S, I, L, V, A one at a time, each timed.
silva_by_key() {
  local typed="" k
  for k in S I L V A; do
    typed="$typed$k"
    timed "$1: key $k" box "$2=$typed" -- "$k"
  done
}

# ---- the company consultation ---------------------------------------------
keys 5
wait_for " 3. Empresas" 10
timed "consultation: open" row 4-38 -- 3
wait_for "CADASTRO DAS EMPRESAS" 5
silva_by_key consultation "$consulta_box"
keys Escape
wait_for " 3. Empresas" 10
sleep 0.3
timed "consultation: open again" row 4-38 -- 3
sleep 0.3
timed "consultation: \"SILVA\" at once, settled" box "$consulta_box=SILVA" -- -l SILVA
keys Escape
wait_for " 3. Empresas" 10
keys Escape
wait_for "M E N U  P R I N C I P A L" 10
sleep 0.3

# ---- the company pick list (the CNPJ of Cadastro > Empresas) --------------
keys 1
wait_for " 6. Empresas" 10
keys 6
wait_for "INFORME O CNPJ DA EMPRESA" 30
text "12345678901234"; keys Enter
wait_for "lido!" 10
keys Enter
wait_for "DESEJA VISUALIZAR EMPRESAS CADASTRADAS?" 10
sleep 0.3
timed "pick list: open" row 12-19 -- Enter
wait_for "Lista de Empresas Cadastradas no Sistema" 5
silva_by_key "pick list" "$pick_box"
timed "pick list: five backspaces" box "$pick_box=" -- BSpace BSpace BSpace BSpace BSpace
sleep 0.3
timed "pick list: \"SILVA\" at once, settled" box "$pick_box=SILVA" -- -l SILVA
