// Selector 9 through Main1: opening on every path, the item handlers, the
// write-back on OK and nothing on Cancel, and every release and bracket
// closed, also when a host entry throws.
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "modal_fixture.h"
#include "settings/channel_settings.h"
#include "toolbox/tbhost.h"
#include "toolbox/textedit.h"

namespace {

// These levels serve as the 0 %T and 100 %T readings. Their distance, 4.80 - 0.05 = 4.75, is the
// divisor of the scales expected below.
constexpr float kDark = 0.05f, kBlank = 4.8f;

// Then, Hit, Drag and Type queue steps that are played in order while RunDialog runs, so a test
// lists its steps first and starts the dialog last. An expectation about the open dialog belongs
// in a Then lambda; what was sent or left behind is checked after RunDialog returns. When the
// steps run out with the dialog still open, it ends as cancelled and RunDialog gives 0.
class SetupDialogTest : public ModalTest {
 protected:
  void SetUp() override {
    ModalTest::SetUp();
    // Block 1: 500 ticks of the dark level, then 500 of the blank level;
    // the selection of all 1000 ticks is read into 500 points.
    AddStoreBlocks(1, 1000, 1, [](SInt32 tick) { return tick < 500 ? kDark : kBlank; });
    // Two ticks go into each preview point, so points 0 .. 249 are dark and 250 .. 499 blank.
    // Drags over 20 .. 200 and 300 .. 480 keep clear of the edge, so each mean comes from one
    // level.
    SelectTicks(0, 1000);
  }
  // The plot's column of preview point j (500 points over dialog 3610's
  // plot, 16 .. 376).
  static SInt16 Column(int j) { return static_cast<SInt16>(16 + std::lround(j * 360.0 / 499.0)); }
  // Presses at point first and moves through the following points up to last; Point takes the
  // vertical coordinate before the horizontal. Columns are coarser than points, 360 pixels for 499
  // steps: points 1 and 2 both land on column 17. For 20 .. 200 the drag goes from column 30 to
  // column 160.
  void DragPoints(int first, int last) {
    std::vector<Point> path;
    for (int j = first + 1; j <= last; ++j) path.push_back(Point{150, Column(j)});
    Drag(Point{150, Column(first)}, path);
  }
  // The popup gets its value before the hit is reported, because the hit names just the item and
  // the new choice has to be read from the control. In the other order the handler would still
  // find the old value.
  void ChooseOutput(SInt16 value) {
    Then([value](DialogRef d) { TBSetDialogItemValue(d, kItemOutputPopup, value); });
    Hit(kItemOutputPopup);
  }
  // The stored scale, offset and entry texts agree: 0.05 * 100 / 4.75 - 100 * 0.05 / 4.75 = 0 %T,
  // and 4.80 gives 100 %T. Whoever changes one of them has to change the others with it.
  InstanceRef Calibrated(SInt16 channel) {
    InstanceRef owner = ChannelWithSettings(channel, kOutputTransmittance, 100.0 / 4.75, -100.0 * 0.05 / 4.75);
    // The entries are Pascal strings, a length byte and then the characters, so 5 bytes are copied
    // for 4 characters. The literal is split after the length because a hex escape takes in all
    // hex digits that follow it and would swallow the first 0 of the text.
    std::memcpy(SettingsOf(owner).conversion.TextEntry[0],
                "\x04"
                "0.05",
                5);
    std::memcpy(SettingsOf(owner).conversion.TextEntry[2],
                "\x04"
                "4.80",
                5);
    return owner;
  }
  std::vector<std::string> SentKinds() const {
    std::vector<std::string> kinds;
    for (const Sent& s : sent) kinds.push_back(s.what);
    return kinds;
  }
  std::string Entry(InstanceRef owner, int k) const {
    const unsigned char* e = SettingsOf(owner).conversion.TextEntry[k];
    return std::string(reinterpret_cast<const char*>(e) + 1, e[0]);
  }
};

TEST_F(SetupDialogTest, AChannelWithoutSettingsOpensInTransmittanceWithTwoDecimals) {
  InstanceRef owner = Channel(1);
  // Expectations inside a Then step prove nothing if the step is not played; this flag shows that
  // it was.
  bool looked = false;
  Then([&](DialogRef d) {
    looked = true;
    SInt16 v = 0;
    TBGetDialogItemValue(d, kItemOutputPopup, &v);
    EXPECT_EQ(v, kOutputTransmittance);
    TBGetDialogItemValue(d, kItemDecimals, &v);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(ItemText(d, kItemTitle), "Setting up channel Absorbance");
    EXPECT_EQ(ItemText(d, kItemZeroValue), "0 %T");
    EXPECT_EQ(ItemText(d, kItemFullValue), "100 %T");
    EXPECT_EQ(GetDialogKeyboardFocusItem(d), kItemZeroReading);
    for (SInt16 item : {kItemOK, kItemZeroFromRange, kItemFullFromRange, kItemOutputView, kItemOutputReadout})
      EXPECT_FALSE(TBIsDialogItemEnabled(d, item)) << item;
    TBGetDialogItemValue(d, kItemSourceView, &v);
    EXPECT_EQ(v, 1) << "the source view is on";
  });
  EXPECT_EQ(RunDialog(1, owner), 0) << "cancelled";
  EXPECT_TRUE(looked);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(SettingsHandleOf(owner), nullptr) << "the dialog never writes the channel's record";
}

TEST_F(SetupDialogTest, RangeMeansTheOutputAndOkSendTheTwoMessages) {
  InstanceRef owner = Channel(1);
  DragPoints(20, 200);
  Hit(kItemZeroFromRange);
  DragPoints(300, 480);
  Hit(kItemFullFromRange);
  ChooseOutput(kOutputAbsorbance);
  Then([&](DialogRef d) {
    EXPECT_EQ(ItemText(d, kItemZeroReading), "0.05");
    EXPECT_EQ(ItemText(d, kItemFullReading), "4.80");
    // Absorbance is 2 - log10(%T): 0 %T has no finite value, so a symbol stands in the field, and
    // 100 %T gives 2 - 2 = 0.
    EXPECT_EQ(ItemText(d, kItemZeroValue), "\xB0");
    EXPECT_EQ(ItemText(d, kItemFullValue), "0");
    EXPECT_TRUE(TBIsDialogItemEnabled(d, kItemOK));
  });
  Hit(kItemOK);
  EXPECT_EQ(RunDialog(1, owner), 1);
  EXPECT_EQ(SentKinds(), (std::vector<std::string>{"mode", "conversion"})) << "the source view sets no range";
  EXPECT_EQ(sent[0].channel, 1);
  EXPECT_EQ(sent[0].value, kOutputAbsorbance);
  ASSERT_NE(SettingsHandleOf(owner), nullptr);
  EXPECT_EQ(SettingsOf(owner).outputMode, kOutputAbsorbance);
  EXPECT_EQ(Entry(owner, 0), "0.05");
  EXPECT_EQ(Entry(owner, 2), "4.80");
  EXPECT_DOUBLE_EQ(SettingsOf(owner).conversion.UScale, 100.0 / 4.75);
  EXPECT_EQ(SettingsOf(owner).sourceChannel, 1) << "not sent: the channel's own defaults";
}

TEST_F(SetupDialogTest, OkInTheOutputViewSetsTheDisplayRangeFirst) {
  InstanceRef owner = Calibrated(1);
  // With the channel already computing this function the dialog opens in the output view, and that
  // view is what adds the range message on OK.
  channelFunction = ourFunction;
  Then([](DialogRef d) {
    SInt16 v = 0;
    TBGetDialogItemValue(d, kItemOutputView, &v);
    EXPECT_EQ(v, 1) << "the output view is on";
    EXPECT_TRUE(TBGetDialogItemFlag(d, kItemOutputReadout));
  });
  Hit(kItemOK);
  EXPECT_EQ(RunDialog(1, owner), 1);
  EXPECT_EQ(SentKinds(), (std::vector<std::string>{"range", "mode", "conversion"}));
  EXPECT_EQ(sent[0].channel, 0) << "this entry counts channels from 0";
  EXPECT_EQ(sent[0].upper, 0.5);
  EXPECT_EQ(sent[0].lower, -0.5);
}

TEST_F(SetupDialogTest, CancelLeavesTheChannelsSettingsByteForByte) {
  InstanceRef owner = Calibrated(1);
  std::vector<unsigned char> before(sizeof(LocalDataType));
  std::memcpy(before.data(), &SettingsOf(owner), before.size());
  // A reading, the output and a typed text are all changed before Cancel, so a handler that wrote
  // to the channel's record instead of the dialog's copy would show up in the byte comparison.
  DragPoints(20, 200);
  Hit(kItemFullFromRange);
  ChooseOutput(kOutputAbsorbance);
  Type("3.3");
  Hit(kItemCancel);
  EXPECT_EQ(RunDialog(1, owner), 0);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(std::memcmp(before.data(), &SettingsOf(owner), before.size()), 0);
}

TEST_F(SetupDialogTest, OkWhileTheCalibrationIsRefusedDoesNotCloseTheDialog) {
  InstanceRef owner = Channel(1);
  Hit(kItemOK);  // a host whose Return reports item 1 whatever its state
  // This step is reached only if the hit on OK left the dialog open; the result 0 below then comes
  // from the Cancel that follows.
  Then([](DialogRef d) { EXPECT_FALSE(TBIsDialogItemEnabled(d, kItemOK)); });
  Hit(kItemCancel);
  EXPECT_EQ(RunDialog(1, owner), 0);
  EXPECT_TRUE(sent.empty());
}

TEST_F(SetupDialogTest, ReportsOfDisabledItemsChangeNothing) {
  InstanceRef owner = Channel(1);
  // A host that reports items whatever their state: the range-mean button
  // without a range, the output view with a refused calibration.
  Hit(kItemZeroFromRange);
  Then([](DialogRef d) { TBSetDialogItemValue(d, kItemOutputView, 1); });  // the radio's own toggle
  Hit(kItemOutputView);
  // The handler has to undo the radio's own toggle: the refused output view goes back to 0 and the
  // source view to 1.
  Then([&](DialogRef d) {
    EXPECT_EQ(ItemText(d, kItemZeroReading), "");
    // Both start at the opposite of the expected value, so a read that stored nothing could not
    // pass.
    SInt16 source = 0, output = 1;
    TBGetDialogItemValue(d, kItemSourceView, &source);
    TBGetDialogItemValue(d, kItemOutputView, &output);
    EXPECT_EQ(source, 1);
    EXPECT_EQ(output, 0);
  });
  Hit(kItemCancel);
  EXPECT_EQ(RunDialog(1, owner), 0);
  EXPECT_EQ(host.Count("HostEvaluateConversion"), 1u) << "only the opening's";
}

TEST_F(SetupDialogTest, TheRangeMeanButtonsTakeTurnsAsTheDefault) {
  InstanceRef owner = Channel(1);
  DragPoints(20, 200);
  Hit(kItemZeroFromRange);                  // 6 taken: 10 becomes the default
  // An empty path selects the single point 100, and its mean goes through whichever button is the
  // default at this moment.
  Drag(Point{150, Column(100)}, {}, true);  // a double-click takes the default
  Then([&](DialogRef d) {
    EXPECT_EQ(ItemText(d, kItemFullReading), "0.05") << "the mean of point 100 alone";
    EXPECT_EQ(GetDialogKeyboardFocusItem(d), kItemFullReading);
  });
  DragPoints(300, 480);
  Drag(Point{150, Column(400)}, {}, true);
  Then([&](DialogRef d) {
    EXPECT_EQ(ItemText(d, kItemZeroReading), "4.80");
    EXPECT_EQ(GetDialogKeyboardFocusItem(d), kItemZeroReading);
  });
  Hit(kItemCancel);
  EXPECT_EQ(RunDialog(1, owner), 0);
  // Only the two double-clicks flash a button; the direct hit on item 6 at the start leaves no
  // entry here.
  std::vector<long long> flashed;
  for (const RecordedCall& call : host.CallsTo("HostFlashButton")) flashed.push_back(call.Int(1));
  EXPECT_EQ(flashed, (std::vector<long long>{kItemFullFromRange, kItemZeroFromRange}));
}

TEST_F(SetupDialogTest, ARangeMeanTakenIsSelectedWholeSoThatTypingReplacesIt) {
  InstanceRef owner = Channel(1);
  const struct {
    SInt16 button, field;
    int first, last;
    const char* text;
  } takes[] = {{kItemZeroFromRange, kItemZeroReading, 20, 200, "0.05"},
               {kItemFullFromRange, kItemFullReading, 300, 480, "4.80"}};
  for (const auto& t : takes) {
    DragPoints(t.first, t.last);
    Hit(t.button);
    // t is captured by value because the step is played inside RunDialog, when the loop variable
    // no longer exists.
    Then([this, t](DialogRef d) {
      SCOPED_TRACE(t.button);
      EXPECT_EQ(ItemText(d, t.field), t.text);
      ASSERT_EQ(GetDialogKeyboardFocusItem(d), t.field);
      TEHandle te = GetDialogTextEditHandle(d);
      ASSERT_NE(te, nullptr);
      EXPECT_EQ((*te)->selStart, 0);
      EXPECT_EQ((*te)->selEnd, (*te)->teLength);
    });
  }
  Hit(kItemCancel);
  RunDialog(1, owner);
}

TEST_F(SetupDialogTest, ARangeMeanWithALongUnitStillFitsTheEntry) {
  host.HostGetSourceUnits = [](VXStoreRef, SInt16, SInt16, ChannelUnits* units) {
    std::memset(units, 0, sizeof *units);
    // The mean is shown in source units: 0.05 * -250 = -12.5, written with two decimals as -12.50.
    // The unit name stays out of the field, so it takes none of the entry's room.
    units->unitScale = -250.0;
    std::memcpy(units->unitName,
                "\x04"
                "mmHg",
                5);
  };
  InstanceRef owner = Channel(1);
  DragPoints(20, 200);
  Hit(kItemZeroFromRange);
  Then([&](DialogRef d) { EXPECT_EQ(ItemText(d, kItemZeroReading), "-12.50"); });
  Hit(kItemCancel);
  RunDialog(1, owner);
}

TEST_F(SetupDialogTest, ChoosingTheOutputShownAgainChangesNothing) {
  InstanceRef owner = Channel(1);
  ChooseOutput(kOutputTransmittance);
  Hit(kItemCancel);
  RunDialog(1, owner);
  EXPECT_EQ(host.Count("HostEvaluateConversion"), 1u) << "only the opening's";
}

TEST_F(SetupDialogTest, ATypedReadingKeepsTenCharacters) {
  InstanceRef owner = Channel(1);
  Type("0.050000000001");
  // Moves the keyboard focus, since typing goes to the focused field and the dialog opens with the
  // zero reading focused.
  Then([](DialogRef d) { SelectDialogItemText(d, kItemFullReading, 0, 0); });
  Type("4.8");
  Hit(kItemOK);
  EXPECT_EQ(RunDialog(1, owner), 1);
  EXPECT_EQ(Entry(owner, 0), "0.05000000");
  EXPECT_EQ(Entry(owner, 2), "4.8");
}

TEST_F(SetupDialogTest, TheDecimalPlacesReachTheOutputAndTheMessage) {
  InstanceRef owner = Calibrated(1);
  Then([](DialogRef d) { TBSetDialogItemValue(d, kItemDecimals, 3); });
  Hit(kItemDecimals);
  Hit(kItemOK);
  EXPECT_EQ(RunDialog(1, owner), 1);
  EXPECT_EQ(SettingsOf(owner).conversion.UDecPlaces, 3);
}

// ---- opening and closing paths -------------------------------------------------

TEST_F(SetupDialogTest, ANullOwnerIsAnsweredWithoutAnything) {
  EXPECT_EQ(RunDialog(1, nullptr), 0);
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(SetupDialogTest, ShortMemoryForTheRecordIsReported) {
  InstanceRef owner = Channel(1);
  host.HostNewPtr = [](SInt32) -> Ptr { return nullptr; };
  EXPECT_EQ(RunDialog(1, owner), 0);
  EXPECT_EQ(host.errorMessages, std::vector<std::string>{"Absorbance: Out of memory"});
}

TEST_F(SetupDialogTest, ShortMemoryForTheCopyIsReportedAndTheRecordReleased) {
  InstanceRef owner = Channel(1);
  host.HostNewHandle = [](SInt32) -> Handle { return nullptr; };
  EXPECT_EQ(RunDialog(1, owner), 0);
  EXPECT_EQ(host.errorMessages, std::vector<std::string>{"Absorbance: Out of memory"});
  // This is the whole sequence of host calls: the copy fails after the record was allocated, so
  // the record is disposed of once the message has been shown, and the dialog is not requested.
  EXPECT_EQ(host.Names(),
            (std::vector<std::string>{"HostNewPtr", "HostNewHandle", "HostShowErrorMessage", "HostDisposePtr"}));
}

TEST_F(SetupDialogTest, WithoutADialogEverythingIsReleasedAndNothingShown) {
  InstanceRef owner = Channel(1);
  // The missing dialog is noticed only after the copy and the preview arrays exist, so all three
  // handles have to be released. Unlike short memory, it brings up no message.
  host.HostGetNewDialog = [](SInt16) -> DialogRef { return nullptr; };
  EXPECT_EQ(RunDialog(1, owner), 0);
  EXPECT_TRUE(host.errorMessages.empty());
  EXPECT_EQ(host.Count("HostAttachWindowHelp"), 0u);
  EXPECT_EQ(host.Count("HostDisposeHandle"), 3u) << "the two preview arrays and the copy";
}

TEST_F(SetupDialogTest, WithoutAScaleTheDialogWorksAndOkLeavesTheRangeAlone) {
  InstanceRef owner = Calibrated(1);
  channelFunction = ourFunction;
  // The range message depends on the scale. Without one OK sends the other two messages only,
  // although the dialog is in the output view.
  host.HostNewScale = [](const Rect*, double, double, Boolean, Boolean) -> VXScaleRef { return nullptr; };
  Hit(kItemOK);
  EXPECT_EQ(RunDialog(1, owner), 1);
  EXPECT_EQ(SentKinds(), (std::vector<std::string>{"mode", "conversion"}));
}

TEST_F(SetupDialogTest, WithoutMemoryForThePreviewNoRangeCanBeTaken) {
  InstanceRef owner = Channel(1);
  int asked = 0;
  host.HostNewHandle = [&](SInt32 size) -> Handle {
    // The copy first, then the source points.
    return ++asked == 2 ? nullptr : host.MakeHandle(static_cast<std::size_t>(size), 0);
  };
  Then([](DialogRef d) { DrawDialog(d); });  // the host's first update
  DragPoints(20, 200);
  Hit(kItemZeroFromRange);
  Then([](DialogRef d) {
    EXPECT_FALSE(TBIsDialogItemEnabled(d, kItemZeroFromRange));
    EXPECT_EQ(GetDialogKeyboardFocusItem(d), kItemZeroReading);
  });
  Hit(kItemCancel);
  EXPECT_EQ(RunDialog(1, owner), 0);
  EXPECT_EQ(host.Count("HostDrawInsetFrame"), 1u) << "the plot shows its message";
}

// Each case makes one host entry throw; the failure ends selector 9 with
// the catch-all's message.
void Boom() { throw std::runtime_error("host failure"); }
// arm replaces one host entry with a thrower. The lambdas capture nothing, which is what lets them
// convert to plain function pointers. The entry texts become test names, so they must be unique
// and keep to letters, digits and underscores.
const struct {
  const char* entry;
  void (*arm)(FakeHost&);
} kThrowCases[] = {
    {"HostLockSourceBlock",
     [](FakeHost& h) {
       h.HostLockSourceBlock = [](VXStoreRef, SInt16, SInt16) -> VXSampleHandle {
         Boom();
         return nullptr;
       };
     }},
    {"HostGetNewDialog",
     [](FakeHost& h) {
       h.HostGetNewDialog = [](SInt16) -> DialogRef {
         Boom();
         return nullptr;
       };
     }},
    {"HostGetScaleMapping",
     [](FakeHost& h) {
       h.HostGetScaleMapping = [](VXScaleRef, ScaleUnits*, ScaleLabels*, double*, double*) { Boom(); };
     }},
    {"HostEvaluateConversion",
     [](FakeHost& h) {
       h.HostEvaluateConversion = [](UnitConversion*, const ChannelUnits*, SInt16*) -> Boolean {
         Boom();
         return 0;
       };
     }},
    {"HostBeginModal", [](FakeHost& h) { h.HostBeginModal = [](DialogRef) { Boom(); }; }},
    {"HostModalDialog", [](FakeHost& h) { h.HostModalDialog = [](ModalFilterUPP, SInt16*) { Boom(); }; }},
    {"HostTrackMouse", [](FakeHost& h) { h.HostTrackMouse = [](double, Point*) { Boom(); }; }},
    {"HostDisposeScale", [](FakeHost& h) { h.HostDisposeScale = [](VXScaleRef) { Boom(); }; }},
    {"HostBroadcastMessageData",
     [](FakeHost& h) { h.HostBroadcastMessageData = [](SInt16, SInt32, const void*) { Boom(); }; }},
};

class SetupDialogThrowTest : public SetupDialogTest, public ::testing::WithParamInterface<int> {};

TEST_P(SetupDialogThrowTest, AnExceptionFromTheHostReleasesEverythingAndClosesEveryBracket) {
  InstanceRef owner = Calibrated(1);
  // Counted after Calibrated, since the channel's own settings record outlives the run.
  const std::size_t handles = host.LiveHandles();
  Then([](DialogRef d) { DrawDialog(d); });  // the host's first update
  // The steps have to lead as far as mouse tracking and the sending on OK; otherwise the entries
  // used there would not be reached and the expected message would not appear.
  DragPoints(20, 200);
  Hit(kItemOK);
  // Armed last, so that making the channel and its settings still goes through working entries.
  kThrowCases[GetParam()].arm(host);
  GrafPtr before = nullptr, after = nullptr;
  GetPort(&before);
  EXPECT_EQ(RunDialog(1, owner), 0);
  GetPort(&after);
  EXPECT_EQ(host.errorMessages.size(), 1u) << "the catch-all's message";
  EXPECT_EQ(host.LiveHandles(), handles);
  EXPECT_EQ(after, before) << "the port that was current before";
  // The brackets, the record, the dialog and the filter: TearDown.
}

INSTANTIATE_TEST_SUITE_P(EveryEntry, SetupDialogThrowTest,
                         ::testing::Range(0, static_cast<int>(sizeof kThrowCases / sizeof kThrowCases[0])),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(kThrowCases[info.param].entry);
                         });

TEST_F(SetupDialogTest, EveryPathRepeatedLeavesTheHostsMemoryWhereItStarted) {
  // The channel needs its settings record beforehand: OK on a new channel would create one that
  // stays, and the handle count would rise.
  InstanceRef owner = Calibrated(1);
  const std::size_t handles = host.LiveHandles();
  for (int round = 0; round < 100; ++round) {
    // Overrides outlast the round that makes them. Case 3 therefore puts a working
    // HostGetNewDialog back after case 2, while its null HostNewScale stays in place from round 3
    // on.
    switch (round % 4) {
      case 0:
        Hit(kItemOK);
        break;
      case 1:
        DragPoints(20, 200);
        Hit(kItemZeroFromRange);
        break;  // cancelled when the script runs out
      case 2:
        host.HostGetNewDialog = [](SInt16) -> DialogRef { return nullptr; };
        break;
      case 3:
        // The replacement has to count the dialog itself, or the check on liveDialogs below would
        // not balance. Passing -1 as the window to go behind puts the dialog in front of the
        // others.
        host.HostGetNewDialog = [this](SInt16 id) {
          DialogRef d = GetNewDialog(id, nullptr, reinterpret_cast<WindowRef>(-1));
          ++liveDialogs;
          lastDialog = d;
          return d;
        };
        host.HostNewScale = [](const Rect*, double, double, Boolean, Boolean) -> VXScaleRef { return nullptr; };
        Hit(kItemOK);
        break;
    }
    RunDialog(1, owner);
    ASSERT_EQ(host.LiveHandles(), handles) << "round " << round;
    ASSERT_TRUE(livePointers.empty()) << "round " << round;
    ASSERT_EQ(liveDialogs, 0) << "round " << round;
  }
}

}  // namespace
