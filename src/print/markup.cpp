/*
 * Builds the 95-row token table once and derives from it the engine look-up, the viewer and
 * text-export stripping lists, the data escape and the writer and reader of the closing settings
 * line. BuildTable fills the table through the small row makers (Plain, Act, Color, Font, Style),
 * and TokenTable keeps the result in a function-local static, so TokenAt, FindEngineToken and the
 * two list functions all index the same vector. The cleaning functions run those lists over text
 * with RemoveAll. ParseSettingsLine works on an upper-cased copy, so its groups are found in any
 * letter case.
 */
#include "print/markup.h"

#include <algorithm>
#include <cctype>

#include "base/cp850.h"

namespace vendarim::print {
namespace {

using base::ToUpper;
using base::Upper;

using GA = GraphicAction;

// Row for an unbracketed token: text, an optional action and the pitch in `number`; the escape
// list stays empty, so the row sends no escape fields.
TokenRow Plain(std::string_view text, double pitch, GA action = GA::kNone) {
  TokenRow r;
  r.text = text;
  r.action = action;
  r.number = pitch;
  return r;
}

// General row: the action's number plus the escape field names, moved in and kept in the order
// given.
TokenRow Act(std::string_view text, GA action, double number,
             std::vector<std::string_view> esc) {
  TokenRow r;
  r.text = text;
  r.action = action;
  r.number = number;
  r.escapes = std::move(esc);
  return r;
}

// Colour row: only `rgb` is set; `number` stays 0 and there are no escapes.
TokenRow Color(std::string_view text, int red, int green, int blue) {
  TokenRow r;
  r.text = text;
  r.action = GA::kColor;
  r.rgb = {red, green, blue};
  return r;
}

TokenRow Font(std::string_view text, std::string_view name, int charset,
              std::vector<std::string_view> esc) {
  TokenRow r;
  r.text = text;
  r.action = GA::kFont;
  r.font = name;
  r.charset = charset;
  r.escapes = std::move(esc);
  return r;
}

// Style row: each of weight, italic and underline is either set or -1 for unchanged, so a combined
// row like "[BI]" changes two fields and leaves the third alone.
TokenRow Style(std::string_view text, int weight, int italic, int underline,
               std::vector<std::string_view> esc) {
  TokenRow r;
  r.text = text;
  r.action = GA::kStyle;
  r.weight = weight;
  r.italic = italic;
  r.underline = underline;
  r.escapes = std::move(esc);
  return r;
}

// Order is part of the contract: a row number is its index + 1, TextExportTokens picks rows by
// hard-coded numbers, and FindEngineToken returns the first prefix match. For example, looking up
// "[C" gives row 56 ("[COLOR:B]"), ahead of "[C]" (67) and "[COURIER]" (68), so inserting or
// moving a row changes these results.
std::vector<TokenRow> BuildTable() {
  using namespace std::literals;
  std::vector<TokenRow> t;
  t.push_back(Plain("\\page ", 0, GA::kPageBreak));  // 1
  t.push_back(Plain("\\5cpi ", 5));                  // 2
  t.push_back(Act("[5CPI]", GA::kPitch, 5, {"CONDOFF", "C10PP", "DWIDEON"}));
  t.push_back(Plain("\\6cpi ", 6));  // 4
  t.push_back(Act("[6CPI]", GA::kPitch, 6, {"CONDOFF", "C12PP", "DWIDEON"}));
  t.push_back(Plain("\\10cpi ", 10));  // 6
  t.push_back(Act("[10CPI]", GA::kPitch, 10, {"CONDOFF", "DWIDEOFF", "C10PP"}));
  t.push_back(Plain("\\12cpi ", 12));  // 8
  t.push_back(Act("[12CPI]", GA::kPitch, 12, {"CONDOFF", "DWIDEOFF", "C12PP"}));
  t.push_back(Plain("\\17cpi ", 17));  // 10
  t.push_back(Act("[17CPI]", GA::kPitch, 17, {"C10PP", "DWIDEOFF", "CONDON"}));
  t.push_back(Plain("\\20cpi ", 20));  // 12
  t.push_back(Act("[20CPI]", GA::kPitch, 20, {"C12PP", "DWIDEOFF", "CONDON"}));
  t.push_back(Plain("\x12"sv, 10));       // 14
  t.push_back(Plain("\x1b\x0f"sv, 17));   // 15
  t.push_back(Plain("\x0f\x1bM"sv, 20));  // 16
  t.push_back(Plain("\x0f"sv, 20));       // 17
  t.push_back(Plain("\x1bP"sv, 10));      // 18
  t.push_back(Plain("\x1bP"sv, 10));      // 19
  // The literal is split so that the hex escape stops after one byte; written as one literal, the
  // next character would be read as another hex digit of the same escape.
  t.push_back(
      Plain("\x1e"
            "0"sv,
            10));                         // 20
  t.push_back(Plain("\x12\x1bP"sv, 10));  // 21
  t.push_back(Plain("\x1b\x12"sv, 10));   // 22
  t.push_back(Plain("\x1b@"sv, 10));      // 23
  t.push_back(Plain("\x1bP\x0f"sv, 17));  // 24
  t.push_back(Plain("\x1bP\x0f"sv, 17));  // 25
  t.push_back(Plain("\x0f\x1bP"sv, 17));  // 26
  t.push_back(Plain("\x1bM\x0f"sv, 20));  // 27
  t.push_back(
      Plain("\x1e"
            "5"sv,
            20));                         // 28
  t.push_back(Plain("\x1b~37"sv, 20));    // 29
  t.push_back(Plain("\x1b\x0f"sv, 20));   // 30
  t.push_back(Plain("\x1b:\x0f"sv, 20));  // 31
  t.push_back(Plain("\x0f\x1bM"sv, 20));  // 32
  t.push_back(
      Plain("\x1e"
            "5"sv,
            20));                                            // 33
  t.push_back(Plain("\x1b(s10H"sv, 10));                     // 34
  t.push_back(Plain("\x1b(s12H"sv, 12));                     // 35
  t.push_back(Plain("\x1b(s16H"sv, 17));                     // 36
  t.push_back(Plain("\x1b(s20H"sv, 20));                     // 37
  t.push_back(Plain("\x1b\x0f\x1bM"sv, 20));                 // 38
  t.push_back(Plain("\x1b(s8H"sv, 10));                      // 39
  t.push_back(Plain("\x1b(s16.67H"sv, 17));                  // 40
  t.push_back(Plain("\x1b(s23H"sv, 20));                     // 41
  t.push_back(Plain("\\par ", 0, GA::kNewLine));             // 42
  t.push_back(Act("[LS4]", GA::kLineSpacing, 4, {"L6PP"}));  // 43
  t.push_back(Act("[LS5]", GA::kLineSpacing, 5, {"L6PP"}));
  t.push_back(Act("[LS6]", GA::kLineSpacing, 6, {"L6PP"}));
  t.push_back(Act("[LS7]", GA::kLineSpacing, 7, {"L8PP"}));
  t.push_back(Act("[LS8]", GA::kLineSpacing, 8, {"L8PP"}));
  t.push_back(Act("[LS9]", GA::kLineSpacing, 9, {"L12PP"}));  // 48
  t.push_back(Act("[FS]", GA::kNone, 0, {}));                 // 49
  t.push_back(Act("[\\FS]", GA::kNone, 0, {}));               // 50
  // The five object rows have no closing "]", because object tokens carry their own contents;
  // ViewerTokens leaves out exactly these rows by their "[*" start.
  for (std::string_view o : {"[*LS", "[*CB", "[*BMP", "[*FON", "[*CPI"})
    t.push_back(Act(o, GA::kObject, 0, {}));   // 51-55
  t.push_back(Color("[COLOR:B]", 0, 0, 133));  // 56
  t.push_back(Color("[COLOR:G]", 0, 133, 0));
  t.push_back(Color("[COLOR:BG]", 0, 133, 133));
  t.push_back(Color("[COLOR:R]", 133, 0, 0));
  t.push_back(Color("[COLOR:RB]", 133, 0, 133));
  t.push_back(Color("[COLOR:GR]", 133, 133, 0));
  t.push_back(Color("[COLOR:GR+]", 255, 255, 0));
  t.push_back(Color("[COLOR:W]", 198, 198, 198));
  t.push_back(Color("[COLOR:N]", 1, 1, 1));    // 64
  t.push_back(Act("[L]", GA::kAlign, 0, {}));  // 65
  t.push_back(Act("[R]", GA::kAlign, 1, {}));
  t.push_back(Act("[C]", GA::kAlign, 2, {}));                   // 67
  // The two symbol fonts use charset 2; TextExportTokens skips their rows (73, 74) by number.
  t.push_back(Font("[COURIER]", "COURIER NEW", 0, {"DRAFT"}));  // 68
  t.push_back(Font("[TIMES]", "TIMES NEW ROMAN", 0, {"CARTA"}));
  t.push_back(Font("[LUCIDA]", "LUCIDA CONSOLE", 0, {}));
  t.push_back(Font("[VERDANA]", "VERDANA", 0, {}));
  t.push_back(Font("[ARIAL]", "ARIAL", 0, {}));
  t.push_back(Font("[WINGDINGS]", "WINGDINGS", 2, {}));
  t.push_back(Font("[WEBDINGS]", "WEBDINGS", 2, {}));  // 74
  t.push_back(Style("[B]", 800, -1, -1, {"BOLDON"}));  // 75
  t.push_back(Style("[\\B]", 0, -1, -1, {"BOLDOFF"}));
  t.push_back(Style("[I]", -1, 1, -1, {"ITALON"}));
  t.push_back(Style("[\\I]", -1, 0, -1, {"ITALOFF"}));
  t.push_back(Style("[U]", -1, -1, 1, {"SUBSCRON"}));
  t.push_back(Style("[\\U]", -1, -1, 0, {"SUBSCROFF"}));
  t.push_back(Style("[BI]", 800, 1, -1, {"BOLDON", "ITALON"}));
  t.push_back(Style("[\\BI]", 0, 0, -1, {"BOLDOFF", "ITALOFF"}));
  t.push_back(Style("[BU]", 800, -1, 1, {"BOLDON", "SUBSCRON"}));
  t.push_back(Style("[\\BU]", 0, -1, 0, {"BOLDOFF", "SUBSCROFF"}));
  t.push_back(Style("[IU]", -1, 1, 1, {"ITALON", "SUBSCRON"}));
  t.push_back(Style("[\\IU]", -1, 0, 0, {"ITALOFF", "SUBSCROFF"}));
  // The escape names are sent in list order, which for the three-way rows begins with ITALON
  // rather than BOLDON.
  t.push_back(Style("[BIU]", 800, 1, 1, {"ITALON", "SUBSCRON", "BOLDON"}));
  t.push_back(
      Style("[\\BIU]", 0, 0, 0, {"ITALOFF", "SUBSCROFF", "BOLDOFF"}));  // 88
  t.push_back(Act("[DUPLEXOFF]", GA::kDuplex, 1, {}));                  // 89
  t.push_back(Act("[DUPLEXV]", GA::kDuplex, 2, {}));
  t.push_back(Act("[DUPLEXH]", GA::kDuplex, 3, {}));   // 91
  t.push_back(Act("[SOB]", GA::kSuperscript, 1, {}));  // 92
  t.push_back(Act("[\\SOB]", GA::kSuperscript, 0, {}));
  t.push_back(Act("[SUB]", GA::kSubscript, 1, {}));
  t.push_back(Act("[\\SUB]", GA::kSubscript, 0, {}));  // 95
  return t;
}

// Compares the first prefix.size() bytes after ToUpper; a prefix longer than the text never
// matches, and an empty prefix matches anything, which FindEngineToken guards against.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (ToUpper(text[i]) != ToUpper(prefix[i])) return false;
  }
  return true;
}

// Each search resumes at the erased position, so adjacent copies such as "[B][B]" both go in one
// call. Without the empty check, find would match an empty `what` at every position and the loop
// would never end.
void RemoveAll(std::string& s, std::string_view what) {
  if (what.empty()) return;
  size_t pos = 0;
  while ((pos = s.find(what, pos)) != std::string::npos)
    s.erase(pos, what.size());
}

// The result is a position in the upper-cased copy; callers here only compare it with npos.
size_t FindNoCase(std::string_view text, std::string_view what) {
  std::string up = Upper(text);
  std::string w = Upper(what);
  return up.find(w);
}

// Digits (at most `max_digits`) right before position `end`, with the
// group's "[" before them; nullopt when the group is not that shape.
std::optional<int> NumberBefore(std::string_view text, size_t end,
                                size_t max_digits, bool need_bracket) {
  // Walks left from `end` over at most `max_digits` digits. "[123CPI]" with `end` at the "C" and
  // max 3 gives 123; "[1234CPI]" stops after "234", finds "1" instead of "[" and returns nullopt
  // when the bracket is required.
  size_t begin = end;
  while (begin > 0 && end - begin < max_digits &&
         std::isdigit(static_cast<unsigned char>(text[begin - 1])))
    --begin;
  if (begin == end) return std::nullopt;
  if (need_bracket && (begin == 0 || text[begin - 1] != '['))
    return std::nullopt;
  // At most three digits reach stoi here, so the value cannot overflow an int.
  return std::stoi(std::string(text.substr(begin, end - begin)));
}

}  // namespace

// Built on the first call, with the static's initialisation done once even under concurrent first
// calls; the row texts are views of string literals, so the returned references and views stay
// valid for the whole program.
const std::vector<TokenRow>& TokenTable() {
  static const std::vector<TokenRow> table = BuildTable();
  return table;
}

const TokenRow* TokenAt(int row) {
  const auto& t = TokenTable();
  // Rows are 1-based: 0, negatives and anything past 95 give nullptr.
  if (row < 1 || row > static_cast<int>(t.size())) return nullptr;
  return &t[row - 1];
}

// The looked-up text must be a prefix of a row's text, not the reverse, so a looked-up text longer
// than every row (for example a full object token with its contents) returns 0. The first match in
// table order wins.
int FindEngineToken(std::string_view bracketed) {
  if (bracketed.empty()) return 0;
  const auto& t = TokenTable();
  for (size_t i = 0; i < t.size(); ++i) {
    if (StartsWithNoCase(t[i].text, bracketed)) return static_cast<int>(i) + 1;
  }
  return 0;
}

// Checks only the text's first two bytes; it does not consult the table.
bool IsObjectToken(std::string_view bracketed) {
  return bracketed.size() >= 2 && bracketed[0] == '[' && bracketed[1] == '*';
}

// Yields 90 texts: every row except the five object rows 51-55, unbracketed rows included, in
// table order.
std::vector<std::string_view> ViewerTokens() {
  std::vector<std::string_view> out;
  for (const auto& r : TokenTable()) {
    if (r.text.substr(0, 2) != "[*") out.push_back(r.text);
  }
  return out;
}

// Rows 1-88 without 73 and 74 (86 texts), then 92-95, then 89-91: 93 texts in all. The numbers
// index the table directly, so they must follow any change to its row order.
std::vector<std::string_view> TextExportTokens() {
  const auto& t = TokenTable();
  std::vector<std::string_view> out;
  for (int row = 1; row <= 88; ++row) {
    if (row == 73 || row == 74) continue;  // symbol fonts stay
    out.push_back(t[row - 1].text);
  }
  for (int row = 92; row <= 95; ++row) out.push_back(t[row - 1].text);
  for (int row = 89; row <= 91; ++row) out.push_back(t[row - 1].text);
  return out;
}

// The superscript groups are replaced first; removing the viewer tokens first would strip "[SOB]"
// and "[\SOB]" and leave the bare digit. Advancing `pos` past the replacement avoids rescanning
// it.
std::string CleanViewerField(std::string field) {
  static constexpr std::string_view kSup[3][2] = {{"[SOB]1[\\SOB]", "\xfb"},
                                                  {"[SOB]2[\\SOB]", "\xfd"},
                                                  {"[SOB]3[\\SOB]", "\xfc"}};
  for (const auto& [from, to] : kSup) {
    size_t pos = 0;
    while ((pos = field.find(from, pos)) != std::string::npos) {
      field.replace(pos, from.size(), to);
      pos += to.size();
    }
  }
  // Removal is exact as written, so "[b]" in lower case stays in the field.
  for (std::string_view tok : ViewerTokens()) RemoveAll(field, tok);
  // Only the first object token is handled. It and the carriage returns are removed only when its
  // "]" is in the same field; every exact copy of that object text goes.
  size_t obj = field.find("[*");
  if (obj != std::string::npos) {
    size_t close = field.find(']', obj);
    if (close != std::string::npos) {
      std::string object = field.substr(obj, close - obj + 1);
      RemoveAll(field, object);
      RemoveAll(field, "\r");
    }
  }
  return field;
}

// Both the line and each token are upper-cased, so removal ignores letter case, and the returned
// line stays upper-cased.
std::string CleanTextExportLine(std::string_view line) {
  std::string out = Upper(line);
  for (std::string_view tok : TextExportTokens()) RemoveAll(out, Upper(tok));
  return out;
}

std::string EscapeData(std::string_view data) {
  std::string out(data);
  // One byte in, one byte out, so the length and the column counts never change.
  for (char& c : out) {
    if (c == '[') {
      c = kEscapedBracket;
    } else if (c == '\\') {
      c = kEscapedBackslash;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      c = ' ';
    }
  }
  return out;
}

// Maps only the two substitute bytes back; control bytes blanked by EscapeData stay blanks.
std::string UnescapeData(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == kEscapedBracket) {
      c = '[';
    } else if (c == kEscapedBackslash) {
      c = '\\';
    }
  }
  return out;
}

// Groups are written in a fixed order: landscape, pitch, margins, quality, paper, copies. For
// example, landscape with pitch "12", margins "1,2,3,4" and 2 copies gives
// "DORVA.CFG[PAISAGEM][12CPI][1,2,3,4MARGEM][2COPIAS]". The pitch group is always written, and its
// default "0" reads back as 10.
std::string WriteSettingsLine(const SettingsLineInput& in) {
  std::string s = "DORVA.CFG";
  if (in.landscape) s += "[PAISAGEM]";
  s += "[" + in.pitch + "CPI]";
  if (in.margins) s += "[" + *in.margins + "MARGEM]";
  if (in.quality) s += "[" + *in.quality + "TINTA]";
  if (in.paper) s += "[" + *in.paper + "]";
  s += "[" + std::to_string(in.copies) + "COPIAS]";
  return s;
}

bool IsSettingsLine(std::string_view line) {
  return FindNoCase(line, "DORVA.CFG") != std::string::npos;
}

SpoolSettings ParseSettingsLine(std::string_view line) {
  SpoolSettings s;
  const std::string up = Upper(line);
  s.landscape = up.find("[PAISAGEM]") != std::string::npos;
  // The first "CPI]" in the text decides. Its one to three digits must follow a "[", otherwise
  // `pitch` stays empty; "[0CPI]" gives 10.
  if (size_t p = up.find("CPI]"); p != std::string::npos) {
    if (auto n = NumberBefore(up, p, 3, true)) s.pitch = *n == 0 ? 10 : *n;
  }
  if (size_t p = up.find("MARGEM]"); p != std::string::npos) {
    // The margin body runs from the last "[" before "MARGEM]". Up to four comma-separated values
    // are read with atoi, and missing or non-numeric ones count as 0: "[10,5MARGEM]" gives top 10,
    // bottom 5, left 0, right 0.
    size_t open = up.rfind('[', p);
    if (open != std::string::npos) {
      std::string body = up.substr(open + 1, p - open - 1);
      int v[4] = {0, 0, 0, 0};
      size_t start = 0;
      for (int i = 0; i < 4; ++i) {
        size_t comma = body.find(',', start);
        std::string part =
            body.substr(start, comma == std::string::npos ? std::string::npos
                                                          : comma - start);
        v[i] = std::atoi(part.c_str());
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      s.margins = Margins{v[0], v[1], v[2], v[3]};
    }
  }
  if (size_t p = up.find("TINTA]"); p != std::string::npos) {
    // One digit right before "TINTA]", no bracket needed: "[12TINTA]" reads 2. The clamp then maps
    // 0 to 1 and 7 to 4, and also applies when the group is absent.
    if (auto n = NumberBefore(up, p, 1, false)) s.quality = *n;
  }
  s.quality = std::clamp(s.quality, 1, 4);
  // The first paper in this list that appears anywhere wins, not the first in the text. "[PAG:n]"
  // is read only when none appears; atoi makes a non-numeric n a set code of 0.
  static constexpr std::pair<std::string_view, int> kPapers[] = {
      {"[CARTA]", 1}, {"[A4]", 9}, {"[OFICIO]", 5}, {"[A5]", 11}, {"[A3]", 8}};
  for (const auto& [group, code] : kPapers) {
    if (up.find(group) != std::string::npos) {
      s.paper_code = code;
      break;
    }
  }
  if (!s.paper_code) {
    if (size_t p = up.find("[PAG:"); p != std::string::npos) {
      size_t close = up.find(']', p);
      if (close != std::string::npos)
        s.paper_code = std::atoi(up.substr(p + 5, close - p - 5).c_str());
    }
  }
  if (size_t p = up.find("COPIAS]"); p != std::string::npos) {
    // Up to three digits, no bracket needed, so "[1200COPIAS]" reads 200.
    if (auto n = NumberBefore(up, p, 3, false)) s.copies = *n;
  }
  if (s.copies < 1) s.copies = 1;  // "0 copies" prints one
  return s;
}

}  // namespace vendarim::print
