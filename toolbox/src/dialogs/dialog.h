// The structures behind DialogRef and its items, for the files of the
// Dialog Manager.
#ifndef TOOLBOX_DIALOGS_DIALOG_H
#define TOOLBOX_DIALOGS_DIALOG_H

#include <memory>
#include <string>
#include <vector>

#include "toolbox/dialogs.h"
#include "windows/window.h"

namespace tb {

struct DialogItem {
  DialogItem* self = this;  // &self is the item's Handle (GetDialogItem)
  DialogRef dialog = nullptr;
  DialogItemIndex number = 0;
  TBDialogItemKind kind = kTBItemNone;
  Rect rect{};
  std::string text;  // MacRoman; an editable text's lives in its record
  bool enabled = true;
  bool flag = false;
  SInt16 value = 0, minimum = 0, maximum = 0;
  SInt16 group = 0;
  SInt16 iconId = 0;
  std::vector<std::string> menu;
  UserItemUPP drawProc = nullptr;
  TEHandle te = nullptr;  // editable text only; owned

  DialogItem() = default;
  DialogItem(const DialogItem&) = delete;
  DialogItem& operator=(const DialogItem&) = delete;
  ~DialogItem() { TEDispose(te); }
  Handle AsHandle() { return reinterpret_cast<Handle>(&self); }
};

}  // namespace tb

struct OpaqueDialogPtr {
  // A window of its own, made as NewCWindow makes any other, rather than one
  // sharing the dialog's address: code that treats a DialogRef as its
  // WindowRef, instead of asking GetDialogWindow, then fails at once.
  WindowRef window = nullptr;
  std::vector<std::unique_ptr<tb::DialogItem>> items;  // item n at items[n - 1]
  DialogItemIndex focus = 0;                           // the editable text with the keyboard focus
  DialogItemIndex defaultItem = 0;
  DialogItemIndex cancelItem = 0;
  // What a tracking loop shows pressed (0: nothing).
  DialogItemIndex pressedItem = 0;
  TBDialogItemPart pressedPart = kTBPartWhole;
  bool disposing = false;  // the host is being told; a second dispose waits
};

namespace tb {

// The dialog when it is live, else NULL.
DialogRef LiveDialog(DialogRef dialog);
// The item of a live dialog, else NULL.
DialogItem* ItemOf(DialogRef dialog, DialogItemIndex item);
// The item a GetDialogItem handle stands for, else NULL.
DialogItem* ItemOfHandle(Handle handle);

// Items and their menus draw in the system font at its default size.
constexpr SInt16 kItemFont = systemFont;
constexpr SInt16 kItemSize = 12;
// Sets the current port's text to the items' and answers its metrics.
FontInfo UseItemFont();
// The baseline that centres a line of that text in box.
SInt16 CenteredBaseline(const Rect& box, const FontInfo& info);

// Drawing (dialog_draw.cpp). DrawItem erases the item's area to the
// dialog's background first.
void DrawItem(DialogItem& item);
void DrawItems(DialogRef dialog, RgnHandle area);
// Where each part of an item lies, local coordinates.
Rect PartBounds(const DialogItem& item, TBDialogItemPart part);

// Focus: the editable text `item` (0: none) gets the focus, the one that
// had it loses it; both are redrawn.
void SetFocus(DialogRef dialog, DialogItemIndex item);
// The next enabled editable text after `after` (0: from the start),
// round the end; 0 when there is none other.
DialogItemIndex NextFocusable(DialogRef dialog, DialogItemIndex after);
// Values, kept in the item's range; radio buttons of a group exclusive.
void SetValue(DialogItem& item, SInt32 value);

}  // namespace tb

#endif
