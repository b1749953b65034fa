/*
 * Plays the host for the extension's setup dialog, so that a test can queue user actions, run the
 * dialog to its end and look at what was sent. SetUp replaces the host's calls with ones that work
 * on a real toolbox dialog, and RunDialog makes the extension enter its modal loop. Each round of
 * that loop takes one queued step, which names an item itself or hands an event to the extension's
 * filter. Broadcasts are recorded and, if wanted, delivered back before they return. Counters of
 * open resources, dialogs and memory blocks rise and fall with the calls, and TearDown expects
 * them all back at zero.
 */
#include "modal_fixture.h"

#include <cstdlib>
#include <cstring>

#include "toolbox/tbhost.h"

namespace {

// Pascal strings: the first byte holds the length and the characters follow, with no terminator.
std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p) + 1, p[0]); }

// Text beyond 255 characters is cut, as the length must fit in one byte; the copy then goes by
// that byte. The target needs room for the length byte too.
void SetText(unsigned char* p, const std::string& text) {
  p[0] = static_cast<unsigned char>(std::min<std::size_t>(text.size(), 255));
  std::memcpy(p + 1, text.data(), p[0]);
}

// At file level because the filter is a plain function with no context to find the fixture by;
// SetUp resets it for each test.
int gStandardFilterCalls = 0;
Boolean StandardFilter(DialogRef, EventRecord*, DialogItemIndex*) {
  ++gStandardFilterCalls;
  return false;
}

// A reading: a number, then blanks and a unit or nothing.
bool ParseReading(const std::string& text, double* value) {
  // "82 mV" gives 82, and "mV" is refused because strtod stops where it began. What follows the
  // number is not looked at.
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return end != text.c_str();
}

}  // namespace

// Event positions are global, and LocalToGlobal converts from the current port, so the dialog's
// port is made current for the conversion and the caller's is put back. Point takes v before h.
EventRecord MouseEvent(EventKind what, DialogRef dialog, SInt16 h, SInt16 v) {
  EventRecord event{};
  event.what = what;
  event.when = TickCount();
  Point p{v, h};
  GrafPtr saved;
  GetPort(&saved);
  SetPortDialogPort(dialog);
  LocalToGlobal(&p);
  SetPort(saved);
  event.where = p;
  return event;
}

// Only the character code is filled in; the key code and the modifiers stay zero.
EventRecord KeyEvent(EventKind what, UInt8 character) {
  EventRecord event{};
  event.what = what;
  event.message = character;
  event.when = TickCount();
  return event;
}

EventRecord NullEvent() {
  EventRecord event{};
  event.when = TickCount();
  return event;
}

void ModalTest::SetUp() {
  DialogTest::SetUp();
  gStandardFilterCalls = 0;
  // The toolbox takes plain function pointers, so these lambdas capture nothing and get the
  // fixture through the context argument.
  TBSetMisuseProc(
      [](const char* call, const char* problem, void* context) {
        static_cast<ModalTest*>(context)->misuse.push_back(std::string(call) + ": " + problem);
      },
      this);
  TBSetDialogDisposedProc([](DialogRef, void* context) { --static_cast<ModalTest*>(context)->liveDialogs; }, this);

  host.HostNewPtr = [this](SInt32 size) -> Ptr {
    // Filled with a non-zero pattern, so that code relying on fresh memory being zero shows up.
    void* p = std::malloc(static_cast<std::size_t>(size));
    std::memset(p, 0xA5, static_cast<std::size_t>(size));
    livePointers.insert(p);
    return static_cast<Ptr>(p);
  };
  host.HostDisposePtr = [this](Ptr p) {
    // Nothing is erased for an unknown pointer or one already given back, so a second disposal is
    // reported as well.
    if (livePointers.erase(p) == 0) host.problems.push_back("HostDisposePtr: a pointer this host never gave");
    std::free(p);
  };
  // The base fixture's versions are copied out first and called from the counting ones; calling
  // them through host would find the replacement and recurse.
  auto begin = host.HostBeginResources, end = host.HostEndResources;
  host.HostBeginResources = [this, begin](SInt16 id) {
    ++resourcesOpen;
    begin(id);
  };
  host.HostEndResources = [this, end](SInt16 id) {
    --resourcesOpen;
    end(id);
  };
  host.HostBeginBusy = [this] { ++busyOpen; };
  host.HostEndBusy = [this] { --busyOpen; };
  host.HostBeginModal = [this](DialogRef) { ++modalOpen; };
  host.HostEndModal = [this](DialogRef) { --modalOpen; };

  host.HostGetNewDialog = [this](SInt16 id) {
    // A window pointer of -1 puts the new dialog in front of all others. Its count falls again
    // through the disposed proc, not through a host call.
    DialogRef d = GetNewDialog(id, nullptr, reinterpret_cast<WindowRef>(-1));
    if (d != nullptr) ++liveDialogs;
    lastDialog = d;
    return d;
  };
  host.HostModalDialog = [this](ModalFilterUPP filter, SInt16* itemHit) {
    if (steps.empty()) {
      *itemHit = kItemCancel;
      return;
    }
    // Copied and taken off the queue before it runs, so a step may queue further steps or start
    // another round without meeting itself again.
    Step step = steps.front();
    steps.pop_front();
    step(lastDialog, filter, itemHit);
  };
  host.HostGetItemRect = [](DialogRef d, SInt16 item) {
    // Starts empty, as do the text and value below, so a lookup that writes nothing gives an empty
    // result and not stray memory.
    Rect r{0, 0, 0, 0};
    TBGetDialogItemRect(d, item, &r);
    return r;
  };
  host.HostGetItemText = [](DialogRef d, SInt16 item) {
    Str255Value text;
    text.text[0] = 0;
    TBGetDialogItemText(d, item, text.text);
    return text;
  };
  host.HostSetItemText = [](DialogRef d, SInt16 item, ConstStr255Param text) { TBSetDialogItemText(d, item, text); };
  host.HostGetItemValue = [](DialogRef d, SInt16 item) -> SInt16 {
    SInt16 v = 0;
    TBGetDialogItemValue(d, item, &v);
    return v;
  };
  host.HostSetItemValue = [](DialogRef d, SInt16 item, SInt16 v) { TBSetDialogItemValue(d, item, v); };
  host.HostEnableItem = [](DialogRef d, SInt16 item, Boolean on) { TBSetDialogItemEnabled(d, item, on); };
  // As a host would show the view switches: a radio button's value, a
  // user item's flag.
  host.HostSetItemFlag = [](DialogRef d, SInt16 item, Boolean on) {
    if (TBGetDialogItemKind(d, item) == kTBItemRadioButton)
      TBSetDialogItemValue(d, item, on ? 1 : 0);
    else
      TBSetDialogItemFlag(d, item, on);
  };
  host.HostSetItemDrawProc = [](DialogRef d, SInt16 item, VXUserItemProc proc) {
    TBSetDialogItemDrawProc(d, item, proc);
  };
  host.HostGetInfo = [this](SInt16 selector) -> SInt32 {
    if (selector == 201) return static_cast<SInt32>(reinterpret_cast<std::uintptr_t>(StandardFilterUPP()));
    return selector == 1539 ? host.channelCount : 0;
  };
  host.HostSubstituteParamText = [](unsigned char* text, ConstStr255Param insertion) {
    std::string s = Text(text);
    // Only the first "^0" is replaced: "Use ^0?" with "Absorbance" becomes "Use Absorbance?". Text
    // without the mark stays as it is.
    const std::size_t at = s.find("^0");
    if (at != std::string::npos) s.replace(at, 2, Text(insertion));
    SetText(text, s);
  };
  host.HostGetChannelTitle = [](SInt16, unsigned char* title) { SetText(title, "Absorbance"); };
  host.HostGetExtensionName = [](SInt16, unsigned char* name) { SetText(name, "Absorbance"); };
  host.HostFindFunctionByName = [this](ConstStr255Param name) -> SInt16 {
    return Text(name) == "Absorbance" ? ourFunction : 0;
  };
  // Starts as 0 while ourFunction starts as 5, so a test that wants the channel to have this
  // function already must set the two equal.
  host.HostGetChannelFunction = [this](SInt16) { return channelFunction; };
  host.HostGetChannelRange = [this](SInt16, double* range) {
    range[0] = channelRange[0];
    range[1] = channelRange[1];
  };
  // Records the request only; HostGetChannelRange goes on answering channelRange.
  host.HostSetChannelRange = [this](SInt16 channel, double upper, double lower) {
    sent.push_back(Sent{"range", channel, upper, lower, 0, {}});
  };
  host.HostBroadcastMessageValue = [this](UInt16 id, SInt32 channel, SInt16 value) {
    sent.push_back(Sent{"mode", channel, 0, 0, value, {}});
    // The record is made first, so a test that turns delivery off still sees what was broadcast.
    if (!deliverMessages) return;
    MessageRecord message{};
    message.messageKind = static_cast<UInt16>(id + 8000);
    message.messageValue = value;
    // Goes to the instance given to RunDialog, whatever channel was named, and is handled before
    // the broadcast returns.
    Deliver(instance, message);
  };
  host.HostBroadcastMessageData = [this](SInt16 id, SInt32 channel, const void* data) {
    Sent s{"conversion", channel, 0, 0, 0, {}};
    std::memcpy(&s.conversion, data, sizeof s.conversion);
    sent.push_back(s);
    if (!deliverMessages) return;
    const UnitConversion& c = s.conversion;
    // The message has its own layout, so the conversion is carried over field by field. The block
    // lives on this stack frame: the receiver has to copy what it wants to keep during Deliver.
    VXSetUnitConvertPtr3 block{};
    block.UCvtOn = c.UCvtOn;
    block.UOffset = c.UOffset;
    block.UScale = c.UScale;
    std::memcpy(block.USuffixStr, c.USuffixStr, sizeof block.USuffixStr);
    block.UDecPlaces = c.UDecPlaces;
    block.UCvtValid = c.UCvtValid;
    std::memcpy(block.UnitName, c.UnitName, sizeof block.UnitName);
    std::memcpy(block.TextEntry, c.TextEntry, sizeof block.TextEntry);
    MessageRecord message{};
    message.payloadFormat = kPayloadMessageBlock;
    message.messageKind = static_cast<UInt16>(id + 8000);
    message.messageValue = sizeof block;
    message.payload = &block;
    Deliver(instance, message);
  };
  // Codes: 0 accepted, 1 no 0 %T reading, 2 no 100 %T reading, 3 neither,
  // 4 and 5 not a number, 8 the two equal.
  host.HostEvaluateConversion = [](UnitConversion* c, const ChannelUnits*, SInt16* code) -> Boolean {
    // Entry 0 holds the 0 %T reading and entry 2 the 100 %T reading. Empty entries are judged
    // before unreadable ones, and the conversion is changed only when the code is 0.
    const std::string zero = Text(c->TextEntry[0]), full = Text(c->TextEntry[2]);
    double r0 = 0, r100 = 0;
    if (zero.empty() || full.empty()) {
      *code = zero.empty() && full.empty() ? 3 : zero.empty() ? 1 : 2;
    } else if (!ParseReading(zero, &r0)) {
      *code = 4;
    } else if (!ParseReading(full, &r100)) {
      *code = 5;
    } else if (r0 == r100) {
      *code = 8;
    } else {
      *code = 0;
      // Maps the two readings to 0 and 100 by reading x UScale + UOffset: readings 1 and 5 give a
      // scale of 25 and an offset of -25, so 1 becomes 0 and 5 becomes 100.
      c->UScale = 100.0 / (r100 - r0);
      c->UOffset = -r0 * c->UScale;
    }
    return *code == 0;
  };
  host.HostTrackMouse = [this](double, Point* where) {
    if (!track.empty()) {
      current = track.front();
      track.pop_front();
    }
    *where = current;
    // The button goes up together with the last point, so a loop that tracks while it is down
    // still sees the whole path and then ends. With an empty path the first call releases it at
    // the starting point.
    if (track.empty()) TBSetButtonState(false);
  };
  host.HostIsDoubleClick = [this](const EventRecord*) -> Boolean { return doubleClick; };
}

void ModalTest::TearDown() {
  // The button state and both procs belong to the toolbox and not to this object, so they are
  // reset before the fixture goes away.
  TBSetButtonState(false);
  TBSetMisuseProc(nullptr, nullptr);
  TBSetDialogDisposedProc(nullptr, nullptr);
  EXPECT_EQ(resourcesOpen, 0);
  EXPECT_EQ(busyOpen, 0);
  EXPECT_EQ(modalOpen, 0);
  EXPECT_EQ(liveDialogs, 0);
  EXPECT_TRUE(livePointers.empty());
  // Compared with an empty list so that a failure prints the reports themselves.
  EXPECT_EQ(misuse, std::vector<std::string>());
  for (void* p : livePointers) std::free(p);
  DialogTest::TearDown();
}

ModalFilterUPP ModalTest::StandardFilterUPP() {
  // Made once and shared, so every call answers the same filter pointer.
  static ModalFilterUPP standard = NewModalFilterUPP(StandardFilter);
  return standard;
}

int ModalTest::StandardFilterCalls() { return gStandardFilterCalls; }

void ModalTest::Hit(SInt16 item) {
  steps.push_back([item](DialogRef, ModalFilterUPP, DialogItemIndex* itemHit) { *itemHit = item; });
}

void ModalTest::Filter(EventRecord event, SInt16 otherwise) {
  steps.push_back([event, otherwise](DialogRef dialog, ModalFilterUPP filter, DialogItemIndex* itemHit) {
    // The filter gets a pointer and may change the event, so it works on a copy of the queued one.
    EventRecord e = event;
    if (!InvokeModalFilterUPP(dialog, &e, itemHit, filter)) *itemHit = otherwise;
  });
}

void ModalTest::Drag(Point from, std::vector<Point> path, bool isDouble) {
  steps.push_back([this, from, path, isDouble](DialogRef dialog, ModalFilterUPP filter, DialogItemIndex* itemHit) {
    // The path is loaded when the step runs, not when it is queued; otherwise several queued drags
    // would overwrite each other's points.
    track.assign(path.begin(), path.end());
    current = from;
    doubleClick = isDouble;
    TBSetButtonState(true);
    EventRecord e = MouseEvent(mouseDown, dialog, from.h, from.v);
    if (!InvokeModalFilterUPP(dialog, &e, itemHit, filter)) *itemHit = 0;
    // For a filter that returned without following the mouse to the path's end.
    TBSetButtonState(false);
  });
}

void ModalTest::Type(const std::string& text) {
  steps.push_back([text](DialogRef dialog, ModalFilterUPP, DialogItemIndex* itemHit) {
    // Looked up when the step runs, so the text goes to whatever field earlier steps left focused.
    // It replaces the field's contents and is not added to them.
    const DialogItemIndex field = GetDialogKeyboardFocusItem(dialog);
    Str255 p;
    SetText(p, text);
    TBSetDialogItemText(dialog, field, p);
    *itemHit = field;
  });
}

void ModalTest::Then(std::function<void(DialogRef)> look) {
  steps.push_back([look](DialogRef dialog, ModalFilterUPP, DialogItemIndex* itemHit) {
    look(dialog);
    *itemHit = 0;
  });
}

std::string ModalTest::ItemText(DialogRef dialog, SInt16 item) const {
  Str255 text;
  text[0] = 0;
  TBGetDialogItemText(dialog, item, text);
  return Text(text);
}

SInt32 ModalTest::RunDialog(SInt16 channel, InstanceRef owner) {
  // Set before the call, because broadcasts made while the dialog is open are delivered to it. The
  // steps must be queued by now too, as the call returns only after the dialog has ended.
  instance = owner;
  RunSetupDialogParams params{};
  params.instance = reinterpret_cast<Handle>(owner);
  params.channel = channel;
  // Leaves only this run's calls on record; `sent` is not cleared and goes on growing over several
  // runs.
  host.calls.clear();
  return Call(kSelRunSetupDialog, &params);
}
