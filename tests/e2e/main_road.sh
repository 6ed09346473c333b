#!/usr/bin/env bash
# The main road of the system, as a new user walks it, with the real
# programs in tmux on a fresh data folder:
#   start-up log -> login as SUPERVISOR choosing a first password -> main
#   menu -> Auxiliares opens -> Cadastro > Usuários -> a new user MARIA in
#   group 002 (a group without the insert right: no such group record) ->
#   exit -> MARIA logs in choosing her first password -> Cadastro is
#   refused silently, Auxiliares with "ACESSO NEGADO" -> while MARIA stays
#   in, SUPERVISOR on a second workstation asks for Reindexar and is told
#   that another workstation is in, and no index file changes -> MARIA
#   leaves -> Reindexar now rebuilds the index files.
#   main_road.sh BIN_DIR
set -euo pipefail
bin="$1"
e2e_name="main road"
e2e_work="$(mktemp -d /tmp/vnd-e2e-road-XXXXXX)"
. "$(dirname "$0")/lib.sh"
work="$e2e_work"
sessions=()
cleanup() {
  for s in "${sessions[@]}"; do tmux kill-session -t "$s" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/data" "$work/run" "$work/tmp"
cp "$bin/vendarim159" "$work/run/"
launcher=./vendarim159
if [ -x "$bin/vendarim" ]; then
  cp "$bin/vendarim" "$work/run/"
  launcher=./vendarim
fi

# start NAME: one workstation in its own tmux session; its output is
# recorded as it comes ($work/NAME.out), since the start-up log is on the
# screen only for a moment.
start() {
  local s="vnd-road-$1-$$"
  sessions+=("$s")
  e2e_start "$s" "$work/$1.out" \
    "cd '$work/run' && env VENDARIM='$work/data' TEMPQV='$work/tmp/' TERM=xterm $launcher"
}
session() { printf 'vnd-road-%s-%s' "$1" "$$"; }
screen() { e2e_screen "$(session "$1")"; }
keys() { local w="$1"; shift; e2e_keys "$(session "$w")" "$@"; }
text() { e2e_text "$(session "$1")" "$2"; }
fail() { e2e_fail "$1" "${2:+$(session "$2")}"; }
wait_for() { e2e_wait_for "$(session "$1")" "$2" "$3"; }
wait_gone() { e2e_wait_gone "$(session "$1")" "$2" "$3"; }
absent() { e2e_absent "$(session "$1")" "$2"; }
index_sums() { (cd "$work/data" && md5sum *.CDX | sort); }

# login WORKSTATION NAME PASSWORD first: user name, password (twice at the
# first login), working year, greeting, then whatever boxes come before the
# main menu (the update check cannot reach its server here).
login() {
  local w="$1" name="$2" password="$3" first="$4"
  wait_for "$w" "Usuário:" 30
  text "$w" "$name"
  keys "$w" Enter
  wait_for "$w" "Senha..:" 5
  text "$w" "$password"
  keys "$w" Enter
  if [ "$first" = first ]; then
    wait_for "$w" "Repita:" 5
    text "$w" "$password"
    keys "$w" Enter
  fi
  wait_for "$w" "Exercício:" 5
  keys "$w" Enter
  wait_for "$w" "ACESSO PERMITIDO" 5
  keys "$w" Enter
  wait_gone "$w" "ACESSO PERMITIDO" 5
  for _ in $(seq 1 600); do
    if screen "$w" | grep -qF "M E N U  P R I N C I P A L"; then break; fi
    if screen "$w" | grep -qE "Ok|OK"; then
      e2e_press_changing "$(session "$w")" Enter 5
    fi
    sleep 0.05
  done
  wait_for "$w" "M E N U  P R I N C I P A L" 1
  wait_for "$w" " 8. Auxiliares" 5
}

# ---- 1. A fresh data folder: start-up log, first login of SUPERVISOR ------
start a
e2e_install "$(session a)"
wait_for a "LOGIN DO SISTEMA" 60
log="$(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\x1b[()][0-9A-Za-z]//g' "$work/a.out" | tr -d '\r')"
for line in "SET DEFAULT TO: $work/data" "Limpando arquivos temporários..." \
            "Verificando/criando banco de dados e arquivos de índices..." \
            "Executando o sistema..."; do
  grep -qF -- "$line" <<<"$log" || fail "start-up log lacks: $line"
done
test -e "$work/data/USUARIOS.DBF" || fail "the schema check made no users table"
login a SUPERVISO senha1 first

# ---- 2. Auxiliares opens for the supervisor group ---------------------------
keys a 8
wait_for a " 1. Reindexar" 5
wait_for a "Corrige problemas de relacionamento entre banco de dados" 5
keys a Escape
wait_gone a " 1. Reindexar" 5
wait_for a "M E N U  P R I N C I P A L" 5

# ---- 3. Cadastro > Usuários: a new user ------------------------------------
keys a 1
wait_for a " B. Usuários" 5
keys a B
wait_for a "USUÁRIOS DO SISTEMA" 10
keys a IC
# The row entry walks the columns: login name, active flag (picker), name,
# registration, position, sector, password (left blank: chosen at the first
# login), group, e-mail, telephone.
wait_for a "Digite um nome de login (apelido) para o usuário" 5
text a "MARIA"; keys a Enter
wait_for a "Tecle <Espaço>" 5
keys a Up Enter
wait_for a "Digite o nome completo do usuário" 5
text a "MARIA SOUZA"; keys a Enter
keys a Enter Enter Enter
wait_for a "CADASTRE SUA SENHA" 5
keys a Escape
wait_gone a "CADASTRE SUA SENHA" 5
wait_for a "Digite o código do grupo de usuários" 5
text a "2"; keys a Enter
keys a Enter Enter
# The row entry is over when the first column's hint is back.
wait_for a "O código do usuário é gerado automaticamente" 5
keys a Escape
wait_gone a "USUÁRIOS DO SISTEMA" 10
wait_for a "M E N U  P R I N C I P A L" 10
users="$(/usr/bin/python3 - "$work/data/USUARIOS.DBF" <<'EOF'
import sys
from dbfread import DBF
for r in DBF(sys.argv[1], encoding='cp850'):
    print(r['CODIGO'], r['USUARIO'].strip(), r['GRUPO'], r['ATIVO'])
EOF
)"
grep -qx "002 MARIA 002 True" <<<"$users" || fail "the new user was not stored: $users"

# ---- 4. Exit --------------------------------------------------------------
keys a Escape
wait_for a "Você saiu do sistema." 10
wait_for a "EXIT=0" 10

# ---- 5. MARIA: first login; Cadastro and Auxiliares refused ----------------
start b
login b MARIA maria1 first
keys b 1
# Down moves the bar of whatever menu is open: once the second item's hint
# of the main menu shows, "1" has been handled and opened nothing.
keys b Down
wait_for b "Registra andamento da licitação ou contrato." 5
absent b "Edita Licitação"
wait_for b "M E N U  P R I N C I P A L" 1
keys b 8
wait_for b "Só o Supervisor tem acesso a esta área do sistema" 5
wait_for b "ACESSO NEGADO" 1
keys b Enter
wait_for b " 8. Auxiliares" 5

# ---- 6. Reindexar while MARIA is in: refused, nothing touched -------------
before="$(index_sums)"
start c
login c SUPERVISO senha1 again
keys c 8
wait_for c " 1. Reindexar" 5
keys c 1
wait_for c "PARA PROSSEGUIR, TODOS DEVEM SAIR DO SISTEMA!" 5
keys c Enter
wait_for c "Outra estação está usando o arquivo" 20
wait_for c "Nada foi alterado." 1
[ "$(index_sums)" = "$before" ] || fail "an index file changed while another workstation was in"
keys c Enter
wait_for c "M E N U  P R I N C I P A L" 5

# ---- 7. MARIA leaves; Reindexar now rebuilds every index file -------------
keys b Escape
wait_for b "Você saiu do sistema." 10
wait_for b "EXIT=0" 10
inodes="$(cd "$work/data" && ls -i *.CDX | sort -k2)"
keys c 8
wait_for c " 1. Reindexar" 5
keys c 1
wait_for c "PARA PROSSEGUIR, TODOS DEVEM SAIR DO SISTEMA!" 5
keys c Enter
wait_gone c " 1. Reindexar" 60
wait_for c "M E N U  P R I N C I P A L" 5
absent c "Outra estação está usando o arquivo"
[ "$(cd "$work/data" && ls -i *.CDX | sort -k2)" != "$inodes" ] || fail "Reindexar rebuilt nothing"
[ "$(cd "$work/data" && ls *.CDX | wc -l)" = "$(wc -l <<<"$inodes")" ] || fail "index files lost"
keys c Escape
wait_for c "Você saiu do sistema." 10
wait_for c "EXIT=0" 10
echo "e2e main road: ok"
