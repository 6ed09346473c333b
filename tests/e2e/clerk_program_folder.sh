#!/usr/bin/env bash
# The operating guide's program folder, with the real programs in tmux: the
# operator (root) owns the program folder, mode 0750, group of the office;
# a clerk's account (nobody, a member of that group) cannot write it, yet
# starts the system through the launcher, installs it and logs in. A failed
# FTP transfer (Auxiliares > Atualização, the version file missing on the
# server) writes the error log in the data folder, never in the program
# folder, and the exit procedure sends it to the server's "erros" folder and
# deletes it; meanwhile `fuser -v ACESSO.DBF` shows the clerk's program (the
# guide's way to see who is in the program). The operator's update command,
# given a drop whose signature is not the release key's, refuses it with
# status 1 and changes nothing.
#   clerk_program_folder.sh BIN_DIR
# Needs root (to hand the clerk's part to nobody); skipped (77) otherwise.
set -euo pipefail
bin="$1"
e2e_name="e2e clerk's program folder"
[ "$(id -u)" = 0 ] || { echo "$e2e_name: needs root, skipped"; exit 77; }
e2e_work="$(mktemp -d /tmp/vnd-e2e-clerk-XXXXXX)"
. "$(dirname "$0")/lib.sh"
work="$e2e_work"
session="vnd-clerk-$$"
ftp_pid=""
cleanup() {
  tmux kill-session -t "$session" 2>/dev/null || true
  if [ -n "$ftp_pid" ]; then kill "$ftp_pid" 2>/dev/null || true; wait "$ftp_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
clerk_uid=65534 clerk_gid=65534   # nobody, in the office group nogroup
chmod 755 "$work"

# The guide's folders: the program folder the operator's, the data folder
# the office's (setgid), the clerk's own temporary folder.
install -d -o root -g "$clerk_gid" -m 0750 "$work/prog"
install -o root -g "$clerk_gid" -m 0750 "$bin/vendarim" "$bin/vendarim159" "$work/prog/"
install -d -o root -g "$clerk_gid" -m 2770 "$work/data"
install -d -o "$clerk_uid" -g "$clerk_gid" -m 0700 "$work/tmp"

# The update server: the product folder, no version file.
mkdir -p "$work/ftp/raiz/vendarim"
/usr/bin/python3 "$(dirname "$0")/../peers/ftp_server.py" --root "$work/ftp" \
  --user vnd --password segredo9 > "$work/ftp.port" 2>/dev/null &
ftp_pid=$!
for _ in $(seq 1 100); do grep -q '^PORT' "$work/ftp.port" 2>/dev/null && break; sleep 0.05; done
port="$(sed -n 's/^PORT //p' "$work/ftp.port")"
[ -n "$port" ] || e2e_fail "the FTP server did not start"

screen() { e2e_screen "$session"; }
keys() { e2e_keys "$session" "$@"; }
text() { e2e_text "$session" "$1"; }
fail() { e2e_fail "$1" "$session"; }
wait_for() { e2e_wait_for "$session" "$1" "$2"; }
# The guide's start script, as the clerk.
run_clerk() {
  tmux kill-session -t "$session" 2>/dev/null || true
  e2e_start "$session" "" \
    "cd '$work/prog' && setpriv --reuid=$clerk_uid --regid=$clerk_gid --clear-groups \
       env -u VENDARIM_CONF -u SERVER HOME='$work/tmp' VENDARIM='$work/data' TEMPQV='$work/tmp/' \
       CUPS_SERVER=127.0.0.1:9 TERM=xterm sh -c 'umask 007; ./vendarim; while pgrep -u $clerk_uid -x vendarim159 >/dev/null; do sleep 0.1; done'"
}

# ---- 1. The clerk cannot change the program folder ------------------------
if setpriv --reuid=$clerk_uid --regid=$clerk_gid --clear-groups \
     sh -c "touch '$work/prog/vendarim159' || : > '$work/prog/x'" 2>/dev/null; then
  e2e_fail "the clerk's account wrote the program folder"
fi

# ---- 2. Installation and first login through the launcher -----------------
run_clerk
e2e_install "$session"
wait_for "Usuário:" 60
keys Escape
wait_for "EXIT=0" 20
# The update server of the installation's settings file.
python3 - "$work/data/VENDARIM.INI" "$port" <<'EOF'
import configparser, sys
path, port = sys.argv[1], sys.argv[2]
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
c.read(path, encoding="cp1252")
c["update_server"].update(host="127.0.0.1", port=port, user="vnd", password="segredo9", root="raiz")
with open(path, "w", encoding="cp1252") as f:
    c.write(f)
EOF
run_clerk
wait_for "Usuário:" 60
e2e_first_login "$session" senha1

# ---- 3. A failed transfer: the error log in the data folder ---------------
wait_for "M E N U  P R I N C I P A L" 30
# The guide's way to see who is in the program: each one holds ACESSO.DBF.
fuser -v "$work/data/ACESSO.DBF" 2>&1 | grep -q "vendarim159" ||
  fail "fuser does not show the running program on ACESSO.DBF"
keys 8
wait_for "Atualiza" 5
keys 7
wait_for "Arquivo ou pasta não encontrado no servidor FTP" 20
for _ in $(seq 1 100); do [ -f "$work/data/error.log" ] && break; sleep 0.05; done
test -f "$work/data/error.log" || fail "no error log in the data folder"
test ! -e "$work/prog/error.log" || fail "an error log in the program folder"
[ "$(stat -c %u "$work/data/error.log")" = "$clerk_uid" ] || fail "the log is not the clerk's"

# ---- 4. The exit procedure sends it and deletes it ------------------------
e2e_leave "$session"
test ! -e "$work/data/error.log" || fail "the error log stayed after the upload"
ls "$work/ftp/raiz/vendarim/erros/"*_*.log >/dev/null 2>&1 || fail "nothing in erros"
grep -q "Vendarim 1.59" "$work/ftp/raiz/vendarim/erros/"*_*.log || fail "another log uploaded"

# ---- 5. The operator's command refuses a drop without the release key -----
mkdir -p "$work/data/ATUALIZACAO"
printf 'not an archive of ours' > "$work/data/ATUALIZACAO/vendarim.zip"
head -c 64 /dev/urandom > "$work/data/ATUALIZACAO/vendarim.zip.sig"
before="$(cd "$work/prog" && ls -l --time-style=+%s)"
set +e
said="$(cd "$work/prog" && ./vendarim159 --instala-atualizacao "$work/data")"
rc=$?
set -e
[ "$rc" = 1 ] || e2e_fail "the operator's command ended with $rc: $said"
grep -qF "ATUALIZAÇÃO RECUSADA: ASSINATURA INVÁLIDA OU AUSENTE" <<<"$said" ||
  e2e_fail "the refusal was not said: $said"
[ "$(cd "$work/prog" && ls -l --time-style=+%s)" = "$before" ] ||
  e2e_fail "the program folder changed"
echo "$e2e_name: ok"
