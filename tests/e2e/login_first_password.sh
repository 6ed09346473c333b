#!/usr/bin/env bash
# Login with the real program in tmux on a fresh data folder: the seeded
# SUPERVISOR chooses a first password, leaves, comes back with a wrong
# password (one try used) and then the right one; finally the installation
# settings file is lost, and the program refuses to run with a new key
# while passwords are stored (status 1, no file written).
#   login_first_password.sh BIN_DIR
set -euo pipefail
bin="$1"
e2e_name="e2e login"
e2e_work="$(mktemp -d /tmp/vnd-e2e-login-XXXXXX)"
. "$(dirname "$0")/lib.sh"
work="$e2e_work"
session="vnd-login-$$"
cleanup() { tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/data" "$work/run" "$work/tmp"
cp "$bin/vendarim159" "$work/run/"

screen() { e2e_screen "$session"; }
keys() { e2e_keys "$session" "$@"; }
text() { e2e_text "$session" "$1"; }
fail() { e2e_fail "$1" "$session"; }
wait_for() { e2e_wait_for "$session" "$1" "$2"; }
wait_gone() { e2e_wait_gone "$session" "$1" "$2"; }
run_system() {
  tmux kill-session -t "$session" 2>/dev/null || true
  e2e_start "$session" "" \
    "cd '$work/run' && env VENDARIM='$work/data' TEMPQV='$work/tmp/' TERM=xterm ./vendarim159"
}
start() {
  local fresh=yes
  [ -e "$work/data/UNIDADE.DBF" ] && fresh=no
  run_system
  if [ "$fresh" = yes ]; then e2e_install "$session"; fi
  wait_for "Usuário:" 60
}
leave() { e2e_leave "$session"; }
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
wait_gone "SENHA INCORRETA" 5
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
run_system
wait_for "Falta o arquivo de configuração da instalação" 60
screen | grep -qF "Usuário:" && fail "the login was offered with a new key"
keys Enter
wait_for "EXIT=1" 10
test -e "$work/data/VENDARIM.INI" && fail "a new settings file was written"
echo "e2e login: ok"
