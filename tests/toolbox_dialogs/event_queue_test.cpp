// The event queue, the sources and the polls of the tracking calls: what
// comes out, in which order, and what each poll does to the mouse, the
// button and the clock.
#include <stdexcept>

#include "dialog_fixture.h"
#include "script_source.h"

namespace tbdialogs {
namespace {

using EventQueue = DialogTest;

// Fields other than the kind and the message are zero. The message holds just the character code,
// with a key code of 0.
EventRecord Key(UInt8 c, EventKind what = keyDown) {
  EventRecord ev{};
  ev.what = what;
  ev.message = c;
  return ev;
}

TEST_F(EventQueue, EventsComeOutInOrderByMaskAndLookingLeavesThem) {
  // Queued as 'a' down, mouse down, 'b' up. Looking for a mouse-down leaves it in place, and
  // taking 'b' from the end leaves the other two in their order.
  for (const EventRecord& ev : {Key('a'), ScriptSource::Step(mouseDown, Point{5, 6}), Key('b', keyUp)})
    ASSERT_EQ(TBPostEventRecord(&ev), noErr);
  EventRecord ev;
  ASSERT_TRUE(EventAvail(mDownMask, &ev));
  EXPECT_EQ(ev.what, mouseDown);
  ASSERT_TRUE(GetNextEvent(keyUpMask, &ev)) << "a mask skips what it leaves out";
  EXPECT_EQ(UInt32(ev.message), UInt32('b'));
  ASSERT_TRUE(GetNextEvent(everyEvent, &ev));
  EXPECT_EQ(ev.what, keyDown);
  ASSERT_TRUE(GetNextEvent(everyEvent, &ev));
  EXPECT_EQ(ev.what, mouseDown);
  EXPECT_EQ(ev.where.h, 6);
  const UInt32 before = TickCount();
  EXPECT_FALSE(GetNextEvent(everyEvent, &ev));
  EXPECT_EQ(ev.what, nullEvent);
  EXPECT_EQ(TickCount(), before + 1) << "a poll that finds nothing is one tick";
  EXPECT_FALSE(EventAvail(everyEvent, &ev));

  // Flushing stops at the first event of the stop mask.
  for (UInt8 c : {'1', '2'}) {
    const EventRecord k = Key(c);
    TBPostEventRecord(&k);
  }
  const EventRecord up = ScriptSource::Step(mouseUp, Point{0, 0});
  TBPostEventRecord(&up);
  const EventRecord k3 = Key('3');
  TBPostEventRecord(&k3);
  // The queue is '1', '2', mouse-up, '3'. The two keys before the mouse-up are removed, and '3'
  // stays although the flush mask names its kind.
  FlushEvents(keyDownMask, mUpMask);
  ASSERT_TRUE(GetNextEvent(everyEvent, &ev));
  EXPECT_EQ(ev.what, mouseUp);
  ASSERT_TRUE(GetNextEvent(everyEvent, &ev));
  EXPECT_EQ(UInt32(ev.message), UInt32('3')) << "past the stop event nothing was flushed";

  // Unknown kinds come out as they went in.
  EventRecord odd = Key('x');
  // The kind has no event mask of its own here, yet everyEvent still has to deliver it.
  odd.what = 42;
  TBPostEventRecord(&odd);
  ASSERT_TRUE(GetNextEvent(everyEvent, &ev));
  EXPECT_EQ(ev.what, 42);
}

TEST_F(EventQueue, AFullQueueDropsItsOldestEvent) {
  OSErr last = noErr;
  // Each message is the post's number, 0 to 4999. With room for 4096 the first 904 are lost, so
  // the oldest left is 904. The last post answers queueFull although its event goes in.
  for (int i = 0; i < 5000; ++i) last = PostEvent(keyDown, UInt32(i));
  EXPECT_EQ(last, queueFull);
  EventRecord ev;
  ASSERT_TRUE(GetNextEvent(everyEvent, &ev));
  EXPECT_EQ(UInt32(ev.message), 5000u - 4096u) << "the newest 4096 are kept";
}

TEST_F(EventQueue, NullEventsComeAfterTheIdleTimeAndCarryTheButtonState) {
  EventRecord ev;
  const UInt32 start = TickCount();
  // With nothing to deliver, the whole sleep of 30 passes on the virtual clock, and the null event
  // is stamped with the tick at its end.
  EXPECT_FALSE(WaitNextEvent(everyEvent, &ev, 30, nullptr));
  EXPECT_EQ(ev.what, nullEvent);
  EXPECT_EQ(TickCount(), start + 30);
  EXPECT_EQ(UInt32(ev.when), start + 30);
  EXPECT_TRUE(ev.modifiers & btnState) << "set while the button is up";
  TBSetButtonState(true);
  EXPECT_FALSE(GetNextEvent(everyEvent, &ev));
  EXPECT_FALSE(ev.modifiers & btnState);
  TBSetButtonState(false);
  EXPECT_EQ(GetCurrentKeyModifiers() & btnState, UInt32(btnState));
  // An event waiting ends the wait at once.
  PostEvent(keyDown, 'k');
  const UInt32 before = TickCount();
  // The sleep of 600 would show on the clock if the waiting key did not end it.
  EXPECT_TRUE(WaitNextEvent(everyEvent, &ev, 600, nullptr));
  EXPECT_EQ(TickCount(), before);
}

TEST_F(EventQueue, AShownWindowIsUpdatedBeforeAnyNullEventAndOnce) {
  // Posted before the dialog exists, to show that the update still waits behind it.
  PostEvent(keyDown, 'q');
  DialogRef d = Make(201);
  ASSERT_NE(d, nullptr);
  DialogRef hidden = Make(202);
  ASSERT_NE(hidden, nullptr);
  EventRecord ev;
  ASSERT_TRUE(GetNextEvent(everyEvent, &ev));
  EXPECT_EQ(ev.what, keyDown) << "events already queued come first";
  ASSERT_TRUE(GetNextEvent(everyEvent, &ev));
  EXPECT_EQ(ev.what, updateEvt);
  // The message has 32 bits, so the window's pointer is compared by its low 32 bits.
  EXPECT_EQ(UInt32(ev.message), UInt32(uintptr_t(GetDialogWindow(d))));
  EXPECT_FALSE(GetNextEvent(everyEvent, &ev)) << "no update for the hidden dialog, none twice";
  ShowWindow(GetDialogWindow(hidden));
  ASSERT_TRUE(EventAvail(everyEvent, &ev));
  EXPECT_EQ(ev.what, updateEvt);
  EXPECT_EQ(UInt32(ev.message), UInt32(uintptr_t(GetDialogWindow(hidden))));
}

// The five polls are: GetNextEvent takes the move to a, then the press; StillDown takes the move
// to b; GetMouse takes the wait; StillDown takes the release at c. GetMouse polls only while the
// button is down, so the calls before the press and after the release cost no tick.
TEST_F(EventQueue, ASourceGivesOneStepPerPollAndTrackingPollsWhileTheButtonIsDown) {
  ScriptSource source;
  const Point a{100, 200}, b{110, 230}, c{120, 260};
  source.MoveTo(a);
  source.Press(a);
  source.MoveTo(b);
  source.Add(ScriptSource::Wait());
  source.Release(c);
  source.Add(ScriptSource::Step(keyDown, Point{1, 1}, 'z'));

  EventRecord ev;
  const UInt32 start = TickCount();
  EXPECT_FALSE(GetNextEvent(everyEvent, &ev)) << "a move is no event";
  Point m;
  // With no current port GetMouse answers in global coordinates, which is what the script's points
  // are.
  SetPort(nullptr);
  GetMouse(&m);
  EXPECT_TRUE(EqualPt(m, a));
  ASSERT_TRUE(GetNextEvent(everyEvent, &ev));
  EXPECT_EQ(ev.what, mouseDown);
  EXPECT_TRUE(EqualPt(ev.where, a));
  EXPECT_FALSE(ev.modifiers & btnState);
  EXPECT_NE(UInt32(ev.when), 0u) << "the tick of its poll";

  // No events are taken while tracking; each StillDown and each GetMouse
  // while the button is down is one poll.
  EXPECT_TRUE(StillDown());
  GetMouse(&m);  // polls the step of waiting
  EXPECT_TRUE(EqualPt(m, b)) << "the move applied by the poll before";
  EXPECT_FALSE(StillDown()) << "the release";
  EXPECT_FALSE(Button());
  GetMouse(&m);
  EXPECT_TRUE(EqualPt(m, c));
  EXPECT_EQ(TickCount(), start + 5) << "five polls, a tick each";
  EXPECT_EQ(source.polls(), 5u);
  EXPECT_FALSE(StillDown()) << "the button is up: nothing more is asked";
  EXPECT_EQ(source.polls(), 5u);

  ASSERT_TRUE(GetNextEvent(everyEvent, &ev)) << "the mouse-up waited in the queue";
  EXPECT_EQ(ev.what, mouseUp);
  EXPECT_TRUE(EqualPt(ev.where, c));
  ASSERT_TRUE(GetNextEvent(everyEvent, &ev));
  EXPECT_EQ(ev.what, keyDown);
  // The step was scripted at 1, 1, but the event carries c, the last mouse position.
  EXPECT_TRUE(EqualPt(ev.where, c)) << "a key happens where the mouse is";
  EXPECT_TRUE(source.done());
}

TEST_F(EventQueue, PostedMouseEventsDriveTheInputStateAsASourcesDo) {
  const Point down{50, 60}, up{70, 90};
  PostMouse(mouseDown, down);
  PostMouse(mouseUp, up);
  EventRecord ev;
  ASSERT_TRUE(GetNextEvent(everyEvent, &ev));
  EXPECT_FALSE(GetCurrentKeyModifiers() & btnState) << "taking the press puts the button down";
  // The release waiting in the queue ends the tracking where it happened,
  // and stays there for the modal loop.
  EXPECT_FALSE(StillDown());
  Point m;
  SetPort(nullptr);
  GetMouse(&m);
  EXPECT_TRUE(EqualPt(m, up));
  EXPECT_TRUE(EventAvail(mUpMask, &ev));
  EXPECT_FALSE(WaitMouseUp());
  EXPECT_FALSE(EventAvail(mUpMask, &ev)) << "WaitMouseUp takes the release";
}

TEST_F(EventQueue, SourcesAreAskedInOrderAndMayLeaveOrThrow) {
  ScriptSource first, second;
  // The second source gets its step first, so 'a' before 'b' can come only from the order of the
  // sources, not from the order in which steps were added.
  second.Add(ScriptSource::Step(keyDown, Point{}, 'b'));
  first.Add(ScriptSource::Step(keyDown, Point{}, 'a'));
  EventRecord ev;
  ASSERT_TRUE(GetNextEvent(everyEvent, &ev));
  EXPECT_EQ(UInt32(ev.message), UInt32('a'));
  ASSERT_TRUE(GetNextEvent(everyEvent, &ev));
  EXPECT_EQ(UInt32(ev.message), UInt32('b')) << "the second is asked when the first has nothing";

  // A source that detaches itself while asked, and one that throws.
  ScriptSource leaving;
  // The source leaves the list in the middle of the poll that is asking it, so polling has to bear
  // a change of that list.
  leaving.onPoll = [&] { TBDetachEventSource(leaving.id()); };
  GetNextEvent(everyEvent, &ev);
  const size_t asked = leaving.polls();
  GetNextEvent(everyEvent, &ev);
  EXPECT_EQ(leaving.polls(), asked) << "a detached source is not asked again";
  ScriptSource throwing;
  throwing.onPoll = [] { throw std::runtime_error("script ended"); };
  EXPECT_THROW(GetNextEvent(everyEvent, &ev), std::runtime_error);
  // Cleared so that the source, still attached, answers the next poll normally.
  throwing.onPoll = nullptr;
  EXPECT_FALSE(GetNextEvent(everyEvent, &ev)) << "the queue works on after the throw";
  EXPECT_EQ(TBAttachEventSource(nullptr, nullptr), 0);
  TBDetachEventSource(12345);  // unknown: nothing happens
}

TEST_F(EventQueue, DoubleClicksAreCloseInTimeAndPlace) {
  const struct {
    const char* what;
    UInt32 gap;  // ticks from the first release to the second press
    SInt16 dh, dv;
    // The distance holds for each axis on its own: 4 across and 4 up is within it, though the
    // straight line is longer than 4. Both limits count as inside: 30 ticks and 4 pixels are
    // double, 31 and 5 are not.
    bool isDouble;
  } cases[] = {
      {"quick and in place", 5, 0, 0, true}, {"at the double-click time", 30, 0, 0, true},
      {"too late", 31, 0, 0, false},         {"moved within the distance", 5, 4, -4, true},
      {"moved too far", 5, 5, 0, false},
  };
  EXPECT_EQ(GetDblTime(), 30u);
  EXPECT_EQ(TBGetDoubleClickDistance(), 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with an empty queue and a clock moved on, so that clicks of the case before
    // cannot pair with its own.
    TBResetEvents();
    TBAdvanceTicks(100);
    const Point p{200, 300};
    PostClick(p);
    // The gap is unsigned and must be at least 1, or the subtraction would wrap.
    TBAdvanceTicks(c.gap - 1);  // PostClick's release already took one tick
    const Point q{SInt16(p.v + c.dv), SInt16(p.h + c.dh)};
    PostClick(q);
    EventRecord ev, second{};
    // Empties the queue and keeps the last press seen, which is the second click's.
    while (GetNextEvent(everyEvent, &ev))
      if (ev.what == mouseDown) second = ev;
    EXPECT_EQ(TBIsDoubleClick(&second), c.isDouble);
  }
  EventRecord key = Key('a');
  EXPECT_FALSE(TBIsDoubleClick(&key));
  EXPECT_FALSE(TBIsDoubleClick(nullptr));
}

TEST_F(EventQueue, DelayMovesTheVirtualClockWithoutAskingSources) {
  ScriptSource source;
  UInt32 final = 0;
  const UInt32 start = TickCount();
  // A source is attached but never polled, so a scripted step cannot be used up by a delay.
  Delay(8, &final);
  EXPECT_EQ(final, start + 8);
  EXPECT_EQ(source.polls(), 0u);
}

}  // namespace
}  // namespace tbdialogs
