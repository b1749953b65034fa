/*
 * Runs the dialog code under test against host entries that paint into a real window port, then
 * reads the pixels back. SetUp installs the entries, and they answer from the fixture's item
 * rectangles, scale and selection at the moment they are called. NewState builds the working
 * record and OpenWindow hangs it on a window; OpenLaidOut does both, in that order, and adds the
 * plot and the text boxes. Drawing can be checked through the recorded texts or through At, on
 * which the counting, bounding and comparing methods rest.
 */
#include "dialog_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "compute/transform.h"
#include "settings/channel_settings.h"
#include "toolbox/dialogs.h"
#include "toolbox/qdoffscreen.h"
#include "toolbox/textedit.h"

namespace {

// Multiplying by 0x101 repeats the byte in both halves of a 16-bit component, so 0xD0 becomes
// 0xD0D0 and 0xFF reaches the full 0xFFFF.
RGBColor Rgb(UInt32 rgb) {
  return RGBColor{static_cast<UInt16>(((rgb >> 16) & 0xFF) * 0x101), static_cast<UInt16>(((rgb >> 8) & 0xFF) * 0x101),
                  static_cast<UInt16>((rgb & 0xFF) * 0x101)};
}

// Pascal strings carry their length in byte 0 and have no terminator, so the length is taken from
// there and the characters start at p + 1.
std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p) + 1, p[0]); }

// Longer texts are cut at 255, the most a length byte can hold. The buffer needs room for the
// length byte as well as the characters.
void SetText(unsigned char* p, const std::string& text) {
  p[0] = static_cast<unsigned char>(std::min<std::size_t>(text.size(), 255));
  std::memcpy(p + 1, text.data(), p[0]);
}

std::string Number(double v, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  return buffer;
}

}  // namespace

UInt32 TraceRgb(int channel) {
  static const UInt32 kColours[] = {0xD02020, 0x2040D0, 0x20A040, 0xA020C0};
  // Four colours repeat: channel 1 takes index 0, channel 4 index 3, and channel 5 is back at
  // index 0.
  return kColours[(channel - 1) & 3];
}

void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{" << r.top << ", " << r.left << ", " << r.bottom << ", " << r.right << "}";
}

// The entries that capture `this` read the fixture's fields when called, so a test may change
// itemRects, scale or selection after SetUp and the next call sees the new values. The base class
// runs first, so these assignments are the ones that stay.
void DialogTest::SetUp() {
  ExtensionTest::SetUp();
  host.HostGetItemRect = [this](DialogRef, SInt16 item) {
    // An item the test has not placed answers with an empty rectangle instead of failing.
    auto found = itemRects.find(item);
    return found == itemRects.end() ? Rect{0, 0, 0, 0} : found->second;
  };
  host.HostSetPenColor = [](SInt16 colour) {
    // Pen colour 100 is the grid and 100 + n is channel n, so 101 gives 0xD02020.
    const RGBColor c = Rgb(colour == 100 ? kGridRgb : TraceRgb(colour - 100));
    RGBForeColor(&c);
  };
  host.HostHiliteRect = [](const Rect* r) { InvertRect(r); };
  host.HostHiliteRegion = [](RgnHandle region) { InvertRgn(region); };
  host.HostDrawInsetFrame = [](const Rect* r, SInt16, Boolean) { FrameRect(r); };
  // A 16 x 15 icon, top-left at (h, v).
  host.HostDrawIndicator = [](SInt16, SInt16, SInt16 h, SInt16 v, SInt16) {
    // A Rect lists top, left, bottom, right, so v comes before h: h = 5, v = 20 gives {20, 5, 35,
    // 21}.
    const Rect icon{v, h, static_cast<SInt16>(v + 15), static_cast<SInt16>(h + 16)};
    PaintRect(&icon);
  };
  host.HostDrawStringAt = [this](ConstStr255Param text, SInt16 h, SInt16 v, SInt16 just) {
    drawnTexts.push_back(DrawnText{Text(text), Rect{0, 0, 0, 0}, h, v, just});
    MoveTo(h, v);
    DrawString(text);
  };
  host.HostDrawStringInRect = [this](ConstStr255Param text, const Rect* r, SInt16 just) {
    drawnTexts.push_back(DrawnText{Text(text), *r, 0, 0, just});
    // The text is laid out flush left whatever `just` asks for; the requested justification is
    // only recorded, so tests must check it in drawnTexts and not in the pixels.
    TETextBox(text + 1, text[0], r, teJustLeft);
  };
  host.HostGetScaleMapping = [this](VXScaleRef, ScaleUnits* units, ScaleLabels* labels, double* offset,
                                    double* factor) {
    // Both records are cleared first, so fields the fake scale does not supply read as zero and
    // not as whatever the caller's memory held.
    std::memset(units, 0, sizeof *units);
    std::memset(labels, 0, sizeof *labels);
    labels->firstLabel = scale.firstLabel;
    labels->labelInterval = scale.labelInterval;
    *offset = scale.offset;
    *factor = scale.factor;
  };
  host.HostGetScaleRange = [this](VXScaleRef, double* upper, double* lower) {
    *upper = scale.upper;
    *lower = scale.lower;
  };
  host.HostGetScaleAxisPoint = [this](VXScaleRef) {
    ScaleAxisPoint point{};
    point.axisH = scale.axisH;
    return point;
  };
  host.HostNewScale = [this](const Rect*, double, double, Boolean, Boolean) { return scaleRef; };
  // Values in the units' terms, two decimals, the unit's name after a blank.
  host.HostFormatValue = [](double value, const ChannelUnits* units, Boolean withUnit, Boolean scaled,
                            unsigned char* text) {
    // With a unitScale of 10 and the unit name V, 0.5 gives "5.00 V" when scaled and "0.50 V" when
    // not.
    std::string s = Number(scaled ? value * units->unitScale : value, 2);
    if (withUnit && units->unitName[0] != 0) s += " " + Text(units->unitName);
    SetText(text, s);
  };
  host.HostFormatValueEx = [](double value, const ScaleUnits* units, Boolean inUnits, Boolean withUnit, Boolean convert,
                              unsigned char* text) {
    // The value is brought into units first, and the conversion is applied to that result. With
    // unitScale 10, UScale 20, UOffset 0 and UDecPlaces 1, 0.25 becomes 2.5 and then "50.0". The
    // suffix follows without a blank, and without a conversion no unit is written even if withUnit
    // is set.
    double v = inUnits ? value : value * units->units.unitScale;
    int decimals = 2;
    std::string suffix;
    if (convert && units->UCvtOn) {
      v = units->UOffset + units->UScale * v;
      decimals = units->UDecPlaces;
      if (withUnit) suffix = Text(units->USuffixStr);
    }
    SetText(text, Number(v, decimals) + suffix);
  };
  // The selection: valid, a range when it has ticks, a point otherwise.
  host.HostGetSelection = [this] { return selection; };
  host.HostGetAltSelection = [this] { return selection; };
  host.HostSelectionIsValid = [](const SelectionRecord* s) -> Boolean { return (s->flags & kSelectionValid) != 0; };
  host.HostSelectionIsPrimary = [](const SelectionRecord* s) -> Boolean { return (s->flags & kSelectionPrimary) != 0; };
  // A selection whose end lies before its start is neither a range here nor a point in the next
  // entry.
  host.HostSelectionHasRange = [](const SelectionRecord* s) -> Boolean { return s->endTick > s->startTick; };
  host.HostSelectionHasPoint = [](const SelectionRecord* s) -> Boolean { return s->endTick == s->startTick; };
  host.HostGetBlockGroup = [](VXStoreRef, SInt16) -> SInt16 { return 1; };
}

void DialogTest::TearDown() {
  // The boxes are released while the dialog still exists, and the base class is torn down last. A
  // test that never called NewState or OpenWindow has null here and skips that part.
  if (state != nullptr) {
    DisposeTextBox(&state->markerBox);
    DisposeTextBox(&state->rawReadoutBox);
    DisposeTextBox(&state->computedReadoutBox);
  }
  if (dialog != nullptr) DisposeDialog(dialog);
  ExtensionTest::TearDown();
}

void DialogTest::OpenWindow(const Rect& bounds) {
  // The refCon carries the record's address, so the cast needs pointers no wider than SInt32. If
  // no record exists yet the refCon is null, and NewState fills it in later.
  dialog = TBNewDialog(&bounds, nullptr, true, reinterpret_cast<SInt32>(state));
  ASSERT_NE(dialog, nullptr);
  window = GetDialogWindow(dialog);
  SetPortDialogPort(dialog);
  // White, so that erased pixels are told apart from drawn ones; a
  // dialog's own background is the theme's.
  const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  // EraseRect fills with the port's background colour, so white has to be set before the erase
  // below. The rectangle is larger than the window and is clipped to it.
  RGBBackColor(&white);
  const Rect all{0, 0, 2000, 2000};
  EraseRect(&all);
}

void DialogTest::NewState(SInt16 channel) {
  // Any earlier record is freed here, so pointers to it go stale. The parentheses value-initialise
  // the new one, and only fields that must differ from that are set below.
  owned.reset(new SetupDialogState());
  state = owned.get();
  instance = NewInstance(channel);
  state->owner = instance;
  state->settings = reinterpret_cast<LocalDataType**>(host.MakeHandle(sizeof(LocalDataType), 0));
  SetDefaultSettings(channel, state->settings);
  host.HostLockHandle(reinterpret_cast<Handle>(state->settings));
  // These start at -1 because 0 is a usable index: a range may begin at preview point 0.
  state->selectionStart = state->selectionEnd = -1;
  state->rangeFirst = state->rangeLast = -1;
  state->defaultItem = 6;
  // TearDown disposes of all three boxes even if SetupTextBox never ran, so they must start out
  // cleared.
  ClearTextBox(&state->markerBox);
  ClearTextBox(&state->rawReadoutBox);
  ClearTextBox(&state->computedReadoutBox);
  // A window that is already open would otherwise keep pointing at the record freed above.
  if (window != nullptr) SetWRefCon(window, reinterpret_cast<SInt32>(state));
  // Calls made while building the record are dropped, so that a test sees only those that come
  // after it.
  host.calls.clear();
}

void DialogTest::OpenLaidOut(SInt16 channel) {
  NewState(channel);
  OpenWindow();
  state->plotRect = Rect{40, 10, 200, 310};
  // The column starts 2 pixels right of the plot and is 16 wide, the width of the icon
  // HostDrawIndicator paints.
  state->markerRect = Rect{40, 312, 200, 328};
  SetupTextBox(state->markerRect, applFont, 9, &state->markerBox);
  SetupTextBox(Rect{210, 100, 224, 240}, applFont, 9, &state->rawReadoutBox);
  SetupTextBox(Rect{230, 100, 244, 240}, applFont, 9, &state->computedReadoutBox);
}

// The computed values use the settings as they are now; a later change to the settings leaves them
// stale until something recomputes them. Without computed values the handle is null, not an empty
// block.
void DialogTest::SetPreview(const std::vector<float>& raw, bool withComputed) {
  state->previewCount = static_cast<SInt32>(raw.size());
  state->previewRaw = reinterpret_cast<float**>(host.MakeHandle(4 * raw.size(), 0));
  std::memcpy(*state->previewRaw, raw.data(), 4 * raw.size());
  state->previewComputed = nullptr;
  if (!withComputed) return;
  state->previewComputed = reinterpret_cast<float**>(host.MakeHandle(4 * raw.size(), 0));
  for (std::size_t i = 0; i < raw.size(); ++i) (*state->previewComputed)[i] = TransformSample(state->settings, raw[i]);
}

void DialogTest::AddStoreBlocks(int count, SInt16 length, int channel, const std::function<float(SInt32)>& f) {
  // Only the first call adds the empty block, so further calls append and the first recorded block
  // stays number 1.
  if (host.blocks.empty()) host.blocks.push_back(FakeHost::Block{});
  host.AddBlocks(count, length, channel, f);
}

void DialogTest::SelectTicks(SInt32 start, SInt32 end, bool valid) {
  std::memset(&selection, 0, sizeof selection);
  // The ticks are stored even when the selection is invalid, so code that ignores the flags shows
  // up in a test.
  selection.flags = valid ? (kSelectionValid | kSelectionPrimary) : 0;
  selection.startTick = start;
  selection.endTick = end;
}

// Pixels are 4 bytes, with the first byte skipped and then red, green and blue. Pixel (3, 2) lies
// at 2 * rowBytes + 12. Nothing checks the bounds, so x and y must lie inside the window, and the
// port's top left must be (0, 0).
UInt32 DialogTest::At(int x, int y) const {
  PixMapHandle pm = GetPortPixMap(GetWindowPort(window));
  const unsigned char* row =
      reinterpret_cast<const unsigned char*>(GetPixBaseAddr(pm)) + static_cast<std::ptrdiff_t>(y) * GetPixRowBytes(pm);
  const unsigned char* p = row + 4 * x;
  return (static_cast<UInt32>(p[1]) << 16) | (static_cast<UInt32>(p[2]) << 8) | p[3];
}

int DialogTest::CountNot(UInt32 rgb, const Rect& r) const {
  int n = 0;
  // Bottom and right are exclusive, as in QuickDraw, so {40, 10, 200, 310} covers 160 * 300 =
  // 48000 pixels.
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += At(x, y) != rgb;
  return n;
}

int DialogTest::Count(UInt32 rgb, const Rect& r) const {
  return (r.bottom - r.top) * (r.right - r.left) - CountNot(rgb, r);
}

Rect DialogTest::InkBounds(const Rect& r, UInt32 background) const {
  // The start values lose to the first differing pixel on each side. Bottom and right are kept one
  // past the pixel, so a lone pixel at x = 7, y = 4 gives {4, 7, 5, 8}.
  int top = 1 << 30, left = 1 << 30, bottom = -1, right = -1;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (At(x, y) != background) {
        top = std::min(top, y), left = std::min(left, x);
        bottom = std::max(bottom, y + 1), right = std::max(right, x + 1);
      }
  // Bottom is still -1 when nothing differed, and the result is then an empty rectangle at the
  // origin.
  if (bottom < 0) return Rect{0, 0, 0, 0};
  return Rect{static_cast<SInt16>(top), static_cast<SInt16>(left), static_cast<SInt16>(bottom),
              static_cast<SInt16>(right)};
}

std::vector<UInt32> DialogTest::Pixels() const {
  Rect bounds;
  GetWindowPortBounds(window, &bounds);
  std::vector<UInt32> pixels;
  // Rows go top to bottom and pixels left to right; ChangedOutside walks in the same order and
  // depends on it.
  for (int y = bounds.top; y < bounds.bottom; ++y)
    for (int x = bounds.left; x < bounds.right; ++x) pixels.push_back(At(x, y));
  return pixels;
}

int DialogTest::ChangedOutside(const std::vector<UInt32>& before, const Rect& inside) const {
  Rect bounds;
  GetWindowPortBounds(window, &bounds);
  int changed = 0;
  std::size_t k = 0;
  // k advances for pixels inside the excluded rectangle too, which keeps it in step with `before`.
  // The window must have the same size as when that picture was taken.
  for (int y = bounds.top; y < bounds.bottom; ++y)
    for (int x = bounds.left; x < bounds.right; ++x, ++k) {
      const Point p{static_cast<SInt16>(y), static_cast<SInt16>(x)};
      if (!PtInRect(p, &inside) && At(x, y) != before[k]) ++changed;
    }
  return changed;
}
