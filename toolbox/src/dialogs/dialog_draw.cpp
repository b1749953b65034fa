// Drawing a dialog's items with the Appearance pieces, into the dialog's
// window, whatever port is current.
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "appearance/theme_look.h"
#include "dialogs/dialog.h"
#include "quickdraw/draw_guard.h"
#include "textedit/text_record.h"

namespace tb {
namespace {

// Draws each dialog item by its kind into the port of the dialog's own window. DrawItem prepares
// the port, erases the item's area and passes it to the routine for its kind; DrawItems runs
// through the list in order, so a later item paints over an earlier one. The exported calls check
// that the dialog or item is live before they reach these. Pressed, default and focus looks are
// read from the dialog while drawing, so a change to those fields shows only once the item is
// drawn again.
constexpr SInt16 kArrowsWidth = 13;  // a numeric control's little arrows
constexpr SInt16 kArrowsGap = 2;

// The sums are made in 32 bits, so that an edge such as 32766 + 4 cannot wrap before Saturate16
// receives it.
Rect Outset(const Rect& r, SInt16 by) {
  return Rect{Saturate16(int32_t(r.top) - by), Saturate16(int32_t(r.left) - by), Saturate16(int32_t(r.bottom) + by),
              Saturate16(int32_t(r.right) + by)};
}

// Disabled wins over pressed. A press must match both item and part, so holding a numeric item's
// up arrow leaves its down arrow looking active.
ThemeDrawState StateOf(const DialogItem& item, TBDialogItemPart part = kTBPartWhole) {
  if (!item.enabled) return kThemeStateInactive;
  const DialogRef d = item.dialog;
  if (d->pressedItem == item.number && d->pressedPart == part) return kThemeStatePressed;
  return kThemeStateActive;
}

// Handed to DrawLabel through the theme's data argument. It and the string it points to live on
// DrawButtonLike's stack, so neither may be kept after the drawing call.
struct Label {
  const unsigned char* text;  // a PStr
  bool centered;
};

// The theme calls this with the label's colour set.
void DrawLabel(const Rect* bounds, ThemeButtonKind, const ThemeButtonDrawInfo*, UInt32 data, SInt16, Boolean) {
  const Label& label = *reinterpret_cast<const Label*>(uintptr_t(data));
  DrawGuard guard(CurrentPort(), bounds);
  const FontInfo info = UseItemFont();
  const int32_t width = StringWidth(label.text);
  const int32_t boxWidth = int32_t(bounds->right) - bounds->left;
  // A label is centred only when it fits: in a box from 100 to 180, a width of 50 starts at 115.
  // One 90 wide starts at 100, which keeps its beginning in view.
  const int32_t h = label.centered && width < boxWidth ? bounds->left + (boxWidth - width) / 2 : bounds->left;
  MoveTo(Saturate16(h), CenteredBaseline(*bounds, info));
  DrawString(label.text);
}

void DrawButtonLike(const DialogItem& item, ThemeButtonKind kind, const std::string& text, bool centered) {
  Str255 pstr;
  pstr[0] = UInt8(text.size());
  std::copy(text.begin(), text.end(), pstr + 1);
  const Label label{pstr, centered};
  ThemeButtonDrawInfo info{StateOf(item), kThemeButtonOff, kThemeAdornmentNone};
  // A popup's value is an index into its menu, not an on or off state; DrawItem has already turned
  // it into the label, so it is not passed on here.
  if (kind == kThemeCheckBox || kind == kThemeRadioButton) info.value = item.value ? kThemeButtonOn : kThemeButtonOff;
  if (kind == kThemePushButton && item.dialog->defaultItem == item.number) info.adornment = kThemeAdornmentDefault;
  DrawThemeButton(&item.rect, kind, &info, nullptr, nullptr, DrawLabel, UInt32(uintptr_t(&label)));
}

void DrawArrow(const Rect& r, bool up, ThemeDrawState state) {
  RGBForeColor(state == kThemeStatePressed ? &look::kButtonPressed : &look::kButtonFace);
  PaintRect(&r);
  RGBForeColor(state == kThemeStateInactive ? &look::kBorderDim : &look::kBorder);
  FrameRect(&r);
  // A triangle 5 pixels wide, pointing up or down.
  RGBForeColor(state == kThemeStateInactive ? &look::kTextDim : &look::kBlack);
  // Taking 1 off the vertical middle centres the three rows drawn below on it.
  const int32_t cx = (int32_t(r.left) + r.right) / 2;
  const int32_t cy = (int32_t(r.top) + r.bottom) / 2 - 1;
  // Row i runs from cx - i to cx + i, giving widths of 1, 3 and 5 pixels. Pointing up, the tip is
  // at cy and the base at cy + 2; pointing down, the rows are placed in reverse.
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t row = up ? cy + i : cy + 2 - i;
    MoveTo(Saturate16(cx - i), Saturate16(row));
    LineTo(Saturate16(cx + i), Saturate16(row));
  }
}

void DrawNumeric(const DialogItem& item) {
  const Rect value = PartBounds(item, kTBPartValue);
  RGBForeColor(&look::kWhite);
  PaintRect(&value);
  RGBForeColor(item.enabled ? &look::kBorder : &look::kBorderDim);
  FrameRect(&value);
  // The longest SInt16, "-32768", takes six characters and a terminator, so eight bytes hold any
  // value.
  char digits[8];
  snprintf(digits, sizeof digits, "%d", int(item.value));
  Str255 text;
  text[0] = UInt8(strlen(digits));
  memcpy(text + 1, digits, text[0]);
  // The font must be set before StringWidth measures the digits below.
  const FontInfo info = UseItemFont();
  RGBForeColor(item.enabled ? &look::kBlack : &look::kTextDim);
  // One pixel in from each side, so that digits too wide for the box do not run over its frame.
  const Rect inside{value.top, Saturate16(int32_t(value.left) + 1), value.bottom, Saturate16(int32_t(value.right) - 1)};
  {
    // The inner block ends this guard before the arrows are drawn, since they lie outside this
    // rectangle.
    DrawGuard clip(CurrentPort(), &inside);
    // Right-aligned, 4 pixels short of the edge: with a right edge of 60 and digits 12 wide, the
    // text starts at 44.
    MoveTo(Saturate16(int32_t(value.right) - 4 - StringWidth(text)), CenteredBaseline(value, info));
    DrawString(text);
  }
  DrawArrow(PartBounds(item, kTBPartUpArrow), true, StateOf(item, kTBPartUpArrow));
  DrawArrow(PartBounds(item, kTBPartDownArrow), false, StateOf(item, kTBPartDownArrow));
}

void DrawEditText(const DialogItem& item) {
  const bool focused = item.dialog->focus == item.number;
  DrawThemeEditTextFrame(&item.rect, item.enabled ? kThemeStateActive : kThemeStateInactive);
  if (TextRecord* r = RecordOf(item.te)) {
    // The text record has its own dimmed flag, which must be brought into step with the item
    // before the redraw.
    r->dimmed = !item.enabled;
    Redraw(r);
  }
  // Called in both cases: false takes the ring away from an item that has lost the focus or been
  // disabled.
  DrawThemeFocusRect(&item.rect, focused && item.enabled);
}

void DrawStaticText(const DialogItem& item) {
  UseItemFont();
  SetThemeTextColor(item.enabled ? kThemeTextColorDialogActive : kThemeTextColorDialogInactive, 32, true);
  TETextBox(item.text.data(), SInt32(item.text.size()), &item.rect, teJustLeft);
}

// The platform's icons are not here; an icon item shows a plain note
// sign of the theme so that the layout reads as it will.
void DrawIcon(const DialogItem& item) {
  const Rect& r = item.rect;
  RGBForeColor(item.enabled ? &look::kAccent : &look::kAccentDim);
  PaintRoundRect(&r, 8, 8);
  RGBForeColor(&look::kWhite);
  const int32_t cx = (int32_t(r.left) + r.right) / 2;
  // In an icon 32 pixels high and wide at the origin, the dot covers rows 4 to 7 and the bar rows
  // 9 to 28, both from column 15 to 18.
  const Rect dot{Saturate16(int32_t(r.top) + 4), Saturate16(cx - 1), Saturate16(int32_t(r.top) + 7),
                 Saturate16(cx + 2)};
  const Rect bar{Saturate16(int32_t(r.top) + 9), Saturate16(cx - 1), Saturate16(int32_t(r.bottom) - 4),
                 Saturate16(cx + 2)};
  PaintRect(&dot);
  PaintRect(&bar);
}

// How far outside its rectangle an item draws: rings and frames.
SInt16 Reach(const DialogItem& item) {
  switch (item.kind) {
    case kTBItemPushButton:
      return 4;  // the default ring
    case kTBItemEditText:
      return 4;  // the frame and the focus ring
    default:
      return 0;
  }
}

}  // namespace

// The port's text settings are not put back here; callers that need them kept must hold a guard
// around the call.
FontInfo UseItemFont() {
  TextFont(kItemFont);
  TextSize(kItemSize);
  TextFace(normal);
  TextMode(srcOr);
  FontInfo info;
  GetFontInfo(&info);
  return info;
}

// With a box from 10 to 30, an ascent of 12 and a descent of 3, the baseline is (40 + 9) / 2 = 24,
// and the text fills 12 to 27.
SInt16 CenteredBaseline(const Rect& box, const FontInfo& info) {
  return Saturate16((int32_t(box.top) + box.bottom + info.ascent - info.descent) / 2);
}

// Items other than numeric ones have a single part, their whole rectangle. A numeric item of 60 by
// 20 at the origin has its arrows from 47 to 60, split at row 10, and its value box from 0 to 45,
// leaving the gap between them.
Rect PartBounds(const DialogItem& item, TBDialogItemPart part) {
  const Rect& r = item.rect;
  if (item.kind != kTBItemNumeric || part == kTBPartWhole) return r;
  const SInt16 arrowsLeft = Saturate16(int32_t(r.right) - kArrowsWidth);
  const SInt16 middle = Saturate16((int32_t(r.top) + r.bottom) / 2);
  switch (part) {
    case kTBPartUpArrow:
      return Rect{r.top, arrowsLeft, middle, r.right};
    case kTBPartDownArrow:
      return Rect{middle, arrowsLeft, r.bottom, r.right};
    default:
      return Rect{r.top, r.left, r.bottom, Saturate16(int32_t(arrowsLeft) - kArrowsGap)};
  }
}

// Does not check that the dialog is live; callers do that first.
void DrawItem(DialogItem& item) {
  DialogRef d = item.dialog;
  DrawGuard guard(GetWindowPort(d->window));
  SetThemeBackground(kThemeBrushDialogBackgroundActive, 32, true);
  PenNormal();
  const Rect area = Outset(item.rect, Reach(item));
  EraseRect(&area);
  switch (item.kind) {
    case kTBItemPushButton:
      DrawButtonLike(item, kThemePushButton, item.text, true);
      break;
    case kTBItemCheckBox:
      DrawButtonLike(item, kThemeCheckBox, item.text, false);
      break;
    case kTBItemRadioButton:
      DrawButtonLike(item, kThemeRadioButton, item.text, false);
      break;
    case kTBItemPopupMenu: {
      // Menu values count from 1. Zero or a value past the end of the menu gives an empty label.
      const std::string chosen =
          item.value >= 1 && size_t(item.value) <= item.menu.size() ? item.menu[size_t(item.value) - 1] : std::string();
      DrawButtonLike(item, kThemePopupButton, chosen, false);
      break;
    }
    case kTBItemNumeric:
      DrawNumeric(item);
      break;
    case kTBItemEditText:
      DrawEditText(item);
      break;
    case kTBItemStaticText:
      DrawStaticText(item);
      break;
    case kTBItemIcon:
      DrawIcon(item);
      break;
    case kTBItemSeparator:
      DrawThemeSeparator(&item.rect, item.enabled ? kThemeStateActive : kThemeStateInactive);
      break;
    case kTBItemUser:
      if (item.drawProc) {
        // The procedure draws in the dialog's port, black on the dialog's
        // background; what it changes there does not outlive it.
        ForeColor(blackColor);
        TextMode(srcOr);
        // Neither item nor d may be read after this call, because the procedure can dispose the
        // dialog.
        item.drawProc(d, item.number);
      }
      break;
    default:
      break;
  }
}

// A null area draws every item. The live check comes first in the loop condition, so the item list
// of a disposed dialog is not read.
void DrawItems(DialogRef d, RgnHandle area) {
  // An item's procedure may dispose the dialog; nothing more is drawn then.
  for (size_t i = 0; LiveDialog(d) && i < d->items.size(); ++i) {
    DialogItem& item = *d->items[i];
    if (!area || RectInRgn(&item.rect, area)) DrawItem(item);
  }
}

}  // namespace tb

TB_EXTERN_C_BEGIN

void DrawDialog(DialogRef theDialog) {
  if (!tb::LiveDialog(theDialog)) return;
  {
    // This guard ends with its block, before DrawItems sets one up for each item.
    tb::DrawGuard guard(GetWindowPort(theDialog->window));
    SetThemeBackground(kThemeBrushDialogBackgroundActive, 32, true);
    const Rect all = tb::PortRect(GetWindowPort(theDialog->window));
    EraseRect(&all);
  }
  tb::DrawItems(theDialog, nullptr);
}

// Unlike DrawDialog, this does not erase the whole window; each item drawn erases only its own
// area.
void UpdateDialog(DialogRef theDialog, RgnHandle updateRgn) {
  if (tb::LiveDialog(theDialog)) tb::DrawItems(theDialog, updateRgn);
}

OSStatus TBDrawDialogItem(DialogRef dialog, DialogItemIndex item) {
  tb::DialogItem* it = tb::ItemOf(dialog, item);
  if (!it) return paramErr;
  tb::DrawItem(*it);
  return noErr;
}

// Accepts push buttons only, and blocks for 8 ticks, about 0.13 seconds, while the button shows
// pressed.
OSStatus TBFlashDialogItem(DialogRef dialog, DialogItemIndex item) {
  tb::DialogItem* it = tb::ItemOf(dialog, item);
  if (!it || it->kind != kTBItemPushButton) return paramErr;
  dialog->pressedItem = item;
  dialog->pressedPart = kTBPartWhole;
  tb::DrawItem(*it);
  UInt32 ignored;
  Delay(8, &ignored);
  // The dialog is checked again after the wait, before its fields are touched; finding it gone
  // still counts as success.
  if (!tb::LiveDialog(dialog)) return noErr;
  dialog->pressedItem = 0;
  tb::DrawItem(*it);
  return noErr;
}

TB_EXTERN_C_END
