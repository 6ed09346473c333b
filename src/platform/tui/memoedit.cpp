/*
 * Runs an editor for a multi-line text inside a screen rectangle. The text is kept as paragraphs
 * split at hard line ends, and each paragraph is cut into display lines (Line records holding a
 * start and a length) by Wrap after every edit. The cursor is stored as a paragraph index and a
 * byte offset, and its display line and column are worked out from those when needed. Run draws
 * the text, passes idle and unhandled keys to the user routine, and sends keys to Act until Esc or
 * a save key. Text rebuilds the result, putting soft returns at the wrap points.
 */
#include "tui/memoedit.h"

#include <algorithm>
#include <vector>

#include "term/keys.h"
#include "term/terminal.h"
#include "tui/read.h"

namespace vendarim::tui {

namespace {

// The text as paragraphs (hard lines) and its wrapped display lines.
class MemoEditor {
 public:
  MemoEditor(std::string_view text, int top, int left, int bottom, int right,
             const MemoOptions& o)
      : top_(top), left_(left), rows_(std::max(bottom - top + 1, 1)),
        cols_(std::max(right - left + 1, 1)), opt_(o) {
    // A line_length of 0 or less falls back to the rectangle's width; cols_ is already at least 1.
    width_ = o.line_length > 0 ? o.line_length : cols_;
    // Parse always leaves at least one paragraph, and Wrap gives each paragraph at least one line,
    // so lines_ is never empty and the lookups into lines_[CursorLine()] stay in range.
    Parse(text);
    Wrap();
  }

  MemoResult Run(std::string_view original) {
    term::Keyboard& kb = term::TheKeyboard();
    if (opt_.routine) {
      // The init calls stop at the first 0 answer or after 32 rounds. Any answer other than
      // kMemoIgnore is acted on as a key, for example Ins to turn insert mode off.
      for (int i = 0; i < 32; ++i) {
        int r = CallRoutine(MemoMode::kInit);
        if (r == kMemoDefault) break;
        if (r != kMemoIgnore) Act(r);
      }
    }
    for (;;) {
      Draw();
      // The idle call is made only when no key is pending. Drawing again afterwards puts the
      // cursor back in the editor after the routine has written to the screen.
      if (opt_.routine && kb.NextKey() == 0) {
        CallRoutine(MemoMode::kIdle);
        Draw();
      }
      int key = kb.Inkey(0.0);
      if (key == 0) continue;
      // Keys the editor handles never reach the routine. The routine only sees the rest: Esc,
      // Ctrl+W, Alt and function keys, and printable keys when the editor is read-only.
      if (Handles(key)) {
        Act(key);
        continue;
      }
      int act = key;
      if (opt_.routine) {
        // changed_ is set by Edited and never cleared, so kKeyChanged means that some edit
        // happened during this call.
        int r = CallRoutine(changed_ ? MemoMode::kKeyChanged
                                     : MemoMode::kKeyUnchanged);
        if (r == kMemoIgnore) continue;
        // The substitute replaces the key for the checks below. An answer of Alt+W to Alt+S makes
        // the editor save and end.
        if (r != kMemoDefault) act = r;
      }
      if (act == term::kKeyEsc) {
        // Esc returns the caller's text, not the edited paragraphs, with saved false.
        return {std::string(original), false, {}};
      }
      if (act == term::kKeyCtrlW || act == term::kKeyAltW) {
        std::vector<size_t> soft;
        std::string text = Text(&soft);
        return {std::move(text), true, std::move(soft)};
      }
      // A key the editor still does not handle is dropped.
      if (Handles(act)) Act(act);
    }
  }

  // Paragraphs are joined with CR LF. With wrap on, the display lines of one paragraph are joined
  // with kSoftReturn followed by LF, and soft collects the offset of each such byte. For example,
  // "the quick brown fox jumps" at width 10 gives "the quick", SR LF, "brown fox", SR LF, "jumps",
  // with offsets 9 and 20.
  std::string Text(std::vector<size_t>* soft = nullptr) const {
    std::string out;
    for (size_t p = 0; p < paras_.size(); ++p) {
      if (p) out += "\r\n";
      if (!opt_.word_wrap) {
        out += paras_[p];
        continue;
      }
      bool first = true;
      for (const Line& l : lines_) {
        if (l.para != static_cast<int>(p)) continue;
        if (!first) {
          if (soft != nullptr) soft->push_back(out.size());
          out += std::string(1, kSoftReturn) + "\n";
        }
        std::string piece = paras_[p].substr(l.start, l.length);
        // A break at a blank: the soft return stands for the blank.
        if (l.soft && !piece.empty() && piece.back() == ' ') piece.pop_back();
        out += piece;
        first = false;
      }
    }
    return out;
  }

  bool changed() const { return changed_; }

 private:
  // A display line is the slice [start, start+length) of paragraph para. soft is true for every
  // line of a paragraph except its last.
  struct Line {
    int para;
    int start;
    int length;
    bool soft;  // ends at a wrap point
  };

  // CR LF and a lone LF end a paragraph. A kSoftReturn that is not followed by LF, and a lone CR,
  // are kept as ordinary bytes. A trailing CR LF yields a last, empty paragraph.
  void Parse(std::string_view text) {
    paras_.clear();
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (c == kSoftReturn && i + 1 < text.size() && text[i + 1] == '\n') {
        // A blank is added only when there is text before the soft return and that text does not
        // already end in a blank. So "aaaa" SR LF "bbbb" becomes "aaaa bbbb".
        if (!cur.empty() && cur.back() != ' ') cur.push_back(' ');
        ++i;
      } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        paras_.push_back(cur);
        cur.clear();
        ++i;
      } else if (c == '\n') {
        paras_.push_back(cur);
        cur.clear();
      } else {
        cur.push_back(c);
      }
    }
    paras_.push_back(cur);
  }

  // While more than width_ bytes remain, the last blank in the next width_ bytes is searched for;
  // index start itself is skipped, so a line is never empty. The cut falls just after that blank,
  // or after exactly width_ bytes when there is none. For "the quick brown fox jumps" at width 10,
  // the blanks at 9 and 19 give cuts at 10 and 20, and "jumps" is left over.
  void Wrap() {
    lines_.clear();
    for (int p = 0; p < static_cast<int>(paras_.size()); ++p) {
      const std::string& t = paras_[p];
      int start = 0;
      int n = static_cast<int>(t.size());
      if (opt_.word_wrap) {
        while (n - start > width_) {
          int cut = -1;
          for (int i = start + width_ - 1; i > start; --i) {
            if (t[i] == ' ') {
              cut = i + 1;
              break;
            }
          }
          if (cut < 0) cut = start + width_;
          lines_.push_back({p, start, cut - start, true});
          start = cut;
        }
      }
      // With wrap off this last line is the whole paragraph. An empty paragraph still gets a line
      // of length zero.
      lines_.push_back({p, start, n - start, false});
    }
  }

  // Display line of the cursor.
  int CursorLine() const {
    int best = 0;
    for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
      const Line& l = lines_[i];
      if (l.para != para_) continue;
      best = i;
      if (offset_ < l.start + l.length || !l.soft) {
        if (offset_ >= l.start) return i;
      }
    }
    return best;
  }

  int CursorCol() const { return offset_ - lines_[CursorLine()].start; }

  // Both arguments are clamped. On a soft line the last allowed column is length-1, because offset
  // start+length would be shown on the next line. A column of 1 << 20 therefore means the end of
  // the line.
  void GotoLine(int line, int col) {
    line = std::clamp(line, 0, static_cast<int>(lines_.size()) - 1);
    const Line& l = lines_[line];
    int max = l.soft ? std::max(l.length - 1, 0) : l.length;
    para_ = l.para;
    offset_ = l.start + std::clamp(col, 0, max);
  }

  int CallRoutine(MemoMode mode) {
    // The line is passed 1-based and the column 0-based, both as the text is shown.
    return opt_.routine(mode, CursorLine() + 1, CursorCol());
  }

  static bool IsPrintable(int key) { return key >= 32 && key <= 255; }

  // Moving keys work even when the text is read-only. Editing keys and printable bytes count as
  // handled only when the text is editable.
  bool Handles(int key) const {
    switch (key) {
      case term::kKeyUp: case term::kKeyDown: case term::kKeyLeft:
      case term::kKeyRight: case term::kKeyHome: case term::kKeyEnd:
      case term::kKeyPgUp: case term::kKeyPgDn: case term::kKeyCtrlPgUp:
      case term::kKeyCtrlPgDn:
        return true;
      case term::kKeyIns: case term::kKeyEnter: case term::kKeyBackspace:
      case term::kKeyDel: case term::kKeyCtrlY: case term::kKeyTab:
        return opt_.editable;
      default:
        return opt_.editable && IsPrintable(key);
    }
  }

  // line and col are taken from the cursor as it is on entry. Every edit ends in Edited, which
  // wraps the text again before CursorLine is used next.
  void Act(int key) {
    std::string& p = paras_[para_];
    int line = CursorLine();
    int col = CursorCol();
    switch (key) {
      case term::kKeyUp: GotoLine(line - 1, col); break;
      case term::kKeyDown: GotoLine(line + 1, col); break;
      case term::kKeyPgUp: GotoLine(line - rows_, col); break;
      case term::kKeyPgDn: GotoLine(line + rows_, col); break;
      case term::kKeyCtrlPgUp: GotoLine(0, 0); break;
      case term::kKeyCtrlPgDn:
        GotoLine(static_cast<int>(lines_.size()) - 1, 1 << 20);
        break;
      case term::kKeyHome: GotoLine(line, 0); break;
      case term::kKeyEnd: GotoLine(line, 1 << 20); break;
      // Left and Right change offset_ directly, by one byte, and cross paragraph ends. They can
      // reach the end of a soft line, which is then shown at the start of the next display line.
      case term::kKeyLeft:
        if (offset_ > 0) {
          --offset_;
        } else if (para_ > 0) {
          --para_;
          offset_ = static_cast<int>(paras_[para_].size());
        }
        break;
      case term::kKeyRight:
        if (offset_ < static_cast<int>(p.size())) {
          ++offset_;
        } else if (para_ + 1 < static_cast<int>(paras_.size())) {
          ++para_;
          offset_ = 0;
        }
        break;
      case term::kKeyIns:
        // The insert setting is shared through TheSettings, so the change lasts after the editor
        // returns.
        TheSettings().insert = !TheSettings().insert;
        break;
      case term::kKeyEnter: {
        // Enter splits the paragraph at the cursor, and the rest becomes a new paragraph just
        // after it.
        std::string rest = p.substr(offset_);
        p.erase(offset_);
        paras_.insert(paras_.begin() + para_ + 1, rest);
        ++para_;
        offset_ = 0;
        Edited();
        break;
      }
      case term::kKeyBackspace:
        if (offset_ > 0) {
          p.erase(offset_ - 1, 1);
          --offset_;
          Edited();
        } else if (para_ > 0) {
          // The join point is measured before the append, so the cursor lands where the two
          // paragraphs meet.
          offset_ = static_cast<int>(paras_[para_ - 1].size());
          paras_[para_ - 1] += p;
          paras_.erase(paras_.begin() + para_);
          --para_;
          Edited();
        }
        break;
      case term::kKeyDel:
        if (offset_ < static_cast<int>(p.size())) {
          p.erase(offset_, 1);
          Edited();
        } else if (para_ + 1 < static_cast<int>(paras_.size())) {
          p += paras_[para_ + 1];
          paras_.erase(paras_.begin() + para_ + 1);
          Edited();
        }
        break;
      case term::kKeyCtrlY:
        // Ctrl+Y removes the whole paragraph, not only one display line. The last paragraph is
        // emptied instead, so paras_ never becomes empty.
        if (paras_.size() > 1) {
          paras_.erase(paras_.begin() + para_);
          para_ = std::min(para_, static_cast<int>(paras_.size()) - 1);
        } else {
          paras_[0].clear();
        }
        offset_ = 0;
        Edited();
        break;
      case term::kKeyTab: {
        int tab = std::max(opt_.tab_size, 1);
        // Tab stops are counted from the display column, not from the paragraph offset. With a tab
        // size of 4 and the cursor at column 6, 2 blanks are inserted.
        int n = tab - col % tab;
        p.insert(offset_, std::string(n, ' '));
        offset_ += n;
        Edited();
        break;
      }
      default:
        if (IsPrintable(key)) {
          char c = static_cast<char>(key);
          // In overwrite mode a byte at the end of the paragraph is still appended.
          if (TheSettings().insert || offset_ >= static_cast<int>(p.size())) {
            p.insert(p.begin() + offset_, c);
          } else {
            p[offset_] = c;
          }
          ++offset_;
          Edited();
        }
        break;
    }
  }

  void Edited() {
    changed_ = true;
    Wrap();
  }

  // Drawing scrolls first_ so the cursor line falls within rows_. With wrap off it also scrolls
  // hscroll_ so the cursor column falls within cols_. Every row is padded to the full width, so
  // nothing left over from an earlier frame stays visible.
  void Draw() {
    term::Screen& s = term::TheScreen();
    int line = CursorLine();
    int col = CursorCol();
    if (line < first_) first_ = line;
    if (line >= first_ + rows_) first_ = line - rows_ + 1;
    if (opt_.word_wrap) {
      // Wrapped lines fit; only the cursor after a full line passes the edge.
      hscroll_ = 0;
      col = std::min(col, cols_ - 1);
    } else {
      if (col < hscroll_) hscroll_ = col;
      if (col >= hscroll_ + cols_) hscroll_ = col - cols_ + 1;
    }
    s.DispBegin();
    for (int r = 0; r < rows_; ++r) {
      int i = first_ + r;
      std::string text;
      if (i < static_cast<int>(lines_.size())) {
        const Line& l = lines_[i];
        text = paras_[l.para].substr(l.start, l.length);
        text = hscroll_ < static_cast<int>(text.size()) ? text.substr(hscroll_)
                                                         : std::string();
      }
      text.resize(cols_, ' ');
      s.Say(top_ + r, left_, text);
    }
    s.SetPos(top_ + line - first_, left_ + col - hscroll_);
    s.DispEnd();
  }

  int top_, left_, rows_, cols_;
  int width_ = 1;
  // opt_ is a reference to the caller's options, which MemoEdit keeps alive for the editor's whole
  // life.
  const MemoOptions& opt_;
  std::vector<std::string> paras_;
  std::vector<Line> lines_;
  // The cursor is a paragraph index and a byte offset into that paragraph. The offset may equal
  // the paragraph's size.
  int para_ = 0;
  int offset_ = 0;
  // first_ is the first display line shown. hscroll_ is the number of columns skipped, and it is
  // used only with wrap off.
  int first_ = 0;
  int hscroll_ = 0;
  bool changed_ = false;
};

}  // namespace

MemoResult MemoEdit(std::string_view text, int top, int left, int bottom,
                    int right, const MemoOptions& options) {
  MemoEditor editor(text, top, left, bottom, right, options);
  // The same text is passed on so Esc can return it unchanged.
  return editor.Run(text);
}

}  // namespace vendarim::tui
