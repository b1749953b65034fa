/* Dialog Manager: dialogs made from dialog descriptions in the resource
 * files (resources/README.md of the project), their items, and the modal
 * and modeless handling of events.
 *
 * Every dialog has a window of the Window Manager, so its port is that
 * window's port and every window and drawing call works on it. A DialogRef
 * is not its WindowRef (the two differ in value): ask GetDialogWindow. The
 * toolbox owns every dialog until DisposeDialog. Items are numbered from 1
 * to CountDITL without gaps. Calls that name an item accept any dialog
 * reference and item number: NULL, a disposed dialog or an item out of
 * range change nothing and answer paramErr (or 0, NULL, false where there
 * is no status).
 * Calls are for the main thread only.
 */
#ifndef TOOLBOX_DIALOGS_H
#define TOOLBOX_DIALOGS_H

#include "toolbox/events.h"
#include "toolbox/macwindows.h"
#include "toolbox/textedit.h"

TB_EXTERN_C_BEGIN

typedef SInt16 DialogItemType;
/* The platform's item types, as GetDialogItem answers them; popup menus,
 * numeric controls and separators are resource controls. kItemDisableBit
 * is added for a disabled item. */
enum {
  kUserDialogItem = 0,
  kButtonDialogItem = 4,
  kCheckBoxDialogItem = 5,
  kRadioButtonDialogItem = 6,
  kResourceControlDialogItem = 7,
  kStaticTextDialogItem = 8,
  kEditTextDialogItem = 16,
  kIconDialogItem = 32,
  kPictureDialogItem = 64,
  kItemDisableBit = 128
};
enum { kStdOkItemIndex = 1, kStdCancelItemIndex = 2 };

/* What an item is, as its description says (TBGetDialogItemKind). */
typedef SInt16 TBDialogItemKind;
enum {
  kTBItemNone = 0, /* no such item */
  kTBItemPushButton = 1,
  kTBItemCheckBox = 2,
  kTBItemRadioButton = 3,
  kTBItemPopupMenu = 4,
  kTBItemNumeric = 5,
  kTBItemEditText = 6,
  kTBItemStaticText = 7,
  kTBItemUser = 8,
  kTBItemIcon = 9,
  kTBItemSeparator = 10
};

/* Parts of an item, for TBGetDialogItemPartBounds. */
typedef SInt16 TBDialogItemPart;
enum {
  kTBPartWhole = 0,     /* the item's rectangle */
  kTBPartUpArrow = 1,   /* a numeric control's upper arrow: one step up */
  kTBPartDownArrow = 2, /* its lower arrow: one step down */
  kTBPartValue = 3      /* where it shows its value */
};

/* A user item's drawing procedure: called with the dialog's port current
 * whenever the item must be drawn. On this platform a UserItemUPP is the
 * procedure itself. */
typedef void (*UserItemProcPtr)(DialogRef theDialog, DialogItemIndex itemNo);
typedef UserItemProcPtr UserItemUPP;
TB_API UserItemUPP NewUserItemUPP(UserItemProcPtr userRoutine);
TB_API void DisposeUserItemUPP(UserItemUPP userUPP);
TB_API void InvokeUserItemUPP(DialogRef theDialog, DialogItemIndex itemNo, UserItemUPP userUPP);

/* Modal filter wrappers. A wrapper lives until DisposeModalFilterUPP;
 * invoking it after that, or disposing it again, is reported (see
 * TBSetMisuseProc, tbhost.h) and does nothing (Invoke answers false).
 * NewModalFilterUPP answers NULL for a NULL procedure or when memory is
 * short; Invoke and Dispose accept NULL (Invoke answers false). */
TB_API ModalFilterUPP NewModalFilterUPP(ModalFilterProcPtr userRoutine);
TB_API void DisposeModalFilterUPP(ModalFilterUPP userUPP);
TB_API Boolean InvokeModalFilterUPP(DialogRef theDialog, EventRecord* theEvent, DialogItemIndex* itemHit,
                                    ModalFilterUPP userUPP);
/* The standard filter, a wrapper that lives as long as the library (it is
 * never disposed): Return and Enter hit the default item, Escape and
 * command-period the cancel item, each when it is set and enabled, with
 * the button flashed. */
TB_API OSErr GetStdFilterProc(ModalFilterUPP* theProc);

/* Creation and disposal. */

/* The dialog of dialog description dialogID ('DLOG'), searched from the
 * current resource file as GetIndString searches: its window, frontmost
 * when behind is (WindowRef)-1 (else behind that window, NULL for the
 * back), shown unless the description says hidden; items as described,
 * the first enabled editable text item focused with its text selected, the
 * default item 1 and no cancel item unless the description names them.
 * dStorage must be NULL. NULL when there is no such description
 * (ResError resNotFound) or memory is short (memFullErr); then nothing is
 * left behind. A shown dialog is drawn at its first update event. */
TB_API DialogRef GetNewDialog(SInt16 dialogID, void* dStorage, WindowRef behind);
/* Not a call of the classic toolbox: how a host makes a dialog without a
 * dialog resource. A movable modal dialog, frontmost, whose content is
 * bounds in global coordinates, with no items; its window carries title and
 * refCon. NULL when bounds is NULL, empty or too large (see NewCWindow) or
 * memory is short. A visible dialog is the active window. */
TB_API DialogRef TBNewDialog(const Rect* bounds, ConstStr255Param title, Boolean visible, SInt32 refCon);
/* Accepts NULL. Tells the host first (TBSetDialogDisposedProc), then
 * releases every item, text record and control, then goes as its window
 * goes (DisposeWindow): no port is current afterwards when the dialog's
 * was, and the next visible window becomes the active one. DisposeWindow
 * of a dialog's window disposes the dialog. */
TB_API void DisposeDialog(DialogRef theDialog);

/* The dialog's window and port. Each answers NULL for NULL;
 * GetDialogFromWindow also for a window that is not a dialog's. */
TB_API WindowRef GetDialogWindow(DialogRef dialog);
TB_API DialogRef GetDialogFromWindow(WindowRef window);
TB_API CGrafPtr GetDialogPort(DialogRef dialog);
/* Makes the dialog's port current; NULL changes nothing. */
TB_API void SetPortDialogPort(DialogRef dialog);

/* Items, the platform's way. */

TB_API DialogItemIndex CountDITL(DialogRef theDialog);
/* The item's type (with kItemDisableBit when disabled), a handle that
 * stands for it (a user item's: its drawing procedure), and its rectangle
 * in the dialog's local coordinates. Each output may be NULL; for an item
 * that does not exist they are set to 0, NULL and an empty rectangle. */
TB_API void GetDialogItem(DialogRef theDialog, DialogItemIndex itemNo, DialogItemType* itemType, Handle* item,
                          Rect* box);
/* Sets the rectangle; for a user item (itemType kUserDialogItem) `item` is
 * its drawing procedure, a UserItemUPP cast to Handle (NULL: none). The
 * item's kind and enabled state follow its description and are not
 * changed here (see TBSetDialogItemEnabled). */
TB_API void SetDialogItem(DialogRef theDialog, DialogItemIndex itemNo, DialogItemType itemType, Handle item,
                          const Rect* box);
/* The text of the item whose handle GetDialogItem gave: a button's,
 * check box's or radio button's title, a static or editable text, a popup
 * menu's chosen item; empty for other items and for handles that are no
 * item's. Setting redraws the item; an editable text's selection becomes a
 * caret at the end of the new text. */
TB_API void GetDialogItemText(Handle item, Str255 text);
TB_API void SetDialogItemText(Handle item, ConstStr255Param text);
/* Gives the editable text item the keyboard focus (the field that had it
 * loses its caret) and selects strtSel .. endSel, both clamped to the
 * text's length and put in order (32767 selects to the end). Any other
 * item, or a disabled one, changes nothing. */
TB_API void SelectDialogItemText(DialogRef theDialog, DialogItemIndex itemNo, SInt16 strtSel, SInt16 endSel);
/* The editable text item with the keyboard focus, 0 when none has it. */
TB_API DialogItemIndex GetDialogKeyboardFocusItem(DialogRef dialog);
/* The edit record of the focused item (each editable item has its own);
 * NULL when no item has the focus. Valid until the dialog is disposed. */
TB_API TEHandle GetDialogTextEditHandle(DialogRef dialog);
/* The item that Return and Enter (default) and Escape (cancel) hit in the
 * standard filter; 0 for none. The default push button is drawn with the
 * default ring. paramErr for an item out of range. */
TB_API OSErr SetDialogDefaultItem(DialogRef theDialog, DialogItemIndex newItem);
TB_API OSErr SetDialogCancelItem(DialogRef theDialog, DialogItemIndex newItem);
TB_API DialogItemIndex GetDialogDefaultItem(DialogRef theDialog);
TB_API DialogItemIndex GetDialogCancelItem(DialogRef theDialog);

/* Items, this toolbox's way: every property by dialog and item number. */

/* kTBItemNone for an item that does not exist. */
TB_API TBDialogItemKind TBGetDialogItemKind(DialogRef dialog, DialogItemIndex item);
TB_API OSStatus TBGetDialogItemRect(DialogRef dialog, DialogItemIndex item, Rect* localBounds);
/* Where a part of an item lies, in the dialog's local coordinates;
 * paramErr for a part the item does not have. */
TB_API OSStatus TBGetDialogItemPartBounds(DialogRef dialog, DialogItemIndex item, TBDialogItemPart part,
                                          Rect* localBounds);
/* As GetDialogItemText and SetDialogItemText. */
TB_API OSStatus TBGetDialogItemText(DialogRef dialog, DialogItemIndex item, Str255 text);
TB_API OSStatus TBSetDialogItemText(DialogRef dialog, DialogItemIndex item, ConstStr255Param text);
/* Values: a check box or radio button 0 (off) or 1 (on), a popup menu the
 * chosen menu item (1-based), a numeric control the number it shows; other
 * items keep a value of their own. Setting keeps the value between the
 * item's minimum and maximum (for a check box or radio button 0 and 1, for
 * a popup menu 1 and its number of menu items), turns the other radio
 * buttons of the group off when a radio button goes on, and redraws the
 * item (a user item shows it when it is next drawn, by its procedure). */
TB_API OSStatus TBGetDialogItemValue(DialogRef dialog, DialogItemIndex item, SInt16* value);
TB_API OSStatus TBSetDialogItemValue(DialogRef dialog, DialogItemIndex item, SInt16 value);
/* A numeric control's minimum and maximum (other items answer their
 * fixed range). Setting applies to numeric controls only (paramErr
 * otherwise, and when minimum > maximum) and brings the value inside. */
TB_API OSStatus TBGetDialogItemRange(DialogRef dialog, DialogItemIndex item, SInt16* minimum, SInt16* maximum);
TB_API OSStatus TBSetDialogItemRange(DialogRef dialog, DialogItemIndex item, SInt16 minimum, SInt16 maximum);
/* A disabled item is drawn inactive and takes no click or key. Disabling
 * the focused editable item moves the focus to the next enabled one (or
 * none). Redraws when the state changes (a user item: when it is next
 * drawn, by its procedure, which may ask TBIsDialogItemEnabled). */
TB_API OSStatus TBSetDialogItemEnabled(DialogRef dialog, DialogItemIndex item, Boolean enabled);
TB_API Boolean TBIsDialogItemEnabled(DialogRef dialog, DialogItemIndex item);
/* A flag per item for the host's own use; the toolbox keeps it and never
 * reads it. Off in a new dialog. */
TB_API OSStatus TBSetDialogItemFlag(DialogRef dialog, DialogItemIndex item, Boolean on);
TB_API Boolean TBGetDialogItemFlag(DialogRef dialog, DialogItemIndex item);
/* A user item's drawing procedure (NULL: none); paramErr for other kinds.
 * Nothing is drawn here. */
TB_API OSStatus TBSetDialogItemDrawProc(DialogRef dialog, DialogItemIndex item, UserItemUPP proc);
TB_API UserItemUPP TBGetDialogItemDrawProc(DialogRef dialog, DialogItemIndex item);
/* A popup menu's menu items: how many, and their texts. */
TB_API SInt16 TBCountPopupMenuItems(DialogRef dialog, DialogItemIndex item);
TB_API OSStatus TBGetPopupMenuItemText(DialogRef dialog, DialogItemIndex item, SInt16 menuItem, Str255 text);
/* Where menu item menuItem (1-based) of the popup menu stands, in global
 * coordinates, while its menu is open (the menu opens in the same place
 * every time while the dialog stays where it is, so a script can aim at it
 * before pressing). paramErr for an item that is no popup menu or a menu
 * item out of range. */
TB_API OSStatus TBGetPopupMenuItemBounds(DialogRef dialog, DialogItemIndex item, SInt16 menuItem, Rect* globalBounds);

/* Drawing. */

/* Erases the content to the dialog background and draws every item, each
 * user item by its procedure. */
TB_API void DrawDialog(DialogRef theDialog);
/* Draws the items whose rectangles meet updateRgn (local coordinates;
 * NULL: all). */
TB_API void UpdateDialog(DialogRef theDialog, RgnHandle updateRgn);
/* Draws one item (a user item by its procedure) over the background. */
TB_API OSStatus TBDrawDialogItem(DialogRef dialog, DialogItemIndex item);
/* Shows a push button pressed for 8 ticks (Delay: the virtual clock moves
 * on), then as before; other kinds are not flashed (paramErr). */
TB_API OSStatus TBFlashDialogItem(DialogRef dialog, DialogItemIndex item);

/* Events. */

/* Runs the frontmost window's dialog until an item is hit, taking events
 * with WaitNextEvent (null events included). Every event taken goes first
 * to filterProc; when it answers true, ModalDialog returns at once with
 * whatever *itemHit then holds (ModalDialog does not clear it first).
 * Otherwise the event is handled as DialogSelect handles it, and an item
 * hit that way is stored in *itemHit and ends the loop. filterProc NULL
 * uses the standard filter (GetStdFilterProc). With no dialog in front,
 * ModalDialog reports the misuse and returns with 0. A C++ exception from
 * the filter, an item's drawing procedure or an event source leaves
 * through ModalDialog with the current port, the current resource file,
 * the modal depth, any open popup menu and any tracked control as they
 * were before. */
TB_API void ModalDialog(ModalFilterUPP filterProc, DialogItemIndex* itemHit);
/* Whether the event concerns a dialog: a mouse-down in a dialog's window,
 * an update or activate event of one, and a key, null or mouse-up event
 * while a dialog's window is in front. */
TB_API Boolean IsDialogEvent(const EventRecord* theEvent);
/* The standard handling of an event for a dialog: a mouse-down goes to
 * the enabled item under it (buttons, check boxes and radio buttons are
 * tracked and count only when released inside; check boxes toggle and
 * radio buttons go on; a popup menu opens and its value is what is chosen;
 * a numeric control's arrows step its value, repeating while held; a click
 * in an editable text focuses it and places the caret or selects); a key
 * goes to the focused enabled editable text (Tab moves the focus to the
 * next enabled editable text, selecting all of it; Return and Enter are
 * never typed into a field); an update event draws the dialog; a null
 * event blinks the caret. Answers true, with *theDialog and *itemHit set,
 * when an item was hit: an enabled item clicked (for controls: and
 * released inside or chosen), or the focused editable text when a key
 * changed or moved its text or selection. Disabled items are never hit.
 * Events outside the screen, of unknown kinds or with unknown character
 * codes are ignored. */
TB_API Boolean DialogSelect(const EventRecord* theEvent, DialogRef* theDialog, DialogItemIndex* itemHit);

TB_EXTERN_C_END

#endif
