#!/usr/bin/env bash
# Login with the real program in tmux on a fresh data folder: the seeded
# SUPERVISOR chooses a first password, leaves, comes back with a wrong
# password (one try used) and then the right one; finally the installation
# settings file is lost, and the program refuses to run with a new key
# while passwords are stored.
#   login_first_password.sh BIN_DIR
set -euo pipefail
bin="$1"
work="$(mktemp -d /tmp/vnd-e2e-login-XXXXXX)"
session="vnd-login-$$"
cleanup() { tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/data" "$work/run" "$work/tmp"
cp "$bin/vendarim159" "$work/run/"

screen() { tmux capture-pane -p -t "$session"; }
keys() { tmux send-keys -t "$session" "$@"; sleep 0.3; }
text() { tmux send-keys -t "$session" -l "$1"; sleep 0.3; }
fail() { echo "e2e login: $1" >&2; screen >&2; exit 1; }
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
# After the greeting: the main menu (left with Esc) or, in a build without
# it, the program's end; boxes of the update check are closed on the way.
leave() {
  for _ in $(seq 1 60); do
    if screen | grep -qF "M E N U  P R I N C I P A L"; then keys Escape; fi
    if screen | grep -qF "EXIT=0"; then return 0; fi
    if screen | grep -qE "Ok|OK"; then keys Enter; fi
    sleep 0.5
  done
  fail "the program did not end"
}
stored_password() {
  /usr/bin/python3 - "$work/data/USUARIOS.DBF" <<'PY'
import sys
from dbfread import DBF
for r in DBF(sys.argv[1], encoding='latin-1'):
    if r['USUARIO'].strip() == 'SUPERVISOR':
        print(repr(r['SENHA']))
PY
}

# ---- 1. First login: the password is chosen and stored enciphered --------
start
test -e "$work/data/USUARIOS.DBF" || fail "no users table"
[ "$(stored_password)" = "''" ] || fail "SUPERVISOR has a password before the first login"
text "SUPERVISOR"; keys Enter
wait_for "Senha..:" 5
text "abc123"; keys Enter
wait_for "Repita:" 5
screen | grep -qF "abc123" && fail "the password is shown"
text "abc123"; keys Enter
wait_for "Exercício:" 5
keys Enter
wait_for "ACESSO PERMITIDO" 5
wait_for "Tenha um" 1
keys Enter
leave
stored="$(stored_password)"
[ "$stored" != "''" ] || fail "no password stored"
grep -qF "abc123" <<<"$stored" && fail "the password is stored in clear"

# ---- 2. Back again: a wrong password uses a try, the right one logs in ---
start
text "SUPERVISOR"; keys Enter
wait_for "Senha..:" 5
text "errada"; keys Enter
wait_for "SENHA INCORRETA" 5
wait_for "1ª tentativa de 3..." 1
screen | grep -qF "Repita:" && fail "a stored password was asked twice"
keys Enter
text "SUPERVISOR"; keys Enter
wait_for "Senha..:" 5
text "abc123"; keys Enter
wait_for "Exercício:" 5
keys Enter
wait_for "ACESSO PERMITIDO" 5
keys Enter
leave
[ "$(stored_password)" = "$stored" ] || fail "the stored password changed"

# ---- 3. The settings file is lost: no new key for stored passwords -------
rm "$work/data/VENDARIM.INI"
tmux kill-session -t "$session" 2>/dev/null || true
tmux new-session -d -s "$session" -x 100 -y 50 \
  "sleep 0.5; cd '$work/run' && env VENDARIM='$work/data' TEMPQV='$work/tmp/' TERM=xterm ./vendarim159; echo EXIT=\$?; sleep 60"
wait_for "senhas gravadas com outra chave" 60
screen | grep -qF "Usuário:" && fail "the login was offered with a new key"
keys Enter
wait_for "EXIT=" 10
echo "e2e login: ok"
