#!/usr/bin/env bash
# The real launcher and system in tmux on an empty data folder: the start-up
# log, the login frame, and the end through the exit procedure.
#   startup.sh BIN_DIR
set -euo pipefail
bin="$1"
e2e_name="e2e startup"
e2e_work="$(mktemp -d /tmp/vnd-e2e-XXXXXX)"
. "$(dirname "$0")/lib.sh"
work="$e2e_work"
session="vnd-e2e-$$"
cleanup() { tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/data" "$work/run"
cp "$bin/vendarim" "$bin/vendarim159" "$work/run/"
# A leftover of an earlier run that the clean-up must delete, and a report
# kept in the data folder, which it must leave alone.
mkdir -p "$work/tmp" "$work/data/RELATORIOS"
: > "$work/tmp/TEMP123.DBF"
: > "$work/tmp/TEL45.STM"
: > "$work/data/RELATORIOS/RELATORIO_2026-05-04_10-00-00.PDF"

# The terminal's output is recorded as it comes: the start-up log is on the
# screen only for a moment before the login frame replaces it.
e2e_start "$session" "$work/output" \
  "cd '$work/run' && env VENDARIM='$work/data' TEMPQV='$work/tmp/' TERM=xterm ./vendarim"

e2e_install "$session"
e2e_wait_for "$session" "LOGIN DO SISTEMA" 20
e2e_wait_for "$session" "[F1]=Help [F6]=CEIS [ESC]=Sair" 5
# The start-up log as it was written (escape sequences removed).
log="$(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\x1b[()][0-9A-Za-z]//g' "$work/output" | tr -d '\r')"
for line in "SET DEFAULT TO: $work/data" "Pasta de arquivos temporários: $work/tmp/" \
            "Limpando arquivos temporários..." "Verificando backup..." \
            "Executando o sistema..."; do
  grep -qF -- "$line" <<<"$log" || e2e_fail "start-up log lacks: $line"
done
test ! -e "$work/tmp/TEMP123.DBF" || e2e_fail "temporary file not cleaned"
test ! -e "$work/tmp/TEL45.STM" || e2e_fail "spool file not cleaned"
test -e "$work/data/RELATORIOS/RELATORIO_2026-05-04_10-00-00.PDF" ||
  e2e_fail "a kept report was removed"
# The first start wrote the installation settings with mode 0660.
test "$(stat -c %a "$work/data/VENDARIM.INI")" = 660 || e2e_fail "settings file mode"

e2e_keys "$session" Escape
e2e_wait_for "$session" "Você saiu do sistema." 10
e2e_wait_for "$session" "EXIT=0" 10
echo "e2e startup: ok"
