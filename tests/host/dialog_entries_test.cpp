// The dialog entries called as the extension calls them, on the probe's
// dialog 3610: items read and set, the per-item flag, the placeholder, the
// modal state, and what each entry does with a dialog, item, window or
// pointer it cannot use: a report, a harmless answer, nothing changed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "bundles/probe_scripts.h"
#include "host_fixtures.h"
#include "toolbox/dialogs.h"
#include "ui/dialogs/dialog_host.h"

using namespace vxhost;
using vxhost_test::ProbeBundle;
using vxhost_test::Quiet;

namespace {

using vxhost_test::Text;

// A Str255 is a length byte and up to 255 characters, so the capacity passed on is 256. The buffer
// given to this helper must be that large, because its real size is not known here.
void SetPStr(unsigned char* p, const std::string& s) { vxhost_test::SetPStr(p, 256, s); }

// Each test gets a host of its own with the probe loaded and dialog 3610 already made. TearDown
// runs before the members are destroyed, so the host still exists when the dialog is disposed of.
class DialogEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.loadBundle(ProbeBundle("Probe"));
    // Dialog 3610 belongs to the probe, so it is made between these two resource calls, both given
    // the extension's id.
    ENTRY(host_, HostBeginResources, host_.extensionId());
    dialog_ = ENTRY(host_, HostGetNewDialog, SInt16(3610));
    ENTRY(host_, HostEndResources, host_.extensionId());
    ASSERT_NE(dialog_, nullptr);
    // Whatever loading the bundle and making the dialog left in the logs is dropped, so a test
    // that counts reports counts only its own. The fatal assertion before this keeps a test body
    // from running with a null dialog.
    host_.clearLogs();
  }
  void TearDown() override { DisposeDialog(dialog_); }
  const std::vector<std::string>& reports() const { return host_.misbehaviourReports(); }
  Host host_{Quiet()};
  DialogRef dialog_ = nullptr;
};

}  // namespace

// What one entry sets is read back through another. The empty report list at the end covers the
// whole sequence, so bringing 9 down to the control's maximum of 6 is normal behaviour and not a
// misuse to report.
TEST_F(DialogEntries, ItemsAreReadAndSetByNumber) {
  // A Rect runs top, left, bottom, right: 40, 10, 56, 150 is a field 16 pixels high and 140 wide.
  const Rect r = ENTRY(host_, HostGetItemRect, dialog_, SInt16(kProbeEdit));
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 56);
  EXPECT_EQ(r.right, 150);
  EXPECT_EQ(Text(ENTRY(host_, HostGetItemText, dialog_, SInt16(kProbeEdit)).text), "start");
  Str255 text;
  SetPStr(text, "0.05 V");
  ENTRY(host_, HostSetItemText, dialog_, SInt16(kProbeEdit), ConstStr255Param(text));
  EXPECT_EQ(Text(ENTRY(host_, HostGetItemText, dialog_, SInt16(kProbeEdit)).text), "0.05 V");
  ENTRY(host_, HostSetItemValue, dialog_, SInt16(kProbePopup), SInt16(2));
  EXPECT_EQ(ENTRY(host_, HostGetItemValue, dialog_, SInt16(kProbePopup)), 2);
  ENTRY(host_, HostSetItemValue, dialog_, SInt16(kProbeNumeric), SInt16(9));  // kept inside 0 .. 6
  EXPECT_EQ(ENTRY(host_, HostGetItemValue, dialog_, SInt16(kProbeNumeric)), 6);
  // The enabled state is read through the toolbox and not through a host entry, which shows that
  // the dialog itself was changed.
  ENTRY(host_, HostEnableItem, dialog_, SInt16(kProbeOk), Boolean(0));
  EXPECT_FALSE(TBIsDialogItemEnabled(dialog_, kProbeOk));
  ENTRY(host_, HostEnableItem, dialog_, SInt16(kProbeOk), Boolean(1));
  EXPECT_TRUE(TBIsDialogItemEnabled(dialog_, kProbeOk));
  EXPECT_TRUE(reports().empty());
}

// The same entry acts by kind of item: on a radio button or check box the flag shows up as the
// control's value, while on a user item it is kept as a flag and drawn as a ring.
TEST_F(DialogEntries, TheItemFlagSetsARadioButtonOrCheckBoxAndFramesAUserItem) {
  ENTRY(host_, HostSetItemFlag, dialog_, SInt16(kProbeRadioB), Boolean(1));
  EXPECT_EQ(ENTRY(host_, HostGetItemValue, dialog_, SInt16(kProbeRadioB)), 1);
  EXPECT_EQ(ENTRY(host_, HostGetItemValue, dialog_, SInt16(kProbeRadioA)), 0);
  ENTRY(host_, HostSetItemFlag, dialog_, SInt16(kProbeNoOk), Boolean(1));
  EXPECT_EQ(ENTRY(host_, HostGetItemValue, dialog_, SInt16(kProbeNoOk)), 1);
  // The user item's ring lies 2 pixels outside it, in the accent colour, and
  // goes when the flag does.
  auto ring = [&] {
    // The port's pixels are fetched anew at each call, so the one lambda serves both before and
    // after the flag is cleared.
    PixMapHandle map = GetPortPixMap(GetDialogPort(dialog_));
    // Address of the pixel at column 278, row 45, at four bytes a pixel. The top two bits of
    // rowBytes are flags and not length, so they are masked off: 0x8640 would give 0x0640, which
    // is 1600 bytes or 400 pixels. Red, green and blue are bytes 1 to 3; byte 0 is skipped.
    const auto* p = reinterpret_cast<const uint8_t*>((*map)->baseAddr) + 45 * ((*map)->rowBytes & 0x3FFF) + 278 * 4;
    return (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
  };
  ENTRY(host_, HostSetItemFlag, dialog_, SInt16(kProbeFlagged), Boolean(1));
  EXPECT_TRUE(TBGetDialogItemFlag(dialog_, kProbeFlagged));
  EXPECT_EQ(ring(), 0x2E6CD1u);
  ENTRY(host_, HostSetItemFlag, dialog_, SInt16(kProbeFlagged), Boolean(0));
  // Only the ring's colour is ruled out, so the test does not depend on what is painted in its
  // place.
  EXPECT_NE(ring(), 0x2E6CD1u);
  EXPECT_TRUE(reports().empty());
}

TEST_F(DialogEntries, ThePlaceholderCaretZeroTakesTheInsertion) {
  const struct {
    const char* text;
    const char* insertion;
    std::string result;
  } cases[] = {
      {"Setting up ^0", "Detector", "Setting up Detector"},
      {"^0 and ^0", "A", "A and A"},
      {"no placeholder", "A", "no placeholder"},
      {"^1 stays, ^0 goes", "x", "^1 stays, x goes"},
      {"^0", "^0", "^0"},  // the insertion is not searched again
      {"^0", "", ""},
  };
  for (const auto& c : cases) {
    Str255 text, insertion;
    SetPStr(text, c.text);
    SetPStr(insertion, c.insertion);
    ENTRY(host_, HostSubstituteParamText, static_cast<unsigned char*>(text), ConstStr255Param(insertion));
    EXPECT_EQ(Text(text), c.result) << c.text;
  }
  Str255 text, insertion;
  SetPStr(text, "^0^0");
  SetPStr(insertion, std::string(200, 'x'));
  ENTRY(host_, HostSubstituteParamText, static_cast<unsigned char*>(text), ConstStr255Param(insertion));
  EXPECT_EQ(text[0], 255);  // cut to what a Str255 holds
  EXPECT_TRUE(reports().empty());
}

TEST_F(DialogEntries, TheModalStateNestsAndIsChecked) {
  ENTRY(host_, HostBeginModal, dialog_);
  // Beginning twice on the same dialog needs two ends to balance. Only the third end has nothing
  // left to close.
  ENTRY(host_, HostBeginModal, dialog_);
  ENTRY(host_, HostEndModal, dialog_);
  ENTRY(host_, HostEndModal, dialog_);
  EXPECT_TRUE(reports().empty());
  ENTRY(host_, HostEndModal, dialog_);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_NE(reports()[0].find("HostEndModal: called without HostBeginModal"), std::string::npos);
}

TEST_F(DialogEntries, WhatAnEntryCannotUseIsReportedAndChangesNothing) {
  char foreign = 0;
  DialogRef never = reinterpret_cast<DialogRef>(&foreign);
  Str255 text;
  SetPStr(text, "x");
  const struct {
    const char* report;
    std::function<void()> call;
  } cases[] = {
      {"HostGetItemRect: the dialog is null",
       [&] {
         const Rect r = ENTRY(host_, HostGetItemRect, DialogRef(nullptr), SInt16(1));
         EXPECT_TRUE(EmptyRect(&r));
       }},
      {"HostGetItemText: dialog ", [&] { EXPECT_EQ(ENTRY(host_, HostGetItemText, never, SInt16(1)).text[0], 0); }},
      {"HostSetItemText: item 14 is not in the dialog, which has items 1 to 13",
       [&] { ENTRY(host_, HostSetItemText, dialog_, SInt16(14), ConstStr255Param(text)); }},
      {"HostGetItemValue: item 0 is not in the dialog",
       [&] { EXPECT_EQ(ENTRY(host_, HostGetItemValue, dialog_, SInt16(0)), 0); }},
      {"HostSetItemValue: item -1 is not in the dialog",
       [&] { ENTRY(host_, HostSetItemValue, dialog_, SInt16(-1), SInt16(1)); }},
      {"HostEnableItem: the dialog is null",
       [&] { ENTRY(host_, HostEnableItem, DialogRef(nullptr), SInt16(1), Boolean(0)); }},
      {"HostSetItemFlag: item 99 is not in the dialog",
       [&] { ENTRY(host_, HostSetItemFlag, dialog_, SInt16(99), Boolean(1)); }},
      {"HostSetItemText: the text is null",
       [&] { ENTRY(host_, HostSetItemText, dialog_, SInt16(kProbeEdit), ConstStr255Param(nullptr)); }},
      {"HostSetItemDrawProc: item 4 is not a user item",
       [&] { ENTRY(host_, HostSetItemDrawProc, dialog_, SInt16(kProbeEdit), VXUserItemProc(nullptr)); }},
      {"HostFlashButton: item 5 is not a push button",
       [&] { ENTRY(host_, HostFlashButton, dialog_, SInt16(kProbeNoOk)); }},
      {"HostBeginModal: dialog ", [&] { ENTRY(host_, HostBeginModal, never); }},
      {"HostModalDialog: the place for the item hit is null",
       [&] { ENTRY(host_, HostModalDialog, ModalFilterUPP(nullptr), static_cast<SInt16*>(nullptr)); }},
      {"HostModalDialog: called outside HostBeginModal .. HostEndModal",
       [&] {
         // With no input attached either, nobody could close it: Cancel at once.
         SInt16 item = 0;
         ENTRY(host_, HostModalDialog, ModalFilterUPP(nullptr), &item);
         EXPECT_EQ(item, 2);
       }},
      {"HostSetCursorKind: cursor kind 6 is not one of the host's (0 to 5); the arrow is shown",
       [&] {
         ENTRY(host_, HostSetCursorKind, SInt16(6));
         EXPECT_EQ(host_.state().dialogs().cursor(), 0);
       }},
      {"HostIsDoubleClick: the event is null",
       [&] { EXPECT_FALSE(ENTRY(host_, HostIsDoubleClick, static_cast<const EventRecord*>(nullptr))); }},
      {"HostTrackMouse: the place for the point is null",
       [&] { ENTRY(host_, HostTrackMouse, -1.0, static_cast<Point*>(nullptr)); }},
      {"HostAttachWindowHelp: window ",
       [&] {
         ENTRY(host_, HostAttachWindowHelp, reinterpret_cast<WindowRef>(&foreign), ConstStr255Param(text), OSType(0),
               SInt16(3610), SInt16(0), SInt32(8));
       }},
      {"HostSubstituteParamText: the insertion is null",
       [&] { ENTRY(host_, HostSubstituteParamText, static_cast<unsigned char*>(text), ConstStr255Param(nullptr)); }},
      {"HostUserItemProcOne: item 14 is not in the dialog",
       [&] { ENTRY(host_, HostUserItemProcOne, dialog_, SInt16(14)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    host_.clearLogs();
    c.call();
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_NE(reports()[0].find(c.report), std::string::npos) << reports()[0];
  }
  EXPECT_EQ(Text(ENTRY(host_, HostGetItemText, dialog_, SInt16(kProbeEdit)).text), "start");
  EXPECT_EQ(Text(text), "x");
}

TEST_F(DialogEntries, HelpIsKeptOnTheWindowAndTraced) {
  // Tracing is chosen in the options given to the constructor, so this test builds a second host
  // beside the fixture's.
  Host traced([] {
    HostOptions o = Quiet();
    o.traceMessages = true;
    return o;
  }());
  traced.loadBundle(ProbeBundle("ProbeDialog"));
  ENTRY(traced, HostBeginResources, traced.extensionId());
  DialogRef d = ENTRY(traced, HostGetNewDialog, SInt16(3610));
  ENTRY(traced, HostEndResources, traced.extensionId());
  ASSERT_NE(d, nullptr);
  // The literal is a Pascal string whose first byte, 5, is the length of "Probe". The escape ends
  // there because P is not a hexadecimal digit; a name beginning with A to F would be read as part
  // of the number.
  ENTRY(traced, HostAttachWindowHelp, GetDialogWindow(d), reinterpret_cast<ConstStr255Param>("\x05Probe"),
        OSType(FOUR_CHAR_CODE('D', 'L', 'O', 'G')), SInt16(3610), SInt16(0), SInt32(8));
  const auto help = traced.state().dialogs().help(GetDialogWindow(d));
  ASSERT_TRUE(help.has_value());
  EXPECT_EQ(help->name, "Probe");
  EXPECT_EQ(help->resourceId, 3610);
  EXPECT_EQ(help->flags, 8);
  ASSERT_FALSE(traced.messageTrace().empty());
  EXPECT_EQ(traced.messageTrace().back(), "vxhost: help for the window of dialog 3610: \"Probe\", DLOG 3610 (0, 8)");
  // TearDown disposes only of dialog_, so this one is disposed of here. The call is the toolbox's
  // and not a host entry, yet the host must forget the dialog.
  DisposeDialog(d);
  EXPECT_FALSE(traced.state().dialogs().known(d));
}
