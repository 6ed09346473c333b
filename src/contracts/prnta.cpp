/*
 * Prints one contract's complete sheet through a report context. Prnta opens the tables it needs,
 * puts the winner row (EMP), its process (PRO) and its register row (CRC, found by CNPJ) in place,
 * prints the letterhead, then hands over to Sheet. Sheet calls the section writers in a fixed
 * order, and each one writes at the context's current line and moves it on. AmendmentLines returns
 * the amendment object memos it meets, which NoteLines then prints as numbered notes. MemoLines
 * wraps memo text into lines of a given width for both.
 */
#include "contracts/prnta.h"

#include <string>
#include <vector>

#include "base/cp850.h"
#include "base/date.h"
#include "base/number.h"
#include "contracts/atuctr.h"
#include "contracts/contract_number.h"
#include "contracts/contract_kit.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "print/device.h"
#include "print/markup.h"
#include "print/report_context.h"
#include "reports/letterhead.h"
#include "reports/report_fields.h"
#include "schema/catalogue.h"
#include "tui/memoedit.h"
#include "ui/record_helpers.h"
#include "ui/routine_args.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::contracts {

using namespace vendarim::literals;
using expr::Value;
using print::EscapeData;
using reports::Day;
using reports::FieldDate;
using reports::FieldNumber;
using reports::FieldText;
using reports::PictureNumber;
using reports::PictureText;

namespace {

// Gives the text only when the area exists, is not at end of file, has the field and holds text or
// memo there; in every other case it gives "", so callers treat a missing memo as a blank one.
std::string Memo(dbf::WorkArea* area, const char* field) {
  if (area == nullptr || area->Eof() || area->FieldPos(field) < 0) return "";
  auto v = area->GetField(field);
  return v.ok() && (v->is_text() || v->is_memo()) ? v->text() : "";
}

// Eight blanks in place of an empty date keep the amendment row's columns aligned.
std::string DayOrBlank(base::Date d) {
  return d.empty() ? std::string(8, ' ') : Day(d);
}

// One line at LL from `col`, markup as given; LL advances.
void Out(print::ReportContext& ctx, int col, const std::string& markup) {
  ctx.Say(col, markup);
  ctx.Advance();
}

// The first GESTAO row of the contract with `role` ("G" or "F").
std::string Manager(const std::string& key, const char* role,
                    const std::string& label, const std::string& missing) {
  // Seeks key plus role under the GESTAO order, so a key of "X" and role "F" seeks "XF". Any
  // failure along the way (no area, no order, nothing found) returns `missing` unchanged.
  dbf::WorkArea* ges = Area("GES");
  dbf::WorkArea* us = Area("US");
  if (ges == nullptr || !ges->SetOrder("GESTAO").ok() ||
      !ges->Seek(Value::Text(key + role)).ok() || !ges->Found())
    return missing;
  std::string name;
  // The users lookup is best effort: if the user isn't found, the name stays empty and is then
  // padded to 35 blanks.
  if (us != nullptr && us->SetOrder("CODIGO").ok() &&
      us->Seek(Value::Text(FieldText(ges, "CODIGO"))).ok() && us->Found())
    name = FieldText(us, "NOME").substr(0, 35);
  // Padding and cutting the name to 35 characters keeps " desde:" in the same column on both
  // lines.
  name.resize(35, ' ');
  return label + EscapeData(name) + " desde: " + Day(FieldDate(ges, "INICIO")) +
         " via " + EscapeData(FieldText(ges, "NOMEACAO"));
}

// The contract the sheet is about: its number, key and state.
struct SheetContract {
  std::string key;    // ContractKey(number)
  std::string shown;  // "@R 999/99"
  ContractState st;
  double current = 0;  // current value, else the signed one
  base::Date end;      // current end, else the signed one
};

// Derives the value and end date used to bold amendment cells. With valor_inicial 1000 and
// valor_atual 0, current is 1000. An empty vigencia_atual likewise falls back to vigencia_final.
SheetContract SheetContractOf(const std::string& number) {
  SheetContract c;
  c.key = ContractKey(number);
  c.shown = PictureText(number, "@R 999/99");
  c.st = AtuCtr(number);
  c.current = c.st.valor_atual != 0 ? c.st.valor_atual : c.st.valor_inicial;
  c.end = !c.st.vigencia_atual.empty() ? c.st.vigencia_atual
                                       : c.st.vigencia_final;
  return c;
}

// Title and the process: the sheet's first five lines.
void ProcessLines(print::ReportContext& ctx, dbf::WorkArea* pro,
                  const std::string& shown) {
  Out(ctx, 0,
      "[*CPI(25)][TIMES][C][B]CONTRATO Nº "_cp + shown + " " +
          EscapeData(base::AllTrim(FieldText(pro, "OBJETO"))) + "[\\B]");
  Out(ctx, 0, "[12CPI][COURIER][L]");
  std::string adm =
      "PROCESSO ADMINISTRATIVO: " + base::AllTrim(FieldText(pro, "PROCESSO")) +
      ". PROTOCOLO: " + base::AllTrim(FieldText(pro, "PROTOCOLO"));
  // The process date is added only when it is set, so an empty date leaves no dangling ". DATA:".
  if (!FieldDate(pro, "DPROCESSO").empty())
    adm += ". DATA: " + Day(FieldDate(pro, "DPROCESSO"));
  Out(ctx, 0, EscapeData(adm));
  std::string compl_ = base::AllTrim(FieldText(pro, "COMPL"));
  Out(ctx, 0,
      "LICITAÇÃO: "_cp +
          EscapeData(base::AllTrim(FieldText(pro, "MODALIDADE")) + " Nº "_cp +
                     reports::Zeros(FieldNumber(pro, "NUMERO"), 3) + compl_ +
                     "/" + FieldText(pro, "ANO")));
  Out(ctx, 0,
      "DATA DA APRESENTAÇÃO DA PROPOSTA: "_cp + Day(FieldDate(pro, "SESSAO")));
}

// The contracted company: name, CNPJ, address.
void CompanyLines(print::ReportContext& ctx, dbf::WorkArea* emp,
                  dbf::WorkArea* crc) {
  Out(ctx, 0, "[BIU]EMPRESA CONTRATADA[\\BIU]");
  std::string company = base::AllTrim(FieldText(emp, "EMPRESA"));
  // A blank company name on the winner row falls back to the register's RAZAO.
  if (company.empty()) company = base::AllTrim(FieldText(crc, "RAZAO"));
  Out(ctx, 0, EscapeData(company));
  std::string line =
      "CNPJ: " + PictureText(FieldText(emp, "CNPJ"), "@R 99.999.999/9999-99");
  // Each registration number is added only when it is non-blank, so absent ones leave no empty
  // label.
  if (!base::AllTrim(FieldText(crc, "IESTADUAL")).empty())
    line += "   Inscrição Estadual: "_cp + base::AllTrim(FieldText(crc, "IESTADUAL"));
  if (!base::AllTrim(FieldText(crc, "IMUNICIPAL")).empty())
    line += "   Inscrição Municipal: "_cp + FieldText(crc, "IMUNICIPAL");
  Out(ctx, 0, EscapeData(line));
  line = "Endereço: "_cp + base::AllTrim(FieldText(crc, "ENDERECO")) + ". ";
  if (!base::AllTrim(FieldText(crc, "COMPLEMENT")).empty())
    line += "Complemento: " + base::AllTrim(FieldText(crc, "COMPLEMENT")) + ".";
  Out(ctx, 0, EscapeData(line));
  Out(ctx, 0,
      EscapeData("Bairro: " + base::AllTrim(FieldText(crc, "BAIRRO")) +
                 ". Cidade: " + base::AllTrim(FieldText(crc, "CIDADE")) + "/" +
                 base::Upper(FieldText(crc, "UF")) + ". CEP: " +
                 PictureText(FieldText(crc, "CEP"), "@R 99999-999")));
}

void BusinessLines(print::ReportContext& ctx, dbf::WorkArea* crc) {
  Out(ctx, 0, "[BIU]DADOS EMPRESARIAIS[\\BIU]");
  Out(ctx, 0,
      "Atividade Principal: " + EscapeData(FieldText(crc, "ATIVIDADE")));
  Out(ctx, 0,
      "Natureza Jurídica..: "_cp + EscapeData(FieldText(crc, "NATUREZA")));
  Out(ctx, 0, "Data de Abertura...: " + Day(FieldDate(crc, "FUNDACAO")));
  Out(ctx, 0,
      "Capital Social.....: R$ " +
          base::AllTrim(PictureNumber(FieldNumber(crc, "CAPITAL"),
                             "@E 999,999,999,999.99")));
}

// Partners, in the partners table's order (CNPJ, then name); nothing when
// the company has none.
void PartnerLines(print::ReportContext& ctx, dbf::WorkArea* emp,
                  dbf::WorkArea* soc) {
  std::string cnpj = FieldText(emp, "CNPJ");
  // A blank CNPJ, an unknown CNPJ or a missing table skips the whole section, heading included.
  // The loop then stops at the first row with a different CNPJ, which relies on the order keeping
  // equal CNPJs together.
  if (soc != nullptr && soc->SetOrder(1).ok() && !base::AllTrim(cnpj).empty() &&
      soc->Seek(Value::Text(cnpj)).ok() && soc->Found()) {
    Out(ctx, 0, "[BIU]ADMINISTRAÇÃO[\\BIU]"_cp);
    for (; !soc->Eof() && FieldText(soc, "CNPJ") == cnpj; (void)soc->Skip()) {
      // Name at column 0 and role at column 40 share one line, and only the Advance moves on.
      ctx.Say(0, EscapeData(FieldText(soc, "NOME")));
      ctx.Say(40, EscapeData(FieldText(soc, "FUNCAO")));
      ctx.Advance();
    }
  }
}

void ContactLines(print::ReportContext& ctx, dbf::WorkArea* crc) {
  std::string line;
  Out(ctx, 0, "[BIU]CONTATO[\\BIU]");
  if (!base::AllTrim(FieldText(crc, "TELEFONE")).empty())
    line = "Telefone: " + base::AllTrim(FieldText(crc, "TELEFONE"));
  if (!base::AllTrim(FieldText(crc, "CELULAR")).empty())
    line += "  Celular: " + base::AllTrim(FieldText(crc, "CELULAR"));
  // The phone line is printed even when both phones are blank, which leaves an empty line.
  Out(ctx, 0, EscapeData(line));
  if (!base::AllTrim(FieldText(crc, "CONTATO")).empty())
    Out(ctx, 0, "Falar com: " + EscapeData(FieldText(crc, "CONTATO")));
  if (!base::AllTrim(FieldText(crc, "EMAIL1")).empty())
    ctx.Say(0, "Email 1:" + EscapeData(base::AllTrim(FieldText(crc, "EMAIL1"))));
  if (!base::AllTrim(FieldText(crc, "EMAIL2")).empty())
    ctx.Say(45, "Email 2:" + EscapeData(base::AllTrim(FieldText(crc, "EMAIL2"))));
  // The advance always runs, so when neither email is set the section ends with a blank line. When
  // both are set, they share one line at columns 0 and 45.
  ctx.Advance();
}

// Contract number, values, term, manager and inspector.
void ContractLines(print::ReportContext& ctx, dbf::WorkArea* emp,
                   const SheetContract& c) {
  const std::string& key = c.key;
  const ContractState& st = c.st;
  Out(ctx, 0, "[BIU]DADOS CONTRATUAIS[\\BIU]");
  Out(ctx, 0,
      "Contrato Nº.....: "_cp + c.shown + ", " +
          EscapeData(base::AllTrim(FieldText(emp, "TIPO"))) + " " +
          PictureText(FieldText(emp, "CONTRATO"), "@R 999/99") + ".");
  ctx.Say(0, "Valor contratado: R$ " +
                 base::AllTrim(PictureNumber(FieldNumber(emp, "CONTRATADO"),
                                    "@E 999,999,999.99")));
  // The updated value is shown only when it is non-zero, beside the contracted value on the same
  // line.
  if (st.valor_atual != 0)
    ctx.Say(40, "Valor atualizado: R$ " +
                    base::AllTrim(PictureNumber(st.valor_atual, "@E 999,999,999.99")));
  ctx.Advance();
  ctx.Say(0, "Vigência........: "_cp + Day(st.vigencia_inicial) + " à "_cp +
                 Day(st.vigencia_final));
  // The extension date is shown only when the contract has one.
  if (!st.vigencia_atual.empty())
    ctx.Say(40, "Prorrogado até..: "_cp + Day(st.vigencia_atual));
  ctx.Advance();
  {
    // Manager moves the users area with its seeks; KeepPlace restores its position when this block
    // ends.
    KeepPlace keep_users(Area("US"));
    Out(ctx, 0,
        Manager(key, "G", "Gestor..........: ", "GESTOR NÃO CADASTRADO"_cp));
    Out(ctx, 0,
        Manager(key, "F", "Fiscal..........: ", "FISCAL NÃO CADASTRADO"_cp));
  }
}

// One line per amendment, date ascending; gives the object texts met, in
// the order of their note numbers.
std::vector<std::string> AmendmentLines(print::ReportContext& ctx,
                                        dbf::WorkArea* ta,
                                        const SheetContract& c) {
  const std::string& key = c.key;
  Out(ctx, 0, "[BIU]TERMOS ADITIVOS DO CONTRATO[\\BIU]");
  ctx.Advance();
  Out(ctx, 0,
      "[B]   *     TA     DATA   TIPO   ATUALIZADO        VALOR VIGÊNCIA "
      "OBJETO[\\B]"_cp);
  std::vector<std::string> notes;
  // Rows are read under the PRIMEIRO order from the first match of the key, and the loop ends at
  // the first row whose CTR maps to another key.
  if (ta != nullptr && ta->SetOrder("PRIMEIRO").ok() &&
      ta->Seek(Value::Text(key)).ok() && ta->Found()) {
    for (; !ta->Eof() && ContractKey(FieldText(ta, "CTR")) == key;
         (void)ta->Skip()) {
      std::string ta_number = FieldText(ta, "TA");
      double updated = FieldNumber(ta, "ATUALIZADO");
      double value = FieldNumber(ta, "VALOR");
      base::Date deadline = FieldDate(ta, "PRAZO");
      std::string updated_text = PictureNumber(updated, "@E 9,999,999.99");
      // The updated amount equal to the contract's current value, and the deadline equal to its
      // end date, are bolded. This marks the row that set each of them.
      if (base::MoneyEqual(updated, c.current))
        updated_text = "[B]" + updated_text + "[\\B]";
      std::string deadline_text = DayOrBlank(deadline);
      if (!deadline.empty() && deadline == c.end)
        deadline_text = "[B]" + deadline_text + "[\\B]";
      // A blank TA number becomes six blanks and a zero value becomes twelve, so the following
      // columns stay in place.
      std::string s =
          EscapeData(FieldText(ta, "TOUA")) + " " +
          (base::AllTrim(ta_number).empty() ? std::string(6, ' ')
                                   : PictureText(ta_number, "@R 999/99")) +
          " " + DayOrBlank(FieldDate(ta, "DATA")) + "   " +
          EscapeData(FieldText(ta, "TIPO")) + "    " + updated_text + " " +
          (value == 0 ? std::string(12, ' ')
                      : PictureNumber(value, "@E 9,999,999.99")) +
          " " + deadline_text + " ";
      std::string memo = Memo(ta, "OBJETO");
      // Only non-blank memos become notes. The row shows at most 35 characters of the memo's first
      // 79-column line, followed by the note number in superscript. The number is the list size
      // after the push, so the first note is 1.
      if (!base::AllTrim(memo).empty()) {
        notes.push_back(memo);
        std::vector<std::string> first = MemoLines(memo, 79);
        std::string ref = first.empty() ? "" : first[0].substr(0, 35);
        s += EscapeData(base::AllTrim(ref)) + "[SOB]" + std::to_string(notes.size()) +
             "[\\SOB]";
      }
      // Amendment rows start at column 3, under the heading line's three leading blanks.
      Out(ctx, 3, s);
    }
  }
  return notes;
}

void NoteLines(print::ReportContext& ctx,
               const std::vector<std::string>& notes) {
  for (size_t i = 0; i < notes.size(); ++i) {
    // Notes wrap at 190 columns. The number goes in front of the first line, and the other lines
    // are indented by one column.
    std::vector<std::string> lines = MemoLines(notes[i], 190);
    Out(ctx, 0,
        "[*CPI(23)][SOB]" + std::to_string(i + 1) + "[\\SOB]" +
            EscapeData(lines.empty() ? "" : lines[0]));
    for (size_t j = 1; j < lines.size(); ++j)
      Out(ctx, 1, "[*CPI(23)]" + EscapeData(lines[j]));
  }
  // The blank line after the notes is written only when there were notes, so no empty gap appears
  // otherwise.
  if (!notes.empty()) ctx.Advance();
}

void LegendLines(print::ReportContext& ctx) {
  Out(ctx, 0, "[*CPI(25)]T=Termo Aditivo, A=Apostilamento.");
  Out(ctx, 0,
      "[*CPI(25)]TIPO: [B]A[\\B]=Acréscimo [B]S[\\B]=Supressão [B]R[\\B]="
      "Reajuste/Repactuação/Reequilíbrio [B]P[\\B]=Prazo/Renovação/Vigência "
      "[B]O[\\B]=Objeto"_cp);
  Out(ctx, 0,
      "[*CPI(25)]VIGÊNCIA: Vigência, prorrogação ou efeitos do Termo "
      "Aditivo"_cp);
}

// The guarantees, when the process demands them.
void GuaranteeLines(print::ReportContext& ctx, dbf::WorkArea* pro,
                    dbf::WorkArea* grt, const std::string& key) {
  // When PRO is missing or at end of file, an empty Value stands in. It is not logical, so the
  // section is skipped, as it is for any non-true GRTCTR.
  auto demands = pro != nullptr && !pro->Eof() ? pro->GetField("GRTCTR")
                                               : Result<Value>(Value());
  if (demands.ok() && demands->is_logical() && demands->logical()) {
    Out(ctx, 0, "[12CPI][BIU]GARANTIAS DE CONTRATO[\\BIU]");
    ctx.Advance();
    Out(ctx, 3,
        "[B] EMISSÃO MODALIDADE               VALOR  INÍCIO    FIM[\\B]"_cp);
    if (grt != nullptr && grt->SetOrder(1).ok() &&
        grt->Seek(Value::Text(key)).ok() && grt->Found()) {
      for (; !grt->Eof() && ContractKey(FieldText(grt, "CTR")) == key;
           (void)grt->Skip()) {
        std::string modality = FieldText(grt, "MODALIDADE");
        // The modality is padded or cut to 15 characters so the value column lines up under the
        // heading.
        modality.resize(15, ' ');
        Out(ctx, 3,
            Day(FieldDate(grt, "EMISSAO")) + " " + EscapeData(modality) + " " +
                PictureNumber(FieldNumber(grt, "VALOR"), "@E 999,999,999.99") +
                " " + Day(FieldDate(grt, "INICIO")) + " " +
                Day(FieldDate(grt, "FIM")));
      }
    }
  }
}

// Each section writes at the line left by the one before, so the order of calls is the order on
// paper. The Advance calls between sections make the blank lines. The contract state is read once
// and shared by the sections that need it.
void Sheet(print::ReportContext& ctx, const std::string& number) {
  dbf::WorkArea* emp = Area("EMP");
  dbf::WorkArea* pro = Area("PRO");
  dbf::WorkArea* crc = Area("CRC");
  const SheetContract contract = SheetContractOf(number);
  ProcessLines(ctx, pro, contract.shown);
  ctx.Advance();
  CompanyLines(ctx, emp, crc);
  ctx.Advance();
  BusinessLines(ctx, crc);
  ctx.Advance();
  PartnerLines(ctx, emp, Area("SOC"));
  ctx.Advance();
  ContactLines(ctx, crc);
  ctx.Advance();
  ContractLines(ctx, emp, contract);
  ctx.Advance();
  std::vector<std::string> notes = AmendmentLines(ctx, Area("TA"), contract);
  ctx.Advance();
  NoteLines(ctx, notes);
  LegendLines(ctx);
  ctx.Advance();
  GuaranteeLines(ctx, pro, Area("GRT"), contract.key);
  ctx.Say(0, "--x--x--");
}


}  // namespace

namespace {

bool IsLineEnd(const std::string& text, size_t at) {
  // The bounds check comes first, so `at` may be one past the end.
  return at < text.size() && (text[at] == '\n' || text[at] == '\r');
}

// The offset just past the line end (LF, CR or CR LF) that starts at `at`.
size_t LineEndAt(const std::string& text, size_t at) {
  // Precondition: `at` is inside the text. CR LF counts as one end, so the returned offset skips
  // both bytes.
  if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
    return at + 2;
  return at + 1;
}

}  // namespace

// Paragraphs gather characters until a line end, and then flush wraps them. Inside flush, rfind
// looks for the last blank at or before index `width`. The text up to that blank becomes a line,
// and the blank is dropped. With width 10, "aaaa bbbbbb cc" gives "aaaa" and "bbbbbb cc". A blank
// at index 0 or no blank at all forces a hard cut at `width`. Empty paragraphs push "", so inner
// blank lines survive.
std::vector<std::string> MemoLines(const std::string& text, int width) {
  std::vector<std::string> out;
  std::string paragraph;
  auto flush = [&](std::string p) {
    while (static_cast<int>(p.size()) > width) {
      size_t cut = p.rfind(' ', width);
      if (cut == std::string::npos || cut == 0) {
        out.push_back(p.substr(0, width));
        p = p.substr(width);
      } else {
        out.push_back(p.substr(0, cut));
        p = p.substr(cut + 1);
      }
    }
    out.push_back(p);
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A soft return not followed by a line end is kept as an ordinary character.
    if (c == tui::kSoftReturn && IsLineEnd(text, i + 1)) {
      // The memo editor's wrap point stands for a blank: the paragraph
      // goes on and is wrapped here at this width.
      paragraph += ' ';
      // Sets i to the last byte of the line end, so the loop's ++i resumes just after it.
      i = LineEndAt(text, i + 1) - 1;
    } else if (c == '\r' || c == '\n') {
      // CR LF ends one paragraph, not two.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      flush(paragraph);
      paragraph.clear();
    } else {
      paragraph += c;
    }
  }
  // Flushes the last paragraph, even an empty one; the loop that follows drops trailing blank
  // lines.
  flush(paragraph);
  while (!out.empty() && base::AllTrim(out.back()).empty()) out.pop_back();
  return out;
}

void Prnta() {
  ui::MsgRoda("FICHA COMPLETA DO CONTRATO");
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  int selected = areas.selected();
  // Each table not already open is opened under its alias. If any one fails to open, the selected
  // area is put back and nothing is printed.
  for (auto [file, alias] : {std::pair{"EMPRESAS", "EMP"},
                             {"PROCESSO", "PRO"},
                             {"CADASTRO", "CRC"},
                             {"SOCIOS", "SOC"},
                             {"GESTAO", "GES"},
                             {"TERMOS", "TA"},
                             {"GARANTIA", "GRT"},
                             {"UNIDADE", "UG"}}) {
    if (areas.Find(alias) == nullptr && !ui::AbreDbf(file, alias)) {
      areas.SelectNumber(selected);
      return;
    }
  }
  // The users table is optional: if it can't be opened, Manager still prints, with blank names.
  if (areas.Find("US") == nullptr)
    (void)ui::AbreDbf(std::string(schema::kUsersTable), "US");
  areas.SelectNumber(selected);
  dbf::WorkArea* emp = Area("EMP");
  // Restores the amendments table's record and order when Prnta returns, because AmendmentLines
  // seeks in it.
  KeepPlace keep_ta(Area("TA"));
  // The contract number is read before the winner-row seek, and that seek starts from it.
  std::string number = FieldText(emp, "CTR");
  // When the winner row or its process is not found, the area goes to record 0 instead.
  if (!SeekWinnerRow(emp, number)) (void)emp->GoTo(0);
  if (emp->Eof() || !SeekProcess(ProcessKeyOf(emp))) (void)Area("PRO")->GoTo(0);
  dbf::WorkArea* crc = Area("CRC");
  if (!crc->SetOrder("CNPJ").ok() ||
      !crc->Seek(Value::Text(FieldText(emp, "CNPJ"))).ok() || !crc->Found())
    (void)crc->GoTo(0);
  print::ReportContext ctx(false);
  ctx.set_ll(0);
  reports::Cab(ctx);
  ctx.set_ll(print::ThePrinterDevice().Row() + 2);
  Sheet(ctx, number);
  (void)ctx.Close();
}

void RegisterPrnta(expr::Registry& registry) {
  registry.Register("PRNTA", ui::ScreenRoutine(Prnta));
}

}  // namespace vendarim::contracts
