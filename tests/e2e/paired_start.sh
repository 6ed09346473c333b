#!/usr/bin/env bash
# Two stations start at the same moment on a copy of one data folder whose
# day's archive is a month old (the office at eight), round after round:
# both reach "Usuário:" every time, neither terminal ever shows an alert, a
# run-time error or the migration's "SAIAM DO SISTEMA", and the day's
# archive is made by exactly one of them (its "Backup bem sucedido!"), the
# archive then dated today.
#   paired_start.sh BIN_DIR [ROUNDS]   (default 4; VND_PAIRED_ROUNDS too)
set -euo pipefail
bin="$1"
rounds="${2:-${VND_PAIRED_ROUNDS:-4}}"
e2e_name="e2e paired start"
e2e_work="$(mktemp -d /tmp/vnd-e2e-pair-XXXXXX)"
. "$(dirname "$0")/lib.sh"
work="$e2e_work"
first="vnd-pair-$$-0"
sa="vnd-pair-$$-a"
sb="vnd-pair-$$-b"
cleanup() {
  for s in "$first" "$sa" "$sb"; do tmux kill-session -t "$s" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/data" "$work/run" "$work/tmp0"
cp "$bin/vendarim159" "$work/run/"

# The folder: installed by a first start (which makes the day's archive),
# left at the login.
e2e_start "$first" "" \
  "cd '$work/run' && env VENDARIM='$work/data' TEMPQV='$work/tmp0/' TERM=xterm ./vendarim159"
e2e_install "$first"
e2e_wait_for "$first" "Usuário:" 30
tmux kill-session -t "$first"
archive="BACKUP$(date +%d).ZIP"
test -f "$work/data/BAK/$archive" || e2e_fail "the first start made no archive"

# count TEXT FILE...: how many times TEXT was written to the terminals.
count() { local t="$1"; shift; { cat "$@" | grep -aoF -- "$t" || true; } | wc -l; }

waits=0
for r in $(seq 1 "$rounds"); do
  data="$work/r$r"
  cp -a "$work/data" "$data"
  # A month old: the day the program noted in it (which the daily run goes
  # by) and its file's date.
  /usr/bin/python3 - "$data/BAK/$archive" "$(date -d '31 days ago' '+%Y-%m-%d %H:%M:%S')" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "a") as z:
    z.comment = ("VENDARIM BACKUP " + sys.argv[2]).encode()
PY
  touch -d "31 days ago" "$data/BAK/$archive"
  gate="$work/.gate-$r"
  # Both sessions wait for one gate, so the two programs start together.
  for st in a b; do
    s="vnd-pair-$$-$st"
    rm -rf "$work/tmp-$st"; mkdir -p "$work/tmp-$st"
    tmux new-session -d -s "$s" -x 100 -y 50 \
      "until [ -e '$gate' ]; do sleep 0.01; done; cd '$work/run' && env VENDARIM='$data' TEMPQV='$work/tmp-$st/' TERM=xterm ./vendarim159; echo EXIT=\$?; exec tail -f /dev/null"
    tmux pipe-pane -t "$s" -o "cat >> '$work/log-$r-$st'"
  done
  : > "$gate"
  e2e_wait_for "$sa" "Usuário:" 60
  e2e_wait_for "$sb" "Usuário:" 60
  logs=("$work/log-$r-a" "$work/log-$r-b")
  for bad in "ALERTA" "Erro:" "SAIAM DO SISTEMA" "Não foi possível abrir"; do
    if [ "$(count "$bad" "${logs[@]}")" -ne 0 ]; then
      e2e_fail "round $r: shown: $bad"
    fi
  done
  made="$(count "Backup bem sucedido!" "${logs[@]}")"
  [ "$made" -eq 1 ] || e2e_fail "round $r: $made stations made the archive"
  [ "$(date -r "$data/BAK/$archive" +%F)" = "$(date +%F)" ] || e2e_fail "round $r: no archive dated today"
  waits=$(( waits + $(count "Outra estação está fazendo a manutenção" "${logs[@]}") ))
  tmux kill-session -t "$sa"
  tmux kill-session -t "$sb"
  rm -rf "$data"
done
echo "e2e paired start: ok ($rounds rounds, $waits stations waited for the other)"
