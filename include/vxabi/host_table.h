/* The host service table: the one declaration of every entry the extension
 * uses, in slot order, with the contract of each.
 *
 * Each row is VX_HOST_ENTRY(byte offset, result, name, (parameters), (arguments)).
 * The extension's Host... call operations (src/host/host_calls.h) and the
 * reference host's table filling (vxhost) are both generated from this list,
 * so the two cannot disagree on a slot or a signature.
 *
 * Rules for every entry; the blocks above each family of rows add to them.
 *
 * [main] Every entry MUST be called on the host's main thread, and only
 *   while a Main1 call is running: from the call itself or from a procedure
 *   the host calls inside it (item drawing, the modal filter). The extension
 *   MUST NOT call an entry from another thread, nor from a procedure the host
 *   calls between Main1 calls (the reference host stops the program on
 *   either). It fetches the entry from the table of the running call each
 *   time and keeps no entry pointer. [modal] is [main], and only between HostBeginModal and
 *   HostEndModal: in practice from the modal filter.
 * In: what the extension passes in stays the extension's and is valid for
 *   the call only; the host MUST NOT keep it unless its block says so. A
 *   text out parameter is a 256-byte Str255 buffer of the caller's.
 * Out: a record or Str255Value returned by value is the caller's copy. What
 *   an entry makes or locks (a handle, a pointer, a dialog, a scale, a sample
 *   block) or begins (resources, busy, modal) MUST be released or ended by
 *   its partner, named in its family's block, before the selector that made
 *   it returns. Pairs nest. The block says where either differs. The
 *   reference host ends what is still begun, and disposes of a dialog or
 *   scale still open, when the selector returns.
 * Misuse: an entry checks what it is handed (a handle, dialog, item, scale,
 *   store or message id the host never gave; a partner call without its
 *   opening; a null pointer) and answers harmlessly: null, 0, an empty
 *   rectangle or text, nothing changed. The reference host reports each as
 *   "extension misbehaving: ENTRY: WHY". An entry MAY throw a C++ exception
 *   when the host itself fails (a block it cannot read); the extension MUST
 *   let it reach Main1's catch-all and leave no pair open on the way.
 */
#ifndef VXABI_HOST_TABLE_H
#define VXABI_HOST_TABLE_H

#include "toolbox/cfstring.h"
#include "toolbox/opaque.h"
#include "toolbox/types.h"
#include "vxabi/records.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VXStore* VXStoreRef; /* the host's store of recorded data */
typedef struct VXScale* VXScaleRef; /* a host scale control, null for none */
typedef float** VXSampleHandle;     /* a block's samples of one channel */

/* Byte-order procedure of a message kind: converts the block in place
 * between the two byte orders. The second argument is not read. */
typedef SInt32 (*VXMessageSwapProc)(void* block, SInt32 unused, SInt32 size);
/* Description procedure: appends one line describing the block to text,
 * which is the host's. The first and fourth arguments are not read. */
typedef SInt32 (*VXMessageDescribeProc)(SInt32 unused1, const void* block, SInt32 size, SInt32 unused4,
                                        CFMutableStringRef text);
/* A dialog user item's drawing procedure (HostSetItemDrawProc). */
typedef void (*VXUserItemProc)(DialogRef dialog, SInt16 item);

#define VX_HOST_ENTRIES(VX_HOST_ENTRY)                                                                                 \
  /* ---- Messages [main] ------------------------------------------------------                                       \
   * HostGetMessageId(kind, extensionId) gives the id of that pair, the same                                           \
   * for as long as the bundle is loaded; the other message entries take it                                            \
   * (as UInt16, or SInt16 with the same bits for HostBroadcastMessageData).                                           \
   * Register...: answer 0, or paramErr for an id the host never gave. The                                             \
   * host keeps the procedure (swapper, describer) for as long as the bundle is                                        \
   * loaded and MAY call it at any time on its main thread, also between Main1                                         \
   * calls: it MUST work on its arguments alone and call no entry. The name is                                         \
   * a constant string living as long as the bundle; the host MAY keep it.                                             \
   * Broadcast...: the host delivers the message to the channel's instance as                                          \
   * a nested Main1 call (selector 10) before the broadcast returns: the                                               \
   * channel's settings may have changed when it returns. The data of                                                  \
   * HostBroadcastMessageData is read during the call only. A channel without                                          \
   * an instance gets nothing. */                                                                                      \
  VX_HOST_ENTRY(12, SInt32, HostRegisterMessageSwapper, (UInt16 messageId, VXMessageSwapProc proc), (messageId, proc)) \
  VX_HOST_ENTRY(28, void, HostBroadcastMessageValue, (UInt16 messageId, SInt32 channel, SInt16 value),                 \
                (messageId, channel, value))                                                                           \
  /* ---- Drawing [main] -------------------------------------------------------                                       \
   * Everything draws into the current port, through its clip, and leaves the                                          \
   * port's pen, colours and text settings as it found them (HostSetPenColor                                           \
   * excepted: setting the pen is its purpose). Rectangles are in the port's                                           \
   * local coordinates.                                                                                                \
   * HostDrawIndicator: icon `index` of set `iconSet`, top-left pixel at (h, v).                                       \
   *   Set 8008, the range markers, 16 x 15 pixels: 1 the mean, 2 the maximum,                                         \
   *   3 the minimum; each points left with its tip on its row 7, as the                                               \
   *   extension places an icon 7 pixels above the value's row. Another set                                            \
   *   or index draws nothing. mode: not read.                                                                         \
   * HostHiliteRect, HostHiliteRegion: the selection highlight. Drawn twice it                                         \
   *   undoes itself, so a highlight moves by the region in which the old and                                          \
   *   the new one differ. An empty rectangle or a null region (a failed                                               \
   *   NewRgn) highlights nothing; the region stays the caller's.                                                      \
   * HostDrawInsetFrame: a one-pixel frame `inset` pixels inside the rectangle                                         \
   *   (below 0 counts as 0: on its edge); sunken 1: dark top and left, light                                          \
   *   bottom and right; 0: black. */                                                                                  \
  VX_HOST_ENTRY(136, void, HostDrawIndicator, (SInt16 iconSet, SInt16 index, SInt16 h, SInt16 v, SInt16 mode),         \
                (iconSet, index, h, v, mode))                                                                          \
  VX_HOST_ENTRY(244, void, HostHiliteRect, (const Rect* rect), (rect))                                                 \
  VX_HOST_ENTRY(248, void, HostHiliteRegion, (RgnHandle region), (region))                                             \
  VX_HOST_ENTRY(296, void, HostDrawInsetFrame, (const Rect* rect, SInt16 inset, Boolean sunken),                       \
                (rect, inset, sunken))                                                                                 \
  /* ---- Dialogs and items [main] ---------------------------------------------                                       \
   * HostGetNewDialog(id) makes dialog id from the resources current at the                                            \
   * call (the extension's, between HostBeginResources and HostEndResources);                                          \
   * null, which is no misuse, when they hold no such dialog. The dialog is                                            \
   * the extension's: it MUST dispose of it with the toolbox's DisposeDialog                                           \
   * before the selector returns. Every other dialog entry takes such a                                                \
   * dialog, not yet disposed, and an item it has (1 .. count).                                                        \
   * HostModalDialog [modal]: one round of the toolbox's ModalDialog with the                                          \
   * extension's filter, which the host calls only during this call; item                                              \
   * drawing procedures run inside it too. It stores the item hit; when the                                            \
   * host's input has ended, or it has none, it stores 2 (Cancel) without                                              \
   * calling the filter.                                                                                               \
   * HostBeginModal(dialog) .. HostEndModal(dialog) nest; an end MUST name the                                         \
   * innermost dialog, and a dialog MUST NOT be disposed between the two.                                              \
   * HostShowErrorMessage: shows the text to the user.                                                                 \
   * HostSubstituteParamText: every "^0" in the Str255 text becomes the                                                \
   * insertion (which is not searched again); the result is cut at 255 bytes.                                          \
   * HostGetItemRect: local coordinates of the dialog. HostGetItemText: the                                            \
   * item's text, by value. HostFlashButton: push buttons only.                                                        \
   * HostSetItemFlag: the item keeps the flag; a radio button or check box                                             \
   * gets the value 1 or 0, a user item is shown as the chosen one or not.                                             \
   * HostSetItemDrawProc: user items only. The host keeps proc until the                                               \
   * dialog is disposed and calls it [main] whenever the item must be drawn.                                           \
   * HostUserItemProcOne, HostUserItemProcTwo: the host's own drawing                                                  \
   * procedures for user items, for the extension's procedures to call on:                                             \
   * One draws a help mark for the help of HostAttachWindowHelp, Two a swatch                                          \
   * of the trace colour of the channel being set up.                                                                  \
   * HostSetCursorKind and HostScaleCursor share the cursor kinds: 0 the                                               \
   * arrow, 1 text (over an editable field), 2 a crosshair (over the plot),                                            \
   * 3 zoom in and 4 zoom out (over the upper and lower half of a scale), 5                                            \
   * shift (a scale being dragged). Another kind shows the arrow. */                                                   \
  VX_HOST_ENTRY(312, DialogRef, HostGetNewDialog, (SInt16 resourceId), (resourceId))                                   \
  VX_HOST_ENTRY(316, void, HostModalDialog, (ModalFilterUPP filter, SInt16 * itemHit), (filter, itemHit))              \
  VX_HOST_ENTRY(324, void, HostShowErrorMessage, (ConstStr255Param message), (message))                                \
  VX_HOST_ENTRY(380, void, HostSubstituteParamText, (unsigned char* text, ConstStr255Param insertion),                 \
                (text, insertion))                                                                                     \
  VX_HOST_ENTRY(400, void, HostFlashButton, (DialogRef dialog, SInt16 item), (dialog, item))                           \
  VX_HOST_ENTRY(408, Rect, HostGetItemRect, (DialogRef dialog, SInt16 item), (dialog, item))                           \
  VX_HOST_ENTRY(424, void, HostSetItemText, (DialogRef dialog, SInt16 item, ConstStr255Param text),                    \
                (dialog, item, text))                                                                                  \
  VX_HOST_ENTRY(428, Str255Value, HostGetItemText, (DialogRef dialog, SInt16 item), (dialog, item))                    \
  VX_HOST_ENTRY(436, void, HostEnableItem, (DialogRef dialog, SInt16 item, Boolean enabled), (dialog, item, enabled))  \
  VX_HOST_ENTRY(448, void, HostSetItemFlag, (DialogRef dialog, SInt16 item, Boolean on), (dialog, item, on))           \
  VX_HOST_ENTRY(452, void, HostSetItemValue, (DialogRef dialog, SInt16 item, SInt16 value), (dialog, item, value))     \
  VX_HOST_ENTRY(472, SInt16, HostGetItemValue, (DialogRef dialog, SInt16 item), (dialog, item))                        \
  VX_HOST_ENTRY(484, void, HostUserItemProcOne, (DialogRef dialog, SInt16 item), (dialog, item))                       \
  VX_HOST_ENTRY(492, void, HostUserItemProcTwo, (DialogRef dialog, SInt16 item), (dialog, item))                       \
  VX_HOST_ENTRY(540, void, HostSetItemDrawProc, (DialogRef dialog, SInt16 item, VXUserItemProc proc),                  \
                (dialog, item, proc))                                                                                  \
  VX_HOST_ENTRY(580, void, HostBeginModal, (DialogRef dialog), (dialog))                                               \
  VX_HOST_ENTRY(584, void, HostEndModal, (DialogRef dialog), (dialog))                                                 \
  VX_HOST_ENTRY(600, void, HostSetCursorKind, (SInt16 kind), (kind))                                                   \
  /* ---- Busy, idle, information [main] ---------------------------------------                                       \
   * HostIdleProgress: lets the host service its events during long work.                                              \
   * HostBeginBusy .. HostEndBusy: a long operation; they nest.                                                        \
   * HostGetInfo(1539): the number of channels. HostGetInfo(201): the host's                                           \
   * standard modal filter, a ModalFilterUPP owned by the host and valid as                                            \
   * long as the bundle is loaded; the extension calls it with                                                         \
   * InvokeModalFilterUPP and MUST NOT dispose of it. Return and Enter report                                          \
   * item 1, Escape and command-period item 2, each flashed and only while it                                          \
   * is enabled; on null and mouse-up events it sets the cursor (text over an                                          \
   * enabled editable field, the arrow elsewhere); it answers false for the                                            \
   * rest. Other selectors: 0.                                                                                         \
   * HostIsDoubleClick: true when the mouse-down completes a double click:                                             \
   * the host judges by every mouse event taken out of the queue, whoever took                                         \
   * it, with the host's double-click time and distance.                                                               \
   * HostTrackMouse [modal]: writes the mouse location in the modal dialog's                                           \
   * local coordinates. value: not read (the extension passes -1.0).                                                   \
   * HostAttachWindowHelp: window is the window of a dialog from                                                       \
   * HostGetNewDialog; the host copies the help and keeps it on that window                                            \
   * until the dialog is disposed. */                                                                                  \
  VX_HOST_ENTRY(612, void, HostIdleProgress, (SInt16 value), (value))                                                  \
  VX_HOST_ENTRY(620, void, HostBeginBusy, (void), ())                                                                  \
  VX_HOST_ENTRY(624, void, HostEndBusy, (void), ())                                                                    \
  VX_HOST_ENTRY(688, SInt32, HostGetInfo, (SInt16 selector), (selector))                                               \
  VX_HOST_ENTRY(940, Boolean, HostIsDoubleClick, (const EventRecord* event), (event))                                  \
  VX_HOST_ENTRY(1204, void, HostTrackMouse, (double value, Point* where), (value, where))                              \
  VX_HOST_ENTRY(                                                                                                       \
      1208, void, HostAttachWindowHelp,                                                                                \
      (WindowRef window, ConstStr255Param name, OSType resourceType, SInt16 resourceId, SInt16 value, SInt32 flags),   \
      (window, name, resourceType, resourceId, value, flags))                                                          \
  /* ---- Memory [main] --------------------------------------------------------                                       \
   * HostNewHandle, HostNewPtr: a block of size bytes (0 allowed), or null when                                        \
   * memory is short or size is negative. Its bytes are not promised to be                                             \
   * cleared. It is the extension's until HostDisposeHandle or HostDisposePtr,                                         \
   * which MUST come before the selector that made it returns, with one                                                \
   * exception: the ChannelInstance handle that selector 6 answers and the                                             \
   * settings handle kept in it pass to the host for the channel's life, and                                           \
   * the extension MUST NOT dispose of them.                                                                           \
   * HostLockHandle .. HostUnlockHandle: the block does not move while locked.                                         \
   * A lock is a flag, not a count: one unlock undoes any number of locks. A                                           \
   * raw pointer into a handle's block MUST NOT be used across an entry call                                           \
   * unless the handle is locked; a handle a selector locked MUST be unlocked                                          \
   * before it returns. HostGetHandleState .. HostSetHandleState save and                                              \
   * restore the state, the lock included, around such a use.                                                          \
   * HostCopyBytes: count bytes from source to destination (the source comes                                           \
   * first); the two may overlap. */                                                                                   \
  VX_HOST_ENTRY(1228, Handle, HostNewHandle, (SInt32 size), (size))                                                    \
  VX_HOST_ENTRY(1232, Ptr, HostNewPtr, (SInt32 size), (size))                                                          \
  VX_HOST_ENTRY(1244, void, HostLockHandle, (Handle handle), (handle))                                                 \
  VX_HOST_ENTRY(1248, void, HostUnlockHandle, (Handle handle), (handle))                                               \
  VX_HOST_ENTRY(1260, void, HostDisposePtr, (Ptr pointer), (pointer))                                                  \
  VX_HOST_ENTRY(1272, void, HostDisposeHandle, (Handle handle), (handle))                                              \
  VX_HOST_ENTRY(1292, void, HostCopyBytes, (const void* source, void* destination, SInt32 count),                      \
                (source, destination, count))                                                                          \
  VX_HOST_ENTRY(1304, SInt8, HostGetHandleState, (Handle handle), (handle))                                            \
  VX_HOST_ENTRY(1308, void, HostSetHandleState, (Handle handle, SInt8 state), (handle, state))                         \
  /* ---- Units and text [main] ------------------------------------------------                                       \
   * HostGetDefaultUnits: the host's default units for the pair (8, 1), the                                            \
   * only pair asked. HostFormatValue, HostFormatValueEx: the value as text in                                         \
   * the record's units (withUnit: the unit after it; scaled: a stored sample,                                         \
   * times unitScale), the Ex form through the record's conversion when                                                \
   * convert and UCvtOn are on (valueInUnits: the value is in units already).                                          \
   * HostDrawStringAt: baseline at v, starting at h (justification 0), centred                                         \
   * on h (1) or ending at h (-1). HostDrawStringInRect: as TETextBox draws                                            \
   * it, erased first, words wrapped. Both draw as the drawing block says. */                                          \
  VX_HOST_ENTRY(1332, void, HostGetDefaultUnits, (SInt16 kind, SInt16 variant, ChannelUnits * units),                  \
                (kind, variant, units))                                                                                \
  VX_HOST_ENTRY(1344, void, HostFormatValue,                                                                           \
                (double value, const ChannelUnits* units, Boolean withUnit, Boolean scaled, unsigned char* text),      \
                (value, units, withUnit, scaled, text))                                                                \
  VX_HOST_ENTRY(1360, void, HostFormatValueEx,                                                                         \
                (double value, const ScaleUnits* units, Boolean valueInUnits, Boolean withUnit, Boolean convert,       \
                 unsigned char* text),                                                                                 \
                (value, units, valueInUnits, withUnit, convert, text))                                                 \
  VX_HOST_ENTRY(1380, void, HostDrawStringAt, (ConstStr255Param text, SInt16 h, SInt16 v, SInt16 justification),       \
                (text, h, v, justification))                                                                           \
  VX_HOST_ENTRY(1384, void, HostDrawStringInRect, (ConstStr255Param text, const Rect* rect, SInt16 justification),     \
                (text, rect, justification))                                                                           \
  /* ---- Scale control [main] -------------------------------------------------                                       \
   * HostNewScale(rect, top, bottom, ...) makes a vertical scale over rect in                                          \
   * the current port, the top value first; null for an empty rectangle or a                                           \
   * range whose top is not above its bottom (both finite), which                                                      \
   * HostSetScaleRange refuses too. The scale is the extension's: it MUST                                              \
   * dispose of it with HostDisposeScale before the selector returns.                                                  \
   * HostGetScaleMapping: pixel row = value x factor + offset, the range's top                                         \
   * on the rectangle's first row and its bottom on the last. The labels hold                                          \
   * the lowest labelled value and the (positive) interval between labels, as                                          \
   * stored values. A null place is skipped; the others are written.                                                   \
   * HostSetScaleUnits: labels read through the conversion when UCvtOn is 1                                            \
   * (stored x unitScale x UScale + UOffset), in the source's units when 0                                             \
   * (stored x unitScale; bytes 0-43 are not read). The record is copied.                                              \
   * HostGetScaleAxisPoint: (top, left, bottom, h of the axis): the axis lies                                          \
   * on the scale's edge beside the plot.                                                                              \
   * HostScaleClick(scale, event): for a mouse-down whose global `where` lies                                          \
   * on the scale it tracks the mouse until the release, zooming or shifting                                           \
   * the range and redrawing the scale as it goes, and answers 1; otherwise 0,                                         \
   * and nothing changed. HostScaleCursor: the cursor kind for a point in local                                        \
   * coordinates, 0 when the point is not over the scale or it takes no clicks.                                        \
   * HostSetScaleOption: one bit at a time (defaults in brackets): 4 labels                                            \
   * (on), 32 a click zooms (on), 64 a drag shifts (on), 128 locked: clicks                                            \
   * and drags change nothing (off). Other bits, 8 among them, are kept and                                            \
   * mean nothing. A value that is not one bit is refused.                                                             \
   * HostDrawScale: erase 1 erases the scale's rectangle first.                                                        \
   * HostSetScaleBounds places the scale over another rectangle (checked as                                            \
   * HostNewScale's); its flag and value, the flags of HostNewScale and the                                            \
   * record of HostSetScaleChannelInfo (copied) are kept and not used. */                                              \
  VX_HOST_ENTRY(1452, void, HostSetScaleRange, (VXScaleRef scale, double upper, double lower), (scale, upper, lower))  \
  VX_HOST_ENTRY(1456, void, HostGetScaleRange, (VXScaleRef scale, double* upper, double* lower),                       \
                (scale, upper, lower))                                                                                 \
  VX_HOST_ENTRY(1492, void, HostSetScaleOption, (VXScaleRef scale, SInt32 option, Boolean on), (scale, option, on))    \
  VX_HOST_ENTRY(1500, void, HostSetScaleBounds, (VXScaleRef scale, const Rect* rect, Boolean flag, SInt16 value),      \
                (scale, rect, flag, value))                                                                            \
  VX_HOST_ENTRY(1504, ScaleAxisPoint, HostGetScaleAxisPoint, (VXScaleRef scale), (scale))                              \
  VX_HOST_ENTRY(1516, void, HostSetScaleUnits, (VXScaleRef scale, const ScaleUnits* units), (scale, units))            \
  VX_HOST_ENTRY(1520, void, HostSetScaleChannelInfo, (VXScaleRef scale, const ChannelInfoRecord* info, Boolean flag),  \
                (scale, info, flag))                                                                                   \
  VX_HOST_ENTRY(1532, VXScaleRef, HostNewScale,                                                                        \
                (const Rect* rect, double top, double bottom, Boolean flag1, Boolean flag2),                           \
                (rect, top, bottom, flag1, flag2))                                                                     \
  VX_HOST_ENTRY(1536, void, HostDisposeScale, (VXScaleRef scale), (scale))                                             \
  VX_HOST_ENTRY(1540, void, HostDrawScale, (VXScaleRef scale, Boolean erase), (scale, erase))                          \
  VX_HOST_ENTRY(1544, SInt16, HostScaleClick, (VXScaleRef scale, const EventRecord* event), (scale, event))            \
  VX_HOST_ENTRY(1548, SInt16, HostScaleCursor, (Point point, VXScaleRef scale), (point, scale))                        \
  /* [main] Writes a status code for the conversion against the units, 0 when                                          \
   * it can be used; for 0 it also rewrites the conversion's UOffset and UScale                                        \
   * as the line through its two reference entries. The answer is not read. */                                         \
  VX_HOST_ENTRY(1604, Boolean, HostEvaluateConversion,                                                                 \
                (UnitConversion * conversion, const ChannelUnits* units, SInt16* code), (conversion, units, code))     \
  VX_HOST_ENTRY(1616, void, HostGetScaleMapping,                                                                       \
                (VXScaleRef scale, ScaleUnits * units, ScaleLabels * labels, double* offset, double* factor),          \
                (scale, units, labels, offset, factor))                                                                \
  /* Messages (above). */                                                                                              \
  VX_HOST_ENTRY(1684, void, HostBroadcastMessageData, (SInt16 messageId, SInt32 channel, const void* data),            \
                (messageId, channel, data))                                                                            \
  /* [main] source is the address of a pointer-sized field, which need not be                                          \
   * aligned (byte 10 of a MessageRecord), holding the address of a 126-byte                                           \
   * VXDiskSetUnitConvertRec; writes the conversion from it. The answer (0, or                                         \
   * paramErr) is not read. */                                                                                         \
  VX_HOST_ENTRY(1776, SInt32, HostConvertDiskUnits, (const void* source, UnitConversion* conversion),                  \
                (source, conversion))                                                                                  \
  /* ---- Sample store [main] --------------------------------------------------                                       \
   * store is the reference HostGetDataStore(1) answers. Channels count from                                           \
   * 1, blocks from 1 to HostGetLastBlock; HostBlockPosToTick of the block                                             \
   * after the last is the tick where the recording ends.                                                              \
   * HostLockSourceBlock .. HostUnlockSourceBlock and HostLockComputedBlock ..                                         \
   * HostUnlockComputedBlock, with the same store, channel and block: the                                              \
   * sample handle belongs to the host, and its samples stay in place until the                                        \
   * matching unlock; locks of one block count, so they nest. Every lock MUST be                                       \
   * released in the Main1 call that took it. Null: no samples of the channel                                          \
   * in the block (among them the computed block that this very call is                                                \
   * computing); the caller still pairs the lock with its unlock. */                                                   \
  VX_HOST_ENTRY(1860, SInt32, HostBlockPosToTick, (VXStoreRef store, const BlockPos* position), (store, position))     \
  VX_HOST_ENTRY(1868, SInt16, HostTickToBlock, (VXStoreRef store, SInt32 tick), (store, tick))                         \
  VX_HOST_ENTRY(1872, VXSampleHandle, HostLockSourceBlock, (VXStoreRef store, SInt16 channel, SInt16 block),           \
                (store, channel, block))                                                                               \
  VX_HOST_ENTRY(1876, void, HostUnlockSourceBlock, (VXStoreRef store, SInt16 channel, SInt16 block),                   \
                (store, channel, block))                                                                               \
  VX_HOST_ENTRY(1880, Boolean, HostComputedBlockHasData, (VXStoreRef store, SInt16 channel, SInt16 block),             \
                (store, channel, block))                                                                               \
  VX_HOST_ENTRY(1884, VXSampleHandle, HostLockComputedBlock, (VXStoreRef store, SInt16 channel, SInt16 block),         \
                (store, channel, block))                                                                               \
  VX_HOST_ENTRY(1888, void, HostUnlockComputedBlock, (VXStoreRef store, SInt16 channel, SInt16 block),                 \
                (store, channel, block))                                                                               \
  VX_HOST_ENTRY(1892, SInt16, HostGetBlockLength, (VXStoreRef store, SInt16 block), (store, block))                    \
  VX_HOST_ENTRY(1908, void, HostGetComputedUnits,                                                                      \
                (VXStoreRef store, SInt16 channel, SInt16 block, ChannelUnits * units),                                \
                (store, channel, block, units))                                                                        \
  VX_HOST_ENTRY(1944, SInt16, HostGetLastBlock, (VXStoreRef store), (store))                                           \
  VX_HOST_ENTRY(1956, SInt16, HostGetBlockGroup, (VXStoreRef store, SInt16 block), (store, block))                     \
  VX_HOST_ENTRY(1984, Boolean, HostSourceBlockHasData, (VXStoreRef store, SInt16 channel, SInt16 block),               \
                (store, channel, block))                                                                               \
  VX_HOST_ENTRY(1988, void, HostGetSourceUnits,                                                                        \
                (VXStoreRef store, SInt16 channel, SInt16 block, ChannelUnits * units),                                \
                (store, channel, block, units))                                                                        \
  /* ---- Selections [main] ----------------------------------------------------                                       \
   * HostGetSelection, HostGetAltSelection: the caller's copy, by value, fetched                                       \
   * anew each time. The predicates read the record they are given during the                                          \
   * call only; each is false for a record that is not valid. */                                                       \
  VX_HOST_ENTRY(2044, Boolean, HostSelectionIsValid, (const SelectionRecord* selection), (selection))                  \
  VX_HOST_ENTRY(2064, Boolean, HostSelectionHasRange, (const SelectionRecord* selection), (selection))                 \
  VX_HOST_ENTRY(2072, Boolean, HostSelectionHasPoint, (const SelectionRecord* selection), (selection))                 \
  VX_HOST_ENTRY(2076, Boolean, HostSelectionIsPrimary, (const SelectionRecord* selection), (selection))                \
  VX_HOST_ENTRY(2084, SelectionRecord, HostGetSelection, (void), ())                                                   \
  VX_HOST_ENTRY(2096, SelectionRecord, HostGetAltSelection, (void), ())                                                \
  /* ---- Channels [main] ------------------------------------------------------                                       \
   * HostSetPenColor: the current port's pen: 100 the grid's colour, 101 ..                                            \
   * 132 the trace colour of channels 1 .. 32; any other index black.                                                  \
   * HostGetChannelRange(channel, range): two doubles, the upper end first.                                            \
   * HostSetChannelRange counts channels from 0, every other entry from 1.                                             \
   * HostGetChannelFunction: the id of the channel's computed function (0:                                             \
   * none), comparable with HostFindFunctionByName's. */                                                               \
  VX_HOST_ENTRY(2120, void, HostSetPenColor, (SInt16 colour), (colour))                                                \
  VX_HOST_ENTRY(2160, void, HostGetChannelInfo, (SInt16 channel, ChannelInfoRecord * info), (channel, info))           \
  VX_HOST_ENTRY(2288, SInt16, HostGetChannelFunction, (SInt16 channel), (channel))                                     \
  VX_HOST_ENTRY(2292, void, HostGetChannelRange, (SInt16 channel, double* range), (channel, range))                    \
  VX_HOST_ENTRY(2360, void, HostSetChannelRange, (SInt16 channelFromZero, double upper, double lower),                 \
                (channelFromZero, upper, lower))                                                                       \
  VX_HOST_ENTRY(2432, void, HostGetChannelTitle, (SInt16 channel, unsigned char* title), (channel, title))             \
  /* ---- The extension's resources, messages and name [main] ------------------                                       \
   * extensionId MUST be the id the host gave with selector 0.                                                         \
   * HostBeginResources .. HostEndResources: the extension's own resources are                                         \
   * current in between; they nest, and the end restores what was current.                                             \
   * HostFindFunctionByName: the id of the computed function of that name.                                             \
   * HostGetDataStore(1): the store of recorded data, owned by the host and                                            \
   * valid for as long as the bundle is loaded; the extension MAY keep it (the                                         \
   * one value it keeps between calls) and never releases it. Other `which`:                                           \
   * null. Messages: see their block above. */                                                                         \
  VX_HOST_ENTRY(2512, void, HostBeginResources, (SInt16 extensionId), (extensionId))                                   \
  VX_HOST_ENTRY(2516, void, HostEndResources, (SInt16 extensionId), (extensionId))                                     \
  VX_HOST_ENTRY(2520, SInt16, HostGetMessageId, (SInt16 kind, SInt16 extensionId), (kind, extensionId))                \
  VX_HOST_ENTRY(2548, void, HostGetExtensionName, (SInt16 extensionId, unsigned char* name), (extensionId, name))      \
  VX_HOST_ENTRY(2552, SInt16, HostFindFunctionByName, (ConstStr255Param name), (name))                                 \
  VX_HOST_ENTRY(2616, VXStoreRef, HostGetDataStore, (SInt16 which), (which))                                           \
  VX_HOST_ENTRY(2620, SInt32, HostRegisterMessageDescriber, (UInt16 messageId, VXMessageDescribeProc proc),            \
                (messageId, proc))                                                                                     \
  VX_HOST_ENTRY(2624, SInt32, HostRegisterMessageName, (UInt16 messageId, CFStringRef name), (messageId, name))

/* One typedef per entry: HostNewHandleProc and so on. */
#define VX_DECLARE_HOST_PROC(offset, Result, Name, Params, Args) typedef Result(*Name##Proc) Params;
VX_HOST_ENTRIES(VX_DECLARE_HOST_PROC)
#undef VX_DECLARE_HOST_PROC

/* Slot numbers: kHostNewHandleSlot = 1228 / 4 and so on. */
#define VX_DECLARE_HOST_SLOT(offset, Result, Name, Params, Args) k##Name##Slot = (offset) / 4,
enum HostSlot { VX_HOST_ENTRIES(VX_DECLARE_HOST_SLOT) kHostSlotSentinel };
#undef VX_DECLARE_HOST_SLOT

#define VX_COUNT_HOST_ENTRY(offset, Result, Name, Params, Args) +1
enum { kHostEntriesUsed = 0 VX_HOST_ENTRIES(VX_COUNT_HOST_ENTRY) };
#undef VX_COUNT_HOST_ENTRY

/* Slots 0 .. 656: the table reaches at least through byte offset 2624. */
enum { kHostTableSlots = 2624 / 4 + 1 };

typedef void (*HostEntry)(void);

/* Owned by the host; valid until the Main1 call it is passed to returns.
 * The extension MAY keep the pointer until the next call replaces it, but
 * MUST NOT call through it in between ([main]). */
typedef struct HostServiceTable {
  HostEntry entry[kHostTableSlots];
} HostServiceTable;

#ifdef __cplusplus
}
static_assert(kHostEntriesUsed == 94, "the extension uses 94 host entries");
static_assert(sizeof(HostServiceTable) == 2628, "entries through byte offset 2624");
#else
_Static_assert(kHostEntriesUsed == 94, "the extension uses 94 host entries");
_Static_assert(sizeof(HostServiceTable) == 2628, "entries through byte offset 2624");
#endif

#endif
