#!/usr/bin/env bash
# Two stations draw from one price-registration record at the same moment,
# with the real program in tmux on one data folder. The record: a DISPENSA
# opened and its winner entered through the screens (lot 1, R$ 10.000,00),
# then marked as a price-registration process and its lot given 100 units
# (two fields of PROCESSO and LOTES that no index file keys on, written in
# place while no program runs). Station A fills in the record's number and
# validity in Resultado > Contratos de SRP; both stations then open the
# record, press Ins, type contract numbers and the quantity 60, and both
# Enters are sent back to back. One contract is stored; the other station
# says "Quantidade excedida! Corrija a quantidade." and its row, left with
# Esc, goes. CONTRATOS read back with dbfread: one contract of 60 units for
# R$ 6.000,00 drawn from the record, within it.
#   srp_two_stations.sh BIN_DIR
set -euo pipefail
bin="$1"
e2e_name="e2e srp two stations"
e2e_work="$(mktemp -d /tmp/vnd-e2e-srp-XXXXXX)"
. "$(dirname "$0")/lib.sh"
work="$e2e_work"
sa="vnd-srp-$$-a"
sb="vnd-srp-$$-b"
cleanup() {
  for s in "$sa" "$sb"; do tmux kill-session -t "$s" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/data" "$work/run" "$work/tmp-a" "$work/tmp-b"
cp "$bin/vendarim159" "$work/run/"
yy="$(date +%y)"
year="$(date +%Y)"

station() {  # station SESSION: the program on the shared folder
  e2e_start "$1" "$work/log-$1" \
    "cd '$work/run' && env VENDARIM='$work/data' TEMPQV='$work/tmp-${1##*-}/' CUPS_SERVER=127.0.0.1:9 TERM=xterm ./vendarim159"
}
to_menu() {  # boxes of the update check and the daily backup closed
  for _ in $(seq 1 600); do
    if e2e_screen "$1" | grep -qF "M E N U  P R I N C I P A L"; then break; fi
    if e2e_screen "$1" | grep -qE "Ok|OK"; then e2e_press_changing "$1" Enter 5; fi
    sleep 0.05
  done
  e2e_wait_for "$1" " 8. Auxiliares" 5
}
login() {  # login SESSION: SUPERVISOR's later login
  e2e_wait_for "$1" "Usuário:" 60
  e2e_text "$1" "SUPERVISO"; e2e_keys "$1" Enter
  e2e_wait_for "$1" "Senha..:" 5
  e2e_text "$1" "senha1"; e2e_keys "$1" Enter
  e2e_wait_for "$1" "Exercício:" 5
  e2e_keys "$1" Enter
  e2e_wait_for "$1" "ACESSO PERMITIDO" 5
  e2e_keys "$1" Enter
  e2e_wait_gone "$1" "ACESSO PERMITIDO" 5
  to_menu "$1"
}
# log_count SESSION TEXT: how many times TEXT was written to its terminal.
log_count() { { grep -aoF -- "$2" "$work/log-$1" 2>/dev/null || true; } | wc -l; }

# ---- 1. The process and its winner through the screens (station A) ---------
station "$sa"
e2e_install "$sa"
e2e_wait_for "$sa" "Usuário:" 60
e2e_first_login "$sa" senha1
e2e_wait_gone "$sa" "ACESSO PERMITIDO" 5
to_menu "$sa"
e2e_keys "$sa" 1
e2e_wait_for "$sa" " 1. Licitação" 5
e2e_keys "$sa" 1
e2e_wait_for "$sa" "CADASTRO DE ABERTURA DE LICITAÇÃO" 10
e2e_wait_for "$sa" "Selecione a modalidade" 5
e2e_fill_dispensa "$sa" CANETAS
e2e_keys "$sa" PageDown
e2e_until_process_confirmation "$sa"
e2e_keys "$sa" S
e2e_wait_for "$sa" "Selecione a modalidade" 10
e2e_keys "$sa" Escape
e2e_wait_for "$sa" "M E N U  P R I N C I P A L" 10
# Resultado > Licitação: the winner of lot 1 at 10.000,00; the walk left
# after the value (the record's number and validity come later).
e2e_keys "$sa" 3
e2e_wait_for "$sa" "Cadastra empresas participantes e vencedoras" 5
e2e_keys "$sa" 1
e2e_wait_for "$sa" "RESULTADO DO PROCESSO DE LICITAÇÃO" 10
e2e_wait_for "$sa" "USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA" 5
e2e_keys "$sa" Enter
e2e_text "$sa" "1"; e2e_keys "$sa" Enter Enter Enter
e2e_wait_for "$sa" "│CANETAS E PAPEL" 10
e2e_keys "$sa" Enter Enter
e2e_wait_for "$sa" "OBSERVE AS DICAS DE PREENCHIMENTO DOS CAMPOS AQUI NESTA LINHA" 5
e2e_keys "$sa" IC
e2e_wait_gone "$sa" "OBSERVE AS DICAS DE PREENCHIMENTO DOS CAMPOS AQUI NESTA LINHA" 5
e2e_text "$sa" "11222333000181"; e2e_keys "$sa" Enter
e2e_wait_for "$sa" "Cadastre a Razão Social da empresa." 10
e2e_text "$sa" "PADARIA"; e2e_keys "$sa" Enter
e2e_wait_for "$sa" "Número do ítem ou do lote pertinente" 5
e2e_text "$sa" "1"; e2e_keys "$sa" Enter
e2e_wait_for "$sa" "Proposta final (valor da contratação)" 5
e2e_text "$sa" "1000000"; e2e_keys "$sa" Enter   # 10.000,00
e2e_wait_for "$sa" "Acabaram os créditos do webservice." 20
e2e_wait_gone "$sa" "Acabaram os créditos do webservice." 15
e2e_wait_for "$sa" "Data da emissão da Nota de Empenho" 5
e2e_keys "$sa" Escape
e2e_wait_for "$sa" "Preencha o CNPJ do participante ou vencedor" 20
e2e_keys "$sa" Escape
e2e_wait_gone "$sa" "Vencedor(es) e Participante(s)" 5
e2e_wait_for "$sa" "USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA" 5
e2e_keys "$sa" Escape
e2e_wait_for "$sa" "Cadastra licitação." 10
e2e_keys "$sa" Escape
e2e_wait_for "$sa" "EXIT=0" 20

# ---- 2. A price-registration process with a lot of 100 units ---------------
/usr/bin/python3 - "$work/data" <<'PY' || e2e_fail "the record's fields"
import os, struct, sys
def put(table, field, text, where):
    path = os.path.join(sys.argv[1], table + '.DBF')
    with open(path, 'r+b') as f:
        head = f.read(32)
        count, hlen, rlen = struct.unpack('<IHH', head[4:12])
        fields, off = {}, 1
        while True:
            d = f.read(32)
            if d[0] == 0x0D: break
            name = d[:11].split(b'\0')[0].decode()
            fields[name] = (off, d[16], d[11:12])
            off += d[16]
        for n in range(count):
            f.seek(hlen + n * rlen)
            rec = f.read(rlen)
            if not where(rec, fields): continue
            o, size, kind = fields[field]
            raw = text.rjust(size) if kind == b'N' else text.ljust(size)
            f.seek(hlen + n * rlen + o)
            f.write(raw.encode())
def item(rec, fields):
    o, size, _ = fields['ITEMLOTE']
    return int(rec[o:o + size]) == 1
put('PROCESSO', 'SRP', 'S', lambda r, f: True)
put('LOTES', 'QUANTIDADE', '100', item)
PY

# ---- 3. Both stations in Resultado > Contratos de SRP ----------------------
tmux kill-session -t "$sa"
station "$sa"
login "$sa"
station "$sb"
login "$sb"
open_record() {
  e2e_keys "$1" 3
  e2e_wait_for "$1" " 3. Contratos de SRP" 5
  e2e_keys "$1" 3
  e2e_wait_for "$1" "CADASTRO DE CONTRATOS ORIUNDOS DE ATA DE REGISTRO DE PREÇOS" 10
  e2e_wait_for "$1" "USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA" 5
  e2e_keys "$1" Enter
  e2e_text "$1" "1"; e2e_keys "$1" Enter Enter Enter
  e2e_wait_for "$1" "Escolha um lote com valor." 10
  e2e_wait_for "$1" "001  │CANETAS" 5
  e2e_keys "$1" Enter
}
# Station A fills in the record's number and validity on the way.
open_record "$sa"
e2e_wait_for "$sa" "Número da Ata não cadastrado" 10
e2e_keys "$sa" Enter
e2e_wait_gone "$sa" "Número da Ata não cadastrado" 5
e2e_wait_for "$sa" "Ata SRP nº" 5
e2e_text "$sa" "009$yy"; e2e_keys "$sa" Enter
e2e_wait_for "$sa" "Validade da Ata ainda não foi cadastrada" 10
e2e_keys "$sa" Enter
e2e_wait_gone "$sa" "Validade da Ata ainda não foi cadastrada" 5
e2e_text "$sa" "$(date +%d%m%y)"; e2e_keys "$sa" Enter
e2e_text "$sa" "3112$(( yy + 1 ))"; e2e_keys "$sa" Enter
open_record "$sb"
for s in "$sa" "$sb"; do
  e2e_wait_for "$s" "Contratos desta ata" 10
  e2e_wait_for "$s" "Ata SRP nº 009/$yy" 5
  e2e_wait_for "$s" "Saldo:           100   Saldo: R\$     10.000,00" 5
done

# ---- 4. Ins, a number, the quantity 60; both Enters at once ----------------
n=0
for s in "$sa" "$sb"; do
  n=$((n + 1))
  e2e_keys "$s" IC
  e2e_wait_for "$s" "Nº do contrato" 5
  e2e_text "$s" "00$n$yy"; e2e_keys "$s" Enter
  e2e_wait_for "$s" "Data do início da vigência do contrato" 5
  e2e_keys "$s" Enter
  e2e_wait_for "$s" "Data do fim da vigência do contrato" 5
  e2e_keys "$s" Enter
  e2e_wait_for "$s" "Quantidade solicitada neste contrato" 5
  e2e_text "$s" "60"
done
e2e_wait_for "$sa" "60" 5
e2e_wait_for "$sb" "60" 5
refused_a="$(log_count "$sa" "excedida! Corrija a quantidade.")"
refused_b="$(log_count "$sb" "excedida! Corrija a quantidade.")"
# A third writer holds CONTRATOS' index byte (as a station changing that
# table does), so neither Enter's write gets through before the other
# station has come to its own check: the two checks meet every run. The
# station that holds the lot waits in the kernel for the index byte; the
# other waits for the lot's hold ("Outra estação está gravando estes dados
# agora."), or, were there no hold, is the second writer waiting.
index_byte=$(( 1 << 40 | 3 ))
/usr/bin/python3 - "$work/data/CONTRATOS.DBF" "$work/.index-held" "$work/.index-free" "$index_byte" <<'PY' &
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR)
fcntl.lockf(fd, fcntl.LOCK_EX, 1, int(sys.argv[4]))
open(sys.argv[2], 'w').close()
while not os.path.exists(sys.argv[3]):
    time.sleep(0.02)
PY
locker=$!
trap 'touch "$work/.index-free"; wait "$locker" 2>/dev/null || true; cleanup' EXIT
for _ in $(seq 1 200); do [ -e "$work/.index-held" ] && break; sleep 0.05; done
[ -e "$work/.index-held" ] || e2e_fail "the index byte was not taken"
inode="$(stat -c %i "$work/data/CONTRATOS.DBF")"
waiting_writers() { { grep -F -- "->" /proc/locks | grep -cE ":$inode $index_byte $index_byte\$" || true; }; }
tmux send-keys -t "$sa" Enter; tmux send-keys -t "$sb" Enter
parked=""
limit=$(( SECONDS + 30 ))
while [ "$SECONDS" -lt "$limit" ]; do
  w="$(waiting_writers)"
  if [ "$w" -ge 2 ]; then parked="two writers"; break; fi
  if [ "$w" -ge 1 ] && { e2e_screen "$sa"; e2e_screen "$sb"; } | grep -qF "Outra estação está gravando estes dados agora."; then
    parked="one writer, one station waiting for the lot"; break
  fi
  sleep 0.05
done
[ -n "$parked" ] || e2e_fail "the stations did not come to their writes: $(grep -F ":$inode " /proc/locks)" "$sb"
touch "$work/.index-free"
wait "$locker"
trap cleanup EXIT
# Each station either moves on to the value (stored) or says no. The one
# that waited for the lot shows the in-use box, which waits for a key: a
# clerk's Enter closes it and the station tries again (at most once in 6 s,
# so no Enter reaches the screen under the box).
excess="Quantidade excedida! Corrija a quantidade."
outcome() {  # outcome SESSION REFUSED_BEFORE: stored, refused or nothing yet
  if [ "$(log_count "$1" "${excess#Quantidade }")" -gt "$2" ] || e2e_screen "$1" | grep -qF "$excess"; then
    echo refused
  elif e2e_screen "$1" | grep -qF "Valor empenhado e autorizado."; then
    echo stored
  fi
}
winner="" loser=""
oa="" ob=""
answered_a=0 answered_b=0
answer_box() {  # answer_box SESSION LAST_ANSWER_VAR
  local -n last="$2"
  if [ $(( SECONDS - last )) -ge 6 ] && e2e_screen "$1" | grep -qF "Outra estação está gravando estes dados agora."; then
    e2e_keys "$1" Enter
    last=$SECONDS
  fi
}
limit=$(( SECONDS + 40 ))
while [ "$SECONDS" -lt "$limit" ]; do
  [ -n "$oa" ] || oa="$(outcome "$sa" "$refused_a")"
  [ -n "$ob" ] || ob="$(outcome "$sb" "$refused_b")"
  if [ -n "$oa" ] && [ -n "$ob" ]; then break; fi
  [ -n "$oa" ] || answer_box "$sa" answered_a
  [ -n "$ob" ] || answer_box "$sb" answered_b
  sleep 0.05
done
for pair in "$sa:$oa" "$sb:$ob"; do
  case "${pair#*:}" in
    stored) winner="$winner ${pair%%:*}" ;;
    refused) loser="$loser ${pair%%:*}" ;;
  esac
done
winner="${winner# }" loser="${loser# }"
[ "$(wc -w <<<"$winner")" -eq 1 ] && [ "$(wc -w <<<"$loser")" -eq 1 ] \
  || { e2e_screen "$sa" | tail -12 >&2; e2e_fail "stored at: $winner; refused at: $loser (one of each wanted; $parked)" "$sb"; }
# The winner leaves its value as it is; the loser leaves its row.
e2e_keys "$winner" Escape
e2e_wait_gone "$winner" "Valor empenhado e autorizado." 5
e2e_wait_for "$winner" "Saldo:            40   Saldo: R\$      4.000,00" 5
e2e_keys "$loser" Escape
e2e_wait_gone "$loser" "Quantidade solicitada neste contrato" 5

/usr/bin/python3 - "$work/data/CONTRATOS.DBF" "$year" "$yy" <<'PY' || e2e_fail "the stored contracts" "$sa"
import sys
from dbfread import DBF
year, yy = sys.argv[2], sys.argv[3]
rows = [r for r in DBF(sys.argv[1], encoding='cp850')]
assert len(rows) == 1, rows
c = rows[0]
assert c['CTR'] in ('001' + yy, '002' + yy), c
assert (c['MODALIDADE'].strip(), c['NUMERO'], c['ANO'], c['ITEMLOTE']) == ('DISPENSA', 1, year, 1), c
assert c['ATA'] == '009' + yy, c
assert c['QUANTIDADE'] == 60 and c['VALOR'] == 6000, c
assert sum(r['QUANTIDADE'] for r in rows) <= 100 and sum(r['VALOR'] for r in rows) <= 10000, rows
PY

for s in "$sa" "$sb"; do
  e2e_keys "$s" Escape
  e2e_wait_for "$s" "USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA" 10
  e2e_keys "$s" Escape
  e2e_wait_for "$s" "Cadastra licitação." 10
  e2e_keys "$s" Escape
  e2e_wait_for "$s" "EXIT=0" 20
done
echo "e2e srp two stations: ok (stored at ${winner##*-}, refused at ${loser##*-}; $parked)"
