/*
 * Records the participants and winners of a procurement process: a key read finds a PRO record,
 * its status windows are shown and read, and a browse over that process's EMP rows opens with the
 * columns built by ParticipantLists. The browse's insert and edit actions (InsParts, EdiParts)
 * take a CNPJ and resolve its name from the CRC register, the web service or a prompt. They then
 * write CNPJ and name into the EMP row under its lock. The validators and the name painter are
 * registered with the interpreter, so the browse's validation and condition strings can call them
 * by name. Everything works through the aliased work areas and their current records, so several
 * helpers leave CRC positioned on a company for the next step.
 */
#include "processes/empresas.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "base/cp850.h"
#include "base/date.h"
#include "base/number.h"
#include "companies/webservice.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "processes/cadastro.h"
#include "processes/screen_helpers.h"
#include "term/keys.h"
#include "term/sound.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "tui/edit_buffer.h"
#include "tui/get.h"
#include "tui/read.h"
#include "ui/cgc.h"
#include "ui/editing.h"
#include "ui/navegar.h"
#include "ui/navegar_context.h"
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

// Blank layout painted under the digits typed so far; its 18 cells and punctuation line up with
// kCnpjPicture.
constexpr char kCnpjMask[] = "  .   .   /    -  ";
constexpr char kCnpjPicture[] = "@R 99.999.999/9999-99";

// Keeps only decimal digits, e.g. "12.345.678/0001-90" gives "12345678000190"; the cast avoids
// passing a negative char (CP850 bytes above 127) to isdigit.
std::string DigitsOf(const std::string& s) {
  std::string d;
  for (char c : s)
    if (std::isdigit(static_cast<unsigned char>(c))) d += c;
  return d;
}

// Repaints the current browse row and restabilizes it; does nothing when no browse is current.
void Redraw() {
  if (tui::Browse* b = ui::CurrentBrowse()) {
    b->RefreshCurrent();
    b->Stabilize();
  }
}

}  // namespace

// The participants and winners browse: the proposal modalities' set (with
// "R$ PROPOSTA") or the other modalities' set.
ui::NavegarArgs ParticipantLists(bool proposal, bool srp, bool supervisor) {
  // titles, columns, pictures, validations, conditions and hints are parallel lists indexed by
  // column, so every addition below goes to each of them: 12 columns for proposal modalities, 11
  // otherwise, before any audit columns.
  ui::NavegarArgs a;
  std::string name_title =
      proposal && supervisor ? "RAZÃO SOCIAL "_cp : "RAZÃO SOCIAL"_cp;
  a.titles = {"CNPJ", name_title, "ITEM/LOTE"};
  a.columns = {"CNPJ", "CRC->RAZAO", "ITEMLOTE"};
  a.pictures = {kCnpjPicture, "@!S45", ""};
  // An edited CNPJ is checked like one typed at the insert.
  a.validations = {"PARTCNPJ(getactive():buffer)", ".T.", ".T."};
  // The name column's condition calls EMPRESA, which paints the register's name into the cell and
  // always returns false.
  a.conditions = {".T.", "EMPRESA(CRC->RAZAO)", ".T."};
  std::vector<std::string> hints = {
      "Preencha o CNPJ do participante ou vencedor conforme as propostas dos "
      "licitantes",
      "Razão Social ou Nome Empresarial",
      "Número do ítem ou do lote pertinente à contratação (>0) ou "
      "participação (=0)"};
  if (proposal) {
    a.titles.insert(a.titles.end(), {"R$ PROPOSTA", "R$ CONTRATADO"});
    a.columns.insert(a.columns.end(), {"PROPOSTA", "CONTRATADO"});
    a.pictures.insert(a.pictures.end(),
                      {"@E 999,999,999.99", "@E 999,999,999.99"});
    a.validations.insert(a.validations.end(), {".T.", ".T."});
    // The contracted value is tied to rows with ITEMLOTE above zero, which the hints call winners.
    a.conditions.insert(a.conditions.end(), {".T.", "EMP->ITEMLOTE>0"});
    hints.push_back("Proposta inicial da empresa (antes da fase de lances)");
  } else {
    a.titles.push_back("CONTRATADO R$");
    a.columns.push_back("CONTRATADO");
    a.pictures.push_back("@E 999,999,999.99");
    a.validations.push_back(".T.");
    a.conditions.push_back("EMP->ITEMLOTE>0");
  }
  hints.push_back(
      "Proposta final (valor da contratação): Empresas vencedoras quando "
      "ITEM/LOTE>0");
  // Seven contract columns follow. For proposal modalities the start date goes through DT_NE
  // (warns when before the commitment date); otherwise it goes through DATA1 (not after the end
  // date, and it records the process result date). The end date passes when it is not before the
  // start date or when either one is empty.
  a.titles.insert(a.titles.end(), {"EMPENHO", "ORDEM", "No.", "INÍCIO"_cp,
                                   srp ? "Nº Ata"_cp : "CONTRATO", "TÉRMINO"_cp,
                                   "PUB. EXTRATO"});
  a.columns.insert(a.columns.end(), {"EMPENHO", "TIPO", "CONTRATO", "VIGEINI",
                                     "CTR", "VIGEFIM", "EXTRATOCTR"});
  a.pictures.insert(a.pictures.end(),
                    {"", "@!", "@R 999/99", "", "@R 999/99", "", ""});
  a.validations.insert(
      a.validations.end(),
      {".T.", ".T.", "CTR(getactive():buffer)",
       proposal ? "DT_NE(CTOD(getactive():buffer))"
                : "DATA1(getactive():buffer)",
       "CTRLIVRE(getactive():buffer)",
       "CTOD(getactive():buffer)>=EMP->VIGEINI .OR. "
       "EMPTY(CTOD(getactive():buffer)) .OR. EMPTY(EMP->VIGEINI)",
       ".T."});
  // Seven conditions, one for each contract column added above, so those cells apply only to rows
  // with a contracted value.
  for (int i = 0; i < 7; ++i) a.conditions.push_back("EMP->CONTRATADO>0");
  hints.insert(
      hints.end(),
      {"Data da emissão da Nota de Empenho",
       "Sigla da Ordem/Autorização de Contratação: ODC, ODS, OS, OC, AS, AC "
       "etc.",
       "Número da Ordem da Contratação. Só preencha se foi empenhado o valor "
       "total.",
       srp ? "Data da assinatura da Ata de Registro de Preços"
           : "Data inicial do Contrato ou da assinatura da Ordem da "
             "Contratação",
       srp ? "Número da Ata de Registro de Preços"
           : "Número do Contrato, se "
             "houver.",
       srp ? "Data do vencimento da Ata de Registro de Preços"
           : "Data final do Contrato, se houver um.",
       "Data da publicação do extrato do contrato ou da Ata de Registro de "
       "Preços no DOU"});
  // Hints are written as UTF-8 and converted to CP850 all at once, while titles use the _cp
  // literals directly.
  for (const auto& h : hints) a.hints.push_back(base::Utf8ToCp850(h));
  if (supervisor) {
    ui::AuditColumnOptions audit;
    audit.chr_blank = !proposal;
    audit.validations = true;
    audit.hints = true;
    ui::AddAuditColumns(a, audit);
  }
  // The first action inserts a participant; the second edits the column given as argument 2,
  // defaulting to 1.
  a.actions = {ui::BrowseAction(InsParts), ui::MakeAction([](expr::Args args) {
                 if (tui::Browse* b = ui::BrowseArg(args))
                   EdiParts(*b, ui::ArgInt(args, 2, 1));
               }),
               Value()};
  return a;
}

// Upper-cases the first four characters and looks them up anywhere in the list string, e.g.
// "Licitação" gives "LICI" (true) and "Pregão" gives "PREG" (true); a modality shorter than four
// characters is never a proposal modality.
bool ProposalModality(const std::string& modality) {
  std::string four =
      base::Upper(modality.substr(0, std::min<size_t>(4, modality.size())));
  if (four.size() < 4) return false;
  return std::string("PREG.RDC .LICI").find(four) != std::string::npos;
}

// Normalizes an order or contract number to five characters, three-digit number then two-digit
// year. E.g. "  7/23" gives number "  7" and, since b[3] is '/', year "23", so "00723". A blank
// number keeps three spaces, so "   /23" gives "   23". Short input is padded to six first, so the
// indexing stays in range.
std::string OrderNumber(const std::string& buffer) {
  std::string b = buffer;
  b.resize(6, ' ');
  std::string number = b.substr(0, 3);
  std::string year = b[3] == '/' ? b.substr(4, 2) : b.substr(3, 2);
  if (base::AllTrim(number).empty()) return "   " + year;
  int n = std::atoi(base::AllTrim(number).c_str());
  return base::StrZero(n, 3) + year;
}

// Formats as much of the CNPJ as has been typed: digits fill the template's 9s, and a separator is
// added only while digits remain, so nothing trails the last digit. E.g. "12345" gives "12.345".
// Digits beyond 14 are ignored.
std::string FormatCnpjPrefix(const std::string& digits) {
  static const std::string kTemplate = "99.999.999/9999-99";
  std::string out;
  size_t used = 0;
  for (char t : kTemplate) {
    if (t == '9') {
      if (used >= digits.size()) break;
      out += digits[used++];
    } else {
      if (used >= digits.size()) break;
      out += t;
    }
  }
  return out;
}

namespace {

// The register's company whose CNPJ begins with `prefix` (first in CNPJ
// order); "" when none. CRC is left on it.
std::string SeekPrefix(const std::string& prefix) {
  dbf::WorkArea* crc = Areas().Find("CRC");
  if (crc == nullptr || prefix.empty()) return "";
  Report(crc->SetOrder(1));
  Report(crc->Seek(Value::Text(prefix)));
  return crc->Found() ? TextOf(*crc, "CNPJ") : "";
}

// Reads the current CRC record without checking Found, so it reflects wherever the last seek left
// CRC; only end of file gives "".
std::string CrcName() {
  dbf::WorkArea* crc = Areas().Find("CRC");
  return crc != nullptr && !crc->Eof() ? TextOf(*crc, "RAZAO") : "";
}

}  // namespace

// The outer loop restarts entry from blank after a refused number; the inner loop handles keys
// until Enter, Esc, or more than 14 digits. Each digit or backspace runs a prefix search, so the
// message bar names the first matching company and Enter can accept it. The cursor shape is
// restored on both returns.
std::optional<std::string> ReadCnpj(int row, int col) {
  term::Screen& s = Scr();
  term::CursorShape shape = s.Cursor();
  for (;;) {
    std::string digits;
    std::string found;  // CNPJ of the last successful prefix search
    bool enter = false;
    s.SayColour(row, col, kCnpjMask, "w+/n");
    s.SetPos(row, col);
    // The limit is 14 inclusive, so a 15th digit leaves the loop with 15 digits, which the size
    // check then refuses.
    while (digits.size() <= 14) {
      s.SetCursor(term::CursorShape::kNormal);
      s.SayColour(row, col, kCnpjMask, "w+/n");
      s.SayColour(row, col, FormatCnpjPrefix(digits), "w+/n");
      int key = ui::WaitKey();
      if (key == term::kKeyBackspace) {
        // Backspace with nothing typed is ignored.
        if (digits.empty()) continue;
        digits.pop_back();
        s.SayColour(row, col, kCnpjMask, "w+/W");
        s.SayColour(row, col, FormatCnpjPrefix(digits), "w+/W");
        found = SeekPrefix(digits);
        ui::MsgRoda(!found.empty()
                        ? base::AllTrim(CrcName()) + ". <Enter> para aceitar"
                        : "Essa empresa ainda não está cadastrada..."_cp);
      } else if (key == term::kKeyEnter) {
        enter = true;
        break;
      } else if (key == term::kKeyEsc) {
        s.SetCursor(shape);
        return std::nullopt;
      } else if (key >= '0' && key <= '9') {
        digits += static_cast<char>(key);
        found = SeekPrefix(digits);
        ui::MsgRoda(!found.empty()
                        ? base::AllTrim(CrcName()) + ". <Enter> para aceitar"
                        : "Essa empresa ainda não está cadastrada. Termine de "
                          "digitar o CNPJ.."_cp);
      } else {
        // Any other key is refused with two beeps.
        term::Tone(1000, 1);
        term::Tone(1000, 2);
      }
    }
    // Enter before 14 digits takes the CNPJ from the last prefix search, e.g. typing "1234" with a
    // register match accepts that company's full CNPJ. With no match, or after backspacing to
    // empty, found is "" and the number is refused below.
    std::string cnpj = enter && digits.size() < 14 ? found : digits;
    // Only a 14-digit number reaches the check digits: a 15th digit or an
    // Enter that took nothing is refused as a wrong number.
    if (cnpj.size() != 14) {
      term::Tone(3000, 1);
      tui::Alert("Digite um CNPJ válido!"_cp);
      continue;
    }
    // A number failing the check-digit test restarts entry.
    if (!ui::Cgc(cnpj)) continue;
    s.SetCursor(shape);
    return cnpj;
  }
}

// Paints the CRC name, padded or cut to the 45 cells of the name column, at the current browse
// cell, or at the cursor when no browse is current. Always returns false, since it serves as a
// column condition.
bool Empresa() {
  term::Screen& s = Scr();
  int row = s.Row(), col = s.Col();
  if (tui::Browse* b = ui::CurrentBrowse()) {
    row = b->CurrentRowScreen();
    col = b->CurrentCellColumn();
  }
  std::string name = CrcName();
  name.resize(45, ' ');
  s.Say(row, col, name);
  return false;
}

// Reformats rather than rejects: the normalized number is written back into the active get's
// variable, or into the VVALOR variable when no get is active, and the result is always true.
bool Ctr(const std::string& buffer) {
  Value stored = Value::Text(OrderNumber(buffer));
  if (tui::Get* g = tui::ActiveGet(); g != nullptr) {
    g->VarPut(stored);
  } else if (Names().Exists("VVALOR")) {
    Names().Assign("VVALOR", stored);
  }
  return true;
}

// Refuses a start date later than EMP's VIGEFIM, e.g. start 10/05 with end 01/05; an empty date or
// an empty end date passes.
bool Data1(const std::string& buffer) {
  base::Date date = base::Ctod(buffer);
  dbf::WorkAreas& areas = Areas();
  dbf::WorkArea* emp = areas.Find("EMP");
  dbf::WorkArea* pro = areas.Find("PRO");
  base::Date end = emp != nullptr ? DateOf(*emp, "VIGEFIM") : base::Date();
  bool accepted = date.empty() || end.empty() || !(date > end);
  if (!accepted) return false;
  // An empty start date carries no result: it never erases the result
  // date of the process.
  if (!date.empty() && pro != nullptr && !pro->Eof()) {
    // PRO is selected only for the write. When the lock fails nothing is written, but the date is
    // still accepted.
    dbf::ScopedSelect sel(areas, pro->number());
    if (ui::LockReg()) {
      Report(pro->PutField("DRESULTADO", Value::FromDate(date)));
      Report(pro->PutField("TRESULTADO", Value::Number(1)));
      Report(pro->Unlock());
      Report(pro->Commit());
    }
    Redraw();
  }
  return true;
}

// Passes unless both dates are set and the start is earlier than EMPENHO. Then it warns and asks,
// and only the second answer ("Não") refuses the date.
bool DtNe(base::Date date) {
  dbf::WorkArea* emp = Areas().Find("EMP");
  base::Date commitment =
      emp != nullptr ? DateOf(*emp, "EMPENHO") : base::Date();
  if (date.empty() || commitment.empty() || !(date < commitment)) return true;
  ui::MsgRoda(
      "ATENÇÃO: Normalmente o contrato só pode ser assinado depois de "
      "empenhado."_cp);
  int answer = tui::Alert("Deu início antes do empenho?"_cp, {"Sim", "Não"_cp});
  if (answer == 2) {
    ui::MsgRoda("Então, corrija a data, por favor."_cp);
    return false;
  }
  return true;
}

// Picture punctuation is removed first, so a blank or partial buffer has fewer than 14 digits and
// is refused before the check-digit test.
bool PartCnpj(const std::string& buffer) {
  std::string digits = DigitsOf(buffer);
  if (digits.size() != 14) {
    term::Tone(3000, 1);
    tui::Alert("Digite um CNPJ válido!"_cp);
    return false;
  }
  return ui::Cgc(digits);
}

// Brings "nnn/yy" to "nnnyy" and pads to five characters, so a blank number is always free. The
// seek key puts the year first, e.g. "007/23" gives number "00723" and key "23007".
bool CtrFree(const std::string& buffer) {
  std::string number = buffer;
  if (number.size() == 6 && number[3] == '/')
    number = number.substr(0, 3) + number.substr(4, 2);
  number.resize(5, ' ');
  if (base::AllTrim(number).empty()) return true;
  std::string key = number.substr(3, 2) + number.substr(0, 3);
  dbf::WorkAreas& areas = Areas();
  bool taken = false;
  if (dbf::WorkArea* emp = areas.Find("EMP"); emp != nullptr) {
    // The row being edited is remembered so it does not count as a clash with itself; KeepPlace
    // puts EMP back where it stood.
    uint32_t self = emp->RecNo();
    KeepPlace keep(emp);
    if (emp->SetOrder("CTR").ok()) {
      Report(emp->Seek(Value::Text(key)));
      while (!taken && !emp->Eof() && TextOf(*emp, "CTR") == number) {
        taken = emp->RecNo() != self;
        Report(emp->Skip(1));
      }
    }
  }
  // The contracts table is consulted only when no other EMP row holds the number, and the
  // previously selected area is reselected afterwards.
  if (!taken) {
    int selected = areas.selected();
    if (ui::AbreDbf("CONTRATOS", "CTR")) {
      dbf::WorkArea* ctr = areas.Find("CTR");
      KeepPlace keep(ctr);
      if (ctr->SetOrder("CONTRATO").ok()) {
        Report(ctr->Seek(Value::Text(key)));
        taken = ctr->Found();
      }
    }
    areas.SelectNumber(selected);
  }
  // A number already in use gives JaExiste's result.
  if (taken) return JaExiste();
  return true;
}

namespace {

// Looks a winner without an address up on the web service and stores what
// comes back. When nothing comes, why (or, with `tell_no_credits`, that
// nothing came) stays on the message bar until a key, left for the browse,
// or a few seconds: one hold, the later message in place of the earlier.
// The next edit of the row asks again.
void WinnerData(bool tell_no_credits) {
  // Acts only on a current EMP row with a CNPJ and a contracted value above zero whose company is
  // missing from CRC or has a blank ENDERECO.
  dbf::WorkAreas& areas = Areas();
  dbf::WorkArea* emp = areas.Find("EMP");
  dbf::WorkArea* crc = areas.Find("CRC");
  if (emp == nullptr || crc == nullptr || emp->Eof()) return;
  std::string cnpj = TextOf(*emp, "CNPJ");
  if (base::AllTrim(cnpj).empty() || NumberOf(*emp, "CONTRATADO") <= 0) return;
  Report(crc->SetOrder(1));
  Report(crc->Seek(Value::Text(cnpj)));
  if (crc->Found() && !base::AllTrim(TextOf(*crc, "ENDERECO")).empty()) return;
  ui::MsgRoda(
      "Obtendo os dados cadastrais da empresa vencedora pela internet...");
  companies::Lookup found = companies::LookUpCompany(base::AllTrim(cnpj));
  if (found.outcome != companies::LookupOutcome::kFound) {
    // With tell_no_credits set, every failed lookup shows the credits message in place of the
    // service's own; an empty note shows nothing.
    std::string note = tell_no_credits
                           ? "Acabaram os créditos do webservice."_cp
                           : found.message;
    if (!note.empty()) ui::HoldMessage(note, companies::kFailureNoteSeconds);
  } else {
    // The returned record is stored with CRC selected.
    dbf::ScopedSelect sel(areas, crc->number());
    companies::WebCadEmp(found.record);
  }
  // Whatever happened, CRC is sought again on the CNPJ so it stands on the company afterwards.
  Report(crc->SetOrder(1));
  Report(crc->Seek(Value::Text(cnpj)));
}

// Writes CNPJ and name into the current row of EMP under its lock.
void SetRow(dbf::WorkArea& emp, const std::string& cnpj,
            const std::string& name) {
  // When the lock fails nothing is written.
  dbf::ScopedSelect sel(Areas(), emp.number());
  if (!ui::LockReg()) return;
  Report(emp.PutField("CNPJ", Value::Text(cnpj)));
  Report(emp.PutField("EMPRESA", Value::Text(name)));
  Report(emp.Unlock());
  Report(emp.Commit());
}

// Asks the name of a company the register does not know; "" on Esc.
std::string AskName(int row, int col, const std::string& start) {
  term::Screen& s = Scr();
  Value name = Value::Text(start);
  for (;;) {
    tui::SavedGets saved;
    tui::Get get(row, col, tui::BindValue(&name));
    get.SetHint(
        "Cadastre a Razão Social da empresa. Complete o cadastro dela "
        "depois."_cp);
    tui::AddGet(std::move(get));
    tui::ReadOptions o;
    o.hint_row = s.MaxRow();
    o.hint_colour = "W+/BG";
    tui::Read(o);
    if (term::TheKeyboard().LastKey() == term::kKeyEsc) return "";
    if (name.is_text() && !base::AllTrim(name.text()).empty()) return name.text();
  }
}

}  // namespace

namespace {

// The name a row takes with `cnpj`: the register's RAZAO. A company the
// register lacks is fetched from the web service when CNPJALL says so;
// when the register still has no name for it, the name is asked at the
// browse's name cell (starting from `start`) and a register record is made
// with it. nullopt when the clerk left the name prompt with Esc: nothing
// was written then. CRC is left on the company.
std::optional<std::string> RegisteredName(tui::Browse& browse,
                                          const std::string& cnpj,
                                          const std::string& start) {
  // A register hit returns its RAZAO at once, as stored.
  dbf::WorkAreas& areas = Areas();
  dbf::WorkArea* crc = areas.Find("CRC");
  Report(crc->SetOrder(1));
  Report(crc->Seek(Value::Text(cnpj)));
  if (crc->Found()) return TextOf(*crc, "RAZAO");
  dbf::WorkArea* ug = areas.Find("UG");
  auto all = ug != nullptr ? ug->GetField("CNPJALL") : Result<Value>(Value());
  // The web consult runs only when UG's CNPJALL is a logical true; a non-empty record is stored
  // and CRC is sought again.
  if (all.ok() && all->is_logical() && all->logical()) {
    Value record = companies::Cnpja(cnpj);
    if (record.is_map() && record.map().size() > 0) {
      {
        dbf::ScopedSelect in_crc(areas, crc->number());
        companies::WebCadEmp(record);
      }
      Report(crc->SetOrder(1));
      Report(crc->Seek(Value::Text(cnpj)));
    }
  }
  if (crc->Found() && !base::AllTrim(TextOf(*crc, "RAZAO")).empty())
    return TextOf(*crc, "RAZAO");
  // The prompt is drawn over the name column, and the browse's column is put back whatever the
  // answer.
  int column = browse.col_pos();
  browse.SetColPos(2);
  browse.Stabilize();
  std::string name =
      AskName(browse.CurrentRowScreen(), browse.CurrentCellColumn(), start);
  browse.SetColPos(column);
  if (name.empty()) return std::nullopt;
  {
    dbf::ScopedSelect in_crc(areas, crc->number());
    ui::Insere();
    ui::LockReg();
    Report(crc->PutField("CNPJ", Value::Text(cnpj)));
    Report(crc->PutField("RAZAO", Value::Text(name)));
    Report(crc->Unlock());
    Report(crc->Commit());
  }
  return name;
}

// Commits each of the five areas that is open; a missing alias is skipped.
void CommitAll() {
  for (const char* alias : {"EMP", "CRC", "PRO", "SOC", "UG"}) {
    if (dbf::WorkArea* a = Areas().Find(alias)) Report(a->Commit());
  }
}

// Enter on the CNPJ cell: the number is edited in place like any cell (its
// picture, validation and hint), and a number confirmed with Enter is
// written together with its company's name, under one lock of the row, so
// the row never names another company than its CNPJ's. Esc, or Esc at the
// name prompt of an unregistered company, writes nothing.
void EditCnpj(tui::Browse& browse, const ui::BrowserContext& c, int column) {
  // The number is read into a copy, so the row is untouched until the end. Esc, or a buffer with
  // no digits, writes nothing.
  dbf::WorkArea* emp = Areas().Find("EMP");
  if (emp == nullptr || emp->Eof()) return;
  term::Screen& s = Scr();
  Value cnpj = Value::Text(TextOf(*emp, "CNPJ"));
  {
    tui::SavedGets saved;
    term::CursorShape shape = s.Cursor();
    browse.Stabilize();
    std::string hint = ui::ContextAt(c.hints, column);
    if (!base::AllTrim(hint).empty()) ui::MsgRoda(hint, "W+/BG");
    s.SetCursor(term::CursorShape::kNormal);
    tui::Get get(browse.CurrentRowScreen(), browse.CurrentCellColumn(),
                 tui::BindValue(&cnpj));
    get.SetPicture(kCnpjPicture);
    // A blank validation for the column becomes ".T.", which accepts anything.
    std::string valid = base::AllTrim(ui::ContextAt(c.validations, column));
    get.SetValid(tui::Condition(valid.empty() ? ".T." : valid));
    get.SetColours("W/N,W/N");
    tui::AddGet(std::move(get));
    tui::Read();
    s.SetCursor(shape);
  }
  if (term::TheKeyboard().LastKey() == term::kKeyEsc) return;
  std::string digits = DigitsOf(cnpj.is_text() ? cnpj.text() : "");
  if (digits.empty()) return;
  // The name prompt starts blank: the row's name is the old company's.
  std::optional<std::string> name = RegisteredName(
      browse, digits, std::string(TextOf(*emp, "EMPRESA").size(), ' '));
  if (!name) return;
  SetRow(*emp, digits, *name);
  CommitAll();
}

}  // namespace

// Needs EMP, PRO and CRC open and PRO on a process. The new EMP row gets the process key fields
// and ITEMLOTE 0 and is committed before the CNPJ is read, so the browse can show it while the
// number is typed.
void InsParts(tui::Browse& browse) {
  dbf::WorkAreas& areas = Areas();
  dbf::WorkArea* emp = areas.Find("EMP");
  dbf::WorkArea* pro = areas.Find("PRO");
  dbf::WorkArea* crc = areas.Find("CRC");
  if (emp == nullptr || pro == nullptr || crc == nullptr || pro->Eof()) return;
  const ui::BrowserContext* c = ui::CurrentBrowserContext();
  if (c != nullptr) ui::MsgRoda(ui::ContextAt(c->hints, browse.col_pos()));
  dbf::ScopedSelect sel(areas, emp->number());
  ui::Insere();
  for (const char* f : {"MODALIDADE", "NUMERO", "ANO", "COMPL"})
    Report(emp->PutField(f, *pro->GetField(f)));
  Report(emp->PutField("ITEMLOTE", Value::Number(0)));
  Report(emp->Commit());
  ui::MarkAppended();
  // Entry starts at the CNPJ column (1), then moves to the name (2) and the rest from column 3.
  browse.SetColPos(1);
  browse.RefreshAll();
  ui::ShowNewRow(browse);
  term::Screen& s = Scr();
  int row = browse.CurrentRowScreen();
  int col = browse.CurrentCellColumn();

  auto give_up = [&] {
    // The row keeps the process key only: an empty participant Del removes.
    Report(emp->Unlock());
    Report(emp->Commit());
    browse.RefreshAll();
    browse.Stabilize();
  };
  // Esc at the CNPJ or at the name prompt leaves the row with only its process key.
  std::optional<std::string> cnpj = ReadCnpj(row, col);
  if (!cnpj) {
    give_up();
    return;
  }
  s.SayColour(row, col,
              tui::EditBuffer::Display(Value::Text(*cnpj), kCnpjPicture),
              "w+/n");
  browse.SetColPos(2);
  browse.Stabilize();
  std::optional<std::string> name =
      RegisteredName(browse, *cnpj, TextOf(*emp, "EMPRESA"));
  if (!name) {
    give_up();
    return;
  }
  SetRow(*emp, *cnpj, *name);
  CommitAll();
  // Whatever happened above, the row is no longer locked.
  Report(emp->Unlock());
  Report(crc->SetOrder(1));
  Report(crc->Seek(Value::Text(*cnpj)));
  std::string shown = CrcName();
  shown.resize(45, ' ');
  // The name is painted at once, as the browse row is refreshed only afterwards.
  s.Say(row, browse.CurrentCellColumn(), shown);
  ui::MsgRoda(tui::EditBuffer::Display(Value::Text(*cnpj), kCnpjPicture) + " " +
              base::AllTrim(CrcName()));
  browse.RefreshCurrent();
  browse.Stabilize();
  browse.SetColPos(3);
  browse.Stabilize();
  ui::NavegarArgs fallback;
  // Without a browse context, the plain column set (not proposal, not SRP, not supervisor) drives
  // the remaining cells.
  if (c == nullptr) fallback = ParticipantLists(false, false, false);
  Value key = Names().Get("AWST");
  // The remaining cells of the new row are edited from column 3 with appending off; AWST is passed
  // when it is a number, else 0.
  ui::Inserir(browse, c ? c->columns : fallback.columns, 3,
              key.is_number() ? static_cast<int>(key.number()) : 0,
              c ? c->pictures : fallback.pictures,
              c ? c->validations : fallback.validations,
              c ? c->titles : fallback.titles,
              c ? c->conditions : fallback.conditions, /*no_append=*/true,
              c ? c->hints : fallback.hints);
  // Looks the winner's data up when the row now has a contracted value and the register lacks an
  // address.
  WinnerData(/*tell_no_credits=*/false);
  browse.RefreshCurrent();
  browse.Stabilize();
}

// Without a browse context nothing happens. The CNPJ column goes through EditCnpj; every other
// column goes through the generic editor.
void EdiParts(tui::Browse& browse, int column) {
  const ui::BrowserContext* c = ui::CurrentBrowserContext();
  if (c == nullptr) return;
  if (ui::ColumnField(ui::ContextAt(c->columns, column)) == "CNPJ") {
    EditCnpj(browse, *c, column);
  } else {
    Value key = Names().Get("AWST");
    ui::Editar(browse, c->columns, column,
               key.is_number() ? static_cast<int>(key.number()) : 0,
               c->pictures, c->validations, c->conditions, c->hints);
  }
  // After any edit a failed lookup reports the credits message, not the service's.
  WinnerData(/*tell_no_credits=*/true);
  browse.RefreshCurrent();
  browse.Stabilize();
}

namespace {

using Key = screen::KeyFields;

// Reads modality, number, complement and year into `key`; false when the read ended with Esc. List
// colours come from CCORLIST, or kListColours when it is blank.
bool ReadKey(Key& key) {
  term::Screen& s = Scr();
  tui::SavedGets saved;
  std::string colours = Names().Text("CCORLIST");
  AddModalityGet(&key.modality, colours.empty() ? kListColours : colours);
  AddNumberGets(&key.number, &key.complement, &key.year, 9);
  tui::ReadOptions options;
  options.hint_row = s.MaxRow();
  options.hint_colour = "W+/BG";
  tui::Read(options);
  return term::TheKeyboard().LastKey() != term::kKeyEsc;
}

// Steps 5 and 8: the process's windows and the status read; the status and
// date are written when the read changed them.
void StatusWindows(dbf::WorkArea& pro, bool show_only) {
  // Paints type and dispute mode, the object cut to 77 characters and the status box, plus "SRP"
  // in the key window when set.
  term::Screen& s = Scr();
  ui::TrJanela(2, 63, 5, 79, "W+/W", "TIPO E MODO");
  s.Say(3, 65, base::AllTrim(TextOf(pro, "TIPO")));
  s.Say(4, 65, base::AllTrim(TextOf(pro, "DISPUTA")));
  ui::TrJanela(6, 0, 8, 79, "W+/W", "OBJETO");
  std::string object = TextOf(pro, "OBJETO");
  s.Say(7, 1, object.substr(0, std::min<size_t>(77, object.size())));
  ui::TrJanela(2, 41, 5, 62, "W+/W", "SITUAÇÃO"_cp);
  if (base::AllTrim(TextOf(pro, "SRP")) == "S") s.Say(4, 16, "SRP");
  Value status = Value::Number(NumberOf(pro, "TRESULTADO"));
  Value date = Value::FromDate(DateOf(pro, "DRESULTADO"));
  tui::SavedGets saved;
  tui::ListBoxDef list;
  list.items = Texts(Names().Get("ARESULTA"));
  list.bottom = 10;
  list.right = 61;
  list.colours = Names().Text("CCORLIST");
  if (list.colours.empty()) list.colours = kListColours;
  tui::Get g1(3, 43, tui::BindValue(&status));
  g1.SetListBox(list);
  g1.SetHint("USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA"_cp);
  tui::AddGet(std::move(g1));
  s.Say(4, 43, "Data");
  tui::Get g2(4, 48, tui::BindValue(&date));
  g2.SetHint(
      "DIGITE A DATA DA RATIFICAÇÃO OU HOMOLOGAÇÃO. DEMAIS CASOS, DATA DO "
      "EMPENHO"_cp);
  tui::AddGet(std::move(g2));
  // In show-only mode the gets are only displayed, never read, and the saved get list is restored
  // on return.
  if (show_only) {
    for (auto& g : tui::PendingGets()) g->Display();
    return;
  }
  tui::ReadOptions options;
  options.hint_row = 24;
  options.hint_colour = "W+/BG";
  tui::Read(options);
  // Nothing is written when the read changed neither value or when the lock fails.
  if (!tui::Updated()) return;
  dbf::ScopedSelect sel(Areas(), pro.number());
  if (ui::LockReg()) {
    Report(pro.PutField("TRESULTADO", status));
    Report(pro.PutField("DRESULTADO", date));
    Report(pro.Unlock());
    Report(pro.Commit());
  }
}

// One pass over a process (steps 6 to 9).
void Pass(dbf::WorkArea& pro, dbf::WorkArea& emp) {
  // Rows 9 to 21 are cleared and EMP selected before the temporary order is built.
  term::Screen& s = Scr();
  dbf::WorkAreas& areas = Areas();
  s.Clear(9, 0, 21, 79);
  Report(areas.SelectAlias("EMP"));
  dbf::OrderSpec spec;
  spec.tag = "TEMP";
  // Sorts by item or lot, then by contracted value descending: participants (ITEMLOTE 0, "000")
  // come first, and within one item the largest contracted value leads.
  spec.key = "STRZERO(ITEMLOTE,3)+DESCEND(STR(CONTRATADO))";
  // The process key is written into the condition as a literal: the order
  // keeps holding this process's rows whatever PRO stands on later.
  std::string key = ProcessKeyOf(pro);
  spec.for_cond =
      "MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL==" + ui::QuoteText(key);
  spec.temporary = true;
  spec.additive = true;
  // Only the process's own rows are tried: they are the rows the index on
  // the process key (LICITACAO) holds under that key.
  Status made = emp.OrdCreateScoped(spec, "LICITACAO", Value::Text(key));
  if (!made.ok()) {
    Report(made);
    return;
  }
  std::string bag = emp.OrdBag();
  // The relation keeps CRC on each row's company, which the name column CRC->RAZAO reads.
  Report(emp.SetRelation("CRC", "EMP->CNPJ"));
  Report(emp.GoTop());
  bool proposal = ProposalModality(TextOf(pro, "MODALIDADE"));
  bool srp = base::AllTrim(TextOf(pro, "SRP")) == "S";
  ui::NavegarArgs a = ParticipantLists(proposal, srp, ui::SupervisorGroup());
  a.top = 9, a.left = 0, a.bottom = 22, a.right = 79;
  a.title = "Vencedor(es) e Participante(s)";
  a.no_search = true;
  a.no_key_line = true;
  a.paint_only = true;
  // The first call only paints the browse, so it is visible while the status is read; the second
  // runs it interactively.
  ui::Navegar(a);
  StatusWindows(pro, /*show_only=*/false);
  Report(areas.SelectAlias("EMP"));
  a.paint_only = false;
  ui::Navegar(a);
  // The relation and temporary order are dropped, and EMP returns to order 1 for the next process.
  emp.ClearRelations();
  Report(emp.OrdBagClose(bag));
  Report(emp.SetOrder(1));
}

}  // namespace

void Empresas() {
  ui::RoutineScope routine("EMPRESAS");
  term::Screen& s = Scr();
  std::string saved = s.SaveScreen();
  std::string colour = s.GetColor();
  // Any table that fails to open ends the routine with the screen restored.
  if (!ui::AbreDbf("CADASTRO", "CRC") || !ui::AbreDbf("PROCESSO", "PRO") ||
      !ui::AbreDbf("EMPRESAS", "EMP") || !ui::AbreDbf("SOCIOS", "SOC") ||
      !ui::AbreDbf("UNIDADE", "UG")) {
    s.RestoreScreen(saved);
    return;
  }
  dbf::WorkAreas& areas = Areas();
  dbf::WorkArea* pro = areas.Find("PRO");
  dbf::WorkArea* emp = areas.Find("EMP");
  Report(pro->SetOrder(1));
  Report(emp->SetOrder(1));
  std::vector<std::string> modalities = Texts(Names().Get("AMODAL"));
  Key key;
  // The key starts at the first modality in AMODAL, number 0, a blank complement and the year in
  // XANO; after each pass it keeps the last values read.
  key.modality = Value::Text(modalities.empty() ? "" : modalities[0]);
  key.number = Value::Number(0);
  key.complement = Value::Text(" ");
  key.year = Value::Text(Names().Text("XANO"));
  std::string program = "RESULTADO DO PROCESSO DE LICITAÇÃO"_cp;
  Names().Assign("CPROGRAMA", Value::Text(program));
  for (;;) {
    ui::CallDesktop(program);
    s.SetColor(Names().Text("CCOR"));
    s.Clear(2, 0, 22, s.MaxCol());
    ui::MsgRoda("Informe a modalidade, número de ordem e ano"_cp, "W+/BG");
    ui::TrJanela(2, 0, 5, 40, "W+/W", "PROCESSO LICITATÓRIO"_cp);
    if (!ReadKey(key)) break;
    // The PRO seek uses order 1 on the key's text; a failed seek or a miss alerts and asks again.
    Status sought = pro->Seek(Value::Text(key.Text()));
    if (!sought.ok() || !pro->Found()) {
      tui::Alert("NÃO EXISTE!"_cp);
      continue;
    }
    StatusWindows(*pro, /*show_only=*/true);
    Pass(*pro, *emp);
  }
  s.RestoreScreen(saved);
  s.SetColor(colour);
}

// These names are the ones the browse's validation and condition strings call. DT_NE gets an empty
// date for a non-date argument, which always passes; EDIPARTS reads the column from argument 2,
// defaulting to 1.
void RegisterEmpresas(expr::Registry& registry) {
  registry.Register("EMPRESAS", ui::ScreenRoutine(Empresas));
  registry.Register("INSPARTS", ui::BrowseRoutine(InsParts));
  registry.Register("EDIPARTS", [](expr::Args a) -> Result<Value> {
    if (tui::Browse* b = ui::BrowseArg(a)) EdiParts(*b, ui::ArgInt(a, 2, 1));
    return Value();
  });
  registry.Register("EMPRESA", [](expr::Args) -> Result<Value> {
    return Value::Logical(Empresa());
  });
  registry.Register("CTR", [](expr::Args a) -> Result<Value> {
    return Value::Logical(Ctr(ui::ArgText(a, 0)));
  });
  registry.Register("DATA1", [](expr::Args a) -> Result<Value> {
    return Value::Logical(Data1(ui::ArgText(a, 0)));
  });
  registry.Register("DT_NE", [](expr::Args a) -> Result<Value> {
    const Value& d = expr::Arg(a, 0);
    return Value::Logical(DtNe(d.is_date() ? d.date() : base::Date()));
  });
  registry.Register("PARTCNPJ", [](expr::Args a) -> Result<Value> {
    return Value::Logical(PartCnpj(ui::ArgText(a, 0)));
  });
  registry.Register("CTRLIVRE", [](expr::Args a) -> Result<Value> {
    return Value::Logical(CtrFree(ui::ArgText(a, 0)));
  });
}

}  // namespace vendarim::processes
