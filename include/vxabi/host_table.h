/* The host service table: the one declaration of every entry the extension
 * uses, in slot order.
 *
 * Each row is VX_HOST_ENTRY(byte offset, result, name, (parameters), (arguments)).
 * The extension's Host... call operations (src/host/host_calls.h) and the
 * reference host's table filling (vxhost) are both generated from this list,
 * so the two cannot disagree on a slot or a signature.
 *
 * Ownership and timing, for every entry: all entries are called on the host's
 * main thread, only from inside a Main1 call or from a procedure the
 * extension handed to the host (item drawing, modal filter, message
 * procedures). Pointers the extension passes in are owned by the extension
 * and valid for the duration of the call only; the host MUST NOT keep them,
 * except the procedures and constant strings given to the registration
 * entries, which live as long as the bundle is loaded. Handles, pointers,
 * scales, dialogs and locked sample blocks that an entry returns are owned by
 * the host and MUST be released through their partner entry.
 */
#ifndef VXABI_HOST_TABLE_H
#define VXABI_HOST_TABLE_H

#include "toolbox/types.h"
#include "toolbox/opaque.h"
#include "toolbox/cfstring.h"
#include "vxabi/records.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VXStore* VXStoreRef;   /* the host's store of recorded data */
typedef struct VXScale* VXScaleRef;   /* a host scale control, null for none */
typedef float** VXSampleHandle;       /* a block's samples of one channel */

/* Byte-order procedure of a message kind: converts the block in place
 * between the two byte orders. The second argument is not read. */
typedef SInt32 (*VXMessageSwapProc)(void* block, SInt32 unused, SInt32 size);
/* Description procedure: appends one line describing the block to text.
 * The first and fourth arguments are not read. */
typedef SInt32 (*VXMessageDescribeProc)(SInt32 unused1, const void* block, SInt32 size,
                                        SInt32 unused4, CFMutableStringRef text);
/* A dialog user item's drawing procedure. */
typedef void (*VXUserItemProc)(DialogRef dialog, SInt16 item);

#define VX_HOST_ENTRIES(VX_HOST_ENTRY) \
  /* messages */ \
  VX_HOST_ENTRY(12, SInt32, HostRegisterMessageSwapper, (UInt16 messageId, VXMessageSwapProc proc), (messageId, proc)) \
  VX_HOST_ENTRY(28, void, HostBroadcastMessageValue, (UInt16 messageId, SInt32 channel, SInt16 value), (messageId, channel, value)) \
  /* drawing helpers */ \
  VX_HOST_ENTRY(136, void, HostDrawIndicator, (SInt16 iconSet, SInt16 index, SInt16 h, SInt16 v, SInt16 mode), (iconSet, index, h, v, mode)) \
  VX_HOST_ENTRY(244, void, HostHiliteRect, (const Rect* rect), (rect)) \
  VX_HOST_ENTRY(248, void, HostHiliteRegion, (RgnHandle region), (region)) \
  VX_HOST_ENTRY(296, void, HostDrawInsetFrame, (const Rect* rect, SInt16 inset, Boolean flag), (rect, inset, flag)) \
  /* dialogs and items */ \
  VX_HOST_ENTRY(312, DialogRef, HostGetNewDialog, (SInt16 resourceId), (resourceId)) \
  VX_HOST_ENTRY(316, void, HostModalDialog, (ModalFilterUPP filter, SInt16* itemHit), (filter, itemHit)) \
  VX_HOST_ENTRY(324, void, HostShowErrorMessage, (ConstStr255Param message), (message)) \
  VX_HOST_ENTRY(380, void, HostSubstituteParamText, (unsigned char* text, ConstStr255Param insertion), (text, insertion)) \
  VX_HOST_ENTRY(400, void, HostFlashButton, (DialogRef dialog, SInt16 item), (dialog, item)) \
  VX_HOST_ENTRY(408, Rect, HostGetItemRect, (DialogRef dialog, SInt16 item), (dialog, item)) \
  VX_HOST_ENTRY(424, void, HostSetItemText, (DialogRef dialog, SInt16 item, ConstStr255Param text), (dialog, item, text)) \
  VX_HOST_ENTRY(428, Str255Value, HostGetItemText, (DialogRef dialog, SInt16 item), (dialog, item)) \
  VX_HOST_ENTRY(436, void, HostEnableItem, (DialogRef dialog, SInt16 item, Boolean enabled), (dialog, item, enabled)) \
  VX_HOST_ENTRY(448, void, HostSetItemFlag, (DialogRef dialog, SInt16 item, Boolean on), (dialog, item, on)) \
  VX_HOST_ENTRY(452, void, HostSetItemValue, (DialogRef dialog, SInt16 item, SInt16 value), (dialog, item, value)) \
  VX_HOST_ENTRY(472, SInt16, HostGetItemValue, (DialogRef dialog, SInt16 item), (dialog, item)) \
  VX_HOST_ENTRY(484, void, HostUserItemProcOne, (DialogRef dialog, SInt16 item), (dialog, item)) \
  VX_HOST_ENTRY(492, void, HostUserItemProcTwo, (DialogRef dialog, SInt16 item), (dialog, item)) \
  VX_HOST_ENTRY(540, void, HostSetItemDrawProc, (DialogRef dialog, SInt16 item, VXUserItemProc proc), (dialog, item, proc)) \
  VX_HOST_ENTRY(580, void, HostBeginModal, (DialogRef dialog), (dialog)) \
  VX_HOST_ENTRY(584, void, HostEndModal, (DialogRef dialog), (dialog)) \
  VX_HOST_ENTRY(600, void, HostSetCursorKind, (SInt16 kind), (kind)) \
  /* busy, idle, information */ \
  VX_HOST_ENTRY(612, void, HostIdleProgress, (SInt16 value), (value)) \
  VX_HOST_ENTRY(620, void, HostBeginBusy, (void), ()) \
  VX_HOST_ENTRY(624, void, HostEndBusy, (void), ()) \
  VX_HOST_ENTRY(688, SInt32, HostGetInfo, (SInt16 selector), (selector)) \
  VX_HOST_ENTRY(940, Boolean, HostIsDoubleClick, (const EventRecord* event), (event)) \
  VX_HOST_ENTRY(1204, void, HostTrackMouse, (double value, Point* where), (value, where)) \
  VX_HOST_ENTRY(1208, void, HostAttachWindowHelp, (WindowRef window, ConstStr255Param name, OSType resourceType, SInt16 resourceId, SInt16 value, SInt32 flags), (window, name, resourceType, resourceId, value, flags)) \
  /* memory */ \
  VX_HOST_ENTRY(1228, Handle, HostNewHandle, (SInt32 size), (size)) \
  VX_HOST_ENTRY(1232, Ptr, HostNewPtr, (SInt32 size), (size)) \
  VX_HOST_ENTRY(1244, void, HostLockHandle, (Handle handle), (handle)) \
  VX_HOST_ENTRY(1248, void, HostUnlockHandle, (Handle handle), (handle)) \
  VX_HOST_ENTRY(1260, void, HostDisposePtr, (Ptr pointer), (pointer)) \
  VX_HOST_ENTRY(1272, void, HostDisposeHandle, (Handle handle), (handle)) \
  VX_HOST_ENTRY(1292, void, HostCopyBytes, (const void* source, void* destination, SInt32 count), (source, destination, count)) \
  VX_HOST_ENTRY(1304, SInt8, HostGetHandleState, (Handle handle), (handle)) \
  VX_HOST_ENTRY(1308, void, HostSetHandleState, (Handle handle, SInt8 state), (handle, state)) \
  /* units and text */ \
  VX_HOST_ENTRY(1332, void, HostGetDefaultUnits, (SInt16 kind, SInt16 variant, ChannelUnits* units), (kind, variant, units)) \
  VX_HOST_ENTRY(1344, void, HostFormatValue, (double value, const ChannelUnits* units, Boolean withUnit, Boolean flag, unsigned char* text), (value, units, withUnit, flag, text)) \
  VX_HOST_ENTRY(1360, void, HostFormatValueEx, (double value, const ScaleUnits* units, Boolean flag1, Boolean flag2, Boolean flag3, unsigned char* text), (value, units, flag1, flag2, flag3, text)) \
  VX_HOST_ENTRY(1380, void, HostDrawStringAt, (ConstStr255Param text, SInt16 h, SInt16 v, SInt16 justification), (text, h, v, justification)) \
  VX_HOST_ENTRY(1384, void, HostDrawStringInRect, (ConstStr255Param text, const Rect* rect, SInt16 justification), (text, rect, justification)) \
  /* scale control */ \
  VX_HOST_ENTRY(1452, void, HostSetScaleRange, (VXScaleRef scale, double upper, double lower), (scale, upper, lower)) \
  VX_HOST_ENTRY(1456, void, HostGetScaleRange, (VXScaleRef scale, double* upper, double* lower), (scale, upper, lower)) \
  VX_HOST_ENTRY(1492, void, HostSetScaleOption, (VXScaleRef scale, SInt32 option, Boolean on), (scale, option, on)) \
  VX_HOST_ENTRY(1500, void, HostSetScaleBounds, (VXScaleRef scale, const Rect* rect, Boolean flag, SInt16 value), (scale, rect, flag, value)) \
  VX_HOST_ENTRY(1504, ScaleAxisPoint, HostGetScaleAxisPoint, (VXScaleRef scale), (scale)) \
  VX_HOST_ENTRY(1516, void, HostSetScaleUnits, (VXScaleRef scale, const ScaleUnits* units), (scale, units)) \
  VX_HOST_ENTRY(1520, void, HostSetScaleChannelInfo, (VXScaleRef scale, const ChannelInfoRecord* info, Boolean flag), (scale, info, flag)) \
  VX_HOST_ENTRY(1532, VXScaleRef, HostNewScale, (const Rect* rect, double top, double bottom, Boolean flag1, Boolean flag2), (rect, top, bottom, flag1, flag2)) \
  VX_HOST_ENTRY(1536, void, HostDisposeScale, (VXScaleRef scale), (scale)) \
  VX_HOST_ENTRY(1540, void, HostDrawScale, (VXScaleRef scale, Boolean flag), (scale, flag)) \
  VX_HOST_ENTRY(1544, SInt16, HostScaleClick, (VXScaleRef scale, const EventRecord* event), (scale, event)) \
  VX_HOST_ENTRY(1548, SInt16, HostScaleCursor, (Point point, VXScaleRef scale), (point, scale)) \
  VX_HOST_ENTRY(1604, Boolean, HostEvaluateConversion, (UnitConversion* conversion, const ChannelUnits* units, SInt16* code), (conversion, units, code)) \
  VX_HOST_ENTRY(1616, void, HostGetScaleMapping, (VXScaleRef scale, ScaleUnits* units, ScaleLabels* labels, double* offset, double* factor), (scale, units, labels, offset, factor)) \
  VX_HOST_ENTRY(1684, void, HostBroadcastMessageData, (SInt16 messageId, SInt32 channel, const void* data), (messageId, channel, data)) \
  VX_HOST_ENTRY(1776, SInt32, HostConvertDiskUnits, (const void* source, UnitConversion* conversion), (source, conversion)) \
  /* sample store */ \
  VX_HOST_ENTRY(1860, SInt32, HostBlockPosToTick, (VXStoreRef store, const BlockPos* position), (store, position)) \
  VX_HOST_ENTRY(1868, SInt16, HostTickToBlock, (VXStoreRef store, SInt32 tick), (store, tick)) \
  VX_HOST_ENTRY(1872, VXSampleHandle, HostLockSourceBlock, (VXStoreRef store, SInt16 channel, SInt16 block), (store, channel, block)) \
  VX_HOST_ENTRY(1876, void, HostUnlockSourceBlock, (VXStoreRef store, SInt16 channel, SInt16 block), (store, channel, block)) \
  VX_HOST_ENTRY(1880, Boolean, HostComputedBlockHasData, (VXStoreRef store, SInt16 channel, SInt16 block), (store, channel, block)) \
  VX_HOST_ENTRY(1884, VXSampleHandle, HostLockComputedBlock, (VXStoreRef store, SInt16 channel, SInt16 block), (store, channel, block)) \
  VX_HOST_ENTRY(1888, void, HostUnlockComputedBlock, (VXStoreRef store, SInt16 channel, SInt16 block), (store, channel, block)) \
  VX_HOST_ENTRY(1892, SInt16, HostGetBlockLength, (VXStoreRef store, SInt16 block), (store, block)) \
  VX_HOST_ENTRY(1908, void, HostGetComputedUnits, (VXStoreRef store, SInt16 channel, SInt16 block, ChannelUnits* units), (store, channel, block, units)) \
  VX_HOST_ENTRY(1944, SInt16, HostGetLastBlock, (VXStoreRef store), (store)) \
  VX_HOST_ENTRY(1956, SInt16, HostGetBlockGroup, (VXStoreRef store, SInt16 block), (store, block)) \
  VX_HOST_ENTRY(1984, Boolean, HostSourceBlockHasData, (VXStoreRef store, SInt16 channel, SInt16 block), (store, channel, block)) \
  VX_HOST_ENTRY(1988, void, HostGetSourceUnits, (VXStoreRef store, SInt16 channel, SInt16 block, ChannelUnits* units), (store, channel, block, units)) \
  /* selections */ \
  VX_HOST_ENTRY(2044, Boolean, HostSelectionIsValid, (const SelectionRecord* selection), (selection)) \
  VX_HOST_ENTRY(2064, Boolean, HostSelectionHasRange, (const SelectionRecord* selection), (selection)) \
  VX_HOST_ENTRY(2072, Boolean, HostSelectionHasPoint, (const SelectionRecord* selection), (selection)) \
  VX_HOST_ENTRY(2076, Boolean, HostSelectionIsPrimary, (const SelectionRecord* selection), (selection)) \
  VX_HOST_ENTRY(2084, SelectionRecord, HostGetSelection, (void), ()) \
  VX_HOST_ENTRY(2096, SelectionRecord, HostGetAltSelection, (void), ()) \
  /* channels */ \
  VX_HOST_ENTRY(2120, void, HostSetPenColor, (SInt16 colour), (colour)) \
  VX_HOST_ENTRY(2160, void, HostGetChannelInfo, (SInt16 channel, ChannelInfoRecord* info), (channel, info)) \
  VX_HOST_ENTRY(2288, SInt16, HostGetChannelFunction, (SInt16 channel), (channel)) \
  VX_HOST_ENTRY(2292, void, HostGetChannelRange, (SInt16 channel, double* range), (channel, range)) \
  VX_HOST_ENTRY(2360, void, HostSetChannelRange, (SInt16 channelFromZero, double upper, double lower), (channelFromZero, upper, lower)) \
  VX_HOST_ENTRY(2432, void, HostGetChannelTitle, (SInt16 channel, unsigned char* title), (channel, title)) \
  /* the extension's resources, messages and name */ \
  VX_HOST_ENTRY(2512, void, HostBeginResources, (SInt16 extensionId), (extensionId)) \
  VX_HOST_ENTRY(2516, void, HostEndResources, (SInt16 extensionId), (extensionId)) \
  VX_HOST_ENTRY(2520, SInt16, HostGetMessageId, (SInt16 kind, SInt16 extensionId), (kind, extensionId)) \
  VX_HOST_ENTRY(2548, void, HostGetExtensionName, (SInt16 extensionId, unsigned char* name), (extensionId, name)) \
  VX_HOST_ENTRY(2552, SInt16, HostFindFunctionByName, (ConstStr255Param name), (name)) \
  VX_HOST_ENTRY(2616, VXStoreRef, HostGetDataStore, (SInt16 which), (which)) \
  VX_HOST_ENTRY(2620, SInt32, HostRegisterMessageDescriber, (UInt16 messageId, VXMessageDescribeProc proc), (messageId, proc)) \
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

/* Owned by the host; valid for the duration of the Main1 call it is passed
 * to. The extension MUST NOT keep it beyond that call. */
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
