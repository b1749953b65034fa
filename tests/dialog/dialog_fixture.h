// The setup dialog's procedures against the tests' own host table: a real
// toolbox dialog window to draw into (so pixels can be checked), a working
// record of the tests' own, and host drawing, scale and formatting entries
// that draw with QuickDraw the way a host would.
#ifndef TESTS_DIALOG_DIALOG_FIXTURE_H
#define TESTS_DIALOG_DIALOG_FIXTURE_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dialog/setup_state.h"
#include "extension_fixture.h"

// 0xRRGGBB of the host's pen colours: the grid, and the trace of channel n.
constexpr UInt32 kGridRgb = 0xC0C0C0;
UInt32 TraceRgb(int channel);

// The values of a scale the host would have: the mapping and labels that
// HostGetScaleMapping answers, the range, and the axis point.
struct FakeScale {
  double offset = 0.0;     // pixel row of value 0
  double factor = -100.0;  // pixels per value
  double firstLabel = -0.5;
  double labelInterval = 0.25;
  double upper = 0.9765625;
  double lower = -0.9765625;
  SInt16 axisH = 0;
};

class DialogTest : public ExtensionTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A dialog window of the toolbox, its refCon the working record; active
  // (hilited) and its port current, with a white background.
  void OpenWindow(const Rect& bounds = Rect{40, 40, 500, 700});
  // The working record with the first values the opening gives it, for an
  // instance of `channel` with default settings in a locked working copy.
  void NewState(SInt16 channel = 1);
  // A working record for `channel` hung on a new window, with the plot at
  // {40, 10, 200, 310} (300 pixels wide), the marker column beside it and
  // the two readouts below, their text boxes set up as the opening does.
  void OpenLaidOut(SInt16 channel = 1);
  // A preview of the given source values (and the copy's transform of them
  // as output values), previewCount points.
  void SetPreview(const std::vector<float>& raw, bool withComputed = true);
  // Blocks for the store: an empty block 0 (block 0 means "no block"), then
  // `count` blocks of `length` ticks from tick 0 with channel `channel`
  // recorded as f(tick).
  void AddStoreBlocks(int count, SInt16 length, int channel, const std::function<float(SInt32)>& f);
  // The host's selection from start to end (not included); end == start is
  // a point, and valid false means no selection at all.
  void SelectTicks(SInt32 start, SInt32 end, bool valid = true);

  // ---- pixels of the dialog's window port ----------------------------------
  UInt32 At(int x, int y) const;  // local coordinates
  // Pixels that differ from `rgb` inside r.
  int CountNot(UInt32 rgb, const Rect& r) const;
  int Count(UInt32 rgb, const Rect& r) const;
  // The bounding box of pixels inside r that differ from `background`.
  Rect InkBounds(const Rect& r, UInt32 background) const;
  // Every pixel of the window as it is now, to compare with later.
  std::vector<UInt32> Pixels() const;
  // Pixels outside `inside` that differ between two pictures.
  int ChangedOutside(const std::vector<UInt32>& before, const Rect& inside) const;

  // Texts the host was asked to draw, taken during the call: the buffers
  // are the extension's and live only for the call.
  struct DrawnText {
    std::string text;
    Rect rect;    // HostDrawStringInRect
    SInt16 h, v;  // HostDrawStringAt
    SInt16 justification;
  };
  std::vector<DrawnText> drawnTexts;

  DialogRef dialog = nullptr;
  WindowRef window = nullptr;
  std::unique_ptr<SetupDialogState> owned;
  SetupDialogState* state = nullptr;
  InstanceRef instance = nullptr;

  std::map<SInt16, Rect> itemRects;
  FakeScale scale;
  VXScaleRef scaleRef = reinterpret_cast<VXScaleRef>(static_cast<std::uintptr_t>(0x5CA1E000u));

  SelectionRecord selection{};
};

// Rects compare and print in expectations.
inline bool operator==(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
inline bool operator!=(const Rect& a, const Rect& b) { return !(a == b); }
void PrintTo(const Rect& r, std::ostream* os);

#endif
