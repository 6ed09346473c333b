// The built-in functions of evaluated text and of the program logic.
// Each checks its argument types and reports a RuntimeError that names the
// function, the argument and the type it got.

#include <algorithm>
#include <cmath>
#include <string>

#include "base/text.h"
#include "base/clock.h"
#include "base/collation.h"
#include "base/cp850.h"
#include "base/date.h"
#include "base/number.h"
#include "base/picture.h"
#include "expr/compiler.h"
#include "expr/interpreter.h"
#include "expr/ops.h"

namespace vendarim::expr {

namespace {

Status ArgError(const char* fn, size_t i, const char* expected,
                const Value& got) {
  return RuntimeError(std::string("argument error: ") + fn + " argument " +
                      std::to_string(i + 1) + " must be " + expected +
                      ", got " + got.TypeName());
}

// Argument readers: fail with ArgError when the type does not fit. The
// optional forms accept nil (omitted) and give the default.
#define VND_TEXT_ARG(var, fn, args, i)                                  \
  if (!Arg(args, i).is_text()) return ArgError(fn, i, "character", Arg(args, i)); \
  const std::string& var = Arg(args, i).text()

#define VND_NUM_ARG(var, fn, args, i)                                   \
  if (!Arg(args, i).is_number()) return ArgError(fn, i, "numeric", Arg(args, i)); \
  const double var = Arg(args, i).number()

#define VND_OPT_NUM_ARG(var, fn, args, i, dflt)                         \
  if (!Arg(args, i).is_nil() && !Arg(args, i).is_number())              \
    return ArgError(fn, i, "numeric", Arg(args, i));                    \
  const double var = Arg(args, i).is_nil() ? (dflt) : Arg(args, i).number()

#define VND_DATE_ARG(var, fn, args, i)                                  \
  if (!Arg(args, i).is_date()) return ArgError(fn, i, "date", Arg(args, i)); \
  const base::Date var = Arg(args, i).date()

using internal::kMaxText;

Status TooLong(const char* fn) {
  return RuntimeError(std::string(fn) + ": result too long");
}

// Every number an argument gives as a position, length, count, width or
// code goes through base::WholeWithin: out of its function's range it
// counts as the nearest bound, NaN as 0.
long Within(double n, long lo, long hi) {
  return static_cast<long>(base::WholeWithin(n, lo, hi));
}

// A count or width: 0 up to one past the longest text, so that anything
// longer is refused as too long by the functions that build text.
long Count(double n) { return Within(n, 0, static_cast<long>(kMaxText) + 1); }

// ROUND's decimals: beyond 400 places every double is already exact (the
// longest decimal form of a double has 324 fraction digits), and at -308
// places every finite double rounds to 0 or to its one digit of 1e308.
constexpr long kRoundMostDecimals = 400;
constexpr long kRoundFewestDecimals = -308;

Value Int(long n, int width = base::kDefaultIntegerWidth) {
  return Value::Number(static_cast<double>(n), width, 0);
}

// Text form used by the PAD functions for numbers and dates.
bool PadSource(const char* fn, const Value& v, std::string* out, Status* error) {
  if (v.is_text()) {
    *out = v.text();
  } else if (v.is_number()) {
    std::string s = base::Str(v.number(), v.width(), v.decimals());
    size_t b = s.find_first_not_of(' ');
    *out = b == std::string::npos ? "" : s.substr(b);
  } else if (v.is_date()) {
    *out = base::Dtoc(v.date());
  } else if (v.is_nil()) {
    out->clear();
  } else {
    *error = ArgError(fn, 0, "character, numeric or date", v);
    return false;
  }
  return true;
}

enum class Pad { kRight, kLeft, kCenter };

Result<Value> PadFn(const char* fn, Pad how, Args args) {
  std::string s;
  Status error;
  if (!PadSource(fn, Arg(args, 0), &s, &error)) return error;
  VND_NUM_ARG(width_d, fn, args, 1);
  char fill = ' ';
  if (!Arg(args, 2).is_nil()) {
    VND_TEXT_ARG(f, fn, args, 2);
    if (!f.empty()) fill = f[0];
  }
  size_t width = static_cast<size_t>(Count(width_d));
  if (width > kMaxText) return TooLong(fn);
  if (s.size() >= width) {
    // Too long: PADR and PADC keep the left part, PADL the right part.
    return Value::Text(how == Pad::kLeft ? s.substr(s.size() - width)
                                         : s.substr(0, width));
  }
  size_t room = width - s.size();
  switch (how) {
    case Pad::kRight: return Value::Text(s + std::string(room, fill));
    case Pad::kLeft: return Value::Text(std::string(room, fill) + s);
    case Pad::kCenter: {
      size_t left = room / 2;
      return Value::Text(std::string(left, fill) + s +
                         std::string(room - left, fill));
    }
  }
  return Value::Text(s);
}

bool IsEmpty(const Value& v) {
  switch (v.type()) {
    case Type::kNil: return true;
    case Type::kText:
      return v.text().find_first_not_of(" \t\r\n") == std::string::npos;
    case Type::kNumber: return v.number() == 0;
    case Type::kDate: return v.date().empty();
    case Type::kLogical: return !v.logical();
    case Type::kArray: return v.array().empty();
    case Type::kMap: return v.map().size() == 0;
    case Type::kBlock:
    case Type::kObject: return false;
  }
  return true;
}

// STR and STRZERO: STR(n) uses the number's own width and decimals,
// STR(n, w) rounds to no decimals, STR(n, w, d) as given.
Result<Value> StrFn(const char* fn, bool zeros, Args args) {
  VND_NUM_ARG(n, fn, args, 0);
  int width = Arg(args, 0).width();
  int decimals = Arg(args, 0).decimals();
  if (!Arg(args, 1).is_nil()) {
    VND_NUM_ARG(w, fn, args, 1);
    long w_whole = Count(w);
    if (static_cast<size_t>(w_whole) > kMaxText) return TooLong(fn);
    width = static_cast<int>(w_whole);
    decimals = 0;
  }
  if (!Arg(args, 2).is_nil()) {
    VND_NUM_ARG(d, fn, args, 2);
    long d_whole = Count(d);
    if (static_cast<size_t>(d_whole) > kMaxText) return TooLong(fn);
    decimals = static_cast<int>(d_whole);
  }
  return Value::Text(zeros ? base::StrZero(n, width, decimals)
                           : base::Str(n, width, decimals));
}

void RegisterText(Registry& r) {
  r.Register("STR", [](Args a) { return StrFn("STR", false, a); });
  r.Register("STRZERO", [](Args a) { return StrFn("STRZERO", true, a); });
  r.Register("VAL", [](Args a) -> Result<Value> {
    VND_TEXT_ARG(s, "VAL", a, 0);
    int decimals = 0;
    double v = base::Val(s, &decimals);
    return Value::Number(v, base::ValWidth(s), decimals);
  });
  r.Register("LEFT", [](Args a) -> Result<Value> {
    VND_TEXT_ARG(s, "LEFT", a, 0);
    VND_NUM_ARG(n, "LEFT", a, 1);
    long size = static_cast<long>(s.size());
    return Value::Text(s.substr(0, Within(n, 0, size)));
  });
  r.Register("RIGHT", [](Args a) -> Result<Value> {
    VND_TEXT_ARG(s, "RIGHT", a, 0);
    VND_NUM_ARG(n, "RIGHT", a, 1);
    long size = static_cast<long>(s.size());
    return Value::Text(s.substr(size - Within(n, 0, size)));
  });
  // SUBSTR(s, start[, len]): start counts from 1; 0 is 1; a negative start
  // counts from the end.
  r.Register("SUBSTR", [](Args a) -> Result<Value> {
    VND_TEXT_ARG(s, "SUBSTR", a, 0);
    VND_NUM_ARG(start_d, "SUBSTR", a, 1);
    long size = static_cast<long>(s.size());
    // Past either end of the text every start gives what the end gives.
    long start = Within(start_d, -size, size + 1);
    if (start < 0) start = std::max(0L, size + start);
    else if (start > 0) start -= 1;
    if (start >= size) return Value::Text("");
    long len = size - start;
    if (!Arg(a, 2).is_nil()) {
      VND_NUM_ARG(len_d, "SUBSTR", a, 2);
      len = Within(len_d, 0, len);
    }
    return Value::Text(s.substr(start, len));
  });
  r.Register("UPPER", [](Args a) -> Result<Value> {
    VND_TEXT_ARG(s, "UPPER", a, 0);
    return Value::Text(base::Upper(s));
  });
  r.Register("LOWER", [](Args a) -> Result<Value> {
    VND_TEXT_ARG(s, "LOWER", a, 0);
    return Value::Text(base::Lower(s));
  });
  auto rtrim = [](const char* fn) {
    return [fn](Args a) -> Result<Value> {
      VND_TEXT_ARG(s, fn, a, 0);
      return Value::Text(base::RightTrim(s));
    };
  };
  r.Register("TRIM", rtrim("TRIM"));
  r.Register("RTRIM", rtrim("RTRIM"));
  r.Register("LTRIM", [](Args a) -> Result<Value> {
    VND_TEXT_ARG(s, "LTRIM", a, 0);
    return Value::Text(base::LeftTrim(s));
  });
  r.Register("ALLTRIM", [](Args a) -> Result<Value> {
    VND_TEXT_ARG(s, "ALLTRIM", a, 0);
    return Value::Text(base::LeftTrim(base::RightTrim(s)));
  });
  r.Register("PADR", [](Args a) { return PadFn("PADR", Pad::kRight, a); });
  r.Register("PADL", [](Args a) { return PadFn("PADL", Pad::kLeft, a); });
  r.Register("PADC", [](Args a) { return PadFn("PADC", Pad::kCenter, a); });
  r.Register("SPACE", [](Args a) -> Result<Value> {
    VND_NUM_ARG(n, "SPACE", a, 0);
    long count = Count(n);
    if (static_cast<size_t>(count) > kMaxText) return TooLong("SPACE");
    return Value::Text(std::string(count, ' '));
  });
  r.Register("REPLICATE", [](Args a) -> Result<Value> {
    VND_TEXT_ARG(s, "REPLICATE", a, 0);
    VND_NUM_ARG(n, "REPLICATE", a, 1);
    std::string out;
    long times = Count(n);
    if (!s.empty() && times > 0) {
      if (s.size() * static_cast<size_t>(times) > kMaxText) return TooLong("REPLICATE");
      out.reserve(s.size() * times);
      for (long i = 0; i < times; ++i) out += s;
    }
    return Value::Text(std::move(out));
  });
  r.Register("AT", [](Args a) -> Result<Value> {
    VND_TEXT_ARG(needle, "AT", a, 0);
    VND_TEXT_ARG(hay, "AT", a, 1);
    if (needle.empty()) return Int(0);
    size_t p = hay.find(needle);
    return Int(p == std::string::npos ? 0 : static_cast<long>(p) + 1);
  });
  r.Register("RAT", [](Args a) -> Result<Value> {
    VND_TEXT_ARG(needle, "RAT", a, 0);
    VND_TEXT_ARG(hay, "RAT", a, 1);
    if (needle.empty()) return Int(0);
    size_t p = hay.rfind(needle);
    return Int(p == std::string::npos ? 0 : static_cast<long>(p) + 1);
  });
  // STRTRAN(s, search[, replace[, start[, count]]]): start is the first
  // occurrence replaced (1-based), count how many (all when omitted).
  r.Register("STRTRAN", [](Args a) -> Result<Value> {
    VND_TEXT_ARG(s, "STRTRAN", a, 0);
    VND_TEXT_ARG(search, "STRTRAN", a, 1);
    std::string replace;
    if (!Arg(a, 2).is_nil()) {
      VND_TEXT_ARG(rep, "STRTRAN", a, 2);
      replace = rep;
    }
    VND_OPT_NUM_ARG(start_d, "STRTRAN", a, 3, 1);
    VND_OPT_NUM_ARG(count_d, "STRTRAN", a, 4, -1);
    if (search.empty()) return Value::Text(s);
    // No text holds more occurrences than characters.
    long most = static_cast<long>(s.size()) + 1;
    long first = Within(start_d, 1, most);
    long count = Arg(a, 4).is_nil() ? -1 : Within(count_d, 0, most);
    std::string out;
    size_t pos = 0;
    long seen = 0;
    long done = 0;
    while (true) {
      size_t hit = s.find(search, pos);
      if (hit == std::string::npos) break;
      ++seen;
      out.append(s, pos, hit - pos);
      if (seen >= first && (count < 0 || done < count)) {
        if (out.size() + replace.size() > kMaxText) return TooLong("STRTRAN");
        out += replace;
        ++done;
      } else {
        out += search;
      }
      pos = hit + search.size();
    }
    out.append(s, pos, std::string::npos);
    return Value::Text(std::move(out));
  });
  r.Register("LEN", [](Args a) -> Result<Value> {
    const Value& v = Arg(a, 0);
    if (v.is_text()) return Int(static_cast<long>(v.text().size()));
    if (v.is_array()) return Int(static_cast<long>(v.array().size()));
    if (v.is_map()) return Int(static_cast<long>(v.map().size()));
    return ArgError("LEN", 0, "character or array", v);
  });
  r.Register("CHR", [](Args a) -> Result<Value> {
    VND_NUM_ARG(n, "CHR", a, 0);
    // The code counts modulo 256; the remainder of a double is exact.
    long code = Within(std::fmod(n, 256.0), -255, 255);
    if (code < 0) code += 256;
    return Value::Text(std::string(1, static_cast<char>(code)));
  });
  r.Register("ASC", [](Args a) -> Result<Value> {
    VND_TEXT_ARG(s, "ASC", a, 0);
    return Int(s.empty() ? 0 : static_cast<unsigned char>(s[0]), 3);
  });
  r.Register("TRANSFORM", [](Args a) -> Result<Value> {
    const Value& v = Arg(a, 0);
    std::string pic_text;
    if (!Arg(a, 1).is_nil()) {
      VND_TEXT_ARG(p, "TRANSFORM", a, 1);
      pic_text = p;
    }
    base::Picture pic = base::ParsePicture(pic_text);
    if (!pic.valid) {
      return RuntimeError("TRANSFORM: invalid picture \"" + pic_text + "\"");
    }
    switch (v.type()) {
      case Type::kText:
        return Value::Text(base::TransformText(v.text(), pic));
      case Type::kNumber:
        return Value::Text(
            base::TransformNumber(v.number(), pic, v.width(), v.decimals()));
      case Type::kDate:
        return Value::Text(base::TransformDate(v.date(), pic));
      case Type::kLogical:
        return Value::Text(base::TransformLogical(v.logical(), pic));
      case Type::kNil:
        return Value::Text("");
      default:
        return ArgError("TRANSFORM", 0, "character, numeric, date or logical", v);
    }
  });
}

void RegisterDates(Registry& r) {
  r.Register("DTOS", [](Args a) -> Result<Value> {
    VND_DATE_ARG(d, "DTOS", a, 0);
    return Value::Text(base::Dtos(d));
  });
  r.Register("DTOC", [](Args a) -> Result<Value> {
    VND_DATE_ARG(d, "DTOC", a, 0);
    return Value::Text(base::Dtoc(d));
  });
  r.Register("CTOD", [](Args a) -> Result<Value> {
    VND_TEXT_ARG(s, "CTOD", a, 0);
    return Value::FromDate(base::Ctod(s));
  });
  r.Register("STOD", [](Args a) -> Result<Value> {
    if (Arg(a, 0).is_nil()) return Value::FromDate(base::Date());
    VND_TEXT_ARG(s, "STOD", a, 0);
    return Value::FromDate(base::Stod(s));
  });
  r.Register("DATE", [](Args) -> Result<Value> {
    return Value::FromDate(base::Clock::Today());
  });
  r.Register("TIME", [](Args) -> Result<Value> {
    return Value::Text(base::Clock::Time());
  });
  r.Register("SECONDS", [](Args) -> Result<Value> {
    return Value::Number(base::Clock::Seconds(), 2);
  });
  r.Register("YEAR", [](Args a) -> Result<Value> {
    VND_DATE_ARG(d, "YEAR", a, 0);
    return Int(d.year(), base::kYearWidth);
  });
  r.Register("MONTH", [](Args a) -> Result<Value> {
    VND_DATE_ARG(d, "MONTH", a, 0);
    return Int(d.month(), base::kDayMonthWidth);
  });
  r.Register("DAY", [](Args a) -> Result<Value> {
    VND_DATE_ARG(d, "DAY", a, 0);
    return Int(d.day(), base::kDayMonthWidth);
  });
  r.Register("DOW", [](Args a) -> Result<Value> {
    VND_DATE_ARG(d, "DOW", a, 0);
    return Int(d.dow(), base::kDayMonthWidth);
  });
  // The Portuguese names of the national settings; "" for the empty date.
  r.Register("CDOW", [](Args a) -> Result<Value> {
    VND_DATE_ARG(d, "CDOW", a, 0);
    return Value::Text(base::DayName(d.dow()));
  });
  r.Register("CMONTH", [](Args a) -> Result<Value> {
    VND_DATE_ARG(d, "CMONTH", a, 0);
    return Value::Text(base::MonthName(d.month()));
  });
}

void RegisterNumbers(Registry& r) {
  r.Register("ROUND", [](Args a) -> Result<Value> {
    VND_NUM_ARG(n, "ROUND", a, 0);
    VND_NUM_ARG(d, "ROUND", a, 1);
    int decimals =
        static_cast<int>(Within(d, kRoundFewestDecimals, kRoundMostDecimals));
    return Value::Number(base::Round(n, decimals), std::max(0, decimals));
  });
  r.Register("INT", [](Args a) -> Result<Value> {
    VND_NUM_ARG(n, "INT", a, 0);
    return Value::Number(base::Int(n), 0);
  });
  r.Register("ABS", [](Args a) -> Result<Value> {
    VND_NUM_ARG(n, "ABS", a, 0);
    const Value& v = Arg(a, 0);
    return Value::Number(std::fabs(n), v.width(), v.decimals());
  });
  // MOD(a, b): the result takes the sign of b; a zero b gives 0.
  r.Register("MOD", [](Args a) -> Result<Value> {
    VND_NUM_ARG(x, "MOD", a, 0);
    VND_NUM_ARG(y, "MOD", a, 1);
    int decimals = std::max(Arg(a, 0).decimals(), Arg(a, 1).decimals());
    if (y == 0) return Value::Number(0, decimals);
    double m = std::fmod(x, y);
    if (m != 0 && ((m < 0) != (y < 0))) m += y;
    return Value::Number(m, decimals);
  });
}

void RegisterGeneral(Registry& r) {
  r.Register("EMPTY", [](Args a) -> Result<Value> {
    return Value::Logical(IsEmpty(Arg(a, 0)));
  });
  // The evaluator compiles IIF( inline so that only the chosen branch is
  // evaluated; this routine serves calls that reach the registry directly.
  r.Register("IIF", [](Args a) -> Result<Value> {
    if (!Arg(a, 0).is_logical()) return ArgError("IIF", 0, "logical", Arg(a, 0));
    return Arg(a, 0).logical() ? Arg(a, 1) : Arg(a, 2);
  });
  // DESCEND: text byte-wise under the collation, numbers negated, dates as
  // the negated day number, logicals negated.
  r.Register("DESCEND", [](Args a) -> Result<Value> {
    const Value& v = Arg(a, 0);
    switch (v.type()) {
      case Type::kText: return Value::Text(base::Descend(v.text()));
      case Type::kNumber: return Value::Number(-v.number(), v.width(), v.decimals());
      case Type::kDate:
        return Value::Number(-static_cast<double>(v.date().julian()));
      case Type::kLogical: return Value::Logical(!v.logical());
      case Type::kNil: return Value();
      default: return ArgError("DESCEND", 0, "character, numeric, date or logical", v);
    }
  });
  r.Register("EVAL", [](Args a) -> Result<Value> {
    if (!Arg(a, 0).is_block()) return ArgError("EVAL", 0, "a code block", Arg(a, 0));
    Value block = Arg(a, 0);
    return CallBlock(block, a.size() > 1 ? a.subspan(1) : Args());
  });
  r.Register("VALTYPE", [](Args a) -> Result<Value> {
    return Value::Text(std::string(1, Arg(a, 0).TypeLetter()));
  });
  // TYPE(text): the type letter of the evaluated text; "UE" when it does
  // not compile, "U" when it cannot be evaluated (an undefined name ...).
  r.Register("TYPE", [](Args a) -> Result<Value> {
    VND_TEXT_ARG(s, "TYPE", a, 0);
    Result<Expression> e = Expression::Compile(s);
    if (!e.ok()) return Value::Text("UE");
    Result<Value> v = e->Evaluate();
    if (!v.ok()) return Value::Text("U");
    return Value::Text(std::string(1, v->TypeLetter()));
  });
}

}  // namespace

void RegisterBuiltins(Registry& registry) {
  RegisterText(registry);
  RegisterDates(registry);
  RegisterNumbers(registry);
  RegisterGeneral(registry);
}

}  // namespace vendarim::expr
