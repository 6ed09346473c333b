# Helpers of the end-to-end scripts, which drive the real programs in tmux.
# Sourced; a script sets e2e_name (its name in messages) and e2e_work (its
# own temporary folder, removed by the script) first.
#
# The scripts never sleep for a fixed time: after every key that changes the
# screen they wait, with a time limit, for the text that shows the program
# has taken it (e2e_wait_for, e2e_wait_gone). In particular an Esc is
# always followed by such a wait before the next key, so that the terminal
# never sees Esc and the next key as one escape sequence.

e2e_name="${e2e_name:-e2e}"

# A script ended by a signal still runs its EXIT trap (which kills its tmux
# sessions); one killed outright is covered by the watchdog of e2e_start.
trap 'exit 1' INT TERM HUP

# e2e_start SESSION LOG COMMAND: runs COMMAND (a shell command) in a new
# 100x50 tmux session; with LOG not empty the terminal's output is also
# recorded in that file from its first byte on. The pane stays after the
# command ends, showing "EXIT=<status>". A watchdog in the pane kills the
# session and removes the script's folder when the script has ended without
# its clean-up (killed outright: gone, or a zombie not yet reaped); the
# clean-up kills the session, and the watchdog with it, first.
e2e_start() {
  local session="$1" log="$2" command="$3"
  local gate="$e2e_work/.gate-$session"
  local watchdog="while ps -o stat= -p $$ | grep -qv '^ *Z'; do sleep 0.5; done; rm -rf '$e2e_work'; tmux kill-session -t '$session'"
  tmux new-session -d -s "$session" -x 100 -y 50 \
    "($watchdog) >/dev/null 2>&1 & until [ -e '$gate' ]; do sleep 0.05; done; rm -f '$gate'; $command; echo EXIT=\$?; exec tail -f /dev/null"
  if [ -n "$log" ]; then tmux pipe-pane -t "$session" -o "cat >> '$log'"; fi
  : > "$gate"
}

e2e_screen() { tmux capture-pane -p -t "$1"; }

# e2e_fail MESSAGE [SESSION]: the message and the session's screen; ends
# the script.
e2e_fail() {
  echo "$e2e_name: $1" >&2
  if [ -n "${2:-}" ]; then e2e_screen "$2" >&2 || true; fi
  exit 1
}

# e2e_wait_for SESSION TEXT SECONDS: waits until TEXT is on the screen.
e2e_wait_for() {
  local session="$1" text="$2" limit=$(( $3 * 20 ))
  for ((i = 0; i < limit; i++)); do
    if e2e_screen "$session" | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  e2e_fail "not shown: $text" "$session"
}

# e2e_wait_gone SESSION TEXT SECONDS: waits until TEXT is off the screen.
e2e_wait_gone() {
  local session="$1" text="$2" limit=$(( $3 * 20 ))
  for ((i = 0; i < limit; i++)); do
    if ! e2e_screen "$session" | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  e2e_fail "still shown: $text" "$session"
}

# e2e_press_changing SESSION KEY SECONDS: sends KEY and waits until the
# screen is no longer what it was before (for boxes whose text is not known
# in advance).
e2e_press_changing() {
  local session="$1" key="$2" limit=$(( $3 * 20 )) before
  before="$(e2e_screen "$session")"
  tmux send-keys -t "$session" "$key"
  for ((i = 0; i < limit; i++)); do
    if [ "$(e2e_screen "$session")" != "$before" ]; then return 0; fi
    sleep 0.05
  done
  e2e_fail "the screen did not change after $key" "$session"
}

# e2e_absent SESSION TEXT: fails when TEXT is on the screen now.
e2e_absent() {
  if e2e_screen "$1" | grep -qF -- "$2"; then e2e_fail "shown: $2" "$1"; fi
}

# e2e_keys SESSION KEY...: tmux key names; e2e_text SESSION TEXT: literal.
e2e_keys() { local s="$1"; shift; tmux send-keys -t "$s" "$@"; }
e2e_text() { tmux send-keys -t "$1" -l "$2"; }

# e2e_install SESSION: the installation the first start on a fresh data
# folder runs (VENDARIM names the folder): the institution's CNPJ (the
# company register has no key here, so its look-up fails), the form saved
# as it is, and the note on the supervisor's first login.
e2e_install() {
  local s="$1"
  e2e_wait_for "$s" "CNPJ DA INSTITUI" 60
  e2e_text "$s" "11222333000181"
  e2e_keys "$s" Enter
  e2e_wait_for "$s" "Não foi possível ler dados do CNPJ" 30
  e2e_keys "$s" Enter
  e2e_wait_for "$s" "Pode preencher o cadastro agora" 5
  e2e_keys "$s" Enter
  e2e_wait_gone "$s" "Pode preencher o cadastro agora" 5
  e2e_wait_for "$s" "LOG IN: SUPERVISOR" 5
  e2e_keys "$s" C-w
  e2e_wait_for "$s" "Na próxima tela" 5
  e2e_keys "$s" Enter
  e2e_wait_gone "$s" "Na próxima tela" 5
}

# e2e_leave SESSION: after the greeting, the main menu left with Esc (or,
# in a build without it, the program's end); boxes of the update check and
# the daily backup are closed on the way. Fails when the program does not
# end with status 0.
e2e_leave() {
  local s="$1"
  for _ in $(seq 1 600); do
    if e2e_screen "$s" | grep -qF "EXIT=0"; then return 0; fi
    if e2e_screen "$s" | grep -qF "M E N U  P R I N C I P A L"; then
      e2e_keys "$s" Escape
      e2e_wait_gone "$s" "M E N U  P R I N C I P A L" 10
    elif e2e_screen "$s" | grep -qE "Ok|OK"; then
      e2e_press_changing "$s" Enter 5
    fi
    sleep 0.05
  done
  e2e_fail "the program did not end" "$s"
}

# e2e_first_login SESSION PASSWORD: at "Usuário:" of a new data folder,
# SUPERVISOR chooses PASSWORD (typed twice), confirms the year offered and
# closes "ACESSO PERMITIDO".
e2e_first_login() {
  local s="$1"
  e2e_text "$s" "SUPERVISO"; e2e_keys "$s" Enter
  e2e_wait_for "$s" "Senha..:" 5
  e2e_text "$s" "$2"; e2e_keys "$s" Enter
  e2e_wait_for "$s" "Repita:" 5
  e2e_text "$s" "$2"; e2e_keys "$s" Enter
  e2e_wait_for "$s" "Exercício:" 5
  e2e_keys "$s" Enter
  e2e_wait_for "$s" "ACESSO PERMITIDO" 5
  e2e_keys "$s" Enter
}

# e2e_until_process_confirmation SESSION: on the process form, answers the
# activity group's and subgroup's checks (declining the search) until
# "CONFIRMA DADOS?" is asked.
e2e_until_process_confirmation() {
  local session="$1" s
  for _ in $(seq 1 50); do
    s="$(e2e_screen "$session")"
    if grep -qF "CONFIRMA DADOS?" <<<"$s"; then return 0; fi
    if grep -qF "Pesquisa?" <<<"$s"; then
      e2e_keys "$session" N; e2e_wait_gone "$session" "Pesquisa?" 5; continue
    fi
    for t in "Grupo não existente!" "Especialidade não existente!" \
             "Não há grupos cadastrados!" "Não há subgrupos cadastrados!"; do
      if grep -qF "$t" <<<"$s"; then e2e_keys "$session" Enter; e2e_wait_gone "$session" "$t" 5; continue 2; fi
    done
    sleep 0.2
  done
  e2e_fail "the confirmation was not asked" "$session"
}

# e2e_fill_dispensa SESSION LOT...: on the opening form at "Selecione a
# modalidade", takes the proposed DISPENSA of this year and its proposed
# number, types the object "CANETAS E PAPEL" with an estimate of 2.500,00,
# adds one lot per LOT (each seen numbered in the lots browse) and leaves the
# lots browse; the form then asks for the activity group.
e2e_fill_dispensa() {
  local s="$1" n=0 lot; shift
  e2e_keys "$s" PageDown        # DISPENSA, this year
  e2e_wait_for "$s" "Confirme o próximo número livre" 5
  e2e_keys "$s" PageDown        # the proposed number
  e2e_wait_for "$s" "Informe o nº do processo administrativo" 10
  e2e_wait_for "$s" "Lotes da licitação" 5
  for _ in 1 2 3 4 5 6 7 8; do e2e_keys "$s" Enter; done
  e2e_wait_for "$s" "Veja no Termo de Referência" 5
  e2e_text "$s" "CANETAS E PAPEL"; e2e_keys "$s" Enter
  e2e_wait_for "$s" "Busque no PPS/PCM" 5
  e2e_text "$s" "250000"; e2e_keys "$s" Enter  # 2.500,00
  e2e_keys "$s" Enter Enter     # quantity, definition
  e2e_wait_for "$s" "Informe 'S' caso a licitação tenha mais de 1 lote" 5
  e2e_text "$s" "S"; e2e_keys "$s" Enter
  e2e_wait_for "$s" "OBSERVE AS DICAS DE PREENCHIMENTO" 5
  for lot in "$@"; do
    n=$((n + 1))
    e2e_keys "$s" IC Enter
    e2e_wait_for "$s" "Descrição do objeto desse lote" 5
    e2e_text "$s" "$lot"; e2e_keys "$s" Enter
    e2e_wait_for "$s" "Informe a quantidade desse lote" 5
    e2e_keys "$s" Escape
    e2e_wait_for "$s" "  $n  │ $lot" 5
  done
  e2e_keys "$s" Escape          # the lots browse; the form goes on
  e2e_wait_for "$s" "Informe o grupo da atividade" 5
}

# e2e_pdf_text FOLDER TEXT: waits up to 60 s for a PDF in FOLDER whose text
# (pdftotext -layout) holds TEXT, a sign that the file is whole, and prints
# that text; prints nothing when none came.
e2e_pdf_text() {
  local f t
  for _ in $(seq 1 600); do
    for f in "$1"/*.PDF; do
      [ -f "$f" ] || continue
      t="$(pdftotext -layout "$f" - 2>/dev/null)" || t=""
      if grep -qF "$2" <<<"$t"; then printf '%s\n' "$t"; return 0; fi
    done
    sleep 0.1
  done
}
