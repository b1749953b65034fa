// Selector 9 against a host of the tests' own that makes dialog 3610 with
// the toolbox's Dialog Manager from the extension's resource file, keeps
// its items there, judges calibrations, sends messages back as selector 10,
// and runs the modal loop from a script of steps: each step either reports
// an item as the host's dialog handling would, or hands an event to the
// extension's filter.
#ifndef TESTS_DIALOG_MODAL_FIXTURE_H
#define TESTS_DIALOG_MODAL_FIXTURE_H

#include <deque>
#include <functional>
#include <set>

#include "dialog_fixture.h"
#include "toolbox/dialogs.h"

class ModalTest : public DialogTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // ---- the script of the modal loop ----------------------------------------
  // One call of HostModalDialog each; when the script runs out, Cancel.
  using Step = std::function<void(DialogRef dialog, ModalFilterUPP filter, DialogItemIndex* itemHit)>;
  std::deque<Step> steps;
  // The host's own handling reports `item`.
  void Hit(SInt16 item);
  // The event goes to the filter; when the filter takes it, its item is
  // reported, otherwise `otherwise` (0: nothing happened).
  void Filter(EventRecord event, SInt16 otherwise = 0);
  // A mouse-down at local (h, v), then the mouse at each of `track` (local)
  // while it is down, then the release.
  void Drag(Point from, std::vector<Point> track, bool doubleClick = false);
  // Types `text` into the focused field as the host's handling would, and
  // reports the field.
  void Type(const std::string& text);
  // The text and selection of an item now.
  std::string ItemText(DialogRef dialog, SInt16 item) const;
  // Something to do between two rounds of the loop (look at the dialog).
  void Then(std::function<void(DialogRef)> look);

  // ---- running it -----------------------------------------------------------
  // Selector 9 for `channel` with its instance; answers Main1's result.
  SInt32 RunDialog(SInt16 channel, InstanceRef instance);
  InstanceRef Channel(SInt16 channel) { return NewInstance(channel); }

  // ---- what the host saw -----------------------------------------------------
  struct Sent {
    std::string what;  // "range", "mode", "conversion"
    SInt32 channel;
    double upper, lower;
    SInt16 value;
    UnitConversion conversion;
  };
  std::vector<Sent> sent;
  int resourcesOpen = 0, busyOpen = 0, modalOpen = 0;
  std::set<void*> livePointers;
  int liveDialogs = 0;
  std::vector<std::string> misuse;  // the toolbox's misuse reports
  DialogRef lastDialog = nullptr;

  // ---- what the host does -----------------------------------------------------
  SInt16 channelFunction = 0;   // HostGetChannelFunction's answer
  SInt16 ourFunction = 5;       // HostFindFunctionByName("Absorbance")
  bool deliverMessages = true;  // broadcasts come back as selector 10
  double channelRange[2] = {0.5, -0.5};

  // The host's standard modal filter: takes nothing, counts its calls.
  static ModalFilterUPP StandardFilterUPP();
  static int StandardFilterCalls();

 private:
  std::deque<Point> track;  // where HostTrackMouse finds the mouse next
  Point current{0, 0};
  bool doubleClick = false;
};

// An event as the toolbox's queue would give it, at local (h, v) of the
// front dialog.
EventRecord MouseEvent(EventKind what, DialogRef dialog, SInt16 h, SInt16 v);
EventRecord KeyEvent(EventKind what, UInt8 character);
EventRecord NullEvent();

#endif
