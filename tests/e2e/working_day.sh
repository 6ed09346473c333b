#!/usr/bin/env bash
# A clerk's working day with the real program in tmux on a fresh data
# folder: the installation, SUPERVISOR's first login, a DISPENSA opened
# with two lots, a progress row, a winner of lot 1 entered in its result
# with its contract (the company registered on the way), an amendment past
# the legal limit (its warning caught), an order against the contract's
# balance and one past it (refused, nothing kept), the report of all
# processes to the PDF destination (read back with pdftotext), a mailing to
# the interested companies through an SMTP server the script starts on
# 127.0.0.1 (the mail server, the company's e-mail and its interest entered
# on the program's own screens first; the message read back from the
# server's spool), the portal export (its files and findings read back), a
# local backup (its archive listed and its process table read back), and
# the exit. The tables are read back with dbfread after each step.
#   working_day.sh BIN_DIR
set -euo pipefail
bin="$1"
e2e_name="e2e working day"
e2e_work="$(mktemp -d /tmp/vnd-e2e-day-XXXXXX)"
. "$(dirname "$0")/lib.sh"
work="$e2e_work"
peers="$(cd "$(dirname "$0")/../peers" && pwd)"
smtp_pid=""
session="vnd-day-$$"
cleanup() {
  if [ -n "$smtp_pid" ]; then kill "$smtp_pid" 2>/dev/null || true; wait "$smtp_pid" 2>/dev/null || true; fi
  tmux kill-session -t "$session" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/data" "$work/run" "$work/tmp"
cp "$bin/vendarim159" "$work/run/"

table() {  # python body over the rows `rows` of the table in $1
  /usr/bin/python3 - "$work/data/$1.DBF" "$2" <<'PY'
import sys
from dbfread import DBF
rows = [r for r in DBF(sys.argv[1], encoding='cp850')]
exec(sys.argv[2])
PY
}
year="$(date +%Y)"
# log_count TEXT: how many times TEXT has been written to the terminal.
# log_wait TEXT N SECONDS: waits until that is more than N, for lines a
# routine shows just before the screen under it comes back.
log_count() { { grep -aoF -- "$1" "$work/terminal.log" 2>/dev/null || true; } | wc -l; }
log_wait() {
  for _ in $(seq 1 $(( $3 * 20 ))); do
    if [ "$(log_count "$1")" -gt "$2" ]; then return 0; fi
    sleep 0.05
  done
  e2e_fail "never shown: $1" "$session"
}
menu() { e2e_wait_for "$session" "M E N U  P R I N C I P A L" 10; }

# ---- 1. Installation and SUPERVISOR's first login --------------------------
e2e_start "$session" "$work/terminal.log" \
  "cd '$work/run' && env VENDARIM='$work/data' TEMPQV='$work/tmp/' CUPS_SERVER=127.0.0.1:9 TERM=xterm ./vendarim159"
e2e_install "$session"
e2e_wait_for "$session" "Usuário:" 60
e2e_first_login "$session" senha1  # the year offered, unchanged
# Boxes of the update check and the daily backup are closed on the way.
for _ in $(seq 1 60); do
  if e2e_screen "$session" | grep -qF "M E N U  P R I N C I P A L"; then break; fi
  if e2e_screen "$session" | grep -qE "Ok|OK"; then e2e_keys "$session" Enter; fi
  sleep 0.5
done
e2e_wait_for "$session" " 8. Auxiliares" 5
table USUARIOS "
sup = [r for r in rows if r['USUARIO'].strip() == 'SUPERVISOR']
assert len(sup) == 1 and sup[0]['SENHA'].strip() and sup[0]['SENHA'].strip() != 'senha1', sup
" || e2e_fail "the supervisor's password" "$session"

# ---- 2. A DISPENSA with two lots (Cadastro > Licitação) --------------------
# The activity group and subgroup are left empty: their checks say so (and
# offer the search, declined) until the confirmation asks.
e2e_keys "$session" 1
e2e_wait_for "$session" " 1. Licitação" 5
e2e_keys "$session" 1
e2e_wait_for "$session" "CADASTRO DE ABERTURA DE LICITAÇÃO" 10
e2e_wait_for "$session" "Selecione a modalidade" 5
e2e_fill_dispensa "$session" CANETAS PAPEL
e2e_keys "$session" PageDown
e2e_until_process_confirmation "$session"
e2e_keys "$session" S
e2e_wait_for "$session" "Selecione a modalidade" 10  # a new empty form
e2e_keys "$session" Escape
menu
table PROCESSO "
assert len(rows) == 1, rows
p = rows[0]
assert p['MODALIDADE'].strip() == 'DISPENSA' and p['NUMERO'] == 1, p
assert p['ANO'] == '$year' and p['OBJETO'].strip() == 'CANETAS E PAPEL', p
assert p['ESTIMADO'] == 2500, p
" || e2e_fail "process record" "$session"
table LOTES "
lots = sorted((r['NUMERO'], r['ITEMLOTE'], r['DESCRICAO'].strip()) for r in rows)
assert lots == [(1, 1, 'CANETAS'), (1, 2, 'PAPEL')], lots
" || e2e_fail "lots" "$session"

# ---- 3. A progress row (Andamento > Licitação) -----------------------------
e2e_keys "$session" 2
e2e_wait_for "$session" "Registra andamento da licitação, fase interna e externa." 5
e2e_keys "$session" 1
e2e_wait_for "$session" "ANDAMENTO DO PROCESSO DE LICITAÇÃO" 10
e2e_wait_for "$session" "USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA" 5
e2e_keys "$session" Enter
e2e_wait_for "$session" "Número da licitação" 5
e2e_text "$session" "1"; e2e_keys "$session" Enter Enter Enter
e2e_wait_for "$session" "Andamento do Processo" 10
e2e_wait_for "$session" "AUTUAÇÃO DO PROCESSO LICITATÓRIO." 5
e2e_keys "$session" IC
e2e_wait_for "$session" "Data da movimentação ou estágio do processo" 5
e2e_keys "$session" Enter
e2e_wait_for "$session" "Hora da movimentação ou estágio do processo" 5
e2e_keys "$session" Enter
e2e_wait_for "$session" "Use <Espaço> e/ou cursor e selecione" 5
e2e_keys "$session" Space
e2e_wait_for "$session" "ATENDER CONDICIONANTES" 5
e2e_keys "$session" Down Enter
e2e_wait_for "$session" "Setor responsável / local do processo" 5
e2e_text "$session" "JURIDICO"; e2e_keys "$session" Enter
e2e_wait_for "$session" "Local onde está guardado o processo" 5
e2e_keys "$session" Escape
e2e_wait_for "$session" "│ JURIDICO" 5
e2e_keys "$session" Escape          # the history
e2e_wait_for "$session" "USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA" 5
e2e_keys "$session" Escape          # the key entry
menu
table POSICAO "
hist = sorted(r['HISTORICO'].strip() + '|' + r['LUGAR'].strip() for r in rows)
assert len(hist) == 2, hist
assert 'CORRIGIR PROCESSO ADMINISTRATIVO|JURIDICO' in hist, hist
" || e2e_fail "progress rows" "$session"

# ---- 4. The result: a winner of lot 1 (Resultado > Licitação) ---------------
# The company is not in the register: its name is asked and a register
# record made; the look-up of its data then fails, as the installation has
# no key for the company web service.
e2e_keys "$session" 3
e2e_wait_for "$session" "Cadastra empresas participantes e vencedoras" 5
e2e_keys "$session" 1
e2e_wait_for "$session" "RESULTADO DO PROCESSO DE LICITAÇÃO" 10
e2e_wait_for "$session" "USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA" 5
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
# From here each cell of the winner looks its company up again and, the
# installation having no key for the service, says that nothing came: the
# note stays until a key, which the next cell would take, or a few seconds,
# which the script waits out (keys typed ahead: result_type_ahead.sh).
nothing_came() {
  e2e_wait_for "$session" "Acabaram os créditos do webservice." 20
  e2e_wait_gone "$session" "Acabaram os créditos do webservice." 15
}
nothing_came
e2e_wait_for "$session" "Data da emissão da Nota de Empenho" 5
# The contract: no commitment or order, starting today, number 001/yy,
# ending on the last day of next year.
e2e_keys "$session" Enter; nothing_came
e2e_wait_for "$session" "Sigla da Ordem/Autorização de Contratação" 5
e2e_keys "$session" Enter; nothing_came
e2e_wait_for "$session" "Número da Ordem da Contratação." 5
e2e_keys "$session" Enter; nothing_came
e2e_wait_for "$session" "Data inicial do Contrato ou da assinatura" 5
e2e_text "$session" "$(date +%d%m%y)"; e2e_keys "$session" Enter; nothing_came
e2e_wait_for "$session" "Número do Contrato, se houver." 5
e2e_text "$session" "001$(date +%y)"; e2e_keys "$session" Enter; nothing_came
e2e_wait_for "$session" "Data final do Contrato, se houver um." 5
e2e_text "$session" "3112$(( $(date +%y) + 1 ))"; e2e_keys "$session" Enter; nothing_came
e2e_wait_for "$session" "Data da publicação do extrato do contrato" 5
e2e_keys "$session" Escape; nothing_came
# The walk's end looks the winner up once more; its note goes by itself.
e2e_wait_for "$session" "Preencha o CNPJ do participante ou vencedor" 20
e2e_keys "$session" Escape          # the winners browse
e2e_wait_gone "$session" "Vencedor(es) e Participante(s)" 5
e2e_wait_for "$session" "USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA" 5
e2e_keys "$session" Escape          # the key entry
e2e_wait_for "$session" "Cadastra licitação." 10
table EMPRESAS "
assert len(rows) == 1, rows
w = rows[0]
assert w['CNPJ'] == '11222333000181' and w['EMPRESA'].strip() == 'PADARIA', w
assert w['ITEMLOTE'] == 1 and w['CONTRATADO'] == 500 and w['NUMERO'] == 1, w
assert w['CTR'] == '001' + '$year'[2:], w
assert str(w['VIGEFIM']) == str(int('$year') + 1) + '-12-31', w
" || e2e_fail "the winner" "$session"
table CADASTRO "
assert [r['RAZAO'].strip() for r in rows if r['CNPJ'] == '11222333000181'] == ['PADARIA'], rows
" || e2e_fail "the register record" "$session"

# ---- 5. An amendment past the legal limit (Cadastro > Aditivos) ------------
# 200,00 more on 500,00: 40 % against the 25 % limit, a warning on the
# status line (written to the terminal, then gone), never a refusal.
e2e_keys "$session" 1
e2e_wait_for "$session" " A. Aditivos e Garantias" 5
e2e_keys "$session" A
e2e_wait_for "$session" "Informe o número do contrato." 10
e2e_text "$session" "001$(date +%y)"; e2e_keys "$session" Enter
e2e_wait_for "$session" "Pressione qualquer tecla para continuar" 10
e2e_keys "$session" Space
e2e_wait_for "$session" "TERMOS ADITIVOS DO CONTRATO Nº 001/" 5
e2e_keys "$session" IC
e2e_wait_for "$session" "Informe o número do Termo Aditivo (TA), se tiver" 5
e2e_keys "$session" Enter         # no TA number
e2e_wait_for "$session" "Informe T=Termo Aditivo ou A=Apostilamento" 5
e2e_text "$session" "T"; e2e_keys "$session" Enter
e2e_wait_for "$session" "Informe a data de assinatura do TA" 5
e2e_keys "$session" Enter         # signed today
e2e_wait_for "$session" "(A)créscimo (S)upressão" 5
e2e_text "$session" "A"; e2e_keys "$session" Enter
e2e_wait_for "$session" "Informe como ficou o valor atual do contrato" 5
e2e_text "$session" "70000"; e2e_keys "$session" Enter   # 700,00
e2e_wait_for "$session" "Informe o valor deste aditivo ou desta supressão" 5
e2e_text "$session" "20000"; e2e_keys "$session" Enter   # 200,00: 40 %
log_wait "Acréscimos acima do limite!" 0 10
e2e_wait_for "$session" "Data da vigência, prorrogação ou efeitos" 10
e2e_wait_for "$session" "││ 40%││" 5
e2e_keys "$session" Enter         # no new term
e2e_wait_for "$session" "descreva-o." 5
e2e_keys "$session" Escape        # the object memo
e2e_wait_gone "$session" "descreva-o." 5
e2e_wait_for "$session" "│         700,00 │         200,00 │" 5
e2e_keys "$session" Escape        # the amendments browse
e2e_wait_for "$session" "┌─TERMOS ADITIVOS─────" 5
e2e_wait_for "$session" "Informe o número do contrato." 5
e2e_keys "$session" Escape        # the contract prompt
e2e_wait_for "$session" "Cadastra licitação." 10
table TERMOS "
assert len(rows) == 1, rows
t = rows[0]
assert t['CTR'] == '001' + '$year'[2:] and t['TOUA'] == 'T' and t['TIPO'] == 'A', t
assert t['ATUALIZADO'] == 700 and t['VALOR'] == 200, t
" || e2e_fail "the amendment" "$session"

# ---- 6. An order against the balance (Resultado > Ordens parciais) ---------
# The contract's current value is the amended 700,00: an order of 300,00
# leaves 400,00; one of 500,00 is then refused on the status line and, left
# with Esc, leaves no row behind.
e2e_keys "$session" 3
e2e_wait_for "$session" " 2. Ordens parciais" 5
e2e_keys "$session" 2
e2e_wait_for "$session" "AUTORIZAÇÃO DE DESPESAS CONTRATUAIS MEDIANTE EMPENHO" 10
e2e_wait_for "$session" "Nº:" 5
e2e_text "$session" "001$(date +%y)"; e2e_keys "$session" Enter
e2e_wait_for "$session" "ORDENS EMITIDAS" 10
e2e_wait_for "$session" "R\$ 700,00" 5
e2e_wait_for "$session" "Total: R\$          0,00" 5
e2e_wait_for "$session" "Saldo: R\$        700,00" 5
order() {  # order NUMBER VALUE: Ins, today, the winner's sigla, NUMBER, VALUE
  e2e_keys "$session" IC
  e2e_wait_for "$session" "Data da emissão da ordem/autorização" 5
  e2e_keys "$session" Enter
  e2e_wait_for "$session" "Sigla da ordem/autorização" 5
  e2e_keys "$session" Enter
  e2e_wait_for "$session" "Nº da ordem/autorização" 5
  e2e_text "$session" "$1"; e2e_keys "$session" Enter
  e2e_wait_for "$session" "Valor empenhado e autorizado" 5
  e2e_text "$session" "$2"; e2e_keys "$session" Enter
}
order "001$(date +%y)" 30000
e2e_wait_for "$session" "Total: R\$        300,00" 10
e2e_wait_for "$session" "Saldo: R\$        400,00" 5
e2e_wait_for "$session" "│ 001/$(date +%y) │       300,00" 5
table EMITIDOS "
assert len(rows) == 1, rows
o = rows[0]
assert o['CTR'] == '001' + '$year'[2:] and o['NDOC'].strip() == '001' + '$year'[2:], o
assert o['VALOR'] == 300 and str(o['DATA']) == '$(date +%F)', o
" || e2e_fail "the order" "$session"
refused_before="$(log_count "Limite excedido! Corrija o valor.")"
order "002$(date +%y)" 50000
log_wait "Limite excedido! Corrija o valor." "$refused_before" 10
# The value stays asked for, the footer as it was.
e2e_wait_for "$session" "Limite excedido! Corrija o valor." 5
e2e_wait_for "$session" "Saldo: R\$        400,00" 5
e2e_keys "$session" Escape
e2e_wait_gone "$session" "002/$(date +%y)" 10
e2e_wait_for "$session" "│ 001/$(date +%y) │       300,00" 5
e2e_wait_for "$session" "Saldo: R\$        400,00" 5
e2e_keys "$session" Escape          # the orders browse
e2e_wait_gone "$session" "ORDENS EMITIDAS" 5
e2e_wait_for "$session" "Nº:" 5
e2e_keys "$session" Escape          # the contract prompt
e2e_wait_for "$session" "Cadastra licitação." 10
table EMITIDOS "
live = [r for r in rows]
assert [(r['NDOC'].strip(), r['VALOR']) for r in live] == [('001' + '$year'[2:], 300)], live
" || e2e_fail "the refused order was kept" "$session"
# ---- 7. A report to the PDF destination (Relatórios > Todos > Todos) -------
# No print scheduler answers (CUPS_SERVER names a closed port): the default
# destination is the program's own PDF, kept in the data folder's RELATORIOS.
e2e_keys "$session" 6
e2e_wait_for "$session" " 3. Todos" 5
e2e_keys "$session" 3
e2e_wait_for "$session" "Listagem em Excel" 5
e2e_keys "$session" 1
e2e_wait_for "$session" "2. IMPRIME NA PADRAO" 20
e2e_keys "$session" 2
pdf_text="$(e2e_pdf_text "$work/data/RELATORIOS" "RELATÓRIO DE TODOS OS PROCESSOS LICITATÓRIOS")"
grep -qF "RELATÓRIO DE TODOS OS PROCESSOS LICITATÓRIOS" <<<"$pdf_text" \
  || e2e_fail "no report PDF in $work/data/RELATORIOS" "$session"
grep -qF "CANETAS E PAPEL" <<<"$pdf_text" || e2e_fail "the process is not in the report: $pdf_text" "$session"
# Without a desktop the message bar names the file until a key (which the
# menu would take) or a few seconds.
e2e_wait_for "$session" "Relatório gravado em $work/data/RELATORIOS/" 20
e2e_wait_gone "$session" "Relatório gravado em $work/data/RELATORIOS/" 15
e2e_wait_for "$session" "Lista todos os Processos de Licitação existentes" 20
e2e_keys "$session" Escape
e2e_wait_gone "$session" " D. Sessão" 5
menu

# ---- 8. A mailing to the local SMTP server (Email > Licitantes) ------------
# The clerk gives the institution its mail server (Auxiliares > Instituição),
# the winner its e-mail (Cadastro > Empresas) and registers it as
# interested in the DISPENSA (Cadastro > Licitantes Interessados); the
# mailing to the interested companies then reaches the test's own SMTP
# server on 127.0.0.1. The supervisor has no e-mail of his own: the sender
# is typed in the mailing's form.
mkdir -p "$work/spool"
/usr/bin/python3 "$peers/smtp_server.py" --spool "$work/spool" > "$work/smtp.port" 2>"$work/smtp.err" &
smtp_pid=$!
smtp_port=""
for _ in $(seq 1 600); do
  smtp_port="$(sed -n 's/^PORT //p' "$work/smtp.port")"
  [ -n "$smtp_port" ] && break
  kill -0 "$smtp_pid" 2>/dev/null || e2e_fail "the SMTP server did not start: $(cat "$work/smtp.err")"
  sleep 0.05
done
[ -n "$smtp_port" ] || e2e_fail "the SMTP server did not start"

e2e_keys "$session" 8
e2e_wait_for "$session" " 4. Instituição" 5
e2e_keys "$session" 4
e2e_wait_for "$session" "SERVIDOR DE EMAILS" 10
e2e_wait_for "$session" "Nome da instituição matriz." 5
# Twenty fields come before the mail server; its own hint shows it is the
# one being read.
for _ in $(seq 1 20); do e2e_keys "$session" Enter; done
e2e_wait_for "$session" "Essa informação é necessária para que o sistema possa enviar emails" 5
e2e_text "$session" "127.0.0.1"; e2e_keys "$session" Enter
e2e_wait_for "$session" "Informe qual é a porta utilizada pelo servidor SMTP" 5
e2e_text "$session" "$smtp_port"; e2e_keys "$session" C-w
e2e_wait_gone "$session" "SERVIDOR DE EMAILS" 10
menu
table UNIDADE "
assert len(rows) == 1, rows
assert rows[0]['SMTP'].strip() == '127.0.0.1' and rows[0]['PORTA'] == $smtp_port, rows
" || e2e_fail "the mail server setting" "$session"

e2e_keys "$session" 1
e2e_wait_for "$session" " 6. Empresas" 5
e2e_keys "$session" 6
e2e_wait_for "$session" "INFORME O CNPJ DA EMPRESA" 10
e2e_text "$session" "11222333000181"; e2e_keys "$session" Enter
e2e_wait_for "$session" "Dados desta empresa cadastrada podem ser editados" 10
e2e_wait_for "$session" "PADARIA" 5
# The first e-mail is the nineteenth field of the form (no hints there: the
# typed address is then seen in its place).
for _ in $(seq 1 18); do e2e_keys "$session" Down; done
e2e_text "$session" "Vendas@Padaria.com.br"
e2e_wait_for "$session" "│EMAIL Vendas@Padaria.com.br" 5
e2e_keys "$session" Enter
e2e_keys "$session" Enter           # no second address
e2e_wait_for "$session" "CONFIRMA A ALTERAÇÃO DESTES DADOS?" 10
e2e_keys "$session" S
e2e_wait_gone "$session" "CONFIRMA A ALTERAÇÃO DESTES DADOS?" 5
e2e_wait_for "$session" "Tecle <Insert> para inserir, <Enter> editar, <Delete> apagar e <Esc> sair" 5
e2e_keys "$session" Escape          # no speciality
e2e_wait_for "$session" "Nome do sócio conforme está no cartão do CNPJ" 5
e2e_keys "$session" Escape          # no partner
# The company comes back with its stored values; Esc leaves.
e2e_wait_gone "$session" "Nome do sócio conforme está no cartão do CNPJ" 5
e2e_wait_for "$session" "Dados desta empresa cadastrada podem ser editados" 5
e2e_keys "$session" Escape
e2e_wait_gone "$session" "CADASTRO DAS EMPRESAS" 10
e2e_wait_for "$session" "Cadastra licitação." 10
table CADASTRO "
assert [r['EMAIL1'].strip() for r in rows if r['CNPJ'] == '11222333000181'] == ['Vendas@Padaria.com.br'], rows
" || e2e_fail "the company's e-mail" "$session"

e2e_keys "$session" 1
e2e_wait_for "$session" " 7. Licitantes Interessados" 5
e2e_keys "$session" 7
e2e_wait_for "$session" "EMPRESAS INTERESSADAS NAS LICITAÇÕES" 10
e2e_wait_for "$session" "USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA" 5
e2e_keys "$session" Enter          # DISPENSA
e2e_text "$session" "1"; e2e_keys "$session" Enter Enter Enter
e2e_wait_for "$session" "Empresas Interessadas no Processo DISPENSA 001/$year" 10
e2e_keys "$session" IC
e2e_text "$session" "11222333000181"; e2e_keys "$session" Enter
e2e_wait_for "$session" "│11.222.333/0001-81 │ PADARIA" 10
e2e_keys "$session" Escape          # the interested companies
e2e_wait_gone "$session" "Empresas Interessadas no Processo" 5
e2e_wait_for "$session" "USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA" 5
e2e_keys "$session" Escape          # the process prompt
e2e_wait_for "$session" "Cadastra licitação." 10
table CADLIC "
assert [(r['MODALIDADE'].strip(), r['NUMERO'], r['ANO'], r['CNPJ']) for r in rows] == [('DISPENSA', 1, '$year', '11222333000181')], rows
" || e2e_fail "the interested company" "$session"

# The mailing: the sender typed, no mail login (the server asks none), the
# object as subject, no attachment, the body as the program writes it.
sent_before="$(log_count "TODOS OS EMAILS FORAM ENVIADOS COM SUCESSO.")"
e2e_keys "$session" 4
e2e_wait_for "$session" " 1. Licitantes" 5
e2e_keys "$session" 1
e2e_wait_for "$session" "EMAIL AOS INTERESSADOS DO CERTAME" 10
e2e_wait_for "$session" "USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA" 5
e2e_keys "$session" D               # the list starts on CONVITE
e2e_wait_for "$session" "ModalidadeDISPENSA" 5
e2e_keys "$session" Enter
e2e_text "$session" "001"
e2e_wait_for "$session" "│Nº 001  /$year" 5
e2e_keys "$session" Enter Enter Enter  # the number, no complement, the year
e2e_wait_for "$session" "Informe o email do remetente desta mensagem eletrônica." 10
e2e_text "$session" "compras@orgao.gov.br"; e2e_keys "$session" Enter
e2e_wait_for "$session" "Informe nome do usuário deste email." 5
e2e_keys "$session" Enter
e2e_wait_for "$session" "Senha do email..:" 5
e2e_keys "$session" Enter
e2e_wait_for "$session" "Informe o assunto do email." 5
e2e_keys "$session" Enter
e2e_wait_for "$session" "Informe o caminho do arquivo (path) a anexar." 5
e2e_keys "$session" Enter
e2e_wait_for "$session" "Este é um email automático enviado pelo nosso" 10
e2e_keys "$session" M-s             # saves the body
e2e_wait_for "$session" "CONFIRMA O ENVIO DESTE EMAIL?" 10
e2e_keys "$session" S
log_wait "TODOS OS EMAILS FORAM ENVIADOS COM SUCESSO." "$sent_before" 30
e2e_wait_for "$session" "TODOS OS EMAILS FORAM ENVIADOS COM SUCESSO." 5
e2e_keys "$session" Enter
e2e_wait_gone "$session" "TODOS OS EMAILS FORAM ENVIADOS COM SUCESSO." 5
e2e_wait_for "$session" "USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA" 5
e2e_keys "$session" Escape          # the process prompt
e2e_wait_for "$session" "Cadastra licitação." 10
# One message, to the winner with the sender in copy, the object as its
# subject and the program's text (read with Python's own MIME parser).
[ -f "$work/spool/1.eml" ] && [ ! -e "$work/spool/2.eml" ] \
  || e2e_fail "not one message in the spool: $(ls "$work/spool")" "$session"
[ "$(cat "$work/spool/1.env")" = "compras@orgao.gov.br
vendas@padaria.com.br
compras@orgao.gov.br" ] || e2e_fail "the envelope: $(cat "$work/spool/1.env")" "$session"
/usr/bin/python3 "$peers/mail_dump.py" "$work/spool/1.eml" --out "$work/mail" \
  || e2e_fail "the message does not parse" "$session"
for h in "From: compras@orgao.gov.br" "To: vendas@padaria.com.br" \
         "Cc: compras@orgao.gov.br" "Subject: CANETAS E PAPEL"; do
  grep -qxF "$h" "$work/mail/headers.txt" || e2e_fail "no '$h' in: $(cat "$work/mail/headers.txt")" "$session"
done
# The editor wraps the text at its width: the words are read back joined.
body="$(tr -s ' \r\n' ' ' < "$work/mail/body.txt")"
grep -qF "Este é um email automático enviado pelo nosso sistema a todos os interessados na licitação DISPENSA 001/$year." <<<"$body" \
  || e2e_fail "the body: $body" "$session"
[ ! -s "$work/data/EMAILIC.LOG" ] || e2e_fail "failures logged: $(cat "$work/data/EMAILIC.LOG")" "$session"

# ---- 9. The portal export (Auxiliares > Exportar) ---------------------------
e2e_keys "$session" 8
e2e_wait_for "$session" " 3. Exportar" 5
e2e_keys "$session" 3
e2e_wait_for "$session" "PERÍODO A SER INFORMADO" 10
e2e_keys "$session" Enter
e2e_wait_for "$session" "Ano do período final" 5
e2e_keys "$session" Enter
e2e_wait_for "$session" "ARQUIVOS CRIADOS COM ÊXITO." 60
e2e_keys "$session" Enter
# The opening alone leaves fields the portal wants empty: the findings go
# to PORTAL.LOG and no mail is offered.
e2e_wait_for "$session" "Os arquivos foram gerados, mas contêm vícios." 30
e2e_keys "$session" Enter
e2e_wait_gone "$session" "Os arquivos foram gerados, mas contêm vícios." 10
e2e_wait_for "$session" " 8. Auxiliares" 10
/usr/bin/python3 - "$work/data/PORTAL" "$year" <<'PY' || e2e_fail "the portal files" "$session"
import glob, os, sys
year = sys.argv[2]
from dbfread import DBF
folder = sys.argv[1]
lc = glob.glob(os.path.join(folder, 'LC*.DBF'))
assert len(lc) == 1, os.listdir(folder)
rows = list(DBF(lc[0]))
assert [r['NUMEROLIC'] for r in rows] == [int('1' + year)], rows
assert len(glob.glob(os.path.join(folder, 'LC*.txt'))) == 1, os.listdir(folder)
log = open(os.path.join(folder, 'PORTAL.LOG'), 'rb').read().decode('cp1252')
assert 'LICITAÇÃO: 1/' + year in log, log
PY
e2e_wait_for "$session" "Cadastra licitação." 10
# ---- 10. A local backup (Auxiliares > Backup) -------------------------------
e2e_keys "$session" 8
e2e_wait_for "$session" " 5. Backup" 5
e2e_keys "$session" 5
e2e_wait_for "$session" " 1. Backup Local" 5
done_before="$(log_count "Backup bem sucedido!")"  # the daily one at login
e2e_keys "$session" 1
log_wait "Backup bem sucedido!" "$done_before" 60
day="$(date +%d)"
zip="$work/data/BAK/BACKUP$day.ZIP"
[ -f "$zip" ] || e2e_fail "no archive $zip" "$session"
listing="$(unzip -Z1 "$zip")" || e2e_fail "the archive does not open" "$session"
for f in PROCESSO.DBF LOTES.DBF POSICAO.DBF USUARIOS.DBF; do
  grep -qx "$f" <<<"$listing" || e2e_fail "$f not in the backup: $listing" "$session"
done
unzip -q -d "$work/unzipped" "$zip" PROCESSO.DBF
/usr/bin/python3 - "$work/unzipped/PROCESSO.DBF" <<'PY' || e2e_fail "the backed-up process" "$session"
import sys
from dbfread import DBF
rows = list(DBF(sys.argv[1], encoding='cp850'))
assert len(rows) == 1 and rows[0]['OBJETO'].strip() == 'CANETAS E PAPEL', rows
PY

# ---- 11. The exit ------------------------------------------------------------
# The Auxiliares menu runs its item once: the main menu has the key again.
e2e_wait_for "$session" " 8. Auxiliares" 5
e2e_keys "$session" Escape
e2e_wait_for "$session" "Você saiu do sistema." 20
e2e_wait_for "$session" "EXIT=0" 20
echo "e2e working day: ok"
