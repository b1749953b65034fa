// A popup menu's menu: a window of its own on the screen while the button
// is held, placed below the popup button (above it when the screen ends
// first), so that a script can aim at its items before pressing.
#include <algorithm>

#include "appearance/theme_look.h"
#include "dialogs/dialog_tracking.h"
#include "events/input_state.h"
#include "quickdraw/draw_guard.h"
#include "toolbox/tbhost.h"

namespace tb {
namespace {

constexpr SInt16 kItemHeight = 18;
constexpr SInt16 kPad = 4;        // above the first item and below the last
constexpr SInt16 kTextLeft = 20;  // room for the check mark
constexpr SInt16 kTextRight = 12;

Str255* ToPStr(const std::string& s, Str255* out) {
  (*out)[0] = UInt8(s.size());
  std::copy(s.begin(), s.end(), *out + 1);
  return out;
}

int32_t WidestText(const DialogItem& item) {
  DrawGuard guard(GetWindowPort(item.dialog->window));
  UseItemFont();
  int32_t widest = 0;
  Str255 text;
  for (const std::string& s : item.menu) widest = std::max<int32_t>(widest, StringWidth(*ToPStr(s, &text)));
  return widest;
}

// The menu while open: its window goes on every way out of the tracking.
class OpenMenu {
 public:
  explicit OpenMenu(const DialogItem& item) : item_(item) {
    const Rect bounds = PopupMenuBounds(item);
    window_ = NewCWindow(nullptr, &bounds, nullptr, true, plainDBox, reinterpret_cast<WindowRef>(-1), false, 0);
    // A menu is in front without taking the dialog's hilite, so that what
    // the dialog draws meanwhile keeps its active look.
    HiliteWindow(window_, false);
    HiliteWindow(item.dialog->window, true);
  }
  ~OpenMenu() { DisposeWindow(window_); }
  OpenMenu(const OpenMenu&) = delete;
  OpenMenu& operator=(const OpenMenu&) = delete;
  bool ok() const { return window_ != nullptr; }

  void Draw(SInt16 hilited) {
    DrawGuard guard(GetWindowPort(window_));
    const Rect all = PortRect(GetWindowPort(window_));
    RGBForeColor(&look::kMenuBackground);
    PaintRect(&all);
    RGBForeColor(&look::kBorder);
    FrameRect(&all);
    const FontInfo info = UseItemFont();
    const Rect menu = PopupMenuBounds(item_);
    for (SInt16 k = 1; k <= SInt16(item_.menu.size()); ++k) {
      Rect r = PopupMenuItemBounds(item_, k);
      OffsetRect(&r, SInt16(-menu.left), SInt16(-menu.top));
      const bool lit = k == hilited;
      if (lit) {
        RGBForeColor(&look::kAccent);
        PaintRect(&r);
      }
      RGBForeColor(lit ? &look::kWhite : &look::kBlack);
      const SInt16 baseline = CenteredBaseline(r, info);
      if (k == item_.value) {
        // The check mark of the chosen item.
        PenSize(2, 2);
        MoveTo(SInt16(r.left + 6), SInt16(baseline - 5));
        LineTo(SInt16(r.left + 8), SInt16(baseline - 2));
        LineTo(SInt16(r.left + 13), SInt16(baseline - 9));
        PenNormal();
      }
      Str255 text;
      MoveTo(SInt16(r.left + kTextLeft), baseline);
      DrawString(*ToPStr(item_.menu[size_t(k) - 1], &text));
    }
  }

 private:
  const DialogItem& item_;
  WindowRef window_ = nullptr;
};

SInt16 MenuItemAt(const DialogItem& item, Point global) {
  for (SInt16 k = 1; k <= SInt16(item.menu.size()); ++k) {
    const Rect r = PopupMenuItemBounds(item, k);
    if (PtInRect(global, &r)) return k;
  }
  return 0;
}

}  // namespace

Rect PopupMenuBounds(const DialogItem& item) {
  const Rect content = ContentBounds(item.dialog->window);
  const int32_t width =
      std::max<int32_t>(int32_t(item.rect.right) - item.rect.left, WidestText(item) + kTextLeft + kTextRight);
  const int32_t height = int32_t(item.menu.size()) * kItemHeight + 2 * kPad;
  Rect screen;
  GetPortBounds(TBGetScreenPort(), &screen);
  int32_t left = int32_t(content.left) + item.rect.left;
  int32_t top = int32_t(content.top) + item.rect.bottom + 1;
  if (top + height > screen.bottom) top = int32_t(content.top) + item.rect.top - 1 - height;
  if (left + width > screen.right) left = screen.right - width;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  return Rect{Saturate16(top), Saturate16(left), Saturate16(top + height), Saturate16(left + width)};
}

Rect PopupMenuItemBounds(const DialogItem& item, SInt16 menuItem) {
  const Rect menu = PopupMenuBounds(item);
  const int32_t top = int32_t(menu.top) + kPad + (menuItem - 1) * kItemHeight;
  return Rect{Saturate16(top), Saturate16(int32_t(menu.left) + 1), Saturate16(top + kItemHeight),
              Saturate16(int32_t(menu.right) - 1)};
}

SInt16 TrackPopupMenu(DialogItem& item) {
  if (item.menu.empty()) return 0;
  DialogRef d = item.dialog;
  const DialogItemIndex number = item.number;
  // The popup shows pressed while its menu is open.
  d->pressedItem = number;
  d->pressedPart = kTBPartWhole;
  DrawItem(item);
  struct Unpress {
    DialogRef d;
    DialogItemIndex number;
    ~Unpress() {
      if (!LiveDialog(d)) return;
      d->pressedItem = 0;
      try {
        if (DialogItem* it = ItemOf(d, number)) DrawItem(*it);
      } catch (...) {
      }
    }
  } unpress{d, number};
  SInt16 hilited = MenuItemAt(item, GlobalMouse());
  OpenMenu menu(item);
  if (!menu.ok()) return 0;
  menu.Draw(hilited);
  while (StillDown()) {
    if (!LiveDialog(d)) return 0;
    const SInt16 now = MenuItemAt(item, GlobalMouse());
    if (now != hilited) menu.Draw(hilited = now);
  }
  return LiveDialog(d) ? MenuItemAt(item, GlobalMouse()) : 0;
}

}  // namespace tb

TB_EXTERN_C_BEGIN

OSStatus TBGetPopupMenuItemBounds(DialogRef dialog, DialogItemIndex item, SInt16 menuItem, Rect* globalBounds) {
  tb::DialogItem* it = tb::ItemOf(dialog, item);
  if (!it || !globalBounds || it->kind != kTBItemPopupMenu || menuItem < 1 || size_t(menuItem) > it->menu.size())
    return paramErr;
  *globalBounds = tb::PopupMenuItemBounds(*it, menuItem);
  return noErr;
}

TB_EXTERN_C_END
