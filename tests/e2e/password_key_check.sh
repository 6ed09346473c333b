#!/usr/bin/env bash
# The password key judged exactly, with the real program in tmux on a fresh
# data folder: SUPERVISOR's first password holds "§" (a character of the
# Brazilian keyboard that the code page gives no letter to); the settings
# record keeps the check value of the key, never the key; every later start
# goes on to the login and the password logs in. Another installation's
# settings file is refused (status 1, nothing written); the right one back,
# the password logs in again. An archive whose settings entry holds another
# key than the one its passwords are stored under is not restored: the
# refusal says so and that nothing changed, and nothing did.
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
login() {
  run_system
  wait_for "Usuário:" 60
  text "SUPERVISOR"; keys Enter
  wait_for "Senha..:" 5
  text "$password"; keys Enter
  wait_for "Exercício:" 5
  keys Enter
  wait_for "ACESSO PERMITIDO" 5
  keys Enter
  e2e_wait_gone "$session" "ACESSO PERMITIDO" 5
}
login

# ---- 5. An archive whose settings entry holds another key is refused -----
# An archive of the folder as it is (SUPERVISOR's password and the check
# value of its key inside), its VENDARIM.INI holding another key: restored,
# the passwords would be moved from that key into garbage.
/usr/bin/python3 - "$work/data" "$work/data/BAK/BACKUP99.ZIP" "$key" "$other" <<'PY'
import os, sys, zipfile
folder, dst, key, other = sys.argv[1:]
with zipfile.ZipFile(dst, 'w', zipfile.ZIP_DEFLATED) as out:
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path) and name.upper().endswith(('.DBF', '.FPT', '.CDX')):
            out.write(path, name)
    data = open(os.path.join(folder, 'VENDARIM.INI'), 'rb').read()
    assert data.count(key.encode()) == 1
    out.writestr('VENDARIM.INI', data.replace(key.encode(), other.encode()))
PY
touch -d '+1 hour' "$work/data/BAK/BACKUP99.ZIP"   # the newest: first in the list
for _ in $(seq 1 600); do
  if screen | grep -qF "M E N U  P R I N C I P A L"; then break; fi
  if screen | grep -qE "Ok|OK"; then e2e_press_changing "$session" Enter 5; fi
  sleep 0.05
done
wait_for "M E N U  P R I N C I P A L" 10
before="$(cd "$work/data" && find . -type f -exec sha256sum {} + | sort)"
keys 8
wait_for " 6. Restaura" 5
keys 6
wait_for " 1. Restaura Backup Local" 10
keys Enter
wait_for "BACKUP99.ZIP" 10
keys Enter
wait_for "CONFIRMA RESTAURAÇÃO DE BACKUP99.ZIP?" 5
keys Enter
wait_for "FALHA NA RESTAURAÇÃO DO BACKUP" 15
wait_for "O VENDARIM.INI do backup não tem a chave que gravou as senhas dele." 1
wait_for "Nada foi alterado." 1
screen | grep -qF "REALIZADO COM SUCESSO" && fail "the archive was restored"
keys Enter
wait_for "M E N U  P R I N C I P A L" 30
after="$(cd "$work/data" && find . -type f -exec sha256sum {} + | sort)"
[ "$before" = "$after" ] || fail "the refused restore changed the data folder"
e2e_leave "$session"
# Still a folder everybody enters.
login
e2e_leave "$session"
echo "e2e password key check: ok"
