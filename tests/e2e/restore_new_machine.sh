#!/usr/bin/env bash
# A restore onto a new machine, with the real program in tmux: an
# installation whose SUPERVISOR has a password makes the day's archive; the
# archive is extracted with unzip into an empty folder and the system is
# started there: SUPERVISOR's stored password is accepted. Without the
# archive's settings file the start refuses (status 1), twice, and leaves
# the folder byte for byte as it was.
#   restore_new_machine.sh BIN_DIR
set -euo pipefail
bin="$1"
e2e_name="e2e restore on a new machine"
e2e_work="$(mktemp -d /tmp/vnd-e2e-restore-XXXXXX)"
. "$(dirname "$0")/lib.sh"
work="$e2e_work"
session="vnd-restore-$$"
cleanup() { tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/old" "$work/new" "$work/run" "$work/tmp" "$work/aside"
chmod 2770 "$work/old" "$work/new"
cp "$bin/vendarim159" "$work/run/"

screen() { e2e_screen "$session"; }
keys() { e2e_keys "$session" "$@"; }
text() { e2e_text "$session" "$1"; }
fail() { e2e_fail "$1" "$session"; }
wait_for() { e2e_wait_for "$session" "$1" "$2"; }
# The system on the data folder $1.
run_system() {
  tmux kill-session -t "$session" 2>/dev/null || true
  e2e_start "$session" "" \
    "cd '$work/run' && env -u VENDARIM_CONF -u SERVER VENDARIM='$1' TEMPQV='$work/tmp/' \
       CUPS_SERVER=127.0.0.1:9 TERM=xterm ./vendarim159"
}
leave() { e2e_leave "$session"; }
# Every file under the folder with its mode and checksum, and every folder.
state() {
  (cd "$1" && find . -printf '%y %m %p\n' | sort && find . -type f -print0 | sort -z |
     xargs -0 -r sha256sum)
}

# ---- 1. The old machine: an installation, SUPERVISOR's password ---------
run_system "$work/old"
e2e_install "$session"
wait_for "Usuário:" 60
e2e_first_login "$session" senha1
leave
# The day's archive was taken before the password existed; the next start
# of the day takes it again when it is gone, before the login (left there
# with Esc).
archive="$(ls "$work"/old/BAK/BACKUP[0-3][0-9].ZIP)"
rm "$archive"
run_system "$work/old"
wait_for "Usuário:" 60
keys Escape
wait_for "EXIT=0" 10
test -f "$archive" || fail "the day's archive was not made"
[ "$(stat -c %a "$work/old/BAK")" = 2770 ] || fail "BAK mode $(stat -c %a "$work/old/BAK")"
[ "$(stat -c %a "$archive")" = 660 ] || fail "archive mode $(stat -c %a "$archive")"
unzip -Z1 "$archive" | grep -qx VENDARIM.INI || fail "the archive carries no settings file"

# ---- 2. The new machine: the archive unzipped into an empty folder ------
(cd "$work/new" && unzip -q "$archive")
test -f "$work/new/VENDARIM.INI" || fail "no settings file unzipped"
cmp -s "$work/old/VENDARIM.INI" "$work/new/VENDARIM.INI" || fail "another settings file"

# Without the settings file: refused twice, nothing written.
mv "$work/new/VENDARIM.INI" "$work/aside/"
before="$(state "$work/new")"
for run in 1 2; do
  run_system "$work/new"
  wait_for "Falta o arquivo de configuração da instalação" 60
  wait_for "BAK/BACKUPnn.ZIP" 1
  screen | grep -qF "Usuário:" && fail "the login was offered without the key"
  keys Enter
  wait_for "EXIT=1" 10
  [ "$(state "$work/new")" = "$before" ] || fail "start $run changed the folder"
done

# With it: SUPERVISOR's stored password is accepted.
mv "$work/aside/VENDARIM.INI" "$work/new/"
run_system "$work/new"
wait_for "Usuário:" 60
text "SUPERVISOR"; keys Enter
wait_for "Senha..:" 5
text "senha1"; keys Enter
wait_for "Exercício:" 5
screen | grep -qF "SENHA INCORRETA" && fail "the stored password was refused"
keys Enter
wait_for "ACESSO PERMITIDO" 5
keys Enter
leave
echo "e2e restore on a new machine: ok"
