/*
 * Runs the consultation browses and their detail window on the shared work areas and screen.
 * Consulta opens the tables it needs and builds a temporary order for modes 1, 2 and 5. It takes
 * the column texts, pictures and key actions from ConsultaLists and runs ui::Navegar. Afterwards
 * it drops that order, puts PRO, EMP and CRC back on tag 1 and returns to 25 x 80. The column
 * texts call User, Situa, MostraEmp, Grupo and Subgrupo by name, so RegisterConsultaHelpers must
 * run before any browse evaluates them. Enter in modes 1, 2 and 5 runs MostraLic, which reads the
 * process key of the browsed row and draws either the winners and participants or the newest
 * progress row.
 */
#include "processes/consulta.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/cp850.h"
#include "base/date.h"
#include "base/number.h"
#include "companies/cademp.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "processes/screen_helpers.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/edit_buffer.h"
#include "tui/read.h"
#include "ui/navegar.h"
#include "ui/record_helpers.h"
#include "ui/routine_args.h"
#include "ui/tables.h"
#include "ui/window_kit.h"
#include "ui/rights.h"

namespace vendarim::processes {

using namespace vendarim::literals;
using expr::Value;
using namespace screen;

namespace {

// Used by NameLines: with more than 11 names, 10 are shown and row 20 holds the count of the rest.
constexpr int kNameLines = 11;  // rows 10 to 20 of the names windows

// The name of `code` in a names table (first tag keyed by the code), or
// blanks of the name field's width.
std::string NameIn(const char* alias, const char* field,
                   const std::string& code) {
  dbf::WorkArea* a = Areas().Find(alias);
  // A closed table or an unknown code both give 35 blanks, so a missing name keeps the column's
  // width.
  std::string blank(35, ' ');
  if (a == nullptr) return blank;
  KeepPlace keep(a);
  // Tag 1 is the tag keyed by the code, so the seek below matches the two-digit group or
  // four-digit group+subgroup text.
  Report(a->SetOrder(1));
  Report(a->Seek(Value::Text(code)));
  return a->Found() ? TextOf(*a, field) : blank;
}

// An action that does nothing; putting it in a NavegarArgs action slot (Ins, Enter, Del) switches
// that key off, while a nil Value leaves Navegar's default.
expr::Value Off() {
  return ui::MakeAction([](expr::Args) {});
}

expr::Value ShowProcess() {
  return ui::MakeAction([](expr::Args) { MostraLic(); });
}

}  // namespace

std::string User(const std::string& code) {
  dbf::WorkArea* us = Areas().Find("US");
  // A blank or all-space code never reaches the seek, so a users record whose code is still blank
  // is never matched.
  if (us == nullptr || base::AllTrim(code).empty()) return "INEXISTENTE";
  // Only the record number is put back at the end; the order stays on CODIGO.
  uint32_t recno = us->RecNo();
  std::string login = "INEXISTENTE";
  // The chain stops at the first failure, so an order or seek error also yields "INEXISTENTE".
  if (us->SetOrder("CODIGO").ok() && us->Seek(Value::Text(code)).ok() &&
      us->Found()) {
    login = TextOf(*us, "USUARIO");
  }
  Report(us->GoTo(recno));
  return login;
}

std::string Situa(double status) {
  Value list = Names().Get("ARESULTA");
  // ARESULTA is read 1-based after truncation: status 2 gives element [1], and 0, negatives or 9
  // past a shorter list give 10 blanks.
  int i = static_cast<int>(status);
  if (!list.is_array() || i < 1 || i > static_cast<int>(list.array().size()))
    return std::string(10, ' ');
  const Value& v = list.array()[i - 1];
  return v.is_text() ? v.text() : std::string(10, ' ');
}

std::string MostraEmp(const std::string& cnpj) {
  dbf::WorkArea* crc = Areas().Find("CRC");
  // A blank CNPJ skips the register and goes straight to the EMP fallback.
  if (crc != nullptr && !base::AllTrim(cnpj).empty()) {
    KeepPlace keep(crc);
    Report(crc->SetOrder("CNPJ"));
    Report(crc->Seek(Value::Text(cnpj)));
    if (crc->Found()) return TextOf(*crc, "RAZAO");
  }
  // The fallback reads whatever row EMP stands on, so it is meaningful only while EMP is the
  // browsed table; a closed EMP or Eof gives an empty text.
  dbf::WorkArea* emp = Areas().Find("EMP");
  return emp != nullptr && !emp->Eof() ? TextOf(*emp, "EMPRESA")
                                       : std::string();
}

std::string Grupo(const std::string& code) {
  return NameIn("GRP", "NOMEGRP", code);
}

std::string Subgrupo(const std::string& code) {
  return NameIn("SGR", "NOMESGRP", code);
}

// Fills parallel lists: titles, column expressions evaluated per row, pictures and the three key
// actions; a mode outside 1 to 5 returns empty lists without audit columns.
ui::NavegarArgs ConsultaLists(int mode, bool supervisor) {
  ui::NavegarArgs a;
  switch (mode) {
    case 1:
    case 5:
      a.titles = {"CNPJ", "RAZÃO SOCIAL"_cp, "LICITAÇÃO"_cp, "VALOR R$",  "DOC",
                  "No.",  "ASSINATURA",      "Nº CTR"_cp,    "VENCIMENTO"};
      a.columns = {"CNPJ",
                   "MOSTRAEMP(CNPJ)",
                   "PADR( RTRIM(MODALIDADE)+' '+STRZERO(NUMERO,3)+'/'+ANO, "
                   "29)",
                   "CONTRATADO",
                   "TIPO",
                   "CONTRATO",
                   "VIGEINI",
                   "CTR",
                   "VIGEFIM"};
      a.pictures = {"@R 99.999.999/9999-99",
                    "@!S45",
                    "",
                    "@E 999,999,999.99",
                    "",
                    "@R 999/99",
                    "",
                    "@R 999/99",
                    ""};
      // Ins and Del are off for everybody; Enter opens MostraLic on the current row.
      a.actions = {Off(), ShowProcess(), Off()};
      break;
    case 2:
      a.titles = {"PROCESSO", "OBJETO",    "SITUAÇÃO"_cp,
                  "DATA",     "SESSÃO"_cp, "HORA"};
      a.columns = {"LIC(MODALIDADE,NUMERO,COMPL,ANO)",
                   "OBJETO",
                   "SITUA(TRESULTADO)",
                   "INICIO",
                   "SESSAO",
                   "SESSAOHORA"};
      // The supervisor's object column is narrower to leave room for the audit columns added
      // below.
      a.pictures = {"@!", supervisor ? "@!S36" : "@!S62", "", "", "", ""};
      a.actions = {Off(), ShowProcess(), Off()};
      break;
    case 3:
      a.titles = {"CNPJ", "RAZÃO SOCIAL"_cp, "NOME DE FANTASIA", "CONTATO"};
      a.columns = {"CNPJ", "RAZAO", "FANTASIA", "CONTATO"};
      a.pictures = {"@R 99.999.999/9999-99", "@!", "@!", "@!"};
      // Enter opens the company form for the current CRC row's CNPJ, or an empty CNPJ when CRC is
      // not open.
      a.actions = {Off(), ui::MakeAction([](expr::Args) {
                     dbf::WorkArea* crc = Areas().Find("CRC");
                     companies::Cademp(crc != nullptr ? TextOf(*crc, "CNPJ")
                                                      : std::string());
                   }),
                   supervisor ? Value() : Off()};
      break;
    case 4:
      a.titles = {"GRUPO", "SUBGRUPO", "NOME DE FANTASIA", "RAZÃO SOCIAL"_cp,
                  "CNPJ"};
      // These columns read ESP and CRC by alias; CRC follows ESP only through the relation
      // Consulta sets in mode 4.
      a.columns = {"GRUPO(STRZERO(ESP->GRUPO,2))",
                   "SUBGRUPO(STRZERO(ESP->GRUPO,2)+STRZERO(ESP->SUBGRUPO,2))",
                   "CRC->FANTASIA", "CRC->RAZAO", "ESP->CNPJ"};
      a.pictures = {"@S12", "@S25", "@S15", "@S30", "@R 99.999.999/9999-99"};
      a.actions = {Off(), Off(), supervisor ? Value() : Off()};
      break;
    default:
      return a;
  }
  if (supervisor) {
    ui::AuditColumnOptions audit;
    // Mode 4 browses ESP, so its audit columns name that alias; other modes leave it empty.
    audit.alias = mode == 4 ? "ESP" : "";
    audit.conditions = false;
    ui::AddAuditColumns(a, audit);
  }
  return a;
}

namespace {

// At most n characters; a shorter text comes back whole.
std::string Cut(const std::string& t, size_t n) {
  return t.substr(0, std::min(n, t.size()));
}

// The register's name of a CNPJ, cut to the names windows' width.
std::string RegisterName(dbf::WorkArea* crc, const std::string& cnpj) {
  std::string n;
  if (crc != nullptr) {
    KeepPlace keep(crc);
    Report(crc->SetOrder("CNPJ"));
    Report(crc->Seek(Value::Text(cnpj)));
    if (crc->Found()) n = TextOf(*crc, "RAZAO");
  }
  // 36 characters fit inside the 38-column winners and participants windows.
  return Cut(n, 36);
}

// Writes names from row 10 at `col`; what does not fit is counted on the
// window's last line.
void NameLines(const std::vector<std::string>& names, int col) {
  term::Screen& s = Scr();
  // Exactly 11 names show all 11; 13 names show 10 and row 20 says "... e mais 3".
  int shown = static_cast<int>(names.size()) <= kNameLines
                  ? static_cast<int>(names.size())
                  : kNameLines - 1;
  for (int i = 0; i < shown; ++i) s.Say(10 + i, col, names[i]);
  if (shown < static_cast<int>(names.size()))
    s.Say(10 + shown, col, "... e mais " + std::to_string(names.size() - shown));
}

// Rows 3 to 6 of the detail window: object, legal basis, start and
// status, estimate and budget codes of the process PRO stands on.
void ProcessLines(dbf::WorkArea& pro) {
  term::Screen& s = Scr();
  s.Say(3, 1, Cut(TextOf(pro, "OBJETO"), 77));
  s.Say(4, 1, Cut(TextOf(pro, "FULCRO"), 77));
  // The status and its date are added only when both are set, a date and a status above 0.
  std::string line5 = "Início: "_cp + base::Dtoc(DateOf(pro, "INICIO"));
  base::Date result = DateOf(pro, "DRESULTADO");
  double status = NumberOf(pro, "TRESULTADO");
  if (!result.empty() && status > 0) {
    line5 += " Situação: "_cp + base::AllTrim(Situa(status)) + " (" +
             base::Dtoc(result) + ")";
  }
  s.Say(5, 1, line5);
  // The estimate part ends in a space and ND starts with one, so both PI and ND set give "PI: x
  // ND: y ".
  std::string line6 =
      "Estimado R$ " +
      base::AllTrim(tui::EditBuffer::Display(
          Value::Number(NumberOf(pro, "ESTIMADO")), "@E 999,999,999.99")) +
      " ";
  if (!base::AllTrim(TextOf(pro, "PI")).empty())
    line6 += "PI: " + base::AllTrim(TextOf(pro, "PI")) + " ";
  if (!base::AllTrim(TextOf(pro, "ND")).empty())
    line6 += " ND: " + TextOf(pro, "ND") + " ";
  s.Say(6, 1, line6);
}

// Whether the process has a row for item or lot 001, 002 or 003 (EMP in
// the lot-key order).
bool HasItemRows(dbf::WorkArea& emp, const std::string& key) {
  // All three seeks run even after a hit, so EMP is left wherever the last seek landed; EMP must
  // already be in the lot-key order.
  bool found = false;
  for (const char* item : {"001", "002", "003"}) {
    Report(emp.Seek(Value::Text(key + item)));
    if (emp.Found()) found = true;
  }
  return found;
}

// The winners (contracted value above 0, from item 001 on) with their
// total and last contract number, and the participants (no contracted
// value, from item 000 on).
void WinnersAndParticipants(dbf::WorkArea& emp, dbf::WorkArea* crc,
                            const std::string& key) {
  ui::TrJanela(8, 1, 21, 40, "W+/W", "Vencedor(es)");
  ui::TrJanela(8, 41, 21, 78, "W+/W", "Participante(s)");
  std::vector<std::string> winners, others;
  double total = 0;
  std::string last_contract;
  // The soft seek lands on the first row at or after item 001; the loop ends when the process key
  // changes.
  Report(emp.Seek(Value::Text(key + "001"), /*soft=*/true));
  for (; !emp.Eof() && ProcessKeyOf(emp) == key; Report(emp.Skip(1))) {
    // Taken from every row, winner or not, so the contract shown is the last row's.
    last_contract = TextOf(emp, "CTR");
    if (NumberOf(emp, "CONTRATADO") > 0) {
      winners.push_back(RegisterName(crc, TextOf(emp, "CNPJ")));
      total += NumberOf(emp, "CONTRATADO");
    }
  }
  NameLines(winners, 2);
  std::string line7 =
      "Contratado R$ " + base::AllTrim(tui::EditBuffer::Display(
                             Value::Number(total), "@E 999,999,999.99"));
  if (!base::AllTrim(last_contract).empty()) {
    line7 += "  Contrato nº "_cp +
             tui::EditBuffer::Display(Value::Text(last_contract), "@R 999/99");
  }
  Scr().Say(7, 1, line7);
  // A second pass from item 000: any row of the key with a value not above 0 is a participant,
  // item 000 or not.
  Report(emp.Seek(Value::Text(key + "000"), /*soft=*/true));
  for (; !emp.Eof() && ProcessKeyOf(emp) == key; Report(emp.Skip(1))) {
    if (NumberOf(emp, "CONTRATADO") <= 0)
      others.push_back(RegisterName(crc, TextOf(emp, "CNPJ")));
  }
  NameLines(others, 42);
}

// The newest progress row of the process (the last of its key in the
// progress order).
void LastProgress(dbf::WorkArea* pos, const std::string& key) {
  ui::TrJanela(8, 1, 21, 78, "W+/W", "Andamento do Processo");
  if (pos == nullptr) return;
  term::Screen& s = Scr();
  KeepPlace keep_pos(pos);
  Report(pos->SetOrder(1));
  // The last row of the key in tag 1 is taken as the newest progress entry.
  Report(pos->Seek(Value::Text(key), /*soft=*/false, /*last=*/true));
  // No row, or a row with a blank date, leaves the window empty.
  if (!pos->Found() || DateOf(*pos, "DATA").empty()) return;
  std::string l10 = base::Dtoc(DateOf(*pos, "DATA"));
  if (!base::AllTrim(TextOf(*pos, "HORA")).empty())
    l10 += " " + TextOf(*pos, "HORA");
  l10 += " " + base::AllTrim(TextOf(*pos, "HISTORICO"));
  s.Say(10, 2, Cut(l10, 76));
  std::string l11;
  if (!base::AllTrim(TextOf(*pos, "CONTATO")).empty())
    l11 += " CONTATO: " + TextOf(*pos, "CONTATO");
  if (!base::AllTrim(TextOf(*pos, "TELEFONE")).empty())
    l11 += " " + TextOf(*pos, "TELEFONE");
  if (!base::AllTrim(TextOf(*pos, "LUGAR")).empty())
    l11 += " LUGAR: " + TextOf(*pos, "LUGAR");
  s.Say(11, 2, Cut(l11, 76));
}

}  // namespace

void MostraLic() {
  term::Screen& s = Scr();
  dbf::WorkAreas& areas = Areas();
  dbf::WorkArea* current = areas.Current();
  dbf::WorkArea* pro = areas.Find("PRO");
  dbf::WorkArea* emp = areas.Find("EMP");
  // Returns without drawing when no table is current or PRO or EMP is not open.
  if (current == nullptr || pro == nullptr || emp == nullptr) return;
  std::string saved = s.SaveScreen();
  ui::MsgRoda("Pressione qualquer tecla para sair.");
  // Read before any seek moves the tables; the current area is EMP in modes 1 and 5 and PRO in
  // mode 2.
  std::string key = ProcessKeyOf(*current);
  {
    KeepPlace keep_emp(emp);
    KeepPlace keep_pro(pro);
    // The lot-key order lets HasItemRows and WinnersAndParticipants seek key plus a three-digit
    // item.
    Report(emp->SetOrder("LICITACAO"));
    Report(pro->SetOrder("PROC"));
    Report(pro->Seek(Value::Text(key)));
    // On screens wider than 80 columns a shadow is drawn right of the window.
    if (s.MaxCol() > 79) ui::TrSombra(2, 80, 22, s.MaxCol(), true);
    // The title takes the key's first 20 characters trimmed, characters 24-26, "/" and characters
    // 20-23, e.g. "DISPENSA 009/2026"; the key must reach 27 characters.
    ui::TrJanela(2, 0, 22, 79, "W+/W",
                 base::AllTrim(key.substr(0, 20)) + " " + key.substr(24, 3) +
                     "/" + key.substr(20, 4));
    ProcessLines(*pro);
    // Processes with item rows show winners and participants; the others show their newest
    // progress row.
    if (HasItemRows(*emp, key)) {
      WinnersAndParticipants(*emp, areas.Find("CRC"), key);
    } else {
      LastProgress(areas.Find("POS"), key);
    }
  }
  ui::WaitKey();
  s.RestoreScreen(saved);
}

void Consulta(int mode) {
  // An unknown mode returns before the screen or any table is touched.
  if (mode < 1 || mode > 5) return;
  ui::RoutineScope routine("CONSULTA");
  term::Screen& s = Scr();
  std::string saved = s.SaveScreen();
  std::string colour = s.GetColor();
  int rows = s.Rows(), cols = s.Cols();
  // The browses need 132 columns; the size saved above is restored only when a table fails to
  // open.
  Report(s.SetMode(25, 132));
  ui::Desktop("CONSULTA DINÂMICA DE INFORMAÇÕES NA TELA"_cp);
  dbf::WorkAreas& areas = Areas();
  for (auto [file, alias] : {std::pair{"POSICAO", "POS"},
                             {"PROCESSO", "PRO"},
                             {"EMPRESAS", "EMP"},
                             {"CADASTRO", "CRC"},
                             {"LOTES", "LT"},
                             {"UNIDADE", "UG"}}) {
    // On the first table that fails to open, the screen is restored and nothing is browsed; tables
    // opened before it are not closed here.
    if (!ui::AbreDbf(file, alias)) {
      Report(s.SetMode(rows, cols));
      s.RestoreScreen(saved);
      return;
    }
  }
  dbf::WorkArea* pro = areas.Find("PRO");
  dbf::WorkArea* emp = areas.Find("EMP");
  dbf::WorkArea* crc = areas.Find("CRC");
  std::string year = Names().Text("XANO");
  std::string bag;
  dbf::WorkArea* ordered = nullptr;
  // Creates the temporary tag "TEMP"; when creation fails it reports and leaves `ordered` null, so
  // nothing is dropped afterwards.
  auto temp_order = [&](dbf::WorkArea* a, const std::string& key,
                        std::string cond, bool unique) {
    dbf::OrderSpec spec;
    spec.tag = "TEMP";
    spec.key = key;
    spec.for_cond = std::move(cond);
    spec.unique = unique;
    spec.temporary = true;
    Status made = a->OrdCreate(spec);
    if (!made.ok()) {
      Report(made);
      return;
    }
    bag = a->OrdBag();
    ordered = a;
  };
  std::string year_cond =
      base::AllTrim(year).empty() ? "" : "ANO==" + ui::QuoteText(year);
  if (mode == 2) {
    temp_order(pro, "MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL", year_cond, false);
  } else if (mode == 1) {
    temp_order(emp, "CNPJ+ANO", year_cond, false);
  } else if (mode == 5) {
    // With unique set, the tag keeps one row per CNPJ+ANO among rows with a contracted value above
    // 0.
    temp_order(
        emp, "CNPJ+ANO",
        year_cond.empty() ? "CONTRATADO>0" : year_cond + " .AND. CONTRATADO>0",
        true);
  }
  s.SetColor(Names().Text("CCOR"));
  bool supervisor = ui::SupervisorGroup();
  ui::NavegarArgs a = ConsultaLists(mode, supervisor);
  a.top = 2, a.left = 0, a.bottom = 22, a.right = 131;
  switch (mode) {
    case 1:
      Report(areas.SelectAlias("EMP"));
      // Mode 1 also sets the year as a filter and clears it after the browse.
      Report(emp->SetFilter(year_cond));
      ui::MsgRoda(
          "Vencedores tem VALOR>0 e participantes VALOR=0. Tecle <Enter> "
          "para ver mais detalhes.");
      a.title = "VENCEDORES E PARTICIPANTES POR ORDEM DE CNPJ E ANO";
      Report(emp->GoTop());
      ui::Navegar(a);
      Report(emp->SetFilter(""));
      break;
    case 2:
      Report(areas.SelectAlias("PRO"));
      ui::MsgRoda("Tecle <Enter> para ver mais detalhes do processo.");
      a.title = "TODOS OS PROCESSOS LICITATÓRIOS"_cp;
      Report(pro->GoTop());
      ui::Navegar(a);
      break;
    case 3:
      // The register browse uses 43 rows; its bottom row is taken from the new MaxRow.
      Report(s.SetMode(43, 132));
      ui::MsgRoda(
          "[Enter] p/ vizualizar individualmente. Possibilita edição dos "
          "campos."_cp);
      Report(areas.SelectAlias("CRC"));
      Report(crc->SetOrder(2));
      a.bottom = s.MaxRow() - 2;
      a.title = "CADASTRO DAS EMPRESAS";
      Report(crc->GoTop());
      ui::Navegar(a);
      break;
    case 4: {
      // If any of the three tables fails to open, the browse is skipped but the cleanup below
      // still runs.
      if (!ui::AbreDbf("ESPECIAL", "ESP") || !ui::AbreDbf("GRUPOS", "GRP") ||
          !ui::AbreDbf("SUBGRUPO", "SGR"))
        break;
      // Tag 1 of CRC is the order the ESP relation seeks the CNPJ in.
      Report(crc->SetOrder(1));
      dbf::WorkArea* esp = areas.Find("ESP");
      Report(areas.SelectAlias("ESP"));
      // Each move on ESP seeks its CNPJ in CRC, so the CRC-> columns show the matching company.
      Report(esp->SetRelation("CRC", "CNPJ"));
      ui::MsgRoda(
          "A especialidade da empresa está no GRUPO+SUBGRUPO que ela "
          "pertence."_cp);
      a.title = "ESPECIALIDADES DAS EMPRESAS";
      Report(esp->GoTop());
      ui::Navegar(a);
      esp->ClearRelations();
      break;
    }
    case 5:
      Report(areas.SelectAlias("EMP"));
      ui::MsgRoda(
          "Lista dos fornecedores. Estas empresas venceram alguma licitação "
          "ou contratação direta. Tecle <Enter> para detalhes."_cp);
      a.title = "VENCEDORES POR ORDEM DE CNPJ E ANO";
      Report(emp->GoTop());
      ui::Navegar(a);
      break;
  }
  // Drops the temporary order made by temp_order, only when it was created.
  if (ordered != nullptr && !bag.empty()) Report(ordered->OrdBagClose(bag));
  // Puts PRO, EMP and CRC back on their first tag whatever the mode changed.
  for (dbf::WorkArea* t : {pro, emp, crc}) Report(t->SetOrder(1));
  // Returns to 25 x 80 before restoring the saved image and colour.
  Report(s.SetMode(25, 80));
  s.RestoreScreen(saved);
  s.SetColor(colour);
}

void RegisterConsultaHelpers(expr::Registry& registry) {
  // These names are what the column expressions call, e.g. "MOSTRAEMP(CNPJ)" and
  // "SITUA(TRESULTADO)".
  registry.Register("USER", [](expr::Args a) -> Result<Value> {
    return Value::Text(User(ui::ArgText(a, 0)));
  });
  registry.Register("SITUA", [](expr::Args a) -> Result<Value> {
    return Value::Text(Situa(ui::ArgNumber(a, 0)));
  });
  registry.Register("MOSTRAEMP", [](expr::Args a) -> Result<Value> {
    return Value::Text(MostraEmp(ui::ArgText(a, 0)));
  });
  registry.Register("GRUPO", [](expr::Args a) -> Result<Value> {
    return Value::Text(Grupo(ui::ArgText(a, 0)));
  });
  registry.Register("SUBGRUPO", [](expr::Args a) -> Result<Value> {
    return Value::Text(Subgrupo(ui::ArgText(a, 0)));
  });
}

void RegisterConsulta(expr::Registry& registry) {
  RegisterConsultaHelpers(registry);
  registry.Register("CONSULTA", [](expr::Args a) -> Result<Value> {
    Consulta(ui::ArgInt(a, 0, 1));
    return Value();
  });
  // MOSTRALIC is wrapped by ui::ScreenRoutine rather than registered as a plain function.
  registry.Register("MOSTRALIC", ui::ScreenRoutine(MostraLic));
}

}  // namespace vendarim::processes
