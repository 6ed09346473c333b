#!/usr/bin/env bash
# The progress history's report with the real program in tmux on a fresh
# data folder: a DISPENSA opened today (its first progress row written by
# the opening), 33 more rows added in Andamento > Licitação (Ins, Enter to
# the hour, Esc there), and F2 to the program's own PDF. Under its heading
# the landscape page has rows for 33 history rows, the last of them on its
# last printable row: the 34 rows pass it, and its footer must stay on it.
# Every page of the PDF (read back with pdftotext) holds data besides its
# footer, and carries its "Página n", n counting from 1. The note that
# names the kept PDF shows its whole name, the report's title, on a row.
#   progress_history_pages.sh BIN_DIR
set -euo pipefail
bin="$1"
e2e_name="e2e progress history pages"
e2e_work="$(mktemp -d /tmp/vnd-e2e-history-XXXXXX)"
. "$(dirname "$0")/lib.sh"
work="$e2e_work"
session="vnd-history-$$"
cleanup() {
  tmux kill-session -t "$session" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/data" "$work/run" "$work/tmp"
cp "$bin/vendarim159" "$work/run/"
menu() { e2e_wait_for "$session" "M E N U  P R I N C I P A L" 10; }
rows_of_history() {
  /usr/bin/python3 - "$work/data/POSICAO.DBF" <<'PY'
import sys
from dbfread import DBF
print(len(list(DBF(sys.argv[1], encoding='cp850'))))
PY
}

# ---- 1. The installation, SUPERVISOR's first login ------------------------
e2e_start "$session" "" \
  "cd '$work/run' && env VENDARIM='$work/data' TEMPQV='$work/tmp/' CUPS_SERVER=127.0.0.1:9 TERM=xterm ./vendarim159"
e2e_install "$session"
e2e_wait_for "$session" "Usuário:" 60
e2e_first_login "$session" senha1
e2e_wait_gone "$session" "ACESSO PERMITIDO" 5
# Boxes of the update check and the daily backup are closed on the way.
for _ in $(seq 1 600); do
  if e2e_screen "$session" | grep -qF "M E N U  P R I N C I P A L"; then break; fi
  if e2e_screen "$session" | grep -qE "Ok|OK"; then e2e_press_changing "$session" Enter 5; fi
  sleep 0.05
done
menu

# ---- 2. A DISPENSA opened today (Cadastro > Licitação) -----------------------
e2e_keys "$session" 1
e2e_wait_for "$session" " 1. Licitação" 5
e2e_keys "$session" 1
e2e_wait_for "$session" "CADASTRO DE ABERTURA DE LICITAÇÃO" 10
e2e_wait_for "$session" "Selecione a modalidade" 5
e2e_fill_dispensa "$session" CANETAS
e2e_keys "$session" PageDown
e2e_until_process_confirmation "$session"
e2e_keys "$session" S
e2e_wait_for "$session" "Selecione a modalidade" 10  # a new empty form
e2e_keys "$session" Escape
menu

# ---- 3. Its history in Andamento > Licitação: 33 rows more ------------------
e2e_keys "$session" 2
e2e_wait_for "$session" " 1. Licitação" 5
e2e_keys "$session" 1
e2e_wait_for "$session" "ANDAMENTO DO PROCESSO DE LICITAÇÃO" 10
e2e_keys "$session" Enter           # DISPENSA, the first modality
e2e_text "$session" "1"; e2e_keys "$session" Enter Enter Enter  # 001 /year
e2e_wait_for "$session" "AUTUAÇÃO DO PROCESSO LICITATÓRIO." 10
e2e_wait_for "$session" "Data da movimentação ou estágio do processo" 5
for n in $(seq 1 33); do
  # Ins appends a row of today and now; the walk goes from the date to the
  # hour, and Esc ends it there.
  e2e_keys "$session" IC Enter
  e2e_wait_for "$session" "Hora da movimentação ou estágio do processo" 5
  e2e_keys "$session" Escape
  e2e_wait_gone "$session" "Hora da movimentação ou estágio do processo" 5
done
[ "$(rows_of_history)" = 34 ] || e2e_fail "history rows: $(rows_of_history)" "$session"

# ---- 4. F2 to the PDF destination --------------------------------------------
# No print scheduler answers (CUPS_SERVER names a closed port): the default
# destination is the program's own PDF, kept in the data folder's RELATORIOS.
e2e_keys "$session" F2
e2e_wait_for "$session" "2. IMPRIME NA PADRAO" 20
e2e_keys "$session" 2
pdf_text="$(e2e_pdf_text "$work/data/RELATORIOS" "FINAL DO RELATÓRIO.")"
grep -qF "FINAL DO RELATÓRIO." <<<"$pdf_text" || e2e_fail "no report PDF in $work/data/RELATORIOS" "$session"
report="$(awk -v RS='\f' '
  { pages = NR; data = 0; numbers = ""
    n = split($0, line, "\n")
    for (i = 1; i <= n; i++) {
      if (line[i] ~ /Página [0-9]+/) {
        s = line[i]; sub(/.*Página /, "", s); sub(/[^0-9].*/, "", s)
        numbers = numbers " " s
      } else if (line[i] ~ /[^ \t\r]/) data = 1
    }
    if ($0 ~ /[^ \t\r\n]/) {
      if (!data) print "page " NR " holds only its footer"
      if (numbers != " " NR) print "page " NR " is numbered" numbers
    }
  }
  END { print "pages " pages }' <<<"$pdf_text")"
grep -qE "^pages ([2-9]|[1-9][0-9])" <<<"$report" \
  || e2e_fail "the history did not pass a page: $report" "$session"
if grep -q "^page " <<<"$report"; then
  e2e_fail "$(grep '^page ' <<<"$report")
$pdf_text" "$session"
fi
e2e_wait_for "$session" "Relatório gravado em $work/data/RELATORIOS/" 20
# The note shows the folder on its row and the file's whole name, named
# after the report's title, on the next, within the 80 columns.
name="$(e2e_screen "$session" | awk -v f="Relatório gravado em $work/data/RELATORIOS/" '
  found { sub(/ +$/, ""); print; exit }
  index($0, f) == 1 { found = 1 }')"
[[ "$name" =~ ^HISTORICO_DO_PROCESSO_DE_DISPENSA_001_[0-9]{4}_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\.PDF$ ]] \
  || e2e_fail "the note's second row is not the report's name: '$name'" "$session"
[ "${#name}" -le 80 ] || e2e_fail "the name passes 80 columns: $name" "$session"
[ -f "$work/data/RELATORIOS/$name" ] || e2e_fail "the note names no file: $name" "$session"
# The note is waited out: a key that ended it would go on to the browse.
e2e_wait_gone "$session" "Relatório gravado em" 20
e2e_wait_for "$session" "Andamento do Processo" 10

# ---- 5. Back to the menu and the exit ----------------------------------------
e2e_keys "$session" Escape
e2e_wait_gone "$session" "Andamento do Processo" 10
e2e_wait_for "$session" "PROCESSO LICITATÓRIO" 5
e2e_keys "$session" Escape
menu
e2e_keys "$session" Escape
e2e_wait_for "$session" "Você saiu do sistema." 20
e2e_wait_for "$session" "EXIT=0" 20
echo "e2e progress history pages: ok"
