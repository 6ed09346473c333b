// The window kit under the names evaluated text and the other modules call
// it by.

#include "ui/routine_args.h"
#include "ui/window_kit.h"

namespace vendarim::ui {

using expr::Args;
using expr::Value;

// Binds each kit routine to its system name. Every lambda reads its arguments by position and
// passes them in the order the header's C++ signature declares, so argument n of the evaluated
// call is parameter n of the routine.
void RegisterWindowKit(expr::Registry& registry) {
  registry.Register("TRJANELA", [](Args a) -> Result<Value> {
    // TrJanela's logical is the only result passed back from a drawing routine. The routines
    // without a result answer an empty Value, which the tests show as nil.
    return Value::Logical(TrJanela(ArgInt(a, 0), ArgInt(a, 1), ArgInt(a, 2), ArgInt(a, 3),
                                   ArgText(a, 4), ArgText(a, 5), ArgLogical(a, 6),
                                   ArgText(a, 7), ArgLogical(a, 8), ArgText(a, 9)));
  });
  registry.Register("TRSOMBRA", [](Args a) -> Result<Value> {
    TrSombra(ArgInt(a, 0), ArgInt(a, 1), ArgInt(a, 2), ArgInt(a, 3), ArgLogical(a, 4));
    return Value();
  });
  registry.Register("DESKBOXCOR", [](Args a) -> Result<Value> {
    DeskBoxCor(ArgInt(a, 0), ArgInt(a, 1), ArgInt(a, 2), ArgInt(a, 3), ArgText(a, 4),
               ArgText(a, 5));
    return Value();
  });
  registry.Register("WIN", [](Args a) -> Result<Value> {
    Win(ArgInt(a, 0), ArgInt(a, 1), ArgInt(a, 2), ArgInt(a, 3), ArgText(a, 4),
        ArgText(a, 5), ArgText(a, 6), ArgText(a, 7));
    return Value();
  });
  registry.Register("FRAMECOR", [](Args a) -> Result<Value> {
    // When the alignment is left out, the frame draws exactly as FrameCor(..., 1) does, which is
    // the header's left alignment.
    FrameCor(ArgInt(a, 0), ArgInt(a, 1), ArgInt(a, 2), ArgInt(a, 3), ArgText(a, 4),
             ArgInt(a, 5, 1), ArgText(a, 6), ArgText(a, 7), ArgText(a, 8));
    return Value();
  });
  registry.Register("MSGBOX", [](Args a) -> Result<Value> {
    const Value& text = expr::Arg(a, 0);
    // An array first argument makes a box of several lines. An element that is not text becomes an
    // empty line, so the box still has one line per element.
    if (text.is_array()) {
      std::vector<std::string> lines;
      for (const Value& v : text.array()) lines.push_back(v.is_text() ? v.text() : "");
      MsgBox(lines, ArgText(a, 1), ArgText(a, 2), ArgText(a, 3), ArgNumber(a, 4),
             ArgLogical(a, 5));
    } else {
      // Any other first argument is read as one text line.
      MsgBox(ArgText(a, 0), ArgText(a, 1), ArgText(a, 2), ArgText(a, 3), ArgNumber(a, 4),
             ArgLogical(a, 5));
    }
    return Value();
  });
  registry.Register("MSG", [](Args a) -> Result<Value> {
    return Value::Text(Msg(ArgText(a, 0), ArgText(a, 1)));
  });
  registry.Register("MSGRODA", [](Args a) -> Result<Value> {
    return Value::Logical(MsgRoda(ArgText(a, 0), ArgText(a, 1)));
  });
  registry.Register("MSGM", [](Args a) -> Result<Value> {
    MsgM(ArgText(a, 0));
    return Value();
  });
  registry.Register("RODANDO", [](Args) -> Result<Value> {
    Rodando();
    return Value();
  });
  registry.Register("MOVESTR", [](Args a) -> Result<Value> {
    MoveStr(ArgText(a, 0), ArgInt(a, 1), ArgInt(a, 2), ArgInt(a, 3), ArgNumber(a, 4));
    return Value();
  });
  registry.Register("HOTINKEY", [](Args a) -> Result<Value> {
    // If any argument is given, even 0, it goes to WaitKey(seconds). With none, PollKey takes only
    // a key already typed ahead and never waits. The answer is the key code, with 0 for none.
    int key = Given(a, 0) ? WaitKey(ArgNumber(a, 0)) : PollKey();
    return Value::Number(key);
  });
  registry.Register("RAN", [](Args a) -> Result<Value> {
    // A missing maximum reads as 100, and Ran itself also turns any maximum below 1 into 100.
    return Value::Number(Ran(ArgNumber(a, 0, 100)));
  });
  registry.Register("PRG", [](Args) -> Result<Value> { return Value::Text(Prg()); });
  // Answers nil and does nothing, whatever it is given.
  registry.Register("UNPLUGGED", [](Args) -> Result<Value> { return Value(); });
}

}  // namespace vendarim::ui
