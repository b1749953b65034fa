// Edit records: their life, text, selection, focus, caret blinking and the
// process-wide clipboard.
#include <algorithm>
#include <new>
#include <vector>

#include "hostcontrol/main_thread.h"
#include "quickdraw/port.h"
#include "textedit/text_record.h"
#include "toolbox/events.h"

namespace tb {
namespace {

// The list of live records, against which RecordOf checks each handle. Every use passes the
// main-thread check first.
std::vector<TextRecord*>& Records() {
  CheckMainThread("TextEdit");
  static std::vector<TextRecord*> records;
  return records;
}

struct Scrap {
  std::string bytes;
  Ptr pointer = nullptr;
};

Scrap& TheScrap() {
  static Scrap scrap;
  return scrap;
}

// Must follow each change of text, since the string's buffer may move and teLength would be out of
// date. hText itself always points at textPtr; for empty text it is textPtr that is null.
void SyncText(TextRecord* r) {
  r->textPtr = r->text.empty() ? nullptr : &r->text[0];
  r->rec.hText = &r->textPtr;
  r->rec.teLength = SInt16(r->text.size());
}

}  // namespace

// The handle is only compared, not dereferenced, so one that belongs to no listed record gives
// null.
TextRecord* RecordOf(TEHandle hTE) {
  if (!hTE) return nullptr;
  const std::vector<TextRecord*>& all = Records();
  for (TextRecord* r : all)
    if (HandleOf(r) == hTE) return r;
  return nullptr;
}

TEHandle NewTextRecord(GrafPtr port, const Rect& view, SInt16 font, SInt16 size) {
  TextRecord* r = new (std::nothrow) TextRecord;
  if (!r) return nullptr;
  try {
    // Editing holds the text to kMaxEditBytes, so this one reservation covers later changes.
    r->text.reserve(kMaxEditBytes);
    Records().push_back(r);
  } catch (const std::bad_alloc&) {
    // If the reservation or the push throws, the record is not in the list, so deleting it leaves
    // no dangling entry.
    delete r;
    return nullptr;
  }
  TERec& t = r->rec;
  t.viewRect = view;
  t.destRect = view;
  t.txFont = font;
  t.txSize = size;
  t.txMode = srcOr;
  t.crOnly = -1;
  t.inPort = port;
  t.just = teJustLeft;
  SyncText(r);
  // Select also redraws, so view, font, port and text pointers must be set by now.
  Select(r, 0, 0);
  return HandleOf(r);
}

void SetScrap(const std::string& bytes) {
  Scrap& s = TheScrap();
  s.bytes = bytes;
  // Refreshed after the assignment, which may move the string's buffer.
  s.pointer = s.bytes.empty() ? nullptr : &s.bytes[0];
}

const std::string& ScrapBytes() { return TheScrap().bytes; }

void ReplaceSelection(TextRecord* r, const std::string& bytes) {
  const size_t start = size_t(r->rec.selStart), end = size_t(r->rec.selEnd);
  // The selected bytes count as free: 250 bytes with 10 selected leave 255 - 240 = 15, so of 20
  // new bytes the first 15 are kept. The unsigned subtraction relies on the text never exceeding
  // the limit.
  const size_t room = kMaxEditBytes - (r->text.size() - (end - start));
  const std::string kept = bytes.substr(0, std::min(room, bytes.size()));
  r->text.replace(start, end - start, kept);
  SyncText(r);
  // The caret lands behind what was really inserted: start 3 and 2 bytes kept give 5.
  const int32_t caret = int32_t(start + kept.size());
  Select(r, caret, caret);
}

}  // namespace tb

using tb::RecordOf;
using tb::TextRecord;

TB_EXTERN_C_BEGIN

TEHandle TENew(const Rect* destRect, const Rect* viewRect) {
  GrafPtr port = tb::CurrentPort();
  if (!port || !viewRect) return nullptr;
  TEHandle h = tb::NewTextRecord(port, *viewRect, port->txFont, port->txSize);
  // Set after the first drawing. At the next redraw its left edge serves as the starting scroll,
  // and KeepInView then replaces the rectangle.
  if (h && destRect) (*h)->destRect = *destRect;
  return h;
}

void TEDispose(TEHandle hTE) {
  TextRecord* r = RecordOf(hTE);
  if (!r) return;
  std::vector<TextRecord*>& all = tb::Records();
  // find cannot miss, as RecordOf took r from this same list. The entry goes before the record is
  // deleted, so no lookup meets a freed pointer.
  all.erase(std::find(all.begin(), all.end(), r));
  delete r;
}

void TESetText(const void* text, SInt32 length, TEHandle hTE) {
  TextRecord* r = RecordOf(hTE);
  if (!r) return;
  // Null text or a length of 0 or less empties the record; 300 bytes are cut to 255.
  const size_t n = text && length > 0 ? std::min(size_t(length), tb::kMaxEditBytes) : 0;
  r->text.assign(static_cast<const char*>(text ? text : ""), n);
  tb::SyncText(r);
  tb::Select(r, SInt32(n), SInt32(n));
}

// The handle points into the record and is valid only until TEDispose. For empty text it is not
// null, but the pointer it leads to is.
CharsHandle TEGetText(TEHandle hTE) {
  TextRecord* r = RecordOf(hTE);
  return r ? &r->textPtr : nullptr;
}

void TESetSelect(SInt32 selStart, SInt32 selEnd, TEHandle hTE) {
  if (TextRecord* r = RecordOf(hTE)) tb::Select(r, selStart, selEnd);
}

void TEActivate(TEHandle hTE) {
  TextRecord* r = RecordOf(hTE);
  if (!r || r->rec.active) return;
  r->rec.active = 1;
  r->rec.caretState = 1;
  r->rec.caretTime = SInt32(TickCount());
  tb::Redraw(r);
}

// The selection offsets are kept, so TEActivate shows the same selection again.
void TEDeactivate(TEHandle hTE) {
  TextRecord* r = RecordOf(hTE);
  if (!r || !r->rec.active) return;
  r->rec.active = 0;
  r->rec.caretState = 0;
  tb::Redraw(r);
}

void TEIdle(TEHandle hTE) {
  TextRecord* r = RecordOf(hTE);
  if (!r || !r->rec.active) return;
  const UInt32 now = TickCount();
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ticks.
  if (now - UInt32(r->rec.caretTime) < GetCaretTime()) return;
  r->rec.caretTime = SInt32(now);
  r->rec.caretState = r->rec.caretState ? 0 : 1;
  tb::Redraw(r);
}

SInt32 TEGetScrapLength(void) { return SInt32(tb::ScrapBytes().size()); }

// The same handle each time, owned by the clipboard; SetScrap changes the pointer behind it, to
// null when the clipboard is empty.
Handle TEScrapHandle(void) { return &tb::TheScrap().pointer; }

TB_EXTERN_C_END
