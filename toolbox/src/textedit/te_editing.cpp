// What the user does to an edit record: the selection, keys, clicks and
// drags, and the clipboard commands.
#include <algorithm>

#include "events/input_state.h"
#include "textedit/text_record.h"
#include "toolbox/events.h"
#include "toolbox/quickdraw.h"

namespace tb {
namespace {

SInt16 Clamp(TextRecord* r, int32_t offset) {
  const int32_t n = int32_t(r->text.size());
  return SInt16(offset < 0 ? 0 : offset > n ? n : offset);
}

// Word characters, spaces, and the rest (each a word of its own).
int ClassOf(uint8_t c) {
  if (c == ' ' || c == '\t' || c == 0xCA) return 1;
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80) return 0;
  return 2;
}

// The word around offset: [first, last).
void WordAt(TextRecord* r, int32_t offset, int32_t* first, int32_t* last) {
  const int32_t n = int32_t(r->text.size());
  if (n == 0) {
    *first = *last = 0;
    return;
  }
  const int32_t at = offset >= n ? n - 1 : offset;
  const uint8_t* t = reinterpret_cast<const uint8_t*>(r->text.data());
  const int kind = ClassOf(t[at]);
  int32_t a = at, b = at + 1;
  if (kind != 2) {
    while (a > 0 && ClassOf(t[a - 1]) == kind) --a;
    while (b < n && ClassOf(t[b]) == kind) ++b;
  }
  *first = a;
  *last = b;
}

// The selection's moving end goes to `to`; without extend the anchor
// comes along.
void MoveTo(TextRecord* r, int32_t to, bool extend) { Select(r, extend ? r->anchor : to, to); }

bool Command(TextRecord* r, uint8_t c) {
  const TEHandle h = HandleOf(r);
  switch (c | 0x20) {
    case 'x':
      TECut(h);
      return true;
    case 'c':
      TECopy(h);
      return true;
    case 'v':
      TEPaste(h);
      return true;
    case 'a':
      Select(r, 0, int32_t(r->text.size()));
      return true;
    default:
      return false;
  }
}

}  // namespace

void Select(TextRecord* r, int32_t anchor, int32_t active) {
  r->anchor = Clamp(r, anchor == 32767 ? int32_t(r->text.size()) : anchor);
  r->active = Clamp(r, active == 32767 ? int32_t(r->text.size()) : active);
  r->rec.selStart = std::min(r->anchor, r->active);
  r->rec.selEnd = std::max(r->anchor, r->active);
  // A change of the selection shows the caret at once, as typing does.
  r->rec.caretState = r->rec.active ? 1 : 0;
  r->rec.caretTime = SInt32(TickCount());
  Redraw(r);
}

void Click(TextRecord* r, Point pt, bool extend, bool isDouble) {
  const SInt16 at = ColumnToOffset(r, pt.h);
  int32_t wordFirst = at, wordLast = at;
  if (isDouble) {
    WordAt(r, at, &wordFirst, &wordLast);
    Select(r, wordFirst, wordLast);
  } else {
    MoveTo(r, at, extend);
  }
  const SInt16 anchor = r->anchor;
  // Follow the mouse while the button is down; the polls of GetMouse and
  // StillDown are what move it.
  GrafPtr saved;
  GetPort(&saved);
  SetPort(r->rec.inPort);
  Point p = pt;
  for (bool down = ButtonIsDown(); down;) {
    down = StillDown();  // the poll that moves the mouse
    p = GlobalMouse();   // after the release: where it happened
    GlobalToLocal(&p);
    const SInt16 to = ColumnToOffset(r, p.h);
    if (isDouble) {
      // A double click drags out whole words.
      int32_t f, l;
      WordAt(r, to, &f, &l);
      if (to < wordFirst)
        Select(r, wordLast, f);
      else
        Select(r, wordFirst, std::max<int32_t>(l, wordLast));
    } else if (to != r->active) {
      Select(r, anchor, to);
    }
  }
  SetPort(saved);
  r->rec.clickTime = SInt32(TickCount());
  r->rec.clickLoc = at;
}

}  // namespace tb

using tb::RecordOf;
using tb::TextRecord;

TB_EXTERN_C_BEGIN

Boolean TBTEKeyWithModifiers(SInt16 key, EventModifiers modifiers, TEHandle hTE) {
  TextRecord* r = RecordOf(hTE);
  if (!r) return false;
  const uint8_t c = uint8_t(key & 0xFF);
  if (modifiers & cmdKey) return tb::Command(r, c);
  const bool extend = (modifiers & shiftKey) != 0;
  const bool hasSelection = r->rec.selStart != r->rec.selEnd;
  switch (c) {
    case kLeftArrowCharCode:
      if (!extend && hasSelection)
        tb::MoveTo(r, r->rec.selStart, false);
      else
        tb::MoveTo(r, r->active - 1, extend);
      return true;
    case kRightArrowCharCode:
      if (!extend && hasSelection)
        tb::MoveTo(r, r->rec.selEnd, false);
      else
        tb::MoveTo(r, r->active + 1, extend);
      return true;
    case kHomeCharCode:
      tb::MoveTo(r, 0, extend);
      return true;
    case kEndCharCode:
      tb::MoveTo(r, int32_t(r->text.size()), extend);
      return true;
    case kBackspaceCharCode:
      if (!hasSelection && r->rec.selStart > 0) tb::Select(r, r->rec.selStart - 1, r->rec.selEnd);
      tb::ReplaceSelection(r, std::string());
      return true;
    case kDeleteCharCode:
      if (!hasSelection) tb::Select(r, r->rec.selStart, r->rec.selEnd + 1);
      tb::ReplaceSelection(r, std::string());
      return true;
    default:
      if (c < 0x20) return false;  // Return, Enter, Tab, Escape and the other controls
      tb::ReplaceSelection(r, std::string(1, char(c)));
      return true;
  }
}

void TEKey(SInt16 key, TEHandle hTE) { TBTEKeyWithModifiers(key, 0, hTE); }

void TEClick(Point pt, Boolean fExtend, TEHandle hTE) {
  TextRecord* r = RecordOf(hTE);
  if (!r) return;
  const UInt32 since = TickCount() - UInt32(r->rec.clickTime);
  const bool isDouble =
      !fExtend && r->rec.clickTime != 0 && since <= GetDblTime() && r->rec.clickLoc == tb::ColumnToOffset(r, pt.h);
  tb::Click(r, pt, fExtend != 0, isDouble);
}

void TECopy(TEHandle hTE) {
  TextRecord* r = RecordOf(hTE);
  if (!r || r->rec.selStart == r->rec.selEnd) return;
  tb::SetScrap(r->text.substr(size_t(r->rec.selStart), size_t(r->rec.selEnd - r->rec.selStart)));
}

void TECut(TEHandle hTE) {
  TextRecord* r = RecordOf(hTE);
  if (!r || r->rec.selStart == r->rec.selEnd) return;
  TECopy(hTE);
  tb::ReplaceSelection(r, std::string());
}

void TEPaste(TEHandle hTE) {
  TextRecord* r = RecordOf(hTE);
  if (!r) return;
  // One line: line breaks and other controls on the clipboard are left out.
  std::string bytes;
  for (char ch : tb::ScrapBytes())
    if (uint8_t(ch) >= 0x20) bytes += ch;
  tb::ReplaceSelection(r, bytes);
}

void TEDelete(TEHandle hTE) {
  TextRecord* r = RecordOf(hTE);
  if (r && r->rec.selStart != r->rec.selEnd) tb::ReplaceSelection(r, std::string());
}

void TEInsert(const void* text, SInt32 length, TEHandle hTE) {
  TextRecord* r = RecordOf(hTE);
  if (!r || !text || length <= 0) return;
  const SInt16 start = r->rec.selStart, end = r->rec.selEnd;
  tb::Select(r, start, start);
  const size_t before = r->text.size();
  tb::ReplaceSelection(r, std::string(static_cast<const char*>(text), size_t(length)));
  const int32_t added = int32_t(r->text.size() - before);
  tb::Select(r, start + added, end + added);
}

TB_EXTERN_C_END
