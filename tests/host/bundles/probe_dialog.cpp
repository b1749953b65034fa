// The probe's test dialog, made and run through the host's dialog, drawing
// and scale entries as the extension's setup dialog is: its own filter in
// front of the host's standard one, a plot whose range is dragged out with
// difference regions, a scale beside it, user items drawn by procedures.
// At the end it tells what the user did in one message (probe_scripts.h).
#include <cstdio>
#include <string>

#include "probe_host.h"
#include "probe_scripts.h"
#include "toolbox/dialogs.h"
#include "toolbox/quickdraw.h"

#if PROBE_KIND != PROBE_NO_MAIN1
namespace {

// State of one dialog run. The drawing procedures and the filter receive no context argument of
// their own, so they share it through gRun, which RunProbeDialog resets before each run.
struct ProbeRun {
  DialogRef dialog = nullptr;
  VXScaleRef scale = nullptr;
  ModalFilterUPP standard = nullptr;
  Rect plot{0, 0, 0, 0};
  Rect dragRect{0, 0, 0, 0};
  // Columns counted from the plot's left edge, both inclusive; -1 until something has been
  // dragged.
  int first = -1, last = -1;
  int doubles = 0;
  int filterCalls = 0;
};
ProbeRun gRun;

void DrawPlot(DialogRef d, SInt16 item) {
  Rect r = HOST(HostGetItemRect)(d, item);
  // White behind the plot, as the extension's plot has.
  RGBColor saved, back;
  GetBackColor(&back);
  BackColor(whiteColor);
  EraseRect(&r);
  RGBBackColor(&back);
  HOST(HostDrawInsetFrame)(&r, -7, 1);
  GetForeColor(&saved);
  HOST(HostSetPenColor)(101);
  MoveTo(r.left + 1, r.bottom - 2);
  LineTo(r.right - 2, r.top + 1);
  RGBForeColor(&saved);
  // The erase above wiped the selection too, so it is put back here; Drag inverts only differences
  // and relies on dragRect being what the screen shows.
  HOST(HostHiliteRect)(&gRun.dragRect);
}

void DrawScaleItem(DialogRef, SInt16) {
  if (gRun.scale) HOST(HostDrawScale)(gRun.scale, 1);
}

void DrawHelpItem(DialogRef d, SInt16 item) { HOST(HostUserItemProcOne)(d, item); }

void DrawFlagged(DialogRef d, SInt16 item) {
  Rect r = HOST(HostGetItemRect)(d, item);
  EraseRect(&r);
  HOST(HostDrawStringAt)
  (reinterpret_cast<ConstStr255Param>("\x07"
                                      "flagged"),
   r.left + 2, r.bottom - 4, 0);
  HOST(HostDrawIndicator)(8008, 1, r.right - 16, r.top, 1);
}

// Follows the mouse until the button is up, inverting only what changed between the last rectangle
// and the new one. Going from columns 30..50 to 30..60 inverts just 51..60. The first pass
// compares with the previous selection, so that one disappears without a separate erase.
void Drag(Point anchor) {
  Rect old = gRun.dragRect, rect = old;
  RgnHandle a = NewRgn(), b = NewRgn();
  do {
    Point m;
    HOST(HostTrackMouse)(-1.0, &m);
    // PinRect returns a packed point, v in the high word and h in the low, kept inside the plot
    // when the mouse leaves it.
    const SInt32 pinned = PinRect(&gRun.plot, m);
    m.v = static_cast<SInt16>(pinned >> 16);
    m.h = static_cast<SInt16>(pinned & 0xFFFF);
    Pt2Rect(m, anchor, &rect);
    rect.top = gRun.plot.top;
    rect.bottom = gRun.plot.bottom;
    // A Rect's right edge is exclusive. The extra column includes the one under the mouse and
    // keeps a click without movement from giving an empty range. With the plot at 20, dragging
    // from 30 to 50 gives right 51, first 10 and last 30.
    rect.right = static_cast<SInt16>(rect.right + 1);
    RectRgn(a, &rect);
    RectRgn(b, &old);
    XorRgn(a, b, a);
    HOST(HostHiliteRegion)(a);
    old = rect;
  } while (StillDown());
  gRun.dragRect = rect;
  gRun.first = rect.left - gRun.plot.left;
  gRun.last = rect.right - 1 - gRun.plot.left;
  DisposeRgn(a);
  DisposeRgn(b);
}

// Returning true ends the handling of an event here, with the item in hit; everything else goes on
// to the standard filter. The port is set first because GlobalToLocal and GetMouse work in the
// current port's coordinates.
Boolean Filter(DialogRef d, EventRecord* e, DialogItemIndex* hit) {
  ++gRun.filterCalls;
  SetPortDialogPort(d);
  if (e->what == mouseDown) {
    Point p = e->where;
    GlobalToLocal(&p);
    if (gRun.scale && HOST(HostScaleClick)(gRun.scale, e)) {
      *hit = kProbeScale;
      return true;
    }
    if (PtInRect(p, &gRun.plot)) {
      Drag(p);
      // Asked only after the drag has ended, so the second press of a double click also sets a new
      // range.
      if (HOST(HostIsDoubleClick)(e)) ++gRun.doubles;
      *hit = kProbePlot;
      return true;
    }
  } else if (e->what == nullEvent) {
    Point m;
    GetMouse(&m);
    SInt16 kind = gRun.scale ? HOST(HostScaleCursor)(m, gRun.scale) : 0;
    if (!kind && PtInRect(m, &gRun.plot)) kind = 2;
    // Item 0 reports a handled idle event that the loop in RunProbeDialog leaves out of its hits.
    if (kind) {
      HOST(HostSetCursorKind)(kind);
      *hit = 0;
      return true;
    }
  }
  return InvokeModalFilterUPP(d, e, hit, gRun.standard);
}

std::string TextOf(DialogRef d, SInt16 item) {
  const Str255Value t = HOST(HostGetItemText)(d, item);
  return std::string(reinterpret_cast<const char*>(t.text + 1), t.text[0]);
}

}  // namespace

int32_t RunProbeDialog(SInt16 channel) {
  HOST(HostBeginResources)(gProbeId);
  DialogRef d = HOST(HostGetNewDialog)(3610);
  if (d) HOST(HostAttachWindowHelp)
  (GetDialogWindow(d), reinterpret_cast<ConstStr255Param>("\x05Probe"), FOUR_CHAR_CODE('D', 'L', 'O', 'G'), 3610, 0, 8);
  HOST(HostEndResources)(gProbeId);
  if (!d) {
    Say("no dialog");
    return 0;
  }
  gRun = ProbeRun{};
  gRun.dialog = d;
  Str255Value text = HOST(HostGetItemText)(d, kProbeTitle);
  Str255 title;
  HOST(HostGetChannelTitle)(channel, title);
  HOST(HostSubstituteParamText)(text.text, title);
  HOST(HostSetItemText)(d, kProbeTitle, text.text);
  SetPortDialogPort(d);
  gRun.plot = HOST(HostGetItemRect)(d, kProbePlot);
  const Rect scaleRect = HOST(HostGetItemRect)(d, kProbeScale);
  gRun.scale = HOST(HostNewScale)(&scaleRect, 1.0, -1.0, 1, 1);
  HOST(HostSetItemDrawProc)(d, kProbePlot, DrawPlot);
  HOST(HostSetItemDrawProc)(d, kProbeScale, DrawScaleItem);
  HOST(HostSetItemDrawProc)(d, kProbeHelp, DrawHelpItem);
  HOST(HostSetItemDrawProc)(d, kProbeFlagged, DrawFlagged);
  HOST(HostSetItemFlag)(d, kProbeFlagged, 1);
  HOST(HostSetItemFlag)(d, kProbeRadioB, 1);
  gRun.standard = reinterpret_cast<ModalFilterUPP>(static_cast<intptr_t>(HOST(HostGetInfo)(201)));
  ModalFilterUPP filter = NewModalFilterUPP(Filter);
  HOST(HostBeginModal)(d);
  std::string hits;
  SInt16 hit = 0;
  do {
    hit = 0;
    HOST(HostModalDialog)(filter, &hit);
    if (hit) hits += (hits.empty() ? "" : ",") + std::to_string(hit);
    if (hit == kProbeNoOk) HOST(HostEnableItem)(d, kProbeOk, !HOST(HostGetItemValue)(d, kProbeNoOk));
  } while (hit != kProbeOk && hit != kProbeCancel);
  DisposeModalFilterUPP(filter);
  double upper = 0, lower = 0;
  HOST(HostGetScaleRange)(gRun.scale, &upper, &lower);
  char summary[256];
  std::snprintf(summary, sizeof summary,
                "hit %d; text '%s'; check %d; radio %d %d; popup %d; numeric %d; range %d..%d; doubles %d; "
                "scale %.4f..%.4f; filter %d; hits %s",
                hit, TextOf(d, kProbeEdit).c_str(), HOST(HostGetItemValue)(d, kProbeNoOk),
                HOST(HostGetItemValue)(d, kProbeRadioA), HOST(HostGetItemValue)(d, kProbeRadioB),
                HOST(HostGetItemValue)(d, kProbePopup), HOST(HostGetItemValue)(d, kProbeNumeric), gRun.first, gRun.last,
                gRun.doubles, upper, lower, gRun.filterCalls, hits.c_str());
  HOST(HostEndModal)(d);
  DisposeDialog(d);
  HOST(HostDisposeScale)(gRun.scale);
  Say(summary);
  return hit == kProbeOk;
}
#endif
