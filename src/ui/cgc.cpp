#include "ui/cgc.h"

#include <string>

#include "base/cp850.h"
#include "term/sound.h"
#include "tui/alert.h"
#include "ui/routine_args.h"

namespace vendarim::ui {
namespace {

using namespace vendarim::literals;

std::string Stripped(std::string_view document) {
  std::string out;
  for (char c : document) {
    if (c != '.' && c != '/' && c != '-') out += c;
  }
  return out;
}

// A character's numeric value: its digit, 0 for anything else (a blank of
// an empty field included).
int DigitAt(const std::string& s, size_t i) {
  if (i >= s.size()) return 0;
  char c = s[i];
  return (c >= '0' && c <= '9') ? c - '0' : 0;
}

// Whether the character at i is the digit d (a missing or blank character
// never is, so an empty field is a wrong number).
bool CharIs(const std::string& s, size_t i, int d) {
  return i < s.size() && s[i] == static_cast<char>('0' + d);
}

int Mod11(int n) { return ((n % 11) + 11) % 11; }

bool CpfOk(const std::string& s) {
  int sum = 0;
  for (int i = 1; i <= 9; ++i) sum += DigitAt(s, i - 1) * (11 - i);
  int r = Mod11(sum);
  int first = r < 2 ? 0 : 11 - r;
  sum = 0;
  for (int i = 1; i <= 9; ++i) sum += DigitAt(s, i - 1) * (12 - i);
  r = Mod11(sum + 2 * first);
  int second = r < 2 ? 0 : 11 - r;
  return CharIs(s, 9, first) && CharIs(s, 10, second);
}

int CnpjDigit(const std::string& s, const int* weights, int count) {
  int sum = 0;
  for (int i = 0; i < count; ++i) sum += DigitAt(s, i) * weights[i];
  int d = Mod11(10 * sum);
  return d == 10 ? 0 : d;
}

bool CnpjOk(const std::string& s) {
  static constexpr int kFirst[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  static constexpr int kSecond[13] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  return CharIs(s, 12, CnpjDigit(s, kFirst, 12)) && CharIs(s, 13, CnpjDigit(s, kSecond, 13));
}

}  // namespace

std::string CgcLabel(std::string_view document) {
  return Stripped(document).size() == 11 ? "CPF" : "CNPJ";
}

bool CgcDigitsOk(std::string_view document) {
  std::string s = Stripped(document);
  // A CPF typed into a 14-character CNPJ field leaves its last two blank.
  bool cpf = s.size() == 11 || (s.size() >= 14 && s.compare(12, 2, "  ") == 0);
  return cpf ? CpfOk(s) : CnpjOk(s);
}

bool Cgc(std::string_view document) {
  if (CgcDigitsOk(document)) return true;
  term::Tone(100, 1);
  tui::Alert("Digite um "_cp + CgcLabel(document) + " válido!"_cp);
  return false;
}

void RegisterCgc(expr::Registry& registry) {
  registry.Register("CGC", [](expr::Args a) -> Result<expr::Value> {
    return expr::Value::Logical(Cgc(ArgText(a, 0)));
  });
}

}  // namespace vendarim::ui
