#!/usr/bin/env bash
# The installation settings file of a first start without VENDARIM, with the
# real program in tmux, run from a current folder of its own: the
# installation asks for the data folder, and the settings file is written
# there only (none in the current folder), with its password key; the second
# start, again without VENDARIM, finds the folder chosen and reads that file:
# SUPERVISOR's password chosen at the first start is accepted, and the file
# is unchanged.
#   settings_file.sh BIN_DIR
set -euo pipefail
bin="$1"
e2e_name="e2e settings file"
e2e_work="$(mktemp -d /tmp/vnd-e2e-settings-XXXXXX)"
. "$(dirname "$0")/lib.sh"
work="$e2e_work"
session="vnd-settings-$$"
cleanup() { tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/data" "$work/run" "$work/tmp" "$work/home"
cp "$bin/vendarim159" "$work/run/"

screen() { e2e_screen "$session"; }
keys() { e2e_keys "$session" "$@"; }
fail() { e2e_fail "$1" "$session"; }
# The system without VENDARIM (nor VENDARIM_CONF); the folder the
# installation chooses is remembered under the test's own XDG_CONFIG_HOME.
run_system() {
  tmux kill-session -t "$session" 2>/dev/null || true
  e2e_start "$session" "" \
    "cd '$work/run' && env -u VENDARIM -u VENDARIM_CONF -u SERVER XDG_CONFIG_HOME='$work/home' \
       TEMPQV='$work/tmp/' CUPS_SERVER=127.0.0.1:9 TERM=xterm ./vendarim159"
}
leave() { e2e_leave "$session"; }
# No settings file in the current folder, whatever the case of its name.
no_stray_file() {
  local stray
  stray="$(find "$work/run" -maxdepth 1 -iname 'vendarim.ini')"
  [ -z "$stray" ] || fail "a settings file in the current folder: $stray"
}
# The password key of the data folder's settings file.
data_key() {
  /usr/bin/python3 - "$work/data/VENDARIM.INI" <<'PY'
import configparser, sys
ini = configparser.ConfigParser(interpolation=None)
ini.read(sys.argv[1], encoding='utf-8')
print(ini.get('passwords', 'key', fallback=''))
PY
}

# ---- 1. First start: the data folder is asked, its file written ----------
run_system
e2e_wait_for "$session" "PASTA:" 60
e2e_text "$session" "$work/data"
keys Enter
e2e_install "$session"
e2e_wait_for "$session" "Usuário:" 60
no_stray_file
test -f "$work/data/VENDARIM.INI" || fail "no settings file in the data folder"
[ "$(stat -c %a "$work/data/VENDARIM.INI")" = 660 ] || fail "settings file mode"
key="$(data_key)"
grep -qxE '[A-Z]{8}' <<<"$key" || fail "the data folder's file holds no password key: '$key'"
cp "$work/data/VENDARIM.INI" "$work/first.ini"
e2e_first_login "$session" senha1
leave
no_stray_file

# ---- 2. Second start: the same folder and file, the password accepted ----
run_system
e2e_wait_for "$session" "Usuário:" 60
e2e_absent "$session" "PASTA:"
e2e_text "$session" "SUPERVISOR"; keys Enter
e2e_wait_for "$session" "Senha..:" 5
e2e_text "$session" "senha1"; keys Enter
e2e_wait_for "$session" "Exercício:" 5
keys Enter
e2e_wait_for "$session" "ACESSO PERMITIDO" 5
keys Enter
leave
no_stray_file
cmp -s "$work/first.ini" "$work/data/VENDARIM.INI" || fail "the settings file changed"
echo "e2e settings file: ok"
