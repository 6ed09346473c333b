#pragma once
// The print markup: the token table every reader of a spool file shares, the
// closing settings line, and the escape that keeps data from acting as
// markup.
//
// Spool text is code page 850. A bracketed token runs from a "[" to the next
// "]" on the same line; tokens have no width. Three readers look tokens up,
// each in its own way:
//  - the engine (FindEngineToken): without regard to letter case, the first
//    row whose token text begins with the looked-up text;
//  - the screen viewer (ViewerTokens): removes, as written (letter case
//    counts), every row whose token does not begin with "[*", in table order;
//  - the text export (TextExportTokens): the 93 token texts without the two
//    symbol fonts, the four superscript/subscript rows moved before the three
//    duplex rows; removed from the upper-cased line.
//
// Data: every text a report takes from a table or from outside goes through
// EscapeData before it is written to the spool. It maps "[" and "\" to single
// substitute bytes (kEscapedBracket, kEscapedBackslash) so the column counts
// stay exact and no reader can take data for a token, and turns control
// bytes into blanks so data cannot end a page or send printer escapes.
// Readers call UnescapeData on the text they finally show or print.
//
// Pure functions, no state; thread-compatible.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vendarim::print {

// What a token does on a graphic page.
enum class GraphicAction {
  kNone,         // no effect ("[FS]", dot-matrix-only rows)
  kPageBreak,    // the unbracketed "\page " row
  kNewLine,      // the unbracketed "\par " row
  kPitch,        // number = characters per inch
  kLineSpacing,  // number = lines per inch
  kObject,       // "[*LS", "[*CB", "[*BMP", "[*FON", "[*CPI"
  kColor,        // rgb
  kAlign,        // number: 0 left, 1 right, 2 centre
  kFont,         // font name; charset 0 = the standard set (CSTDCHAR)
  kStyle,        // weight / italic / underline, -1 = unchanged
  kDuplex,       // number: 1 one-sided, 2 long edge, 3 short edge
  kSuperscript,  // number: 1 on, 0 off
  kSubscript,    // number: 1 on, 0 off
};

struct TokenRow {
  std::string_view text;  // token text, may hold control bytes
  GraphicAction action = GraphicAction::kNone;
  double number = 0;  // pitch, lines per inch, alignment, duplex, on/off
  std::array<int, 3> rgb = {0, 0, 0};
  std::string_view font;  // kFont
  int charset = 0;        // kFont: 0 standard set, else the given set
  int weight = -1;        // kStyle: 800 bold, 0 normal, -1 unchanged
  int italic = -1;        // kStyle: 1 on, 0 off, -1 unchanged
  int underline = -1;     // kStyle: 1 on, 0 off, -1 unchanged
  // Dot-matrix action: names of PRINTER.DBF escape fields, sent in order
  // (each trimmed of blanks).
  std::vector<std::string_view> escapes;
  bool bracketed() const { return !text.empty() && text.front() == '['; }
};

// The table AESTILO: 95 rows, row numbers are 1-based indexes + 1.
const std::vector<TokenRow>& TokenTable();
// Row (1-based) or nullptr for 0 / out of range.
const TokenRow* TokenAt(int row);

// Engine look-up: 1-based row of the first token whose text begins with
// `bracketed` (compared without regard to letter case), 0 when none.
int FindEngineToken(std::string_view bracketed);
// True for an object token: text that starts with "[*".
bool IsObjectToken(std::string_view bracketed);

// Viewer look-up: the token texts the viewer removes, in table order.
std::vector<std::string_view> ViewerTokens();
// Text-export look-up: the 93 token texts, in the export's order.
std::vector<std::string_view> TextExportTokens();

// Viewer cleaning of one field (at most 250 characters): superscript digits,
// the viewer's tokens removed as written, then the first object token and
// every carriage return removed when the object closes inside the field.
std::string CleanViewerField(std::string field);
// Text-export cleaning of one kept line (lines holding "[*" are dropped by
// the caller): upper-cased, every export token removed.
std::string CleanTextExportLine(std::string_view line);

// Data escape. Substitute bytes, one for one.
inline constexpr char kEscapedBracket = '\x1c';
inline constexpr char kEscapedBackslash = '\x1f';
// Line-start marker the column fix-up works with.
inline constexpr char kLineStartMarker = '\x1d';
std::string EscapeData(std::string_view data);
std::string UnescapeData(std::string_view text);

// Closing settings line.
struct SettingsLineInput {
  bool landscape = false;
  std::string pitch = "0";             // written as "[" + pitch + "CPI]"
  std::optional<std::string> margins;  // "t,b,l,r"
  std::optional<std::string> quality;  // "1".."4"
  std::optional<std::string> paper;    // "CARTA", "A4", ..., "PAG:n"
  int copies = 1;
};
// "DORVA.CFG" + groups; no line end.
std::string WriteSettingsLine(const SettingsLineInput& in);

struct Margins {
  int top = 0, bottom = 0, left = 0, right = 0;
};
struct SpoolSettings {
  bool landscape = false;
  std::optional<int> pitch;  // the pitch group; 0 already turned into 10
  std::optional<Margins> margins;
  int quality = 1;                // 1..4
  std::optional<int> paper_code;  // Windows paper code
  int copies = 1;                 // at least 1
};
// Reads the groups from any text (normally the closing settings line; a
// report's last line is read the same way).
SpoolSettings ParseSettingsLine(std::string_view line);
// True when the text holds "DORVA.CFG" in any letter case.
bool IsSettingsLine(std::string_view line);

}  // namespace vendarim::print
