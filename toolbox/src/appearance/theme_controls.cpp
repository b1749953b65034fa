// Separators, buttons, check boxes, radio buttons, popup buttons, edit-text
// frames and focus rings.
#include "appearance/theme_look.h"
#include "quickdraw/port.h"
#include "toolbox/appearance.h"

namespace {

using namespace tb::look;

// Paints buttons, separators, edit-text frames and focus rings into the current port, in the flat
// colours of theme_look.h. The public calls that draw hold a PortStateGuard, so the helpers may
// change pen and colours freely and leave them changed. DrawThemeButton works in two passes: the
// body under one guard, then the caller's label proc under a second one, inside the rectangle
// ContentBounds gives. GetThemeButtonContentBounds reports that same rectangle, so a caller's
// measurement agrees with what the label proc receives.
void PaintIn(const RGBColor& c, const Rect& r) {
  RGBForeColor(&c);
  PaintRect(&r);
}

// Positive amounts shrink and negative ones grow: by -3, left 10 and right 90 become 7 and 93.
// Shrinking a width of 8 by 6 a side leaves left 6 and right 2, an empty rectangle that is still
// near the control.
Rect Inset(Rect r, SInt16 dh, SInt16 dv) {
  // Unlike InsetRect, keeps an emptied rectangle where it is, so that
  // callers can still tell where a too-small control sits.
  r.left = tb::Saturate16(int32_t(r.left) + dh);
  r.right = tb::Saturate16(int32_t(r.right) - dh);
  r.top = tb::Saturate16(int32_t(r.top) + dv);
  r.bottom = tb::Saturate16(int32_t(r.bottom) - dv);
  return r;
}

// The square of a check box or radio button: at the left, centred vertically.
Rect MarkBox(const Rect& bounds) {
  // For top 10 and bottom 30 this gives (40 - 12) / 2 = 14, so the mark covers rows 14 to 25. In a
  // control lower than the mark it overhangs above and below: 0 to 8 gives -2 to 10.
  const int32_t top = (int32_t(bounds.top) + bounds.bottom - kMarkSize) / 2;
  return Rect{tb::Saturate16(top), bounds.left, tb::Saturate16(top + kMarkSize),
              tb::Saturate16(int32_t(bounds.left) + kMarkSize)};
}

void ContentBounds(const Rect& bounds, ThemeButtonKind kind, Rect* out) {
  switch (kind) {
    case kThemeCheckBox:
    case kThemeRadioButton:
      *out = bounds;
      // The label starts 17 pixels in: the 12 of the mark plus a gap of 5.
      out->left = tb::Saturate16(int32_t(bounds.left) + kMarkSize + 5);
      break;
    case kThemePopupButton:
      *out = Inset(bounds, 0, 1);
      out->left = tb::Saturate16(int32_t(bounds.left) + 8);
      // Bounds from 0 to 100 give a label from 8 to 78; DrawPushBody puts the divider at 82, so 4
      // pixels stay clear. Change both together.
      out->right = tb::Saturate16(int32_t(bounds.right) - kPopupArrowWidth - 4);
      break;
    default:
      *out = Inset(bounds, 6, 1);
      break;
  }
}

void DrawPushBody(const Rect& r, const ThemeButtonDrawInfo& info, bool withArrow) {
  const bool dimmed = IsDimmed(info.state);
  RGBForeColor(info.state == kThemeStatePressed ? &kButtonPressed : &kButtonFace);
  // The fill comes first because the frame lies on the edge of the same rectangle and would be
  // painted over.
  PaintRoundRect(&r, kButtonCorner, kButtonCorner);
  RGBForeColor(dimmed ? &kBorderDim : &kBorder);
  FrameRoundRect(&r, kButtonCorner, kButtonCorner);
  if (info.adornment & kThemeAdornmentDefault) {
    // The default ring sits outside the button, as the classic one does,
    // so a default button keeps the size of its neighbours; a disabled
    // default button keeps it dimmed, still telling what Return will do.
    const Rect ring = Inset(r, -3, -3);
    PenSize(2, 2);
    RGBForeColor(dimmed ? &kAccentDim : &kAccent);
    // The ring lies 3 pixels out on each side, so the corner's diameter grows by 6 to keep the
    // curves parallel. The 2-pixel pen draws inward from there, which leaves one clear pixel
    // between ring and button.
    FrameRoundRect(&ring, kButtonCorner + 6, kButtonCorner + 6);
    // The divider and arrow below need the one-pixel pen back.
    PenNormal();
  }
  if (!withArrow) return;
  const SInt16 divider = tb::Saturate16(int32_t(r.right) - kPopupArrowWidth);
  RGBForeColor(dimmed ? &kBorderDim : &kBorder);
  MoveTo(divider, tb::Saturate16(int32_t(r.top) + 3));
  // LineTo paints its end pixel, so ending at bottom - 4 leaves three rows clear below, the same
  // as above.
  LineTo(divider, tb::Saturate16(int32_t(r.bottom) - 4));
  // A downward triangle 7 pixels wide, centred in the arrow area.
  RGBForeColor(dimmed ? &kTextDim : &kBlack);
  const int32_t cx = divider + kPopupArrowWidth / 2;
  // The arrow is four rows high, so it starts two above the middle: top 0 and bottom 20 give rows
  // 8 to 11.
  const int32_t cy = (int32_t(r.top) + r.bottom) / 2 - 2;
  // Each row loses a pixel at both ends, which makes widths of 7, 5, 3 and 1.
  for (int32_t i = 0; i < 4; ++i) {
    MoveTo(tb::Saturate16(cx - 3 + i), tb::Saturate16(cy + i));
    LineTo(tb::Saturate16(cx + 3 - i), tb::Saturate16(cy + i));
  }
}

void DrawCheckBox(const Rect& bounds, const ThemeButtonDrawInfo& info) {
  const bool dimmed = IsDimmed(info.state);
  const Rect box = MarkBox(bounds);
  PaintIn(info.state == kThemeStatePressed ? kButtonPressed : kWhite, box);
  RGBForeColor(dimmed ? &kBorderDim : &kBorder);
  FrameRect(&box);
  RGBForeColor(dimmed ? &kAccentDim : &kAccent);
  // A value that is neither on nor mixed leaves the box empty.
  if (info.value == kThemeButtonOn) {
    PenSize(2, 2);
    // The pen hangs right of and below its position, so this stroke covers columns 2 to 10 and
    // rows 2 to 9 of the 12-pixel box and stays clear of the border.
    MoveTo(box.left + 2, box.top + 5);
    LineTo(box.left + 4, box.top + 8);
    LineTo(box.left + 9, box.top + 2);
    PenNormal();
  } else if (info.value == kThemeButtonMixed) {
    // Rows 5 and 6 of 12, with 3 columns free at each side, put the bar in the exact middle.
    const Rect bar{SInt16(box.top + 5), SInt16(box.left + 3), SInt16(box.top + 7), SInt16(box.right - 3)};
    PaintRect(&bar);
  }
}

void DrawRadioButton(const Rect& bounds, const ThemeButtonDrawInfo& info) {
  const bool dimmed = IsDimmed(info.state);
  const Rect box = MarkBox(bounds);
  RGBForeColor(info.state == kThemeStatePressed ? &kButtonPressed : &kWhite);
  PaintOval(&box);
  RGBForeColor(dimmed ? &kBorderDim : &kBorder);
  FrameOval(&box);
  RGBForeColor(dimmed ? &kAccentDim : &kAccent);
  if (info.value == kThemeButtonOn) {
    // Three pixels off each side of the 12-pixel mark leave a dot 6 pixels across.
    const Rect dot = Inset(box, 3, 3);
    PaintOval(&dot);
  } else if (info.value == kThemeButtonMixed) {
    const Rect bar{SInt16(box.top + 5), SInt16(box.left + 3), SInt16(box.top + 7), SInt16(box.right - 3)};
    PaintRect(&bar);
  }
}

// Only dimming changes the label: a pressed button keeps its active text colour. Check boxes,
// radio buttons and bevel buttons take the dialog's text colours through the default case.
ThemeTextColor LabelColor(ThemeButtonKind kind, ThemeDrawState state) {
  const bool dimmed = IsDimmed(state);
  switch (kind) {
    case kThemePopupButton:
      return dimmed ? kThemeTextColorPopupButtonInactive : kThemeTextColorPopupButtonActive;
    case kThemePushButton:
      return dimmed ? kThemeTextColorPushButtonInactive : kThemeTextColorPushButtonActive;
    default:
      return dimmed ? kThemeTextColorDialogInactive : kThemeTextColorDialogActive;
  }
}

}  // namespace

TB_EXTERN_C_BEGIN

OSStatus DrawThemeSeparator(const Rect* inRect, ThemeDrawState inState) {
  if (!inRect) return paramErr;
  tb::PortStateGuard guard;
  if (!guard.ok()) return paramErr;
  // Tested after the guard, so an empty rectangle still answers paramErr when there is no current
  // port.
  if (EmptyRect(inRect)) return noErr;
  const RGBColor& dark = IsDimmed(inState) ? kSeparatorDarkDim : kSeparatorDark;
  const Rect& r = *inRect;
  // The longer side sets the direction, and a square counts as vertical. The line is always one
  // dark and one white pixel at the top or left edge, however thick the rectangle is.
  const bool horizontal = int32_t(r.right) - r.left > int32_t(r.bottom) - r.top;
  PenNormal();
  if (horizontal) {
    PaintIn(dark, Rect{r.top, r.left, tb::Saturate16(int32_t(r.top) + 1), r.right});
    PaintIn(kWhite, Rect{tb::Saturate16(int32_t(r.top) + 1), r.left, tb::Saturate16(int32_t(r.top) + 2), r.right});
  } else {
    PaintIn(dark, Rect{r.top, r.left, r.bottom, tb::Saturate16(int32_t(r.left) + 1)});
    PaintIn(kWhite, Rect{r.top, tb::Saturate16(int32_t(r.left) + 1), r.bottom, tb::Saturate16(int32_t(r.left) + 2)});
  }
  return noErr;
}

OSStatus GetThemeButtonContentBounds(const Rect* inBounds, ThemeButtonKind inKind,
                                     const ThemeButtonDrawInfo* inDrawInfo, Rect* outBounds) {
  // Nothing is drawn here, so no current port is needed.
  if (!inBounds || !outBounds) return paramErr;
  ContentBounds(*inBounds, inKind, outBounds);
  return noErr;
}

OSStatus DrawThemeButton(const Rect* inBounds, ThemeButtonKind inKind, const ThemeButtonDrawInfo* inNewInfo,
                         const ThemeButtonDrawInfo* inPrevInfo, ThemeEraseUPP inEraseProc,
                         ThemeButtonDrawUPP inLabelProc, UInt32 inUserData) {
  if (!inBounds || !inNewInfo) return paramErr;
  // Unknown kinds are turned away before a callback runs or a pixel changes. The switch below
  // relies on this: its default case is then reached only by push and bevel buttons.
  if (inKind != kThemePushButton && inKind != kThemeCheckBox && inKind != kThemeRadioButton &&
      inKind != kThemePopupButton && inKind != kThemeBevelButton)
    return paramErr;
  {
    // This block ends the first guard before the label's guard saves the port; otherwise the label
    // would start from the body's pen and colours.
    tb::PortStateGuard guard;
    if (!guard.ok()) return paramErr;
    if (inEraseProc) inEraseProc(inBounds, inUserData, 32, true);
    // Comes after the erase proc, which may have left the pen in another size or mode.
    PenNormal();
    switch (inKind) {
      case kThemeCheckBox:
        DrawCheckBox(*inBounds, *inNewInfo);
        break;
      case kThemeRadioButton:
        DrawRadioButton(*inBounds, *inNewInfo);
        break;
      case kThemePopupButton:
        DrawPushBody(*inBounds, *inNewInfo, true);
        break;
      default:
        DrawPushBody(*inBounds, *inNewInfo, false);
        break;
    }
  }
  if (inLabelProc) {
    // The label draws in the caller's state, with only the text colour set
    // for the button's state.
    tb::PortStateGuard guard;
    SetThemeTextColor(LabelColor(inKind, inNewInfo->state), 32, true);
    Rect content;
    // Computed from the same bounds and kind as the public call, whatever the button's state.
    ContentBounds(*inBounds, inKind, &content);
    inLabelProc(&content, inKind, inNewInfo, inUserData, 32, true);
  }
  return noErr;
}

OSStatus DrawThemeEditTextFrame(const Rect* inRect, ThemeDrawState inState) {
  if (!inRect) return paramErr;
  tb::PortStateGuard guard;
  if (!guard.ok()) return paramErr;
  PenNormal();
  // The frame lies one pixel outside the rectangle, so it takes no room from the text.
  const Rect frame = Inset(*inRect, -1, -1);
  RGBForeColor(IsDimmed(inState) ? &kBorderDim : &kBorder);
  FrameRect(&frame);
  return noErr;
}

OSStatus DrawThemeFocusRect(const Rect* inRect, Boolean inHasFocus) {
  if (!inRect) return paramErr;
  tb::PortStateGuard guard;
  if (!guard.ok()) return paramErr;
  // With left at 10 the ring covers columns 7 and 8, and column 9 stays free for the edit-text
  // frame drawn around the same rectangle. Drawing and erasing share this geometry, so an erase
  // covers just what was drawn.
  const Rect outer = Inset(*inRect, -3, -3);
  PenNormal();
  PenSize(2, 2);
  if (inHasFocus) {
    RGBForeColor(&kAccent);
  } else {
    // Erasing the ring means painting it in the background colour.
    RGBColor back;
    // The colour comes from the caller's port, so the background must already be set to the
    // surface behind the field when the ring is erased.
    GetBackColor(&back);
    RGBForeColor(&back);
  }
  FrameRect(&outer);
  return noErr;
}

TB_EXTERN_C_END
