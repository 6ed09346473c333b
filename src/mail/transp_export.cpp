/*
 * Builds the three fixed-width portal export files from PortalData: LC with one record per tender,
 * LI with one per winning item, and CONT with their names, publication dates, counts and value
 * total. WritePortalFiles fills a PortalExport with each file's path, record count, byte size,
 * date range and total cents; ValidatePortalFiles reads those files back and checks fields at
 * fixed offsets, ReportLines summarises them and WritePortalLog writes the summary and findings to
 * PORTAL.LOG. The record layouts in WritePortalFiles and the offsets in ValidatePortalFiles must
 * change together.
 */
#include "mail/transp_export.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "base/collation.h"
#include "base/cp850.h"
#include "base/number.h"
#include "base/picture.h"
#include "mail/mailing.h"
#include "mail/text_util.h"
#include "os/files.h"
#include "print/text_export.h"

namespace vendarim::mail {
namespace {

using namespace vendarim::literals;

// When text is shorter than prefix the compare sees unequal strings, so this is false rather than
// out of range.
bool Begins(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// 28 bytes: modality 20, year 4, number 3, complement 1; fixed widths make text order sort by
// modality, then year, number and complement. Number 7 becomes "007".
std::string ProcessKey(const std::string& mod, const std::string& ano,
                       int numero, const std::string& complement) {
  return FitLeft(mod, 20) + FitLeft(ano, 4) + ZeroFilled(numero, 3) +
         FitLeft(complement, 1);
}

std::string Key(const PortalProcess& p) {
  return ProcessKey(p.modalidade, p.ano, p.numero, p.complement);
}
std::string Key(const PortalParticipant& p) {
  return ProcessKey(p.modalidade, p.ano, p.numero, p.complement);
}

// Seconds are taken as seconds of the day: 45296 gives 12 hours and 754 % 60 = 34 minutes, "1234".
std::string Hhmm(double seconds) {
  int s = static_cast<int>(seconds);
  return ZeroFilled(s / 3600, 2) + ZeroFilled(s / 60 % 60, 2);
}

// Dtos of today followed by Hhmm of now; used in the export file names.
std::string Stamp() {
  base::DateTime now = base::Clock::Now();
  return base::Dtos(now.date) + Hhmm(now.seconds);
}

// Rounds to money first, then to whole cents: 1234.5 gives 123450, zero-filled to width.
std::string Cents(double value, size_t width) {
  return ZeroFilled(std::llround(base::RoundMoney(value) * 100), width);
}

// Inclusive on both ends, compared with the program's text collation.
bool InYears(const std::string& ano, const std::string& first,
             const std::string& last) {
  return base::CompareText(ano, first) >= 0 &&
         base::CompareText(ano, last) <= 0;
}

// The file's bytes: CR LF before each record, Windows code page.
std::string Framed(const std::vector<std::string>& records) {
  // Each record is preceded by CR LF, so the file starts with CR LF and has none at the end;
  // ReadBack skips that empty first line.
  std::string out;
  for (const auto& r : records) out += "\r\n" + base::Cp850ToCp1252(r);
  return out;
}

// Records the count and byte size on f; the CONT records and ReportLines read them back from
// there.
Status WriteFile(PortalFile& f, const std::vector<std::string>& records) {
  std::string bytes = Framed(records);
  VND_RETURN_IF_ERROR(print::ReplaceFileContents(f.path, bytes));
  f.records = static_cast<int>(records.size());
  f.bytes = static_cast<long long>(bytes.size());
  return Status::Ok();
}

// Bytes divided by 1024 and formatted by Str with two decimals, then trimmed.
std::string Kb(long long bytes) {
  return AllTrim(base::Str(static_cast<double>(bytes) / 1024.0, 12, 2));
}

// n is 1-based; 0 or anything past the list gives an empty text.
std::string ResultText(const PortalData& d, int n) {
  if (n < 1 || n > static_cast<int>(d.results.size())) return "";
  return RightTrim(d.results[static_cast<size_t>(n - 1)]);
}

}  // namespace

std::string ShownDate(base::Date d) { return base::Dtoc(d); }

// A REGISTRO type wins over every modality and gives "50". "MELHOR PREÇO E TÉCNICA" switches
// TOMADA to "22" and CONCORRÊNCIA to "33", or "44" when international. An unknown modality gives
// "", which makes both export loops skip the process.
std::string PortalModalityCode(const std::string& modalidade,
                               const std::string& tipo, bool internac) {
  const std::string& m = modalidade;
  bool tecnica = RightTrim(tipo) == "MELHOR PREÇO E TÉCNICA"_cp;
  if (Begins(tipo, "REGISTRO")) return "50";
  if (Begins(m, "CONVITE")) return "01";
  if (Begins(m, "TOMADA")) return tecnica ? "22" : "02";
  if (Begins(m, "CONCORRÊNCIA"_cp)) {
    if (tecnica) return internac ? "44" : "33";
    return internac ? "04" : "03";
  }
  if (Begins(m, "PREGÃO PRE"_cp)) return "05";
  if (Begins(m, "PREGÃO ELE"_cp)) return "55";
  if (Begins(m, "DISPENSA")) return "06";
  if (Begins(m, "INEX")) return "07";
  if (Begins(m, "CONCURSO")) return "20";
  if (Begins(m, "LEILÃO"_cp)) return "90";
  return "";
}

// 14 characters: emergency flag, complement flag (0 for blank or "A"), 8-digit number, then the
// year left-fitted and padded with '0'. DISPENSA EMERGENCIAL, complement "B", number 15 gives "11"
// + "00000015" + the year. ValidatePortalFiles reads it back at offset 24 (LC) or 19 (LI).
std::string TenderNumber(const PortalProcess& p) {
  std::string complement = AllTrim(p.complement);
  return std::string(RightTrim(p.modalidade) == "DISPENSA EMERGENCIAL" ? "1"
                                                                       : "0") +
         (complement.empty() || complement == "A" ? "0" : "1") +
         ZeroFilled(p.numero, 8) + FitLeft(AllTrim(p.ano), 4, '0');
}

// Processes and participants outside first_year..last_year are left out of every file.
Result<PortalExport> WritePortalFiles(const PortalData& data,
                                      const std::string& first_year,
                                      const std::string& last_year,
                                      const std::string& folder) {
  VND_RETURN_IF_ERROR(os::MakeDirectories(folder, 0770));
  const PortalUnit& u = data.unit;
  std::vector<const PortalProcess*> procs;
  for (const auto& p : data.processes)
    if (InYears(p.ano, first_year, last_year)) procs.push_back(&p);
  // Stable, so processes with equal keys keep their data order.
  std::stable_sort(procs.begin(), procs.end(), [](auto* a, auto* b) {
    return base::CompareText(Key(*a), Key(*b)) < 0;
  });
  std::vector<const PortalParticipant*> parts;
  for (const auto& p : data.participants)
    if (InYears(p.ano, first_year, last_year)) parts.push_back(&p);
  // Same key order as the processes, with item number as tie-break, so the item loop can walk
  // participants with one forward cursor.
  std::stable_sort(parts.begin(), parts.end(), [](auto* a, auto* b) {
    int c = base::CompareText(Key(*a), Key(*b));
    return c != 0 ? c < 0 : a->itemlote < b->itemlote;
  });
  // Keyed by process key plus 3-digit item; emplace keeps the first lot when two share a key.
  std::map<std::string, const PortalLot*> lots;
  for (const auto& l : data.lots)
    lots.emplace(ProcessKey(l.modalidade, l.ano, l.numero, l.complement) +
                     ZeroFilled(l.itemlote, 3),
                 &l);

  const std::string unit_id = FitLeft(u.orgao, 10) + FitLeft(u.tiporgao, 1);
  PortalExport out;
  auto name_file = [&](PortalFile& f, const std::string& name) {
    f.name = name;
    f.path = os::JoinPath(folder, name + ".txt");
  };
  name_file(out.lc, "LC" + unit_id + Stamp());
  const base::Date today = base::Clock::Today();
  // Blank-padded or cut to 100 bytes so the fields after it keep their offsets.
  const std::string local = FitLeft(
      RightTrim(u.endereco) + " - " + RightTrim(u.bairro) + ". CEP " +
          base::TransformText(u.cep, base::ParsePicture("@R 99.999-999")) + ".",
      100);

  // Tenders.
  std::vector<std::string> records;
  // Both start at today and only move earlier, so with no dated process they stay today.
  out.first_publication = today;
  out.first_start = today;
  for (const PortalProcess* p : procs) {
    std::string code = PortalModalityCode(p->modalidade, p->tipo, p->internac);
    // Not-yet-decided processes (tresultado 0) and unknown modalities get no LC record.
    if (p->tresultado == 0 || code.empty()) continue;
    std::string numeroproc;
    // Built from modality and number when there is no process number, a complement, or an
    // emergency waiver: CONVITE, number 7, complement "A" gives "CONVITE 007A/" plus the last two
    // year digits.
    if (AllTrim(p->processo).empty() || !AllTrim(p->complement).empty() ||
        RightTrim(p->modalidade) == "DISPENSA EMERGENCIAL") {
      std::string ano = FitLeft(AllTrim(p->ano), 4, '0');
      numeroproc = RightTrim(p->modalidade) + " " + ZeroFilled(p->numero, 3) +
                   AllTrim(p->complement) + "/" + ano.substr(2);
    } else {
      numeroproc = AllTrim(p->processo) + "-" + AllTrim(p->protocolo);
    }
    // Takes "HH:MM" and drops the colon at position 2: "14:30" becomes "1430".
    std::string hora = FitLeft(p->sessaohora, 5);
    base::DateTime now = base::Clock::Now();
    // With 8-byte dates the fields fall at the offsets the validator reads: code 22, tender number
    // 24, object 63, session 1063, hour 1071, local 1075, publication 1181, result 1189,
    // responsible 1209.
    records.push_back(
        FitLeft(u.orgaosup, 5) + FitLeft(u.orgao, 10) + FitLeft(u.tiporgao, 1) +
        FitLeft(u.uasg, 6) + code + TenderNumber(*p) + FitLeft(numeroproc, 25) +
        FitLeft(RightTrim(p->objeto), 1000) + base::Dtos(p->sessao) +
        hora.substr(0, 2) + hora.substr(3, 2) + local +
        FitLeft(u.municipio, 4) + FitLeft(u.uf, 2) + base::Dtos(p->publicacao) +
        FitLeft(ResultText(data, p->tresultado), 20) +
        FitLeft(RightTrim(p->respnome), 80) + base::Dtos(now.date) +
        Hhmm(now.seconds));
    // Empty publication dates never pull the start back; the last publication moves on ties as
    // well.
    if (!p->publicacao.empty() && p->publicacao < out.first_publication)
      out.first_publication = p->publicacao;
    if (!(p->publicacao < out.last_publication))
      out.last_publication = p->publicacao;
    if (!p->inicio.empty() && p->inicio < out.first_start)
      out.first_start = p->inicio;
    if (!(p->dresultado < out.last_result)) out.last_result = p->dresultado;
  }
  VND_RETURN_IF_ERROR(WriteFile(out.lc, records));

  // Items: every winner row (item above 0, a contracted value) of the
  // realised processes, whatever item number their winners start at.
  name_file(out.li, "LI" + unit_id + Stamp());
  records.clear();
  size_t next = 0;
  for (const PortalProcess* p : procs) {
    std::string code = PortalModalityCode(p->modalidade, p->tipo, p->internac);
    // Only processes whose result is the first entry of data.results get item records.
    if (p->tresultado != 1 || code.empty()) continue;
    const std::string key = Key(*p);
    // Skips participants of earlier processes; since both lists share the key order this cursor
    // only moves forward.
    while (next < parts.size() && base::CompareText(Key(*parts[next]), key) < 0)
      ++next;
    int seq = 0;
    for (size_t i = next; i < parts.size() && Key(*parts[i]) == key; ++i) {
      const PortalParticipant& w = *parts[i];
      // Rows with item 0 or a contract that rounds to zero are skipped; seq counts only the rows
      // kept.
      if (w.itemlote <= 0 || base::RoundMoney(w.contratado) == 0) continue;
      ++seq;
      auto lot = lots.find(key + ZeroFilled(w.itemlote, 3));
      std::string descricao;
      std::string quantidade;
      if (lot != lots.end()) {
        descricao = AllTrim(lot->second->descricao);
        quantidade = ZeroFilled(std::llround(lot->second->quantidade), 10);
      } else {
        descricao = AllTrim(p->objeto);
        if (code == "06")
          descricao += " *** DIVERSO(S), MELHOR PREÇO POR ITEM(NS)."_cp;
        quantidade = ZeroFilled(1, 10);
      }
      std::string cnpj = AllTrim(w.cnpj);
      // Left-pads with zeros to 14 digits; a 13-digit CNPJ gets one leading '0'.
      if (cnpj.size() < 14) cnpj = std::string(14 - cnpj.size(), '0') + cnpj;
      // Looked up by the trimmed, unpadded CNPJ; the participant's own name is the fallback.
      auto reg = data.razao.find(AllTrim(w.cnpj));
      std::string razao = reg != data.razao.end() ? reg->second : w.empresa;
      base::DateTime now = base::Clock::Now();
      // Waivers ("06") number their items 1, 2, 3 by seq; the rest use itemlote. Code lands at 17,
      // tender number at 19, item at 33 and description at 38, as the validator expects.
      records.push_back(FitLeft(u.orgao, 10) + FitLeft(u.tiporgao, 1) +
                        FitLeft(u.uasg, 6) + code + TenderNumber(*p) +
                        ZeroFilled(code == "06" ? seq : w.itemlote, 5) +
                        FitLeft(descricao, 500) + quantidade +
                        Cents(w.contratado, 19) + FitLeft(cnpj, 14) +
                        FitLeft(RightTrim(razao), 80) + base::Dtos(now.date) +
                        Hhmm(now.seconds));
      // Summed with the same rounding as Cents, so the CONT total matches the item values written.
      out.total_cents += std::llround(base::RoundMoney(w.contratado) * 100);
    }
  }
  VND_RETURN_IF_ERROR(WriteFile(out.li, records));

  // Control.
  name_file(out.cont, "CONT" + unit_id + Stamp() + "2");
  std::string dates =
      base::Dtos(out.first_publication) + base::Dtos(out.last_publication);
  // One record per data file: name in 25 bytes, the publication range, the record count, and a
  // 19-digit value that is zeros for LC and the cents total for LI.
  records = {FitLeft(out.lc.name, 25) + dates + ZeroFilled(out.lc.records, 7) +
                 std::string(19, '0'),
             FitLeft(out.li.name, 25) + dates + ZeroFilled(out.li.records, 7) +
                 ZeroFilled(out.total_cents, 19)};
  VND_RETURN_IF_ERROR(WriteFile(out.cont, records));
  out.cont.records = 2;
  return out;
}

namespace {

// order holds the record's position in the file. Field gives blanks for any part of the range past
// the end of the line, so short lines read as blank fields.
struct ReadRecord {
  std::string text;  // code page 850
  size_t order = 0;
  std::string Field(size_t pos, size_t width) const {
    return FitLeft(pos < text.size() ? text.substr(pos) : "", width);
  }
};

// A missing file is NotFound; the empty line before the first CR LF is skipped and each line is
// turned back into code page 850.
Result<std::vector<ReadRecord>> ReadBack(const PortalFile& f) {
  std::ifstream in(f.path, std::ios::binary);
  if (!in) return NotFound("the export file " + f.path + " is missing");
  std::string bytes((std::istreambuf_iterator<char>(in)),
                    std::istreambuf_iterator<char>());
  std::vector<ReadRecord> out;
  size_t pos = 0;
  while (pos <= bytes.size()) {
    size_t eol = bytes.find("\r\n", pos);
    std::string line = bytes.substr(
        pos, eol == std::string::npos ? std::string::npos : eol - pos);
    if (!(pos == 0 && line.empty()))
      out.push_back({base::Cp1252ToCp850(line), out.size()});
    if (eol == std::string::npos) break;
    pos = eol + 2;
  }
  if (bytes.empty()) out.clear();
  return out;
}

// Strips leading zeros, right-justifies in 14 and splits 10/4: "00000000150024" gives "15/0024".
std::string Location(const std::string& code, const std::string& numerolic,
                     const char* file) {
  // The tender number as STR(n,14) under "@R 9999999999/9999", trimmed.
  std::string digits = AllTrim(numerolic);
  size_t nz = digits.find_first_not_of('0');
  digits = nz == std::string::npos ? "0" : digits.substr(nz);
  std::string s = std::string(14 - std::min<size_t>(14, digits.size()), ' ') +
                  digits.substr(0, 14);
  return "MODALIDADE: "_cp + code + ", LICITAÇÃO: "_cp +
         AllTrim(s.substr(0, 10) + "/" + s.substr(10)) + ", " + file + " ";
}

bool Blank(const std::string& s) { return AllTrim(s).empty(); }

}  // namespace

Result<std::vector<Finding>> ValidatePortalFiles(const PortalExport& files) {
  std::vector<Finding> out;
  // Tenders, in the order tender number + modality (file order for ties).
  VND_ASSIGN_OR_RETURN(std::vector<ReadRecord> lc, ReadBack(files.lc));
  auto lc_key = [](const ReadRecord& r) {
    return r.Field(24, 14) + r.Field(22, 2);
  };
  // Sorted by tender number then modality code; stable, so equal keys keep file order.
  std::stable_sort(lc.begin(), lc.end(),
                   [&](auto& a, auto& b) { return lc_key(a) < lc_key(b); });
  for (size_t i = 0; i < lc.size(); ++i) {
    const ReadRecord& r = lc[i];
    std::string code = r.Field(22, 2);
    std::string where = Location(code, r.Field(24, 14), "LC");
    std::string objeto = r.Field(63, 1000);
    std::string abertura = r.Field(1063, 8), hora = r.Field(1071, 4);
    std::string publicacao = r.Field(1181, 8), situacao = r.Field(1189, 20);
    std::string responsa = r.Field(1209, 80);
    // Waivers ("06") and "07" skip the session and publication checks but must name a responsible.
    bool direct = code == "06" || code == "07";
    // Adds " E HORA" to the message when the session hour is blank too.
    if (Blank(abertura) && !direct && Begins(situacao, "REALIZADA")) {
      out.push_back({where, "FALTA DATA" +
                                std::string(Blank(hora) ? " E HORA" : "") +
                                " DA SESSÃO PÚBLICA"_cp});
    }
    // Invitations ("01") need no publication date.
    if (Blank(publicacao) && Begins(AllTrim(situacao), "REALIZADA") &&
        !direct && code != "01")
      out.push_back({where, "FALTA DATA DE PUBLICAÇÃO DO EDITAL"_cp});
    if (Blank(situacao))
      out.push_back({where, "FALTA SITUAÇÃO DA LICITAÇÃO (EM ANDAMENTO?)"_cp});
    if (direct && Blank(responsa))
      out.push_back({where, "FALTA RESPONSAVEL PELA LICITAÇÃO"_cp});
    // Duplicates show up as neighbours after sorting; both objects are reported at the second
    // record's location, so three equal keys give four findings.
    if (i + 1 < lc.size() && lc_key(lc[i + 1]) == lc_key(r)) {
      const ReadRecord& n = lc[i + 1];
      std::string at = Location(n.Field(22, 2), n.Field(24, 14), "LC");
      out.push_back({at, "LICITAÇÃO DUPLICADA - "_cp + RightTrim(objeto)});
      out.push_back(
          {at, "LICITAÇÃO DUPLICADA - "_cp + RightTrim(n.Field(63, 1000))});
    }
  }
  // Items, in the order tender number + modality + item.
  VND_ASSIGN_OR_RETURN(std::vector<ReadRecord> li, ReadBack(files.li));
  // Tender number, modality code and 5-digit item, read at LI offsets 19, 17 and 33.
  auto li_key = [](const ReadRecord& r) {
    return r.Field(19, 14) + r.Field(17, 2) + r.Field(33, 5);
  };
  std::stable_sort(li.begin(), li.end(),
                   [&](auto& a, auto& b) { return li_key(a) < li_key(b); });
  for (size_t i = 0; i < li.size(); ++i) {
    const ReadRecord& r = li[i];
    std::string where = Location(r.Field(17, 2), r.Field(19, 14), "LI");
    if (Blank(r.Field(38, 500)))
      out.push_back({where, "DESCRIÇÃO DO ITEM NÃO INFORMADA"_cp});
    if (i + 1 < li.size() && li_key(li[i + 1]) == li_key(r)) {
      const ReadRecord& n = li[i + 1];
      std::string item = r.Field(33, 5);
      size_t nz = item.find_first_not_of('0');
      // The item is shown without leading zeros: "00012" gives "12", all zeros gives "0".
      out.push_back({Location(n.Field(17, 2), n.Field(19, 14), "LI"),
                     "NUMERO DE ITEM/LOTE " +
                         (nz == std::string::npos ? "0" : item.substr(nz)) +
                         " DUPLICADO"});
    }
  }
  // The legend of modality codes follows a blank line only when there is a finding.
  if (!out.empty()) {
    out.push_back({"", ""});
    out.push_back({"MODALIDADE:", ""});
    out.push_back(
        {"01=CONVITE; 02=TOMADA DE PREÇOS; 03=CONCORRÊNCIA; 04=CONCORRÊNCIA "
         "INTERNACIONAL; 05=PREGÃO PRESENCIAL; 06=DISPENSA; 07=INEX; "
         "20=CONCURSO; 22=TP P/ TÉC. E PREÇO; 33=CONCORRÊNCIA P/ TÉC. E "
         "PREÇO; 44=CONCORRÊNCIA INTERNACIONAL P/ TÉC. E PREÇO; 50=REGISTRO "
         "DE PREÇOS; 55=PREGÃO ELETRÔNICO; 90=LEILÃO."_cp,
         ""});
  }
  return out;
}

// Three file lines in the order LC, LI, CONT, then the period line at index 3, which
// WritePortalLog takes.
std::vector<std::string> ReportLines(const PortalExport& f) {
  std::vector<std::string> out;
  for (const PortalFile* file : {&f.lc, &f.li, &f.cont}) {
    out.push_back(file->name + ".txt, " + Kb(file->bytes) + "Kb, " +
                  std::to_string(file->records) + " registros;");
  }
  out.push_back("Período "_cp + ShownDate(f.first_start) + " à "_cp +
                ShownDate(f.last_result) + ".");
  return out;
}

// Writes the dated header, the period line and a blank line even when there are no findings, then
// one "location - message" line per finding.
Status WritePortalLog(const std::string& folder, const PortalExport& files,
                      const std::vector<Finding>& findings) {
  std::vector<std::string> lines = {
      ShownDate(base::Clock::Today()) + "-" + base::Clock::Time() +
          " :: INFORMAÇÕES DOS PROCESSOS A SEGUIR IMPEDIRÃO A CARGA DO "
          "ARQUIVO PELO SERPRO:"_cp,
      ReportLines(files)[3], ""};
  for (const auto& f : findings)
    lines.push_back(f.location + " - " + f.message);
  return WriteLogLines(os::JoinPath(folder, "PORTAL.LOG"), lines);
}

}  // namespace vendarim::mail
