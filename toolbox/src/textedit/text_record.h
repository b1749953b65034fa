// The structure behind TEHandle, for the TextEdit files and the Dialog
// Manager, which gives each editable text item one record.
#ifndef TOOLBOX_TEXTEDIT_TEXT_RECORD_H
#define TOOLBOX_TEXTEDIT_TEXT_RECORD_H

#include <stdint.h>

#include <string>

#include "toolbox/textedit.h"

namespace tb {

constexpr size_t kMaxEditBytes = 255;  // what a Str255 can give back

struct TextRecord {
  TERec rec{};
  TEPtr master = &rec;  // &master is the TEHandle
  std::string text;     // MacRoman; rec.hText leads here
  Ptr textPtr = nullptr;
  // The selection's end that moves when it is extended; the other end is
  // the anchor.
  SInt16 anchor = 0;
  SInt16 active = 0;
  bool dimmed = false;  // drawn as a disabled field
};

// The record behind a handle TENew made; NULL for anything else.
TextRecord* RecordOf(TEHandle hTE);
inline TEHandle HandleOf(TextRecord* r) { return &r->master; }
// A record drawing in `port`, whatever port is current.
TEHandle NewTextRecord(GrafPtr port, const Rect& view, SInt16 font, SInt16 size);

// Text geometry in the record's font: the pixel column of the gap before
// byte `offset`, and the gap nearest to column h.
int32_t OffsetToColumn(TextRecord* r, int32_t offset);
SInt16 ColumnToOffset(TextRecord* r, int32_t h);

// Changes of the text and the selection. Each keeps hText, teLength, the
// sideways scroll and the caret in step, shows the caret, and redraws.
void ReplaceSelection(TextRecord* r, const std::string& bytes);
// anchor and active are clamped to the text.
void Select(TextRecord* r, int32_t anchor, int32_t active);
void Redraw(TextRecord* r);
// A click already known to be a double click (or not), for callers that
// judge it from the event (the Dialog Manager).
void Click(TextRecord* r, Point pt, bool extend, bool isDouble);

// The clipboard all records share.
void SetScrap(const std::string& bytes);
const std::string& ScrapBytes();

}  // namespace tb

#endif
