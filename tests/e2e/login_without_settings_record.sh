#!/usr/bin/env bash
# A login over a settings table whose one record is deleted, with the real
# program in tmux: SUPERVISOR (whose group may insert) logs in, types a
# working year and reaches the main menu; the settings table then has a new
# live record holding that year, the deleted one stays deleted, and no
# error was logged (tables read back with dbfread).
#   login_without_settings_record.sh BIN_DIR
set -euo pipefail
bin="$1"
e2e_name="e2e login without settings record"
e2e_work="$(mktemp -d /tmp/vnd-e2e-noug-XXXXXX)"
. "$(dirname "$0")/lib.sh"
work="$e2e_work"
session="vnd-noug-$$"
cleanup() { tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/data" "$work/run" "$work/tmp"
cp "$bin/vendarim159" "$work/run/"

run_system() {
  tmux kill-session -t "$session" 2>/dev/null || true
  e2e_start "$session" "" \
    "cd '$work/run' && env VENDARIM='$work/data' TEMPQV='$work/tmp/' CUPS_SERVER=127.0.0.1:9 TERM=xterm ./vendarim159"
}
# From the greeting to the main menu, closing the update check's boxes.
to_menu() {
  for _ in $(seq 1 120); do
    if e2e_screen "$session" | grep -qF "M E N U  P R I N C I P A L"; then return 0; fi
    if e2e_screen "$session" | grep -qF "EXIT="; then e2e_fail "the program ended" "$session"; fi
    if e2e_screen "$session" | grep -qE "Ok|OK"; then e2e_keys "$session" Enter; fi
    sleep 0.5
  done
  e2e_fail "the main menu did not come" "$session"
}
leave() {
  e2e_keys "$session" Escape
  for _ in $(seq 1 300); do
    if e2e_screen "$session" | grep -qF "EXIT="; then break; fi
    if e2e_screen "$session" | grep -qE "Ok|OK"; then e2e_press_changing "$session" Enter 5; fi
    sleep 0.1
  done
  e2e_wait_for "$session" "EXIT=0" 5
}
settings() {  # ANO of every record, "*" before a deleted one
  /usr/bin/python3 - "$work/data/UNIDADE.DBF" <<'PY'
import sys
from dbfread import DBF
t = DBF(sys.argv[1], encoding='cp850', load=True)
print(' '.join(['*' + r['ANO'].strip() for r in t.deleted] +
               [r['ANO'].strip() for r in t.records]))
PY
}

# ---- 1. Installation and the first login -----------------------------------
run_system
e2e_install "$session"
e2e_wait_for "$session" "Usuário:" 60
e2e_first_login "$session" senha1
to_menu
leave
before="$(settings)"
[ "$before" = "$(date +%Y)" ] || e2e_fail "the settings record before: $before"

# ---- 2. The settings record deleted by another tool ------------------------
/usr/bin/perl -MXBase -e '
  my $t = XBase->new($ARGV[0]) or die XBase->errstr;
  $t->delete_record(0) or die $t->errstr;
  $t->close;' "$work/data/UNIDADE.DBF"
[ "$(settings)" = "*$(date +%Y)" ] || e2e_fail "the record was not deleted: $(settings)"

# ---- 3. Log in again, with another year -------------------------------------
run_system
e2e_wait_for "$session" "Usuário:" 60
e2e_text "$session" "SUPERVISOR"; e2e_keys "$session" Enter
e2e_wait_for "$session" "Senha..:" 5
e2e_text "$session" "senha1"; e2e_keys "$session" Enter
e2e_wait_for "$session" "Exercício:" 5
e2e_text "$session" "2031"; e2e_keys "$session" Enter
e2e_wait_for "$session" "ACESSO PERMITIDO" 10
e2e_keys "$session" Enter
to_menu
e2e_absent "$session" "Erro"
leave
[ "$(settings)" = "*$(date +%Y) 2031" ] || e2e_fail "the settings table after: $(settings)"
if ls "$work/run" "$work/data" | grep -qi '^error.log$'; then
  e2e_fail "an error was logged: $(cat "$work"/*/[Ee][Rr][Rr][Oo][Rr].[Ll][Oo][Gg])"
fi
echo "e2e login without settings record: ok"
