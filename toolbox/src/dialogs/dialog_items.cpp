// Item properties: the platform's accessors and this toolbox's, focus and
// values.
#include <string.h>

#include <algorithm>

#include "dialogs/dialog.h"
#include "textedit/text_record.h"

namespace tb {
namespace {

// Reads and changes single dialog items for the host: type, rectangle, text, value, range, enabled
// state and focus. Calls name an item by its number, counted from 1 and looked up with ItemOf, or
// by a handle, looked up with ItemOfHandle; a failed lookup yields an empty answer, paramErr or no
// effect. Both ways share the same helpers, so text passes through TextOf and SetTextOf, and
// values through SetValue. Setters store the new state first and redraw afterwards, where they
// redraw at all.
DialogItemType PlatformType(const DialogItem& item) {
  DialogItemType type = kUserDialogItem;
  switch (item.kind) {
    case kTBItemPushButton:
      type = kButtonDialogItem;
      break;
    case kTBItemCheckBox:
      type = kCheckBoxDialogItem;
      break;
    case kTBItemRadioButton:
      type = kRadioButtonDialogItem;
      break;
    case kTBItemPopupMenu:
    case kTBItemNumeric:
    case kTBItemSeparator:
      type = kResourceControlDialogItem;
      break;
    case kTBItemEditText:
      type = kEditTextDialogItem;
      break;
    case kTBItemStaticText:
      type = kStaticTextDialogItem;
      break;
    case kTBItemIcon:
      type = kIconDialogItem;
      break;
    default:
      break;
  }
  return item.enabled ? type : DialogItemType(type | kItemDisableBit);
}

// An edit item's text lives in its text record, a popup's is the chosen menu entry, and the rest
// use item.text.
void TextOf(const DialogItem& item, Str255 out) {
  std::string text;
  if (item.kind == kTBItemEditText) {
    if (TextRecord* r = RecordOf(item.te)) text = r->text;
  } else if (item.kind == kTBItemPopupMenu) {
    // The value counts from 1: with three entries, value 2 reads menu[1], while 0 or 4 leaves the
    // text empty.
    if (item.value >= 1 && size_t(item.value) <= item.menu.size()) text = item.menu[size_t(item.value) - 1];
  } else {
    text = item.text;
  }
  // A Pascal string's length byte holds at most 255, so a text of 300 bytes is cut to its first
  // 255.
  out[0] = UInt8(std::min<size_t>(text.size(), 255));
  memcpy(out + 1, text.data(), out[0]);
}

void SetTextOf(DialogItem& item, ConstStr255Param text) {
  const char* bytes = text ? reinterpret_cast<const char*>(text + 1) : "";
  const size_t n = text ? text[0] : 0;
  switch (item.kind) {
    case kTBItemEditText:
      TESetText(bytes, SInt32(n), item.te);
      break;
    case kTBItemPushButton:
    case kTBItemCheckBox:
    case kTBItemRadioButton:
    case kTBItemStaticText:
      item.text.assign(bytes, n);
      break;
    default:
      return;  // the others show no text of their own
  }
  DrawItem(item);
}

// A change of state shows at once on the items the toolbox draws; a user
// item's procedure is left to draw it when the item is next drawn, so that
// the host's calls do not run the procedure behind its back.
void ShowChange(DialogItem& item) {
  if (item.kind != kTBItemUser) DrawItem(item);
}

}  // namespace

// Searches forward from `after` and wraps round once. With 5 items and `after` 3 it tries 4, 5, 1,
// 2 and last 3, which the test against `after` rejects; 0 means there is no other enabled edit
// item.
DialogItemIndex NextFocusable(DialogRef d, DialogItemIndex after) {
  const SInt32 n = SInt32(d->items.size());
  const SInt32 start = after >= 1 && after <= n ? after : 0;
  for (SInt32 k = 1; k <= n; ++k) {
    const SInt32 i = (start + k - 1) % n + 1;
    const DialogItem& item = *d->items[size_t(i) - 1];
    if (item.kind == kTBItemEditText && item.enabled && i != after) return DialogItemIndex(i);
  }
  return 0;
}

// Does not check the item's kind itself: callers pass an enabled edit item, or 0 to leave nothing
// focused.
void SetFocus(DialogRef d, DialogItemIndex item) {
  if (d->focus == item) return;
  const DialogItemIndex old = d->focus;
  d->focus = item;
  if (DialogItem* was = ItemOf(d, old)) {
    TEDeactivate(was->te);
    DrawItem(*was);
  }
  if (DialogItem* now = ItemOf(d, item)) {
    TEActivate(now->te);
    DrawItem(*now);
  }
}

// The parameter is wider than the stored value, so a control's step past the SInt16 limits arrives
// whole and is clamped here before it is narrowed.
void SetValue(DialogItem& item, SInt32 value) {
  // Controls keep their value in range; other items keep what they get.
  if (item.kind == kTBItemCheckBox || item.kind == kTBItemRadioButton || item.kind == kTBItemPopupMenu ||
      item.kind == kTBItemNumeric)
    value = std::max<SInt32>(item.minimum, std::min<SInt32>(item.maximum, value));
  const bool changed = item.value != SInt16(value);
  item.value = SInt16(value);
  // Turning a radio button on turns off the others of its group, even when it was on already;
  // setting it to 0 touches no other button.
  if (item.kind == kTBItemRadioButton && item.value == 1)
    for (const std::unique_ptr<DialogItem>& other : item.dialog->items)
      if (other.get() != &item && other->kind == kTBItemRadioButton && other->group == item.group &&
          other->value != 0) {
        other->value = 0;
        DrawItem(*other);
      }
  if (changed) ShowChange(item);
}

}  // namespace tb

using tb::DialogItem;
using tb::ItemOf;

TB_EXTERN_C_BEGIN

DialogItemIndex CountDITL(DialogRef theDialog) {
  return tb::LiveDialog(theDialog) ? DialogItemIndex(theDialog->items.size()) : 0;
}

// Each result pointer may be null. An unknown item gives type 0, a null handle and an empty
// rectangle; a user item gives its drawing procedure as the handle.
void GetDialogItem(DialogRef theDialog, DialogItemIndex itemNo, DialogItemType* itemType, Handle* item, Rect* box) {
  DialogItem* it = ItemOf(theDialog, itemNo);
  if (itemType) *itemType = it ? tb::PlatformType(*it) : DialogItemType(0);
  if (item) *item = !it ? nullptr : it->kind == kTBItemUser ? reinterpret_cast<Handle>(it->drawProc) : it->AsHandle();
  if (box) *box = it ? it->rect : Rect{0, 0, 0, 0};
}

// The item's kind and enabled state do not change here; the type only has to say user item for a
// user item to take a new procedure. A null box keeps the rectangle.
void SetDialogItem(DialogRef theDialog, DialogItemIndex itemNo, DialogItemType itemType, Handle item, const Rect* box) {
  DialogItem* it = ItemOf(theDialog, itemNo);
  if (!it) return;
  if (box) {
    it->rect = *box;
    if (tb::TextRecord* r = tb::RecordOf(it->te)) {
      r->rec.viewRect = *box;
      TESetSelect(r->rec.selStart, r->rec.selEnd, it->te);
    }
  }
  // The disable bit is masked off, so both the enabled and the disabled form of the user item type
  // match.
  if (it->kind == kTBItemUser && (itemType & ~kItemDisableBit) == kUserDialogItem)
    it->drawProc = reinterpret_cast<UserItemUPP>(item);
}

void GetDialogItemText(Handle item, Str255 text) {
  if (!text) return;
  DialogItem* it = tb::ItemOfHandle(item);
  if (it)
    tb::TextOf(*it, text);
  else
    text[0] = 0;
}

void SetDialogItemText(Handle item, ConstStr255Param text) {
  if (DialogItem* it = tb::ItemOfHandle(item)) tb::SetTextOf(*it, text);
}

void SelectDialogItemText(DialogRef theDialog, DialogItemIndex itemNo, SInt16 strtSel, SInt16 endSel) {
  DialogItem* it = ItemOf(theDialog, itemNo);
  if (!it || it->kind != kTBItemEditText || !it->enabled) return;
  // The focus moves before the selection is set; if the item has it already, only the selection
  // changes.
  tb::SetFocus(theDialog, itemNo);
  TESetSelect(strtSel, endSel, it->te);
}

DialogItemIndex GetDialogKeyboardFocusItem(DialogRef dialog) { return tb::LiveDialog(dialog) ? dialog->focus : 0; }

// The record stays the item's own and goes when the dialog is disposed, so a caller must not keep
// the handle beyond that.
TEHandle GetDialogTextEditHandle(DialogRef dialog) {
  DialogItem* it = ItemOf(dialog, GetDialogKeyboardFocusItem(dialog));
  return it ? it->te : nullptr;
}

// 0 means no default item. The new number is stored before the redraws, so the old item is drawn
// when it is no longer the default.
OSErr SetDialogDefaultItem(DialogRef theDialog, DialogItemIndex newItem) {
  if (!tb::LiveDialog(theDialog) || (newItem != 0 && !ItemOf(theDialog, newItem))) return paramErr;
  const DialogItemIndex old = theDialog->defaultItem;
  theDialog->defaultItem = newItem;
  if (DialogItem* it = ItemOf(theDialog, old)) tb::ShowChange(*it);
  if (DialogItem* it = ItemOf(theDialog, newItem)) tb::ShowChange(*it);
  return noErr;
}

OSErr SetDialogCancelItem(DialogRef theDialog, DialogItemIndex newItem) {
  if (!tb::LiveDialog(theDialog) || (newItem != 0 && !ItemOf(theDialog, newItem))) return paramErr;
  theDialog->cancelItem = newItem;
  return noErr;
}

DialogItemIndex GetDialogDefaultItem(DialogRef theDialog) {
  return tb::LiveDialog(theDialog) ? theDialog->defaultItem : 0;
}

DialogItemIndex GetDialogCancelItem(DialogRef theDialog) {
  return tb::LiveDialog(theDialog) ? theDialog->cancelItem : 0;
}

TBDialogItemKind TBGetDialogItemKind(DialogRef dialog, DialogItemIndex item) {
  DialogItem* it = ItemOf(dialog, item);
  return it ? it->kind : TBDialogItemKind(kTBItemNone);
}

OSStatus TBGetDialogItemRect(DialogRef dialog, DialogItemIndex item, Rect* localBounds) {
  DialogItem* it = ItemOf(dialog, item);
  if (!it || !localBounds) return paramErr;
  *localBounds = it->rect;
  return noErr;
}

OSStatus TBGetDialogItemPartBounds(DialogRef dialog, DialogItemIndex item, TBDialogItemPart part, Rect* localBounds) {
  DialogItem* it = ItemOf(dialog, item);
  if (!it || !localBounds) return paramErr;
  // Only a numeric control has separate parts; the others answer for the whole item alone.
  if (part != kTBPartWhole && it->kind != kTBItemNumeric) return paramErr;
  if (part < kTBPartWhole || part > kTBPartValue) return paramErr;
  *localBounds = tb::PartBounds(*it, part);
  return noErr;
}

OSStatus TBGetDialogItemText(DialogRef dialog, DialogItemIndex item, Str255 text) {
  DialogItem* it = ItemOf(dialog, item);
  if (!it || !text) return paramErr;
  tb::TextOf(*it, text);
  return noErr;
}

OSStatus TBSetDialogItemText(DialogRef dialog, DialogItemIndex item, ConstStr255Param text) {
  DialogItem* it = ItemOf(dialog, item);
  if (!it) return paramErr;
  tb::SetTextOf(*it, text);
  return noErr;
}

OSStatus TBGetDialogItemValue(DialogRef dialog, DialogItemIndex item, SInt16* value) {
  DialogItem* it = ItemOf(dialog, item);
  if (!it || !value) return paramErr;
  *value = it->value;
  return noErr;
}

// A control's value may be clamped without an error, so read it back to learn what was kept.
OSStatus TBSetDialogItemValue(DialogRef dialog, DialogItemIndex item, SInt16 value) {
  DialogItem* it = ItemOf(dialog, item);
  if (!it) return paramErr;
  tb::SetValue(*it, value);
  return noErr;
}

OSStatus TBGetDialogItemRange(DialogRef dialog, DialogItemIndex item, SInt16* minimum, SInt16* maximum) {
  DialogItem* it = ItemOf(dialog, item);
  if (!it || !minimum || !maximum) return paramErr;
  *minimum = it->minimum;
  *maximum = it->maximum;
  return noErr;
}

OSStatus TBSetDialogItemRange(DialogRef dialog, DialogItemIndex item, SInt16 minimum, SInt16 maximum) {
  DialogItem* it = ItemOf(dialog, item);
  if (!it || it->kind != kTBItemNumeric || minimum > maximum) return paramErr;
  it->minimum = minimum;
  it->maximum = maximum;
  // Brings the present value into the new range: 50 under a new range of 0 to 10 becomes 10.
  tb::SetValue(*it, it->value);
  // SetValue draws only when the value changed, and the range can change without it.
  tb::ShowChange(*it);
  return noErr;
}

OSStatus TBSetDialogItemEnabled(DialogRef dialog, DialogItemIndex item, Boolean enabled) {
  DialogItem* it = ItemOf(dialog, item);
  if (!it) return paramErr;
  if (it->enabled == (enabled != 0)) return noErr;
  it->enabled = enabled != 0;
  if (tb::TextRecord* r = tb::RecordOf(it->te)) r->dimmed = !it->enabled;
  // A disabled item does not keep the focus. It goes to the next enabled edit item in number
  // order, wrapping round, or to none; enabling the item later does not bring it back.
  if (!it->enabled && dialog->focus == item) tb::SetFocus(dialog, tb::NextFocusable(dialog, item));
  tb::ShowChange(*it);
  return noErr;
}

Boolean TBIsDialogItemEnabled(DialogRef dialog, DialogItemIndex item) {
  DialogItem* it = ItemOf(dialog, item);
  return it && it->enabled;
}

OSStatus TBSetDialogItemFlag(DialogRef dialog, DialogItemIndex item, Boolean on) {
  DialogItem* it = ItemOf(dialog, item);
  if (!it) return paramErr;
  it->flag = on != 0;
  return noErr;
}

Boolean TBGetDialogItemFlag(DialogRef dialog, DialogItemIndex item) {
  DialogItem* it = ItemOf(dialog, item);
  return it && it->flag;
}

// Null is accepted and leaves the item without a procedure. The call redraws nothing.
OSStatus TBSetDialogItemDrawProc(DialogRef dialog, DialogItemIndex item, UserItemUPP proc) {
  DialogItem* it = ItemOf(dialog, item);
  if (!it || it->kind != kTBItemUser) return paramErr;
  it->drawProc = proc;
  return noErr;
}

UserItemUPP TBGetDialogItemDrawProc(DialogRef dialog, DialogItemIndex item) {
  DialogItem* it = ItemOf(dialog, item);
  return it ? it->drawProc : nullptr;
}

SInt16 TBCountPopupMenuItems(DialogRef dialog, DialogItemIndex item) {
  DialogItem* it = ItemOf(dialog, item);
  return it && it->kind == kTBItemPopupMenu ? SInt16(it->menu.size()) : 0;
}

OSStatus TBGetPopupMenuItemText(DialogRef dialog, DialogItemIndex item, SInt16 menuItem, Str255 text) {
  DialogItem* it = ItemOf(dialog, item);
  if (!it || !text || it->kind != kTBItemPopupMenu || menuItem < 1 || size_t(menuItem) > it->menu.size())
    return paramErr;
  const std::string& s = it->menu[size_t(menuItem) - 1];
  text[0] = UInt8(s.size());
  memcpy(text + 1, s.data(), s.size());
  return noErr;
}

// The UPP is the routine's own pointer, so nothing is allocated and DisposeUserItemUPP has nothing
// to free.
UserItemUPP NewUserItemUPP(UserItemProcPtr userRoutine) { return userRoutine; }
void DisposeUserItemUPP(UserItemUPP userUPP) {}
void InvokeUserItemUPP(DialogRef theDialog, DialogItemIndex itemNo, UserItemUPP userUPP) {
  if (userUPP) userUPP(theDialog, itemNo);
}

TB_EXTERN_C_END
