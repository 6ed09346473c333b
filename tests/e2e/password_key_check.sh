#!/usr/bin/env bash
# The password key judged exactly, with the real program in tmux on a fresh
# data folder: SUPERVISOR's first password holds "§" (a character of the
# Brazilian keyboard that the code page gives no letter to); the settings
# record keeps the check value of the key, never the key; every later start
# goes on to the login and the password logs in. Another installation's
# settings file is refused (status 1, nothing written); the right one back,
# the password logs in again.
#   password_key_check.sh BIN_DIR
set -euo pipefail
bin="$1"
e2e_name="e2e password key check"
e2e_work="$(mktemp -d /tmp/vnd-e2e-keycheck-XXXXXX)"
. "$(dirname "$0")/lib.sh"
work="$e2e_work"
session="vnd-keycheck-$$"
cleanup() { tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/data" "$work/run" "$work/tmp"
cp "$bin/vendarim159" "$work/run/"

screen() { e2e_screen "$session"; }
keys() { e2e_keys "$session" "$@"; }
text() { e2e_text "$session" "$1"; }
fail() { e2e_fail "$1" "$session"; }
wait_for() { e2e_wait_for "$session" "$1" "$2"; }
run_system() {
  tmux kill-session -t "$session" 2>/dev/null || true
  e2e_start "$session" "" \
    "cd '$work/run' && env VENDARIM='$work/data' TEMPQV='$work/tmp/' TERM=xterm ./vendarim159"
}
held_check() {
  /usr/bin/python3 - "$work/data/UNIDADE.DBF" <<'PY'
import sys
from dbfread import DBF
for r in DBF(sys.argv[1], encoding='latin-1'):
    print(r['CONFSENHA'].strip())
PY
}
# The password key of the data folder's settings file.
key_of_ini() {
  /usr/bin/python3 - "$work/data/VENDARIM.INI" <<'PY'
import configparser, sys
ini = configparser.ConfigParser(interpolation=None)
ini.read(sys.argv[1], encoding='utf-8')
print(ini.get('passwords', 'key', fallback=''))
PY
}
password="senha§1"

# ---- 1. First start: the password with "§" is chosen --------------------
run_system
e2e_install "$session"
wait_for "Usuário:" 60
e2e_first_login "$session" "$password"
e2e_leave "$session"
check="$(held_check)"
[[ "$check" =~ ^[0-9A-F]{64}$ ]] || fail "no check value of the key: '$check'"
key="$(key_of_ini)"
[[ "$key" =~ ^[A-Z]{8}$ ]] || fail "no key in the settings file"
grep -qF "$key" "$work/data/UNIDADE.DBF" && fail "the key is stored in the settings table"

# ---- 2. Every later start logs in with it --------------------------------
for run in 1 2 3; do
  run_system
  wait_for "Usuário:" 60
  screen | grep -qF "não é a que gravou as senhas" && fail "start $run refused the key"
  text "SUPERVISOR"; keys Enter
  wait_for "Senha..:" 5
  text "$password"; keys Enter
  wait_for "Exercício:" 5
  keys Enter
  wait_for "ACESSO PERMITIDO" 5
  keys Enter
  e2e_leave "$session"
done
[ "$(held_check)" = "$check" ] || fail "the check value changed"

# ---- 3. Another installation's settings file is refused -----------------
cp -p "$work/data/VENDARIM.INI" "$work/right.ini"
other=OUTRACHV
[ "$key" = "$other" ] && other=OUTRACHX
/usr/bin/python3 - "$work/data/VENDARIM.INI" "$key" "$other" <<'PY'
import sys
path, key, other = sys.argv[1:]
data = open(path, 'rb').read()
assert data.count(key.encode()) == 1
open(path, 'wb').write(data.replace(key.encode(), other.encode()))
PY
[ "$(key_of_ini)" = "$other" ] || fail "the key was not replaced"
before="$(cd "$work/data" && find . -type f -exec sha256sum {} + | sort)"
run_system
wait_for "não é a que gravou as senhas desta pasta de dados" 60
screen | grep -qF "Usuário:" && fail "the login was offered under another key"
keys Enter
wait_for "EXIT=1" 10
after="$(cd "$work/data" && find . -type f -exec sha256sum {} + | sort)"
[ "$before" = "$after" ] || fail "the refused start changed the data folder"

# ---- 4. The right file back: the password logs in -------------------------
cp -p "$work/right.ini" "$work/data/VENDARIM.INI"
run_system
wait_for "Usuário:" 60
text "SUPERVISOR"; keys Enter
wait_for "Senha..:" 5
text "$password"; keys Enter
wait_for "Exercício:" 5
keys Enter
wait_for "ACESSO PERMITIDO" 5
keys Enter
e2e_leave "$session"
echo "e2e password key check: ok"
