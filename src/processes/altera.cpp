/*
 * Edits or deletes an existing tender process, with the process record's SIGN counter standing in
 * for a lock held while the user types. Altera opens the tables and asks for the key with ReadKey.
 * Each pass on the found record then runs in order: LoadForm copies the fields into the named
 * variables that Declare created, RaiseSign bumps the counter, ReadForm runs the edit read, and
 * Confirm checks the counter before it saves, deletes or refuses. Deletion goes through
 * CascadeDelete, which calls DeleteRows once per related table. It removes the interested
 * companies only when ProcessOfNumberRemains finds no other process of that number. The form
 * variables and the open work areas are the shared state, and LoadForm must run before the read
 * and before Save.
 */
#include "processes/altera.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/cp850.h"
#include "base/number.h"
#include "companies/groups.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "processes/consulta.h"
#include "processes/lots.h"
#include "processes/screen_helpers.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "tui/controls.h"
#include "tui/get.h"
#include "tui/read.h"
#include "ui/cgc.h"
#include "ui/getcalc.h"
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

// Kept in UTF-8 and converted with Utf8ToCp850 where it is used, unlike the _cp literals of the
// other texts.
constexpr char kListHint[] =
    "USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA";
// With the 100 ms sleep in TryLock, a held record is given up after about half a second.
constexpr int kLockTries = 5;

// The form's variables (the lots routines read the key parts by name).
void Declare(expr::Names::PrivateFrame& f) {
  // Altera declares these once on its private frame, before the first pass, so every pass and
  // helper reads and writes the same variables by name.
  for (const char* n :
       {"CLICITA",   "CTIPO",      "CANO",     "CCOMPL",  "CNUMERO",
        "CINTER",    "CSRP",       "CDISPUTA", "DINICIO", "CIMEDIATA",
        "CPROCESSO", "CPROTOCOLO", "CREQUER",  "CPREEMP", "CPI",
        "CND",       "CPIPPS",     "CNDPPS",   "COBJETO", "NESTIMADO",
        "NQTD",      "CDEF",       "CLOTES",   "NGRUPO",  "NSUBGRUPO",
        "LGRTPROP",  "LGRTCTR",    "CFULCRO",  "DFIM",    "CRESPN",
        "CRESPC"}) {
    f.Declare(n);
  }
}

// Step 1 of loading: every field of the process into the form.
void LoadForm(dbf::WorkArea& pro) {
  // A field that cannot be read becomes a nil Value, and Save skips nil values, so such a field is
  // never overwritten with an empty value.
  auto field = [&](const char* name) {
    auto v = pro.GetField(name);
    return v.ok() ? *v : Value();
  };
  // The lots answer looks at LOTES through its own key tag: a temporary
  // order of an earlier pass holds another process's lots.
  {
    dbf::WorkArea* lt = Areas().Find("LT");
    bool lots = false;
    if (lt != nullptr) {
      // The area's order and record are remembered and restored, so the lots order of the pass and
      // its position are left as they were.
      int order = lt->OrdNumber();
      uint32_t recno = lt->RecNo();
      if (lt->SetOrder("LOTES").ok()) {
        Report(lt->Seek(Value::Text(ProcessKeyOf(pro))));
        lots = lt->Found();
      }
      Report(lt->SetOrder(order));
      Report(lt->GoTo(recno));
    }
    // When LT is not open or its LOTES tag cannot be set, the answer is "N".
    Set("CLOTES", Value::Text(lots ? "S" : "N"));
  }
  Set("CLICITA", field("MODALIDADE"));
  Set("CTIPO", field("TIPO"));
  Set("CANO", field("ANO"));
  Set("CCOMPL", field("COMPL"));
  // Three zero-padded digits to match the key entry's "999" picture, e.g. 5 becomes "005".
  Set("CNUMERO", Value::Text(base::StrZero(NumberOf(pro, "NUMERO"), 3)));
  Set("CDEF", field("DEFINICAO"));
  // Spaces and slashes are stripped and the digits right-aligned in nine columns, e.g. stored "
  // 12342026" becomes " 12342026".
  Set("CPROCESSO", Value::Text(FormNumber(TextOf(pro, "PROCESSO"))));
  Set("CPROTOCOLO", Value::Text(FormNumber(TextOf(pro, "PROTOCOLO"))));
  auto inter = pro.GetField("INTERNAC");
  // Only a logical true counts as international. The padded "NACIONAL     " keeps both texts 13
  // characters wide, like "INTERNACIONAL".
  Set("CINTER",
      Value::Text(inter.ok() && inter->is_logical() && inter->logical()
                      ? "INTERNACIONAL"
                      : "NACIONAL     "));
  Set("NESTIMADO", field("ESTIMADO"));
  Set("COBJETO", field("OBJETO"));
  Set("CFULCRO", field("FULCRO"));
  Set("CPREEMP", field("PREEMPENHO"));
  Set("CPI", field("PI"));
  Set("CND", field("ND"));
  Set("CPIPPS", field("PIPPS"));
  Set("CNDPPS", field("NDPPS"));
  Set("DINICIO", field("INICIO"));
  Set("DFIM", field("FIM"));
  Set("CREQUER", field("REQUERENTE"));
  Set("CRESPN", field("RESPNOME"));
  Set("CRESPC", field("RESPCPF"));
  Set("NQTD", field("QUANTIDADE"));
  Set("CSRP", field("SRP"));
  Set("CIMEDIATA", field("IMEDIATA"));
  Set("CDISPUTA", field("DISPUTA"));
  Set("LGRTPROP", field("GRTPROP"));
  Set("LGRTCTR", field("GRTCTR"));
  Set("NGRUPO", field("GRUPO"));
  Set("NSUBGRUPO", field("SUBGRUPO"));
}

// Step 2 of loading: raises the counter under the record lock; returns the
// value to compare with at the confirmation.
int RaiseSign(dbf::WorkArea& pro) {
  // LockReg takes no area, so PRO is made the selected area for this scope.
  dbf::ScopedSelect sel(Areas(), pro.number());
  // When the lock fails, the counter is not raised and the stored value is returned, so the
  // confirmation compares against what the file holds.
  if (!ui::LockReg()) return static_cast<int>(NumberOf(pro, "SIGN"));
  // For example, 41 becomes 42 and 99 wraps to 0.
  int sign = NextSign(static_cast<int>(NumberOf(pro, "SIGN")));
  Report(pro.PutField("SIGN", Value::Number(sign)));
  Report(pro.Unlock());
  Report(pro.Commit());
  return sign;
}

// A labelled field: the label at (row, col), the field one column after it.
tui::Get& Labelled(int row, int col, const std::string& label, const char* var,
                   const std::string& picture, const std::string& hint) {
  Scr().Say(row, col, label);
  // label.size() counts bytes, which equals columns for the single-byte CP850 labels. For example,
  // "SRP?" at column 33 puts its field at 38.
  int at = col + static_cast<int>(label.size()) + 1;
  return tui::AddGet(tui::Get(row, at, tui::BindVariable(var), var)
                         .SetPicture(picture)
                         .SetHint(hint));
}

std::string NumberPicture(const char* var) {
  // Up to nine non-blank characters get the "99999/9999" mask. A longer number, e.g. the 13-digit
  // "1234567890123", gets "@!" so the mask does not cut it.
  return base::AllTrim(Text(var)).size() > 9 ? "@!" : "@R 99999/9999";
}

void ShowGroupNames() {
  term::Screen& s = Scr();
  int group = static_cast<int>(Names().Number("NGRUPO"));
  int sub = static_cast<int>(Names().Number("NSUBGRUPO"));
  // The subgroup is looked up by group and subgroup joined: group 3 and subgroup 7 give "03" and
  // "0307". Padding to 35 lets a shorter name cover a longer one shown earlier.
  s.Say(24, 20, Pad(Grupo(base::StrZero(group, 2)), 35));
  s.Say(25, 20,
        Pad(Subgrupo(base::StrZero(group, 2) + base::StrZero(sub, 2)), 35));
}

// Step 6 of loading: the one read of the edit form.
void ReadForm(bool direct) {
  // Clears any get left from the key entry or from an earlier pass so the read sees only this
  // form.
  tui::PendingGets().clear();
  term::Screen& s = Scr();
  std::string hint = base::Utf8ToCp850(kListHint);
  ListField(3, 41, "CTIPO", ListOf("ATIPO"), 10, 64, "&Tipo", hint);
  ListField(3, 65, "CINTER", ScopeTexts(), 7, 78, "", hint);
  Labelled(4, 15, "Início:"_cp, "DINICIO", "", "");
  Labelled(4, 33, "SRP?", "CSRP", "",
           "É Registro de Preços? (S/N) *Obrigatório informar"_cp)
      .SetValid(YesNo);
  ListField(
      4, 49, "CDISPUTA", ListOf("ADISPUTA"), 11, 64, "&Disputa",
      "Selecione o modo de disputa, use o <ESPAÇO>, cursor e <ENTER>."_cp);
  Labelled(4, 66, "Imediata?", "CIMEDIATA", "",
           "É para entrega imediata (em 30 dias)? (S/N) *Obrigatório "
           "informar"_cp)
      .SetValid(YesNo);
  Labelled(7, 2, "Nº"_cp, "CPROCESSO", NumberPicture("CPROCESSO"),
           "Informe o nº do processo administrativo."_cp);
  Labelled(7, 21, "Protocolo", "CPROTOCOLO", NumberPicture("CPROTOCOLO"),
           "Informe o nº do protocolo e ano do processo administrativo."_cp);
  Labelled(7, 42, "Requerente:", "CREQUER", "@!",
           "Informe o setor interessado, a gerência solicitante."_cp);
  Labelled(10, 2, "Pré-empenho:"_cp, "CPREEMP", "@!",
           "Informe o nº do pré-empenho, se houver."_cp);
  Labelled(10, 28, "PI:", "CPI", "@!",
           "Informe o Plano Interno do PCM, se for o caso.");
  Labelled(10, 43, "ND:", "CND", "999999",
           "Informe a Natureza de Despesa do PCM.");
  // The ND field begins at 47, its label "ND:" at 43 plus four. The PPS PI label follows the ND
  // field's loaded width, e.g. "339030" gives column 54.
  int pi_col = 47 + static_cast<int>(Text("CND").size()) + 1;
  Labelled(10, pi_col, "PI:", "CPIPPS", "@!",
           "Informe o Plano Interno do PPS, se for o caso.");
  // Four columns for "PI:" and its gap, then the loaded width of CPIPPS: with "PS0002" the PPS ND
  // label goes to 54 + 4 + 6 = 64.
  int nd_col = pi_col + 4 + static_cast<int>(Text("CPIPPS").size());
  Labelled(10, nd_col, "ND:", "CNDPPS", "999999",
           "Informe a Natureza de Despesa do PPS, se for o caso.");
  Labelled(13, 2, "Descrição:"_cp, "COBJETO", "@!S65",
           "Veja no Termo de Referência. Coloque '(DIVERSOS)' no final, se "
           "vários materiais."_cp);
  Labelled(14, 2, "Valor estimado: R$", "NESTIMADO", "@E 99,999,999.99",
           "Busque no PPS/PCM e informe.")
      .SetReader(ui::GetCalc);
  Labelled(14, 35, "Qtd.", "NQTD", "@R 999999",
           "Informe a quantidade referente ao objeto ou de lotes deste "
           "processo");
  ListField(14, 47, "CDEF", ListOf("ADEF"), 19, 56, "",
            "Informe se é MATERIAL, SERVIÇO ou OBRA de engenharia."_cp);
  Labelled(14, 58, "LOTES? (S/N)", "CLOTES", "@!",
           "Informe 'S' caso a licitação tenha mais de 1 lote."_cp)
      .SetValid([](tui::Get& g) {
        if (!YesNo(g)) return false;
        // Answering "S" opens the lots list for interactive editing before the read moves on.
        if (g.VarGet().text() == "S") ShowLots(/*opening=*/false, true);
        return true;
      });
  Labelled(24, 2, "Grupo........:", "NGRUPO", "99",
           "Informe o grupo da atividade econômica associada ao objeto da "
           "licitação   "_cp)
      .SetValid([](tui::Get& g) {
        return companies::ValGrp(g.AsObject(), /*show_name=*/true);
      });
  Labelled(25, 2, "Especialidade:", "NSUBGRUPO", "99",
           "Informe o subgrupo da atividade econômica associada ao objeto da "
           "licitação"_cp)
      .SetValid([](tui::Get& g) {
        return companies::ValSub2(g.AsObject(), /*show_name=*/true,
                                  static_cast<int>(Names().Number("NGRUPO")));
      });
  // The proposal guarantee is skipped for any modality starting with "PREG", so it keeps its
  // loaded value.
  AddCheckBox(28, "LGRTPROP", "&Proposta/Participação"_cp)
      ->SetWhen(
          [](tui::Get&) { return Text("CLICITA").substr(0, 4) != "PREG"; });
  AddCheckBox(29, "LGRTCTR", "&Contrato");
  // Outside direct contracting these fields are not shown, but they keep their loaded values and
  // Save writes them back unchanged.
  if (direct) {
    tui::AddGet(tui::Get(32, 2, tui::BindVariable("CFULCRO"), "CFULCRO")
                    .SetPicture("@!S75"));
    Labelled(33, 2, "Responsável:"_cp, "CRESPN", "@!S33",
             "Informe o nome do gerente de licitação."_cp);
    Labelled(33, 50, "CPF........:", "CRESPC", "@R 999.999.999-99",
             "Informe o CPF do responsável legal pela fundamentação. "_cp)
        .SetValid(ResponsibleCpfValid);
  }
  s.SetColor("W+/W,W/N");
  tui::ReadOptions o;
  o.hint_row = 42;
  o.hint_colour = "W+/BG";
  tui::Read(o);
}

// The four values are bound by reference and live in Altera across loops, so after a missing key
// the entry shows what was typed before. Returns false when the read ended with Esc.
bool ReadKey(Value& modality, Value& number, Value& complement, Value& year) {
  term::Screen& s = Scr();
  tui::PendingGets().clear();
  s.SetColor(Names().Text("CCOR"));
  s.Clear(2, 0, 40, 79);
  ui::Win(2, 0, 5, 79, "PROCESSO DE LICITAÇÃO"_cp);
  tui::ListBoxDef list;
  list.items = ListOf("AMODAL");
  list.bottom = 17;
  list.right = 35;
  list.caption = "&Modalidade";
  list.colours = kListColours;
  tui::AddGet(tui::Get(3, 13, tui::BindValue(&modality))
                  .SetListBox(list)
                  .SetHint(base::Utf8ToCp850(kListHint)));
  s.Say(4, 2, "Nº"_cp);
  tui::AddGet(tui::Get(4, 5, tui::BindValue(&number)).SetPicture("999"));
  tui::AddGet(tui::Get(4, 8, tui::BindValue(&complement)).SetPicture("@!"));
  s.Say(4, 9, "/");
  tui::AddGet(tui::Get(4, 10, tui::BindValue(&year)).SetPicture("9999"));
  tui::ReadOptions o;
  o.hint_row = 42;
  o.hint_colour = "W+/BG";
  tui::Read(o);
  return term::TheKeyboard().LastKey() != term::kKeyEsc;
}

// The refusal of a confirmation whose counter moved: names the user of the
// record's last stamp.
void Refuse(dbf::WorkArea& pro) {
  // The user code of the last stamp is looked up under the CODIGO tag. The first name keeps its
  // trailing blank, e.g. "BIA SOUZA LIMA" gives "BIA ". An unknown code gives an empty name.
  std::string code = TextOf(pro, "LAST_USER");
  std::string first;
  if (dbf::WorkArea* us = Areas().Find("US")) {
    int order = us->OrdNumber();
    if (us->SetOrder("CODIGO").ok() && us->Seek(Value::Text(code)).ok() &&
        us->Found()) {
      std::string name = TextOf(*us, "NOME");
      size_t blank = name.find(' ');
      first = blank == std::string::npos ? name : name.substr(0, blank + 1);
    }
    // The seek runs while CODIGO is still the order, so the users table goes back to the logged-in
    // operator before its old order is restored.
    Report(us->Seek(Value::Text(Text("XOPERADOR"))));
    Report(us->SetOrder(order));
  }
  tui::Alert("O registro que você editou foi alterado por "_cp + first +
             " NO " + TextOf(pro, "REDEUSU"));
}

// Whether the record's stored counter still is the one remembered; the
// record is read again from the file first.
bool SignUnchanged(dbf::WorkArea& pro, int remembered) {
  // Going to the same record reads it again, so a counter written by another workstation is seen.
  Report(pro.GoTo(pro.RecNo()));
  return static_cast<int>(NumberOf(pro, "SIGN")) == remembered;
}

void Save(dbf::WorkArea& pro) {
  // INTERNAC is written as true only when CINTER starts with "INTER".
  std::string inter = Text("CINTER");
  std::vector<std::pair<const char*, Value>> fields = {
      {"TIPO", Names().Get("CTIPO")},
      {"INICIO", Names().Get("DINICIO")},
      {"FIM", Names().Get("DFIM")},
      {"ESTIMADO", Value::Number(Names().Number("NESTIMADO"))},
      {"OBJETO", Names().Get("COBJETO")},
      {"DEFINICAO", Names().Get("CDEF")},
      {"QUANTIDADE", Value::Number(Names().Number("NQTD"))},
      {"FULCRO", Names().Get("CFULCRO")},
      {"PREEMPENHO", Names().Get("CPREEMP")},
      {"PI", Names().Get("CPI")},
      {"ND", Names().Get("CND")},
      {"PIPPS", Names().Get("CPIPPS")},
      {"NDPPS", Names().Get("CNDPPS")},
      {"REQUERENTE", Names().Get("CREQUER")},
      {"INTERNAC", Value::Logical(inter.substr(0, 5) == "INTER")},
      {"PROCESSO", Value::Text(CanonicalNumber(Text("CPROCESSO"), 15))},
      {"PROTOCOLO", Value::Text(CanonicalNumber(Text("CPROTOCOLO"), 10))},
      {"RESPNOME", Names().Get("CRESPN")},
      {"RESPCPF", Names().Get("CRESPC")},
      {"GRUPO", Value::Number(Names().Number("NGRUPO"))},
      {"SUBGRUPO", Value::Number(Names().Number("NSUBGRUPO"))},
      {"SRP", Names().Get("CSRP")},
      {"DISPUTA", Names().Get("CDISPUTA")},
      {"IMEDIATA", Names().Get("CIMEDIATA")},
      {"GRTPROP", Value::Logical(Names().Logical("LGRTPROP"))},
      {"GRTCTR", Value::Logical(Names().Logical("LGRTCTR"))},
  };
  for (auto& [name, value] : fields) {
    // Confirm calls this only while it holds the record lock.
    if (!value.is_nil()) Report(pro.PutField(name, value));
  }
}

bool MayDelete() {
  ui::GroupRights r = ui::CurrentRights();
  // Group "001" may always delete. Other groups need their delete right.
  return r.group == "001" || r.excluir;
}

// Locks the current record of `a` without waiting for the user: a few
// short tries, then false.
bool TryLock(dbf::WorkArea& a) {
  for (int i = 0; i < kLockTries; ++i) {
    if (a.Lock(/*wait=*/false).ok()) return true;
    usleep(100000);
  }
  return false;
}

// kKeyEntry goes back to the key entry, kReload runs another pass on the same record (raising the
// counter again), and kLeave ends the screen.
enum class Outcome { kKeyEntry, kReload, kLeave };

// The confirmation of one pass.
Outcome Confirm(dbf::WorkArea& pro, int sign) {
  term::Screen& s = Scr();
  std::string line =
      "Sim=Grava. Não=Corrige novamente. Deleta=apaga licitação. Sai=sai do "
      "cadastro."_cp;
  // min caps the length at 80 so the subtraction cannot underflow. The padding centres the line in
  // the 80-column hint row.
  size_t left = (80 - std::min<size_t>(80, line.size())) / 2;
  s.SayColour(42, 0, Pad(std::string(left, ' ') + line, 80), "W+/BG");
  // 1 to 4 stand for Sim, Nao, Deleta and Sai. Any other value falls through to the unlocked
  // counter check and returns kKeyEntry.
  int answer = tui::Alert("CONFIRMA DADOS?", {"Sim", "Nao", "Deleta", "Sai"});
  dbf::ScopedSelect sel(Areas(), pro.number());
  if (answer == 1 || answer == 3) {
    if (answer == 3 && !MayDelete()) {
      tui::Alert("ACESSO NEGADO");
      return Outcome::kKeyEntry;
    }
    if (answer == 3 &&
        tui::Alert("CONFIRMA EXCLUSÃO DESTE REGISTRO E RELACIONADOS?"_cp,
                   {"Sim", "Nao"}) != 1) {
      // Nothing is written, but a moved counter is still told.
      if (!SignUnchanged(pro, sign)) {
        Refuse(pro);
        return Outcome::kLeave;
      }
      return Outcome::kKeyEntry;
    }
    // The lock comes first: compare and write happen under it. The lock
    // itself stamps nothing, so a refusal still names the last editor.
    if (!TryLock(pro)) {
      tui::Alert("Registro em uso por outra estação. Tente de novo."_cp);
      return Outcome::kKeyEntry;
    }
    // A counter that differs from the one RaiseSign returned means another load happened since
    // this one.
    if (static_cast<int>(NumberOf(pro, "SIGN")) != sign) {
      Report(pro.Unlock());
      Refuse(pro);
      return Outcome::kLeave;
    }
    // Stamped before the write or the deletes, so the record carries this user as its last editor.
    ui::StampAudit();
    if (answer == 1) {
      Save(pro);
      Report(pro.Unlock());
      Report(pro.Commit());
      return Outcome::kKeyEntry;
    }
    // No Unlock here: CascadeDelete unlocks and commits PRO itself.
    CascadeResult r = CascadeDelete();
    if (!r.process_deleted) {
      std::string what;
      for (const auto& [table, n] : r.left)
        what +=
            (what.empty() ? "" : ", ") + table + " (" + std::to_string(n) + ")";
      tui::Alert("Registros em uso por outra estação não foram excluídos: "_cp +
                 what + ". A licitação foi mantida; tente excluir de novo."_cp);
    }
    return Outcome::kKeyEntry;
  }
  // Nao, Sai and any other answer check the counter without a lock, since nothing is written.
  if (!SignUnchanged(pro, sign)) {
    Refuse(pro);
    return Outcome::kLeave;
  }
  // Nao reloads the record, discarding what was typed in the form.
  if (answer == 2) return Outcome::kReload;
  if (answer == 4) return Outcome::kLeave;
  return Outcome::kKeyEntry;
}

// Deletes the records of `alias` whose key in `tag` begins with `prefix`
// and, when `compl_` is given, whose COMPL is it; returns how many were
// left because another workstation held them.
int DeleteRows(const char* file, const char* alias, const char* tag,
               const std::string& prefix, const std::string* compl_) {
  dbf::WorkAreas& areas = Areas();
  // A table that cannot be opened counts as nothing left.
  if (!ui::AbreDbf(file, alias)) return 0;
  dbf::WorkArea* a = areas.Find(alias);
  dbf::ScopedSelect sel(areas, a->number());
  int order = a->OrdNumber();
  std::vector<uint32_t> rows;
  // Without the tag, no rows are collected and nothing is deleted.
  if (a->SetOrder(tag).ok()) {
    Report(a->Seek(Value::Text(prefix)));
    // Only the first step requires the seek to have found a row. After that, the prefix test below
    // ends the walk.
    for (bool first = true; (first ? a->Found() : true) && !a->Eof();
         first = false, Report(a->Skip(1))) {
      auto key = a->OrdKeyVal();
      if (!key.ok() || !key->is_text() ||
          key->text().compare(0, prefix.size(), prefix) != 0)
        break;
      // Rows of another complement are passed over, but the walk continues through the loop's
      // Skip.
      if (compl_ != nullptr && TextOf(*a, "COMPL") != *compl_) continue;
      rows.push_back(a->RecNo());
    }
  }
  int left = 0;
  // Record numbers are collected first and deleted afterwards, so the deletes do not move the
  // index walk.
  for (uint32_t recno : rows) {
    Report(a->GoTo(recno));
    // A row another workstation holds is counted and skipped, never waited for.
    if (!TryLock(*a)) {
      ++left;
      continue;
    }
    ui::StampAudit();
    Report(a->Delete());
    Report(a->Unlock());
    Report(a->Commit());
  }
  Report(a->SetOrder(order));
  return left;
}

// Whether PRO holds a live process other than its current record whose
// key begins with `prefix` (modality + year + number); PRO's place is
// kept.
bool ProcessOfNumberRemains(dbf::WorkArea& pro, const std::string& prefix) {
  KeepPlace keep(&pro);
  uint32_t self = pro.RecNo();
  // When the order cannot be set, the answer is true, so the interested companies are kept.
  if (!pro.SetOrder("PROC").ok()) return true;
  Report(pro.Seek(Value::Text(prefix)));
  for (; !pro.Eof() && ProcessKeyOf(pro).compare(0, prefix.size(), prefix) == 0;
       Report(pro.Skip(1))) {
    // The record just deleted and any other deleted record are passed over, since they can still
    // be met under the tag.
    if (pro.RecNo() != self && !pro.Deleted()) return true;
  }
  return false;
}

}  // namespace

// Negative values also restart at 0, so the counter stays within two digits.
int NextSign(int sign) { return sign >= 99 || sign < 0 ? 0 : sign + 1; }

// Digits are never cut. Text with width or more digits comes back whole, and empty text gives
// width blanks.
std::string CanonicalNumber(const std::string& text, size_t width) {
  std::string digits;
  for (char c : text)
    if (c != ' ' && c != '/') digits += c;
  if (digits.size() >= width) return digits;
  return std::string(width - digits.size(), ' ') + digits;
}

std::string FormNumber(const std::string& stored) {
  return CanonicalNumber(stored, 9);
}

CascadeResult CascadeDelete() {
  CascadeResult result;
  dbf::WorkArea* pro = Areas().Find("PRO");
  // Returns an empty result with process_deleted false when PRO is not open or stands at end of
  // file.
  if (pro == nullptr || pro->Eof()) return result;
  std::string key = ProcessKeyOf(*pro);
  std::string compl_ = TextOf(*pro, "COMPL");
  // Drops the key's last character, the complement, leaving modality, year and number.
  std::string no_compl = key.substr(0, key.size() - 1);
  struct Related {
    const char* file;
    const char* alias;
    const char* tag;
    bool by_number;  // keyed without the complement
  };
  // Tables marked by_number are sought by number only and filtered on COMPL, so rows of another
  // complement such as "A" are kept.
  for (const Related& r : {Related{"LOTES", "LT", "LOTES", false},
                           Related{"EMPRESAS", "EMP", "LICITACAO", false},
                           Related{"POSICAO", "POS", "DATA", false},
                           Related{"COMISSAO", "COM", "MAT", true},
                           Related{"PEDIDO", "PED", "LICITA", true}}) {
    int left = DeleteRows(r.file, r.alias, r.tag, r.by_number ? no_compl : key,
                          r.by_number ? &compl_ : nullptr);
    if (left > 0) result.left.push_back({r.file, left});
  }
  {
    dbf::ScopedSelect sel(Areas(), pro->number());
    // The process record goes only when every related row was deleted. Otherwise a second delete
    // can finish the job.
    if (result.left.empty()) {
      ui::StampAudit();
      Report(pro->Delete());
      result.process_deleted = true;
    }
    // Unlocked and committed in both cases, since the caller's lock is on this record.
    Report(pro->Unlock());
    Report(pro->Commit());
  }
  // The interested companies are listed by number, whatever the
  // complement: they go with the last process of that number.
  if (result.process_deleted && !ProcessOfNumberRemains(*pro, no_compl)) {
    int left = DeleteRows("CADLIC", "LIC", "PROLIC", no_compl, nullptr);
    if (left > 0) result.left.push_back({"CADLIC", left});
  }
  return result;
}

void Altera() {
  ui::RoutineScope routine("ALTERA");
  term::Screen& s = Scr();
  ui::GroupRights rights = ui::CurrentRights();
  // Operator "001" passes without the change right.
  if (Text("XOPERADOR") != "001" && !rights.alterar) {
    tui::Alert("ACESSO NEGADO");
    ui::MsgBox("Você não tem permissão para entrar nessa área do sistema"_cp,
               "ACESSO NEGADO", "GR+/R", "R/GR+*", 2);
    return;
  }
  std::string saved = s.SaveScreen();
  std::string colour = s.GetColor();
  s.SetColor(Names().Text("CCOR"));
  // Rows 23 and 24 are saved before the switch to 43 rows and drawn again at rows 41 and 42.
  std::string kept = s.SaveRegion(23, 0, 24, 79);
  (void)s.SetMode(43, 80);
  s.Clear(20, 0, 42, 79);
  s.RestoreRegion(41, 0, 42, 79, kept);
  Names().Assign("PATUAL", Value::Text(ui::Prg()));
  for (auto [file, alias] : {std::pair{"GRUPOS", "GRP"},
                             {"SUBGRUPO", "SGR"},
                             {"LOTES", "LT"},
                             {"PROCESSO", "PRO"}}) {
    // When any table fails to open, the screen mode, contents and colour are restored and nothing
    // is edited.
    if (!ui::AbreDbf(file, alias)) {
      (void)s.SetMode(25, 80);
      s.RestoreScreen(saved);
      s.SetColor(colour);
      return;
    }
  }
  dbf::WorkArea* pro = Areas().Find("PRO");
  Report(pro->SetOrder("PROC"));
  std::vector<std::string> modalities = ListOf("AMODAL");
  Value modality = Value::Text(modalities.empty() ? "" : modalities[0]);
  Value number = Value::Number(0);
  Value complement = Value::Text(" ");
  // The key entry starts with the year held in XANO.
  Value year = Value::Text(Text("XANO"));
  ui::Desktop("EDITAR DADOS DA ABERTURA DA LICITAÇÃO"_cp);
  expr::Names::PrivateFrame frame(Names());
  Declare(frame);
  bool running = true;
  while (running) {
    if (!ReadKey(modality, number, complement, year)) break;
    std::string key = KeyFields{modality, number, complement, year}.Text();
    Report(pro->Seek(Value::Text(key)));
    if (!pro->Found()) {
      tui::Alert("NÃO EXISTE!"_cp);
      continue;
    }
    Outcome outcome = Outcome::kReload;
    while (outcome == Outcome::kReload) {
      LoadForm(*pro);
      // Called after LoadForm, so the form shows the record as it was before the raise. The
      // returned value is what Confirm compares.
      int sign = RaiseSign(*pro);
      s.SetColor("W+/W,W/N");
      bool direct = DirectContracting(Text("CLICITA"));
      DrawFormWindows(direct);
      // Put in force for the lots list of this pass and released right after the read; LoadForm
      // therefore seeks lots under their own tag.
      MakeLotsOrder(key);
      ShowLots(/*opening=*/false, /*interactive=*/false);
      ShowGroupNames();
      // Taken before the read so DropRefusedCpf gets the CPF as loaded.
      Value cpf_before = Names().Get("CRESPC");
      ReadForm(direct);
      DropRefusedCpf(cpf_before);
      ReleaseLotsOrder();
      outcome = Confirm(*pro, sign);
    }
    if (outcome == Outcome::kLeave) running = false;
  }
  ReleaseLotsOrder();
  (void)s.SetMode(25, 80);
  s.RestoreScreen(saved);
  s.SetColor(colour);
  // LT is closed on leaving, while the other tables opened here stay open.
  if (Areas().Find("LT") != nullptr) Report(Areas().Close("LT"));
}

void RegisterAltera(expr::Registry& registry) {
  // Registered as a screen routine under the name ALTERA.
  registry.Register("ALTERA", ui::ScreenRoutine(Altera));
}

}  // namespace vendarim::processes
