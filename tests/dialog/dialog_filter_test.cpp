// The modal filter: the range drag with its figures, clicks on the marker
// column and the scale, the arrow keys, the cursor, the idle refresh, and
// everything else handed to the standard filter.
#include "dialog/dialog_filter.h"
#include "modal_fixture.h"
#include "render/item_drawing.h"
#include "toolbox/resources.h"
#include "toolbox/tbhost.h"

namespace {

// The tests queue mouse and key steps, then Run plays them through SetupDialogFilter and returns
// the reported items. What the filter leaves behind is read from state, flashed and the recorded
// host calls.
class DialogFilterTest : public ModalTest {
 protected:
  void SetUp() override {
    ModalTest::SetUp();
    OpenLaidOut();
    lastDialog = dialog;
    std::vector<float> values;
    // Each value is a thousandth of its index, so an expected mean can be worked out from the
    // range alone.
    for (int j = 0; j < 301; ++j) values.push_back(0.001f * j);
    SetPreview(values);
    SetPlotHorizontalMapping(state);  // 301 points over 300 pixels: x = index + 10
    // No scale to begin with. The tests that need one set scaleRef, and two of them install their
    // own HostGetScaleMapping as well.
    state->scale = nullptr;
    state->defaultItem = 10;
    host.HostGetScaleMapping = nullptr;
    host.HostFlashButton = [this](DialogRef, SInt16 item) { flashed.push_back(item); };
  }
  // Runs the queued steps through the filter, one round each; answers the
  // items reported.
  std::vector<SInt16> Run() {
    std::vector<SInt16> reported;
    while (!steps.empty()) {
      // Starts at -1, so a step that reports nothing is visible in the result.
      DialogItemIndex item = -1;
      // Copied first, because pop_front destroys the queued step before it is called.
      Step step = steps.front();
      steps.pop_front();
      step(dialog, filter, &item);
      reported.push_back(item);
    }
    return reported;
  }
  // Point stores v before h; the swap lets the tests write the horizontal position first.
  static Point At(SInt16 h, SInt16 v) { return Point{v, h}; }

  ModalFilterUPP filter = NewModalFilterUPP(SetupDialogFilter);
  std::vector<SInt16> flashed;
  ~DialogFilterTest() override { DisposeModalFilterUPP(filter); }
};

TEST_F(DialogFilterTest, ADragGivesTheRangeOfThePointsNearestItsColumnsEitherWay) {
  std::vector<Point> rightward, leftward;
  for (SInt16 h = 61; h <= 80; ++h) rightward.push_back(At(h, 100));
  for (SInt16 h = 79; h >= 60; --h) leftward.push_back(At(h, 100));
  Drag(At(60, 100), rightward);
  Drag(At(80, 100), leftward);
  const std::vector<SInt16> reported = Run();
  EXPECT_EQ(reported, (std::vector<SInt16>{22, 22}));
  // Rect is top, left, bottom, right, and the right edge is exclusive: columns 60 to 80 give 81.
  // The state checked here is what the leftward drag left.
  EXPECT_EQ(state->dragRect, (Rect{40, 60, 200, 81}));
  EXPECT_EQ(state->rangeFirst, 50);
  EXPECT_EQ(state->rangeLast, 70);
  // Points 50 to 70 are evenly spaced, so their mean is the middle one, 0.060.
  EXPECT_FLOAT_EQ(state->rangeMean, 0.060f);
}

TEST_F(DialogFilterTest, AClickIsOneColumnAndADoubleClickTakesTheDefaultButton) {
  Drag(At(60, 100), {});
  EXPECT_EQ(Run(), std::vector<SInt16>{22});
  EXPECT_EQ(state->dragRect, (Rect{40, 60, 200, 61}));
  EXPECT_EQ(state->rangeFirst, 50);
  EXPECT_EQ(state->rangeLast, 50);
  EXPECT_TRUE(flashed.empty());

  // The final true makes this a double click: 10, the default item from SetUp, is reported in
  // place of 22.
  Drag(At(60, 100), {}, true);
  EXPECT_EQ(Run(), std::vector<SInt16>{10});
  EXPECT_EQ(flashed, std::vector<SInt16>{10});
}

// Column 60 stays the anchor while the mouse leaves the plot on the left. Positions 2 and -50 are
// held at column 10, which is point 0, and the vertical positions below 200 don't alter the
// rectangle.
TEST_F(DialogFilterTest, TheMouseIsHeldInsideThePlot) {
  Drag(At(60, 100), {At(40, 100), At(2, 250), At(-50, 300)});
  EXPECT_EQ(Run(), std::vector<SInt16>{22});
  EXPECT_EQ(state->rangeFirst, 0);
  EXPECT_EQ(state->rangeLast, 50);
  EXPECT_EQ(state->dragRect, (Rect{40, 10, 200, 61}));
}

TEST_F(DialogFilterTest, TheHighlightFollowsByDifferenceAndEndsAsTheDragRect) {
  state->scale = scaleRef;
  host.HostGetScaleMapping = [](VXScaleRef, ScaleUnits*, ScaleLabels* labels, double* o, double* f) {
    labels->labelInterval = 0.0;
    *o = 100.0;
    *f = -10.0;
  };
  state->dragRect = Rect{40, 200, 200, 220};
  DrawPreviewPlot(dialog, kItemPlot);  // shows the old highlight
  // Drops the calls made by the drawing above, so the counts below belong to the drag alone.
  host.calls.clear();
  Drag(At(60, 100), {At(62, 100), At(62, 120), At(65, 100)});
  Run();
  // One round of highlight, statistics and items for the first sample and
  // for each new column (62, then 65: the move down column 62 makes none),
  // and the release's highlight.
  EXPECT_EQ(host.Count("HostHiliteRegion"), 2u + 1u);
  // Two strings in each of the two rounds; the release draws none.
  EXPECT_EQ(host.Count("HostDrawStringAt"), 2u * 2u);
  // What is inverted now is exactly the new range.
  for (SInt16 x : {59, 60, 65, 66, 199, 200, 219}) {
    // 59 and 66 lie just outside the new range, 200 and 219 are the edges of the old one, which
    // must no longer be inverted.
    const bool inside = x >= 60 && x < 66;
    // The qualifier is needed because this fixture's own At, which builds a Point, hides the one
    // that reads a pixel.
    EXPECT_EQ(DialogTest::At(x, 45) == 0x000000, inside) << "column " << x;
  }
}

TEST_F(DialogFilterTest, IndicesStayInsideThePreviewWhateverTheMapping) {
  // At a quarter of a pixel per point, column 200 would be point (200 - 10) / 0.25 = 760. The
  // preview ends at 300, so both ends stop there.
  state->xScale = 0.25;  // a mapping left from another layout
  Drag(At(200, 100), {At(300, 100)});
  EXPECT_EQ(Run(), std::vector<SInt16>{22});
  EXPECT_EQ(state->rangeFirst, 300);
  EXPECT_EQ(state->rangeLast, 300);
}

TEST_F(DialogFilterTest, TheMarkerColumnStandsForTheDefaultButtonOnlyWithARange) {
  Filter(MouseEvent(mouseDown, dialog, 320, 100), -5);
  EXPECT_EQ(Run(), std::vector<SInt16>{-5}) << "the standard filter's";
  EXPECT_EQ(StandardFilterCalls(), 1);
  // A range of one point is enough for the same click to count.
  state->rangeFirst = state->rangeLast = 3;
  Filter(MouseEvent(mouseDown, dialog, 320, 100));
  EXPECT_EQ(Run(), std::vector<SInt16>{10});
  EXPECT_EQ(flashed, std::vector<SInt16>{10});
}

TEST_F(DialogFilterTest, AScaleClickCountsWhenItChangedTheMapping) {
  state->scale = scaleRef;
  state->yOffset = scale.offset;
  state->yScale = scale.factor;
  host.HostGetScaleMapping = [this](VXScaleRef, ScaleUnits*, ScaleLabels*, double* o, double* f) {
    *o = scale.offset;
    *f = scale.factor;
  };
  // Returns 1 for both clicks, so only the comparison of the mapping with yOffset and yScale can
  // tell them apart.
  host.HostScaleClick = [](VXScaleRef, const EventRecord*) -> SInt16 { return 1; };
  Filter(MouseEvent(mouseDown, dialog, 340, 100), -5);
  EXPECT_EQ(Run(), std::vector<SInt16>{-5});
  // The mapping now differs from the yScale kept in state, and the next click reports 23.
  scale.factor *= 2;
  Filter(MouseEvent(mouseDown, dialog, 340, 100));
  EXPECT_EQ(Run(), std::vector<SInt16>{23});
}

TEST_F(DialogFilterTest, ArrowKeysMoveBetweenTheReferenceFieldsAtTheSameCharacter) {
  // A dialog with the two fields, from the extension's own resources.
  UseResFile(host.extensionResourceFile);
  DialogRef setup = GetNewDialog(3610, nullptr, reinterpret_cast<WindowRef>(-1));
  ASSERT_NE(setup, nullptr);
  SetWRefCon(GetDialogWindow(setup), reinterpret_cast<SInt32>(state));
  // The count is a separate literal because a hex escape takes in as many hex digits as follow:
  // "\x050.050" would read the first 0 as part of the count.
  TBSetDialogItemText(setup, kItemZeroReading,
                      reinterpret_cast<const unsigned char*>("\x05"
                                                             "0.050"));
  TBSetDialogItemText(setup, kItemFullReading,
                      reinterpret_cast<const unsigned char*>("\x05"
                                                             "4.800"));
  // Either key moves from either field to the other, and a repeat (autoKey) works like a first
  // press.
  const struct {
    SInt16 from;
    UInt8 key;
    EventKind what;
    SInt16 to;
  } cases[] = {{7, 0x1E, keyDown, 11}, {11, 0x1E, autoKey, 7}, {7, 0x1F, keyDown, 11}, {11, 0x1F, keyDown, 7}};
  for (const auto& c : cases) {
    SelectDialogItemText(setup, c.from, 3, 3);
    EventRecord key = KeyEvent(c.what, c.key);
    DialogItemIndex item = -1;
    EXPECT_TRUE(SetupDialogFilter(setup, &key, &item));
    EXPECT_EQ(item, -1) << "no item is reported";
    EXPECT_EQ(GetDialogKeyboardFocusItem(setup), c.to);
    TEHandle te = GetDialogTextEditHandle(setup);
    EXPECT_EQ((**te).selStart, 3);
    EXPECT_EQ((**te).selEnd, 3);
  }
  EventRecord other = KeyEvent(keyDown, 'a');
  DialogItemIndex item = -1;
  EXPECT_FALSE(SetupDialogFilter(setup, &other, &item));
  // One call in total: the four arrow keys never reached the standard filter.
  EXPECT_EQ(StandardFilterCalls(), 1);
  ++liveDialogs;  // made here, not by the host
  DisposeDialog(setup);
}

TEST_F(DialogFilterTest, TheCursorIsTheScalesOverTheScaleAndTheHostsPlotCursorOverThePlot) {
  state->scale = scaleRef;
  host.HostScaleCursor = [](Point p, VXScaleRef) -> SInt16 { return p.h >= 330 && p.h < 350 ? 7 : 0; };
  const struct {
    SInt16 h;
    long long cursor;  // 0: the standard filter's
  } cases[] = {{100, 2}, {340, 7}, {400, 0}};
  for (const auto& c : cases) {
    host.calls.clear();
    // LocalToGlobal converts from the current port, so the dialog's port must be set before it.
    SetPortDialogPort(dialog);
    Point global{100, c.h};
    LocalToGlobal(&global);
    TBSetMouseLocation(global);
    EventRecord event = NullEvent();
    DialogItemIndex item = -1;
    const Boolean taken = SetupDialogFilter(dialog, &event, &item);
    EXPECT_EQ(taken, c.cursor != 0) << c.h;
    if (c.cursor) {
      EXPECT_EQ(item, 0);
      EXPECT_EQ(host.CallsTo("HostSetCursorKind").at(0).Int(0), c.cursor);
    }
  }
}

TEST_F(DialogFilterTest, TwoSecondsWithoutEventsPutTheFieldsBackToTheirEntries) {
  UseResFile(host.extensionResourceFile);
  DialogRef setup = GetNewDialog(3610, nullptr, reinterpret_cast<WindowRef>(-1));
  ASSERT_NE(setup, nullptr);
  ++liveDialogs;
  SetWRefCon(GetDialogWindow(setup), reinterpret_cast<SInt32>(state));
  // Fourteen characters typed; the entry kept ten.
  TBSetDialogItemText(setup, kItemZeroReading,
                      reinterpret_cast<const unsigned char*>("\x0E"
                                                             "0.050000000001"));
  // 11 bytes: the count byte and ten characters.
  std::memcpy(WorkingCopy(state)->conversion.TextEntry[0],
              "\x0A"
              "0.05000000",
              11);
  // With the virtual clock the ticks move only when the test sets them. Two seconds are 120 ticks,
  // hence 1000 + 120 = 1120 below.
  TBUseVirtualClock(true);
  TBSetTickCount(1000);
  EventRecord key = KeyEvent(keyUp, '1');
  DialogItemIndex item = 0;
  SetupDialogFilter(setup, &key, &item);  // any event but a null one restarts the wait
  EXPECT_EQ(state->nextIdleTick, 1120u);
  TBSetTickCount(1120);
  EventRecord idle = NullEvent();
  SetupDialogFilter(setup, &idle, &item);
  EXPECT_EQ(ItemText(setup, kItemZeroReading), "0.050000000001") << "not yet";
  // The wait must be exceeded, not just reached: 1120 does nothing, 1121 restores the text and
  // sets the next time to 1121 + 120 = 1241.
  TBSetTickCount(1121);
  SetupDialogFilter(setup, &idle, &item);
  EXPECT_EQ(ItemText(setup, kItemZeroReading), "0.05000000");
  EXPECT_EQ(GetDialogKeyboardFocusItem(setup), kItemZeroReading);
  TEHandle te = GetDialogTextEditHandle(setup);
  EXPECT_EQ((**te).selStart, 0);
  // The restored entry is selected whole, all ten characters.
  EXPECT_EQ((**te).selEnd, 10);
  EXPECT_EQ(state->nextIdleTick, 1241u);
  TBUseVirtualClock(false);
  DisposeDialog(setup);
}

TEST_F(DialogFilterTest, KeyUpsAndUnknownKindsGoToTheStandardFilter) {
  // 42 stands in for a kind the filter has no case for.
  for (EventKind what : {EventKind(keyUp), EventKind(updateEvt), EventKind(activateEvt), EventKind(42)}) {
    EventRecord event = NullEvent();
    event.what = what;
    DialogItemIndex item = -1;
    EXPECT_FALSE(SetupDialogFilter(dialog, &event, &item));
  }
  EXPECT_EQ(StandardFilterCalls(), 4);
}

}  // namespace
