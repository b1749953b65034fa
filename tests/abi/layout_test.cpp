// Layouts checked against numbers typed by hand from the interface's tables,
// not derived from the headers: a slip in a header fails here instead of
// being copied by both the extension and the host.
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>

#include "vxabi/entry.h"

namespace {

// One row of the offset table. field is only the label printed on a failure, actual comes from the
// compiler through offsetof, and expected is the typed number. The AT macro fills the three by
// position, so their order here must stay the same as in its braces.
struct FieldAt {
  const char* field;
  size_t actual;
  size_t expected;
};

// #T "." #f joins into a single literal, so a row for TextEntry[1] of UnitConversion is reported
// as "UnitConversion.TextEntry[1]". Because f goes to offsetof unchanged, it may also be an array
// element or a nested member such as conversion.UScale. The result is a braced FieldAt without a
// trailing comma; the table supplies the commas.
#define AT(T, f, o) \
  FieldAt { #T "." #f, offsetof(T, f), o }

// The three conversion layouts are close enough to be confused. UnitConversion keeps UCvtOn at 44,
// while the message block has it at 0, which pushes the four fields from UOffset to UDecPlaces up
// by two bytes; from UCvtValid at 46 onwards the two agree. In the disk record the two numbers
// take ten bytes each instead of eight, at 2 and 12, so everything after them lies four bytes
// later than in the message block: D_USuffixStr at 22 against 18, D_TextEntry at 78 against 74.
TEST(RecordLayout, FieldsStandWhereTheInterfaceSays) {
  // Many rows can be checked against each other when one is changed. A nested member is the sum of
  // two offsets: conversion starts at 6 in LocalDataType and UScale at 8 in UnitConversion, which
  // gives 14. The 122 bytes of conversion end at 128, where calibrationStatus begins. TextEntry
  // elements are 12 bytes apart: 74, 86, 98, 110. Eight-byte values at offsets such as 2, 6 and 10
  // are possible only while the records are packed to two-byte alignment; natural alignment would
  // move them and fail these rows.
  const FieldAt fields[] = {
      AT(UnitConversion, UOffset, 0),
      AT(UnitConversion, UScale, 8),
      AT(UnitConversion, USuffixStr, 16),
      AT(UnitConversion, UDecPlaces, 42),
      AT(UnitConversion, UCvtOn, 44),
      AT(UnitConversion, UCvtValid, 46),
      AT(UnitConversion, UnitName, 48),
      AT(UnitConversion, TextEntry, 74),
      AT(UnitConversion, TextEntry[1], 86),
      AT(UnitConversion, TextEntry[2], 98),
      AT(UnitConversion, TextEntry[3], 110),

      AT(VXSetUnitConvertPtr3, UCvtOn, 0),
      AT(VXSetUnitConvertPtr3, UOffset, 2),
      AT(VXSetUnitConvertPtr3, UScale, 10),
      AT(VXSetUnitConvertPtr3, USuffixStr, 18),
      AT(VXSetUnitConvertPtr3, UDecPlaces, 44),
      AT(VXSetUnitConvertPtr3, UCvtValid, 46),
      AT(VXSetUnitConvertPtr3, UnitName, 48),
      AT(VXSetUnitConvertPtr3, TextEntry, 74),
      AT(VXSetUnitConvertPtr3, TextEntry[3], 110),

      AT(VXDiskSetUnitConvertRec, D_UCvtOn, 0),
      AT(VXDiskSetUnitConvertRec, D_UOffset, 2),
      AT(VXDiskSetUnitConvertRec, D_UScale, 12),
      AT(VXDiskSetUnitConvertRec, D_USuffixStr, 22),
      AT(VXDiskSetUnitConvertRec, D_UDecPlaces, 48),
      AT(VXDiskSetUnitConvertRec, D_UCvtValid, 50),
      AT(VXDiskSetUnitConvertRec, D_UnitName, 52),
      AT(VXDiskSetUnitConvertRec, D_TextEntry, 78),
      AT(VXDiskSetUnitConvertRec, D_TextEntry[1], 90),
      AT(VXDiskSetUnitConvertRec, D_TextEntry[2], 102),
      AT(VXDiskSetUnitConvertRec, D_TextEntry[3], 114),

      AT(ChannelInstance, channel, 0),
      AT(ChannelInstance, settingsHandle, 4),

      AT(LocalDataType, sourceChannel, 0),
      AT(LocalDataType, sourceIsComputed, 2),
      AT(LocalDataType, outputMode, 4),
      AT(LocalDataType, conversion, 6),
      AT(LocalDataType, conversion.UOffset, 6),
      AT(LocalDataType, conversion.UScale, 14),
      AT(LocalDataType, conversion.USuffixStr, 22),
      AT(LocalDataType, conversion.UDecPlaces, 48),
      AT(LocalDataType, conversion.UCvtOn, 50),
      AT(LocalDataType, conversion.UCvtValid, 52),
      AT(LocalDataType, conversion.UnitName, 54),
      AT(LocalDataType, conversion.TextEntry[0], 80),
      AT(LocalDataType, conversion.TextEntry[1], 92),
      AT(LocalDataType, conversion.TextEntry[2], 104),
      AT(LocalDataType, conversion.TextEntry[3], 116),
      AT(LocalDataType, calibrationStatus, 128),
      AT(LocalDataType, inputScale, 132),
      AT(LocalDataType, inputOffset, 140),
      AT(LocalDataType, outputScale, 148),
      AT(LocalDataType, outputOffset, 156),

      AT(MessageRecord, payloadFormat, 0),
      AT(MessageRecord, messageKind, 2),
      AT(MessageRecord, messageValue, 8),
      AT(MessageRecord, payload, 10),

      AT(ChannelUnits, unitScale, 42),
      AT(ScaleUnits, UOffset, 0),
      AT(ScaleUnits, UScale, 8),
      AT(ScaleUnits, USuffixStr, 16),
      AT(ScaleUnits, UDecPlaces, 42),
      AT(ScaleUnits, UCvtOn, 44),
      AT(ScaleUnits, units, 46),
      AT(ScaleUnits, units.unitScale, 88),
      AT(ScaleLabels, firstLabel, 0),
      AT(ScaleLabels, labelInterval, 8),
      AT(ScaleAxisPoint, axisH, 6),
      AT(SelectionRecord, startTick, 8),
      AT(SelectionRecord, endTick, 12),
      AT(BlockPos, block, 0),
      AT(BlockPos, offset, 2),
      AT(FunctionInfoRecord, flags, 0),
      AT(FunctionInfoRecord, name, 12),

      AT(SetExtensionIdParams, extensionId, 0),
      AT(NewInstanceParams, channel, 4),
      AT(NewInstanceParams, flag, 6),
      AT(GetFunctionNameParams, instance, 0),
      AT(GetFunctionNameParams, name, 4),
      AT(ComputeBlockParams, instance, 0),
      AT(ComputeBlockParams, source, 4),
      AT(ComputeBlockParams, destination, 8),
      AT(ComputeBlockParams, channel, 12),
      AT(ComputeBlockParams, block, 14),
      AT(ComputeBlockParams, first, 16),
      AT(ComputeBlockParams, end, 18),
      AT(ComputeBlockParams, flag, 20),
      AT(RunSetupDialogParams, channel, 4),
      AT(HandleMessageParams, message, 4),
      AT(GetOutputUnitsParams, value4, 4),
      AT(GetOutputUnitsParams, value6, 6),
      AT(GetOutputUnitsParams, units, 8),
      AT(IsSourceValidParams, block, 4),
      AT(IsSourceValidParams, value6, 6),
      AT(GetOutputConversionParams, request, 4),
      AT(GetOutputConversionParams, value6, 6),
      AT(GetOutputConversionParams, flag, 8),
      AT(GetOutputConversionParams, conversion, 10),
      AT(HandleNotificationParams, code, 4),
      AT(HandleNotificationParams, value, 6),
      AT(ComputeRingParams, start, 4),
      AT(ComputeRingParams, end, 6),
      AT(ComputeRingParams, length, 8),
      AT(ComputeRingParams, channel, 10),
      AT(ComputeRingParams, rawRows, 12),
      AT(ComputeRingParams, computedRows, 140),
      AT(UsesChannelParams, channel, 4),
      AT(UsesChannelParams, kind, 6),
      AT(GetFunctionInfoParams, info, 4),

      AT(EventRecord, what, 0),
      AT(EventRecord, message, 2),
      AT(EventRecord, when, 6),
      AT(EventRecord, where, 10),
      AT(EventRecord, modifiers, 14),
      AT(Rect, top, 0),
      AT(Rect, left, 2),
      AT(Rect, bottom, 4),
      AT(Rect, right, 6),
      AT(Point, v, 0),
      AT(Point, h, 2),
      AT(extended80, exp, 0),
      AT(extended80, man, 2),
  };
  // EXPECT_EQ rather than ASSERT_EQ, so one run lists each field that has moved, not just the
  // first. The label has to be streamed in because the rows share this one source line and a bare
  // failure would show two numbers without saying which field they belong to.
  for (const auto& f : fields) EXPECT_EQ(f.actual, f.expected) << f.field;
}

// Offsets alone don't show what follows the last field. The last TextEntry of UnitConversion
// starts at 110 and is 12 bytes long, so the record must end at 122; two bytes of tail padding
// would leave each offset right and still break arrays, nested records and code that recognises a
// block by its size. In the other direction, UnitConversion and VXSetUnitConvertPtr3 are both 122
// bytes long, so only the offset test tells them apart.
TEST(RecordLayout, SizesAreTheInterfaceSizes) {
  // The rows for a pointer and a double are not records but conditions the others rest on. With
  // eight-byte pointers the pointer row would fail, and so would records that hold addresses, such
  // as ChannelInstance, whose 8 bytes leave four for settingsHandle at offset 4. The tests
  // therefore pass only in a 32-bit build.
  const struct {
    const char* record;
    size_t actual, expected;
  } sizes[] = {
      {"UnitConversion", sizeof(UnitConversion), 122},
      {"VXSetUnitConvertPtr3", sizeof(VXSetUnitConvertPtr3), 122},
      {"VXDiskSetUnitConvertRec", sizeof(VXDiskSetUnitConvertRec), 126},
      {"ChannelInstance", sizeof(ChannelInstance), 8},
      {"LocalDataType", sizeof(LocalDataType), 164},
      {"ChannelUnits", sizeof(ChannelUnits), 72},
      {"ScaleUnits", sizeof(ScaleUnits), 118},
      {"ScaleLabels", sizeof(ScaleLabels), 20},
      {"ScaleAxisPoint", sizeof(ScaleAxisPoint), 8},
      {"ChannelInfoRecord", sizeof(ChannelInfoRecord), 256},
      {"SelectionRecord", sizeof(SelectionRecord), 400},
      {"BlockPos", sizeof(BlockPos), 4},
      {"Str255Value", sizeof(Str255Value), 256},
      {"Rect", sizeof(Rect), 8},
      {"Point", sizeof(Point), 4},
      {"EventRecord", sizeof(EventRecord), 16},
      {"ModalFilterUPP", sizeof(ModalFilterUPP), 4},
      {"extended80", sizeof(extended80), 10},
      {"GetOutputUnitsParams", sizeof(GetOutputUnitsParams), 80},
      {"GetOutputConversionParams", sizeof(GetOutputConversionParams), 14},
      {"ComputeRingParams", sizeof(ComputeRingParams), 268},
      {"pointer", sizeof(void*), 4},
      {"double", sizeof(double), 8},
  };
  // As with the offsets, the loop goes on after a mismatch and prints the record's name. A single
  // wrong alignment setting usually shows up in several rows at once, and seeing them together
  // points to the common cause.
  for (const auto& s : sizes) EXPECT_EQ(s.actual, s.expected) << s.record;
  // These two records have only a lower bound: each must be long enough to hold its last listed
  // field. flag starts at 6 here and at 20 in ComputeBlockParams, so one byte of it needs 7 and 21
  // bytes. Padding after it is allowed, and a longer record still passes.
  EXPECT_GE(sizeof(NewInstanceParams), 7u);
  EXPECT_GE(sizeof(ComputeBlockParams), 21u);
}

TEST(InterfaceConstants, TheNormalizedFullScaleAndTheChannelLimit) {
  // Exact comparison of doubles is right here: 1000 / 1024 is 125 / 128, or 0.9765625, which
  // binary floating point holds without rounding. A constant typed as a shortened decimal such as
  // 0.9766 would fail.
  EXPECT_EQ(kFullScale, 1000.0 / 1024.0);
  EXPECT_EQ(static_cast<int>(kMaxChannels), 32);
  // The row count is tied to the layout of ComputeRingParams above: rawRows at 12 and computedRows
  // at 140 are 128 bytes apart, which is 32 entries of four bytes, and another 128 bytes give the
  // record's size of 268. Changing this number alone would contradict those rows.
  EXPECT_EQ(static_cast<int>(kRingRows), 32);
}

// The headers number the host's entries by slot, while this table gives byte offsets, so each
// entry is stated in two different units and a slip in either one shows. An entry at byte 12 must
// have slot 3, and one at 2624 slot 656. The rows are in ascending order of offset, which makes a
// misplaced or repeated number easy to spot.
TEST(HostTable, EveryEntryStandsAtItsByteOffset) {
  const struct {
    const char* name;
    int slot;
    int offset;
  } entries[] = {
      {"HostRegisterMessageSwapper", kHostRegisterMessageSwapperSlot, 12},
      {"HostBroadcastMessageValue", kHostBroadcastMessageValueSlot, 28},
      {"HostDrawIndicator", kHostDrawIndicatorSlot, 136},
      {"HostHiliteRect", kHostHiliteRectSlot, 244},
      {"HostHiliteRegion", kHostHiliteRegionSlot, 248},
      {"HostDrawInsetFrame", kHostDrawInsetFrameSlot, 296},
      {"HostGetNewDialog", kHostGetNewDialogSlot, 312},
      {"HostModalDialog", kHostModalDialogSlot, 316},
      {"HostShowErrorMessage", kHostShowErrorMessageSlot, 324},
      {"HostSubstituteParamText", kHostSubstituteParamTextSlot, 380},
      {"HostFlashButton", kHostFlashButtonSlot, 400},
      {"HostGetItemRect", kHostGetItemRectSlot, 408},
      {"HostSetItemText", kHostSetItemTextSlot, 424},
      {"HostGetItemText", kHostGetItemTextSlot, 428},
      {"HostEnableItem", kHostEnableItemSlot, 436},
      {"HostSetItemFlag", kHostSetItemFlagSlot, 448},
      {"HostSetItemValue", kHostSetItemValueSlot, 452},
      {"HostGetItemValue", kHostGetItemValueSlot, 472},
      {"HostUserItemProcOne", kHostUserItemProcOneSlot, 484},
      {"HostUserItemProcTwo", kHostUserItemProcTwoSlot, 492},
      {"HostSetItemDrawProc", kHostSetItemDrawProcSlot, 540},
      {"HostBeginModal", kHostBeginModalSlot, 580},
      {"HostEndModal", kHostEndModalSlot, 584},
      {"HostSetCursorKind", kHostSetCursorKindSlot, 600},
      {"HostIdleProgress", kHostIdleProgressSlot, 612},
      {"HostBeginBusy", kHostBeginBusySlot, 620},
      {"HostEndBusy", kHostEndBusySlot, 624},
      {"HostGetInfo", kHostGetInfoSlot, 688},
      {"HostIsDoubleClick", kHostIsDoubleClickSlot, 940},
      {"HostTrackMouse", kHostTrackMouseSlot, 1204},
      {"HostAttachWindowHelp", kHostAttachWindowHelpSlot, 1208},
      {"HostNewHandle", kHostNewHandleSlot, 1228},
      {"HostNewPtr", kHostNewPtrSlot, 1232},
      {"HostLockHandle", kHostLockHandleSlot, 1244},
      {"HostUnlockHandle", kHostUnlockHandleSlot, 1248},
      {"HostDisposePtr", kHostDisposePtrSlot, 1260},
      {"HostDisposeHandle", kHostDisposeHandleSlot, 1272},
      {"HostCopyBytes", kHostCopyBytesSlot, 1292},
      {"HostGetHandleState", kHostGetHandleStateSlot, 1304},
      {"HostSetHandleState", kHostSetHandleStateSlot, 1308},
      {"HostGetDefaultUnits", kHostGetDefaultUnitsSlot, 1332},
      {"HostFormatValue", kHostFormatValueSlot, 1344},
      {"HostFormatValueEx", kHostFormatValueExSlot, 1360},
      {"HostDrawStringAt", kHostDrawStringAtSlot, 1380},
      {"HostDrawStringInRect", kHostDrawStringInRectSlot, 1384},
      {"HostSetScaleRange", kHostSetScaleRangeSlot, 1452},
      {"HostGetScaleRange", kHostGetScaleRangeSlot, 1456},
      {"HostSetScaleOption", kHostSetScaleOptionSlot, 1492},
      {"HostSetScaleBounds", kHostSetScaleBoundsSlot, 1500},
      {"HostGetScaleAxisPoint", kHostGetScaleAxisPointSlot, 1504},
      {"HostSetScaleUnits", kHostSetScaleUnitsSlot, 1516},
      {"HostSetScaleChannelInfo", kHostSetScaleChannelInfoSlot, 1520},
      {"HostNewScale", kHostNewScaleSlot, 1532},
      {"HostDisposeScale", kHostDisposeScaleSlot, 1536},
      {"HostDrawScale", kHostDrawScaleSlot, 1540},
      {"HostScaleClick", kHostScaleClickSlot, 1544},
      {"HostScaleCursor", kHostScaleCursorSlot, 1548},
      {"HostEvaluateConversion", kHostEvaluateConversionSlot, 1604},
      {"HostGetScaleMapping", kHostGetScaleMappingSlot, 1616},
      {"HostBroadcastMessageData", kHostBroadcastMessageDataSlot, 1684},
      {"HostConvertDiskUnits", kHostConvertDiskUnitsSlot, 1776},
      {"HostBlockPosToTick", kHostBlockPosToTickSlot, 1860},
      {"HostTickToBlock", kHostTickToBlockSlot, 1868},
      {"HostLockSourceBlock", kHostLockSourceBlockSlot, 1872},
      {"HostUnlockSourceBlock", kHostUnlockSourceBlockSlot, 1876},
      {"HostComputedBlockHasData", kHostComputedBlockHasDataSlot, 1880},
      {"HostLockComputedBlock", kHostLockComputedBlockSlot, 1884},
      {"HostUnlockComputedBlock", kHostUnlockComputedBlockSlot, 1888},
      {"HostGetBlockLength", kHostGetBlockLengthSlot, 1892},
      {"HostGetComputedUnits", kHostGetComputedUnitsSlot, 1908},
      {"HostGetLastBlock", kHostGetLastBlockSlot, 1944},
      {"HostGetBlockGroup", kHostGetBlockGroupSlot, 1956},
      {"HostSourceBlockHasData", kHostSourceBlockHasDataSlot, 1984},
      {"HostGetSourceUnits", kHostGetSourceUnitsSlot, 1988},
      {"HostSelectionIsValid", kHostSelectionIsValidSlot, 2044},
      {"HostSelectionHasRange", kHostSelectionHasRangeSlot, 2064},
      {"HostSelectionHasPoint", kHostSelectionHasPointSlot, 2072},
      {"HostSelectionIsPrimary", kHostSelectionIsPrimarySlot, 2076},
      {"HostGetSelection", kHostGetSelectionSlot, 2084},
      {"HostGetAltSelection", kHostGetAltSelectionSlot, 2096},
      {"HostSetPenColor", kHostSetPenColorSlot, 2120},
      {"HostGetChannelInfo", kHostGetChannelInfoSlot, 2160},
      {"HostGetChannelFunction", kHostGetChannelFunctionSlot, 2288},
      {"HostGetChannelRange", kHostGetChannelRangeSlot, 2292},
      {"HostSetChannelRange", kHostSetChannelRangeSlot, 2360},
      {"HostGetChannelTitle", kHostGetChannelTitleSlot, 2432},
      {"HostBeginResources", kHostBeginResourcesSlot, 2512},
      {"HostEndResources", kHostEndResourcesSlot, 2516},
      {"HostGetMessageId", kHostGetMessageIdSlot, 2520},
      {"HostGetExtensionName", kHostGetExtensionNameSlot, 2548},
      {"HostFindFunctionByName", kHostFindFunctionByNameSlot, 2552},
      {"HostGetDataStore", kHostGetDataStoreSlot, 2616},
      {"HostRegisterMessageDescriber", kHostRegisterMessageDescriberSlot, 2620},
      {"HostRegisterMessageName", kHostRegisterMessageNameSlot, 2624},
  };
  // Collects the slots seen so far. The multiplication check cannot notice two names given the
  // same slot when both rows carry the same offset; the set can.
  std::set<int> slots;
  for (const auto& e : entries) {
    EXPECT_EQ(e.slot * 4, e.offset) << e.name;
    // A slot equal to kHostTableSlots would already lie one past the end of the table's entry
    // array, hence less than and not less or equal.
    EXPECT_LT(e.slot, kHostTableSlots) << e.name;
    // insert returns a pair whose second member is false when the value was already in the set, so
    // the failure names the later of the two entries that collide.
    EXPECT_TRUE(slots.insert(e.slot).second) << e.name << " shares its slot";
  }
  // Ties the list to the header's own count: when kHostEntriesUsed grows, a row has to be added
  // here too. Since the loop has already refused repeated slots, the number cannot be made up by
  // listing an entry twice.
  EXPECT_EQ(sizeof(entries) / sizeof(entries[0]), static_cast<size_t>(kHostEntriesUsed));
  // The loop checks only the constants against each other. This line asks the compiler where a
  // slot really stands in HostServiceTable: 656 entries of four bytes put it at 2624 only if the
  // array starts at offset 0 and its elements have no gaps. The highest slot in the list is used,
  // so that even a small error in the element size would have added up.
  EXPECT_EQ(offsetof(HostServiceTable, entry[kHostRegisterMessageNameSlot]), 2624u);
}

}  // namespace
