#!/usr/bin/env bash
# Keys typed ahead through a winner row of the result screen, with the real
# program in tmux on a fresh data folder: the installation has no key for
# the company web service, so every cell edit of the winner looks its
# company up, fails and holds the note on the message bar; the cells' keys,
# sent in one burst, all land in the table (read back with dbfread).
#   result_type_ahead.sh BIN_DIR
set -euo pipefail
bin="$1"
e2e_name="e2e result type-ahead"
e2e_work="$(mktemp -d /tmp/vnd-e2e-ahead-XXXXXX)"
. "$(dirname "$0")/lib.sh"
work="$e2e_work"
session="vnd-ahead-$$"
cleanup() { tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/data" "$work/run" "$work/tmp"
cp "$bin/vendarim159" "$work/run/"
year="$(date +%Y)"
yy="$(date +%y)"
menu() { e2e_wait_for "$session" "M E N U  P R I N C I P A L" 10; }

# ---- 1. Installation, first login, a DISPENSA with one lot -----------------
e2e_start "$session" "" \
  "cd '$work/run' && env VENDARIM='$work/data' TEMPQV='$work/tmp/' CUPS_SERVER=127.0.0.1:9 TERM=xterm ./vendarim159"
e2e_install "$session"
e2e_wait_for "$session" "Usuário:" 60
e2e_first_login "$session" senha1
for _ in $(seq 1 60); do
  if e2e_screen "$session" | grep -qF "M E N U  P R I N C I P A L"; then break; fi
  if e2e_screen "$session" | grep -qE "Ok|OK"; then e2e_keys "$session" Enter; fi
  sleep 0.5
done
e2e_wait_for "$session" " 8. Auxiliares" 5
e2e_keys "$session" 1
e2e_wait_for "$session" " 1. Licitação" 5
e2e_keys "$session" 1
e2e_wait_for "$session" "Selecione a modalidade" 10
e2e_fill_dispensa "$session" CANETAS
e2e_keys "$session" PageDown
e2e_until_process_confirmation "$session"
e2e_keys "$session" S
e2e_wait_for "$session" "Selecione a modalidade" 10
e2e_keys "$session" Escape
menu

# ---- 2. A winner whose company has no address -------------------------------
e2e_keys "$session" 3
e2e_wait_for "$session" "Cadastra empresas participantes e vencedoras" 5
e2e_keys "$session" 1
e2e_wait_for "$session" "USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA" 10
e2e_keys "$session" Enter
e2e_text "$session" "1"; e2e_keys "$session" Enter Enter Enter
e2e_wait_for "$session" "│CANETAS E PAPEL" 10
e2e_keys "$session" Enter Enter     # the status as it stands
e2e_wait_for "$session" "OBSERVE AS DICAS DE PREENCHIMENTO DOS CAMPOS AQUI NESTA LINHA" 5
e2e_keys "$session" IC
e2e_wait_gone "$session" "OBSERVE AS DICAS DE PREENCHIMENTO DOS CAMPOS AQUI NESTA LINHA" 5
e2e_text "$session" "11222333000181"; e2e_keys "$session" Enter
e2e_wait_for "$session" "Cadastre a Razão Social da empresa." 10
e2e_text "$session" "PADARIA"; e2e_keys "$session" Enter
e2e_wait_for "$session" "Número do ítem ou do lote pertinente" 5
e2e_text "$session" "1"; e2e_keys "$session" Enter
e2e_wait_for "$session" "Proposta final (valor da contratação)" 5
e2e_text "$session" "50000"; e2e_keys "$session" Enter   # 500,00
# The value's look-up holds its note; Esc, typed during it, ends the walk.
e2e_wait_for "$session" "Acabaram os créditos do webservice." 20
e2e_keys "$session" Escape
e2e_wait_for "$session" "Preencha o CNPJ do participante ou vencedor" 20

# ---- 3. The rest of the row typed ahead in one burst -------------------------
# From the CNPJ column: four columns right to the commitment date, then
# each cell edited with Enter, typed, Enter, and one column right.
burst=(Right Right Right Right)
cell() { burst+=(Enter); local i; for ((i = 0; i < ${#1}; i++)); do burst+=("${1:i:1}"); done; burst+=(Enter Right); }
cell "0205$yy"     # EMPENHO
cell "ODC"         # ORDEM
cell "00526"       # No.
cell "1005$yy"     # INÍCIO
cell "001$yy"      # CONTRATO
cell "3112$yy"     # TÉRMINO
cell "1505$yy"     # PUB. EXTRATO
e2e_keys "$session" "${burst[@]}"
row() {
  /usr/bin/python3 - "$work/data/EMPRESAS.DBF" <<'PY'
import sys
from dbfread import DBF
rows = [r for r in DBF(sys.argv[1], encoding='cp850')]
assert len(rows) == 1, rows
r = rows[0]
print('|'.join(str(r[f]).strip() for f in (
    'MODALIDADE', 'NUMERO', 'ANO', 'COMPL', 'EMPRESA', 'CNPJ', 'ITEMLOTE',
    'PROPOSTA', 'CONTRATADO', 'EXECUTADO', 'DEXECUTADO', 'EMPENHO', 'TIPO',
    'CONTRATO', 'VIGEINI', 'CTR', 'VIGEFIM', 'EXTRATOCTR', 'LAST_USER')))
PY
}
want="DISPENSA|1|$year||PADARIA|11222333000181|1|None|500.0|None|None|$year-05-02|ODC|00526|$year-05-10|001$yy|$year-12-31|$year-05-15|001"
got=""
for _ in $(seq 1 600); do
  got="$(row 2>/dev/null || true)"
  [ "$got" = "$want" ] && break
  sleep 0.1
done
[ "$got" = "$want" ] || e2e_fail "the winner row: $got (wanted $want)" "$session"
# The last Right went on to the first audit column (SUPERVISOR's group).
e2e_wait_for "$session" "Nome do usuário que preencheu as informações neste sistema" 30
e2e_keys "$session" Escape          # the winners browse
e2e_wait_gone "$session" "Vencedor(es) e Participante(s)" 20
e2e_wait_for "$session" "USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA" 5
e2e_keys "$session" Escape          # the key entry
menu
[ "$(row)" = "$want" ] || e2e_fail "the winner row after leaving: $(row)" "$session"
# Leaving: the exit's boxes are closed on the way.
e2e_keys "$session" Escape
for _ in $(seq 1 300); do
  if e2e_screen "$session" | grep -qF "EXIT="; then break; fi
  if e2e_screen "$session" | grep -qE "Ok|OK"; then e2e_press_changing "$session" Enter 5; fi
  sleep 0.1
done
e2e_wait_for "$session" "EXIT=0" 5
echo "e2e result type-ahead: ok"
