#!/usr/bin/env bash
# The real launcher and system in tmux on an empty data folder: the start-up
# log, the login frame, and the end through the exit procedure.
#   startup.sh BIN_DIR
set -euo pipefail
bin="$1"
work="$(mktemp -d /tmp/vnd-e2e-XXXXXX)"
session="vnd-e2e-$$"
cleanup() { tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/data" "$work/run"
cp "$bin/vendarim" "$bin/vendarim159" "$work/run/"
# A leftover of an earlier run that the clean-up must delete.
mkdir -p "$work/tmp"
: > "$work/tmp/TEMP123.DBF"

# The terminal's output is recorded as it comes: the start-up log is on the
# screen only for a moment before the login frame replaces it.
tmux new-session -d -s "$session" -x 100 -y 50 \
  "sleep 1; cd '$work/run' && env VENDARIM='$work/data' TEMPQV='$work/tmp/' TERM=xterm ./vendarim; echo EXIT=\$?; sleep 60"
tmux pipe-pane -t "$session" -o "cat >> '$work/output'"

wait_for() {  # text, seconds
  for _ in $(seq 1 $(( $2 * 10 ))); do
    if tmux capture-pane -p -t "$session" | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  echo "not shown: $1" >&2
  tmux capture-pane -p -t "$session" >&2
  return 1
}

wait_for "LOGIN DO SISTEMA" 20
wait_for "[F1]=Help [F6]=CEIS [ESC]=Sair" 5
# The start-up log as it was written (escape sequences removed).
log="$(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\x1b[()][0-9A-Za-z]//g' "$work/output" | tr -d '\r')"
for line in "SET DEFAULT TO: $work/data" "Pasta de arquivos temporários: $work/tmp/" \
            "Limpando arquivos temporários..." "Verificando backup..." \
            "Executando o sistema..."; do
  if ! grep -qF -- "$line" <<<"$log"; then
    echo "start-up log lacks: $line" >&2
    exit 1
  fi
done
test ! -e "$work/tmp/TEMP123.DBF" || { echo "temporary file not cleaned" >&2; exit 1; }
# The first start wrote the installation settings with mode 0660.
test "$(stat -c %a "$work/data/VENDARIM.INI")" = 660 || { echo "settings file mode" >&2; exit 1; }

tmux send-keys -t "$session" Escape
wait_for "Você saiu do sistema." 10
wait_for "EXIT=0" 10
echo "e2e startup: ok"
