// ModalDialog's contract with its filter, the standard filter, filter
// wrappers, the dialog-disposed notification, the main-thread check, and
// the toolbox's state when an exception leaves the modal loop.
#include <stdexcept>
#include <string>
#include <thread>

#include "dialog_fixture.h"
#include "script_source.h"
#include "toolbox/qdoffscreen.h"

namespace tbdialogs {
namespace {

// What the filter saw and what it does: each call is handed to `decide`.
struct FilterLog {
  std::vector<EventRecord> events;
  std::function<bool(EventRecord*, DialogItemIndex*)> decide;
  SInt32 depthSeen = -1;
  GrafPtr portSeen = nullptr;
};
FilterLog* gLog = nullptr;

Boolean LoggingFilter(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit) {
  gLog->events.push_back(*event);
  gLog->depthSeen = TBGetModalDepth();
  GetPort(&gLog->portSeen);
  return gLog->decide ? gLog->decide(event, itemHit) : false;
}

class Modal : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    gLog = &log_;
    filter_ = NewModalFilterUPP(LoggingFilter);
    ASSERT_NE(filter_, nullptr);
    TBSetMisuseProc(&Modal::Misuse, this);
  }
  void TearDown() override {
    DisposeModalFilterUPP(filter_);
    TBSetMisuseProc(nullptr, nullptr);
    gLog = nullptr;
    DialogTest::TearDown();
  }
  static void Misuse(const char* call, const char* problem, void* context) {
    static_cast<Modal*>(context)->misuse_.push_back(std::string(call) + ": " + problem);
  }
  // Runs the loop once; answers the item it returned with.
  DialogItemIndex Run(DialogItemIndex start = 0) {
    DialogItemIndex hit = start;
    ModalDialog(filter_, &hit);
    return hit;
  }
  std::vector<EventKind> Kinds() const {
    std::vector<EventKind> kinds;
    for (const EventRecord& ev : log_.events) kinds.push_back(ev.what);
    return kinds;
  }
  // Ends the loop at the nth null event the filter sees, with `item`.
  void EndAtNull(int nth, DialogItemIndex item) {
    auto nulls = std::make_shared<int>(0);
    log_.decide = [=](EventRecord* ev, DialogItemIndex* hit) {
      if (ev->what != nullEvent || ++*nulls < nth) return false;
      *hit = item;
      return true;
    };
  }

  FilterLog log_;
  ModalFilterUPP filter_ = nullptr;
  std::vector<std::string> misuse_;
};

TEST_F(Modal, EveryEventGoesToTheFilterFirstAndItsAnswerEndsTheLoop) {
  DialogRef d = Make(201);
  ASSERT_NE(d, nullptr);
  PostText("xa");
  PostClick(ItemCenter(d, 1));
  // Taken: the filter answers true for 'x' and leaves the item alone.
  log_.decide = [](EventRecord* ev, DialogItemIndex*) {
    return ev->what == keyDown && (ev->message & charCodeMask) == 'x';
  };
  EXPECT_EQ(Run(0), 0) << "0 returned as the filter left it";
  EXPECT_EQ(Kinds(), (std::vector<EventKind>{keyDown}));
  EXPECT_EQ(log_.depthSeen, 1);
  EXPECT_EQ(log_.portSeen, GetDialogPort(d)) << "the filter runs in the dialog's port";
  EXPECT_EQ(ItemText(d, 3), "alpha") << "a taken key is not typed";
  EXPECT_EQ(Run(55), 3) << "passed: 'a' typed into the focused field, reported";
  EXPECT_EQ(ItemText(d, 3), "a");
  EXPECT_EQ(Run(), 1) << "the click on OK";
  EXPECT_EQ(TBGetModalDepth(), 0);

  // The mouse-up of that click and the null events reach the filter too;
  // the new dialog's update comes after the events queued before it and
  // before any null event.
  log_.events.clear();
  EndAtNull(3, 42);
  EXPECT_EQ(Run(), 42);
  EXPECT_EQ(Kinds(), (std::vector<EventKind>{mouseUp, updateEvt, nullEvent, nullEvent, nullEvent}));
  // A filter's own item, 0 included, is returned at once.
  log_.events.clear();
  EndAtNull(1, 0);
  EXPECT_EQ(Run(9), 0);
}

TEST_F(Modal, DisabledItemsAreNeverReportedAndReturnIsNeverTyped) {
  DialogRef d = Make(201);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(TBSetDialogItemEnabled(d, 1, false), noErr);
  PostClick(ItemCenter(d, 7));  // a disabled check box
  PostClick(ItemCenter(d, 1));  // OK, disabled now
  PostKey(kReturnCharCode);
  PostKey(kEnterCharCode);
  PostKey(kTabCharCode);
  EndAtNull(1, 99);
  EXPECT_EQ(Run(), 99) << "nothing hit before the filter ended the loop";
  EXPECT_EQ(ItemText(d, 3), "alpha");
  EXPECT_EQ(GetDialogKeyboardFocusItem(d), 4) << "Tab moved the focus";
  // Unknown kinds and keys, and clicks off the screen, reach the filter and
  // nothing else.
  log_.events.clear();
  EventRecord odd{};
  odd.what = 13;
  TBPostEventRecord(&odd);
  PostKey(0x02);
  PostClick(Point{-1000, -1000});
  EXPECT_EQ(Run(), 99);
  EXPECT_EQ(Kinds(), (std::vector<EventKind>{13, keyDown, mouseDown, mouseUp, nullEvent}));
}

TEST_F(Modal, TheStandardFilterTakesReturnAndEscapeForTheDefaultAndCancelItems) {
  DialogRef d = Make(200);  // default 1, cancel 2
  ASSERT_NE(d, nullptr);
  PostKey(kReturnCharCode);
  DialogItemIndex hit = 0;
  const UInt32 before = TickCount();
  ModalDialog(nullptr, &hit);
  EXPECT_EQ(hit, 1);
  EXPECT_GE(TickCount(), before + 8) << "the default button flashed";
  EXPECT_EQ(ItemText(d, 7), "0.25");
  PostKey(kEscapeCharCode);
  ModalDialog(nullptr, &hit);
  EXPECT_EQ(hit, 2);
  PostKey('.', cmdKey);
  ModalDialog(nullptr, &hit);
  EXPECT_EQ(hit, 2);
  // Through the wrapper a host hands on, and with OK disabled.
  ModalFilterUPP standard = nullptr;
  ASSERT_EQ(GetStdFilterProc(&standard), noErr);
  TBSetDialogItemEnabled(d, 1, false);
  PostKey(kEnterCharCode);
  PostClick(ItemCenter(d, 2));
  ModalDialog(standard, &hit);
  EXPECT_EQ(hit, 2) << "Enter did nothing; the click on Cancel ended the loop";
  DisposeModalFilterUPP(standard);
  ASSERT_EQ(misuse_.size(), 1u);
  EXPECT_NE(misuse_[0].find("never disposed"), std::string::npos) << misuse_[0];
  PostKey(kReturnCharCode);
  TBSetDialogItemEnabled(d, 1, true);
  ModalDialog(standard, &hit);
  EXPECT_EQ(hit, 1) << "the standard filter still works";
}

TEST_F(Modal, FilterWrappersReportUseAfterDisposal) {
  DialogRef d = Make(201);
  ASSERT_NE(d, nullptr);
  int calls = 0;
  log_.decide = [&](EventRecord*, DialogItemIndex*) {
    ++calls;
    return true;
  };
  ModalFilterUPP upp = NewModalFilterUPP(LoggingFilter);
  ASSERT_NE(upp, nullptr);
  EventRecord ev{};
  DialogItemIndex hit = 0;
  EXPECT_TRUE(InvokeModalFilterUPP(d, &ev, &hit, upp));
  EXPECT_EQ(calls, 1);
  DisposeModalFilterUPP(upp);
  EXPECT_FALSE(InvokeModalFilterUPP(d, &ev, &hit, upp));
  EXPECT_EQ(calls, 1) << "nothing was called";
  DisposeModalFilterUPP(upp);
  ModalFilterUPP fresh = NewModalFilterUPP(LoggingFilter);
  EXPECT_NE(fresh, upp) << "a disposed wrapper's address is not handed out again";
  DisposeModalFilterUPP(fresh);
  ASSERT_EQ(misuse_.size(), 2u);
  EXPECT_NE(misuse_[0].find("InvokeModalFilterUPP: the wrapper was disposed"), std::string::npos);
  EXPECT_NE(misuse_[1].find("DisposeModalFilterUPP: the wrapper was disposed already"), std::string::npos);
  EXPECT_EQ(NewModalFilterUPP(nullptr), nullptr);
  EXPECT_FALSE(InvokeModalFilterUPP(d, &ev, &hit, nullptr));
  DisposeModalFilterUPP(nullptr);
  EXPECT_EQ(misuse_.size(), 2u) << "NULL is no misuse";
}

TEST_F(Modal, WithoutADialogInFrontModalDialogReportsAndReturns) {
  DialogItemIndex hit = 5;
  ModalDialog(filter_, &hit);
  EXPECT_EQ(hit, 0);
  ASSERT_EQ(misuse_.size(), 1u);
  EXPECT_NE(misuse_[0].find("ModalDialog"), std::string::npos);
  EXPECT_TRUE(log_.events.empty());
}

// A host entry called from the filter, a drawing procedure or a source may
// throw; the extension's catch-all relies on it crossing the toolbox.
struct HostError : std::runtime_error {
  HostError() : std::runtime_error("host entry failed") {}
};

void ThrowingDraw(DialogRef, DialogItemIndex) { throw HostError(); }

TEST_F(Modal, AnExceptionLeavesTheToolboxAsItWas) {
  DialogRef d = Make(200);
  ASSERT_NE(d, nullptr);
  GWorldPtr world = nullptr;
  const Rect bounds = R(0, 0, 8, 8);
  ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
  auto expectRestored = [&](const char* where) {
    SCOPED_TRACE(where);
    GrafPtr port = nullptr;
    GetPort(&port);
    EXPECT_EQ(port, world) << "the port current before the loop";
    EXPECT_EQ(CurResFile(), resFile_);
    EXPECT_EQ(TBGetModalDepth(), 0);
    EXPECT_EQ(FrontWindow(), GetDialogWindow(d)) << "no menu left open";
    EXPECT_TRUE(IsWindowHilited(GetDialogWindow(d)));
    // Nothing is shown pressed: a click on OK still counts and is drawn up.
    PostClick(ItemCenter(d, 1));
    EXPECT_EQ(SelectAll(), std::vector<DialogItemIndex>{1});
    EXPECT_FALSE(StillDown());
  };

  // From the filter, after it changed the port and the resource file.
  SetPort(world);
  log_.decide = [&](EventRecord*, DialogItemIndex*) -> bool {
    UseResFile(0);
    SetPortWindowPort(GetDialogWindow(d));
    throw HostError();
  };
  EXPECT_THROW(Run(), HostError);
  expectRestored("filter");

  // From a user item's drawing procedure, at the update event.
  log_.decide = nullptr;
  ASSERT_EQ(TBSetDialogItemDrawProc(d, 12, ThrowingDraw), noErr);
  HideWindow(GetDialogWindow(d));
  ShowWindow(GetDialogWindow(d));  // an update event again
  SetPort(world);
  EXPECT_THROW(Run(), HostError);
  TBSetDialogItemDrawProc(d, 12, nullptr);
  expectRestored("drawing procedure");

  // From a source, while a popup menu is open and a button tracked.
  for (DialogItemIndex item : {4, 1}) {
    SCOPED_TRACE("while tracking item " + std::to_string(item));
    SetPort(world);
    ScriptSource source;
    source.Press(ItemCenter(d, item));
    source.Add(ScriptSource::Wait());
    int polls = 0;
    source.onPoll = [&] {
      if (++polls == 3) throw HostError();
    };
    EXPECT_THROW(Run(), HostError);
    TBSetButtonState(false);  // the person let go meanwhile
    expectRestored("source");
  }
  DisposeGWorld(world);
}

void CountDisposal(DialogRef dialog, void* context) {
  auto* seen = static_cast<std::vector<std::pair<DialogRef, int>>*>(context);
  seen->push_back({dialog, CountDITL(dialog)});
  DisposeDialog(dialog);  // a second disposal meanwhile waits
}

TEST_F(Modal, TheHostHearsOfEveryDisposalWhileTheDialogCanBeRead) {
  std::vector<std::pair<DialogRef, int>> seen;
  TBSetDialogDisposedProc(CountDisposal, &seen);
  DialogRef a = Make(201);
  DialogRef b = Make(200);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  Forget(a);
  Forget(b);
  DisposeDialog(a);
  DisposeWindow(GetDialogWindow(b));
  DisposeDialog(a);  // gone already: no second word
  TBSetDialogDisposedProc(nullptr, nullptr);
  const std::vector<std::pair<DialogRef, int>> expected = {{a, 7}, {b, 16}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(FrontWindow(), nullptr);
}

#ifdef TBDIALOGS_THREAD_CHECKED
TEST_F(Modal, CallsFromAnotherThreadAreReported) {
  DialogRef d = Make(201);
  ASSERT_NE(d, nullptr);
  std::thread([] { (void)TickCount(); }).join();
  std::thread([d] { (void)CountDITL(d); }).join();
  ASSERT_EQ(misuse_.size(), 2u);
  EXPECT_NE(misuse_[0].find("Event Manager"), std::string::npos) << misuse_[0];
  EXPECT_NE(misuse_[0].find("main thread"), std::string::npos) << misuse_[0];
  EXPECT_NE(misuse_[1].find("Dialog Manager"), std::string::npos) << misuse_[1];
  (void)TickCount();
  EXPECT_EQ(misuse_.size(), 2u) << "the main thread's own calls are fine";
}
#else
TEST_F(Modal, CallsFromAnotherThreadAreReported) {
  GTEST_SKIP() << "an optimised release build leaves the main-thread check out";
}
#endif

}  // namespace
}  // namespace tbdialogs
