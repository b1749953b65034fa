// What the host keeps for the extension's dialogs: the dialogs it made and
// their items' drawing procedures and help, the modal state, the scales,
// the cursor, the standard modal filter, and its own resource file with the
// icons it draws. One per host; reached from the dialog, drawing and scale
// entries.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/drawing/host_drawing.h"
#include "ui/events/input_source.h"
#include "ui/scale/scale_control.h"
#include "vxabi/host_table.h"

namespace vxhost {

class HostContext;

// The help a window was registered with (HostAttachWindowHelp).
struct WindowHelp {
  std::string name;  // the extension's name, UTF-8
  OSType resourceType = 0;
  int16_t resourceId = 0;
  int16_t value = 0;
  int32_t flags = 0;
};

class DialogHost {
 public:
  // `reports` must outlive the dialog host; `hostResources` is the host's
  // own resource file, opened on the first icon drawn.
  DialogHost(HostContext& reports, std::string hostResources);
  ~DialogHost();

  // -- Dialogs the extension made with HostGetNewDialog. A reference the
  // host never gave, or one already disposed, is not known().
  DialogRef newDialog(int16_t resourceId);
  bool known(DialogRef dialog) const;
  bool knownWindow(WindowRef window) const;
  std::optional<WindowHelp> help(WindowRef window) const;
  void setHelp(WindowRef window, const WindowHelp& help);
  // Whether any dialog was made during the current (or last) outermost call
  // into the extension (vxhost setup tells "no dialog" apart from "Cancel"
  // by it).
  bool dialogShown() const { return dialogsMade_ > 0; }

  // -- User items: the extension's procedure, called by the host's own
  // procedure, which then draws the item's frame when its flag is on.
  bool setItemProc(DialogRef dialog, int16_t item, VXUserItemProc proc);
  void setUserItemChosen(DialogRef dialog, int16_t item, bool on);

  // -- The modal state: HostBeginModal .. HostEndModal, nesting.
  void beginModal(DialogRef dialog);
  bool endModal(DialogRef dialog, std::string* why);
  bool inModalState() const { return !modal_.empty(); }
  DialogRef modalDialog() const { return modal_.empty() ? nullptr : modal_.back(); }

  // -- The end of input: once a source has ended (a script ran out or
  // failed, the window was closed), every HostModalDialog answers Cancel.
  void inputEnded(const InputEnded& why);
  const std::optional<InputEnded>& endOfInput() const { return ended_; }
  // The item that the last HostModalDialog stored.
  int16_t lastItemHit = 0;
  // The text last drawn in a box (HostDrawStringInRect): the status message
  // a dialog shows, for a run that ends with the dialog open.
  std::string boxedText;
  // At the start of every outermost call: no dialog made, input not ended.
  void clearRun();

  // -- The host's standard modal filter (HostGetInfo 201), for as long as
  // the host lives.
  ModalFilterUPP standardFilter() const { return standardFilter_; }

  // -- Scales: the reference is the control's address, checked on every use.
  VXScaleRef addScale(std::unique_ptr<ScaleControl> scale);
  ScaleControl* scale(VXScaleRef ref) const;
  bool disposeScale(VXScaleRef ref);
  size_t scaleCount() const { return scales_.size(); }

  // -- The cursor the extension last set (0 until then), and who wants to
  // know when it changes (the live window).
  void setCursor(int16_t kind);
  int16_t cursor() const { return cursor_; }
  std::function<void(int16_t)> cursorChanged;

  // -- The channel being set up, whose colour the host's item procedure
  // shows (0: none).
  int16_t channelInSetup = 0;
  // Move the first dialog near the screen's top-left corner and fit the
  // screen around it (vxhost setup), so that snapshots and the live window
  // show the dialog and little else.
  bool fitScreenToDialog = false;

  // -- The host's icon sets (HostDrawIndicator), read once from the host's
  // resource file; nullptr when it has no such set (the reason is written
  // to the diagnostics once).
  const IconSet* iconSet(int16_t id);

  // Reports what a selector left behind (dialogs, scales, an open modal
  // state) and releases it; `after` is " when selector N returned".
  void checkAfterCall(const std::string& after);
  void releaseAll();

  // The toolbox tells of every disposed dialog.
  void disposing(DialogRef dialog);
  // The host's own drawing procedure of every user item.
  void drawUserItem(DialogRef dialog, int16_t item);

 private:
  struct DialogRecord {
    std::map<int16_t, VXUserItemProc> procs;
    std::map<int16_t, bool> chosen;
    std::optional<WindowHelp> help;
  };
  std::map<DialogRef, DialogRecord>::const_iterator findWindow(WindowRef window) const;

  HostContext& host_;
  const std::string hostResources_;
  std::map<DialogRef, DialogRecord> dialogs_;
  std::vector<DialogRef> modal_;
  int dialogsMade_ = 0;
  std::optional<InputEnded> ended_;
  ModalFilterUPP standardFilter_ = nullptr;
  std::map<VXScaleRef, std::unique_ptr<ScaleControl>> scales_;
  int16_t cursor_ = 0;
  int16_t resourceFile_ = -1;  // the host's own, opened on first need
  bool resourceFileTried_ = false;
  std::map<int16_t, std::unique_ptr<IconSet>> iconSets_;  // null: missing or broken
};

// The dialog host of the host whose call into the extension is running
// (nullptr between calls); the core sets it around every call, so that the
// toolbox's callbacks for dialogs nobody owns reach the right host.
DialogHost* ActiveDialogHost();
// Sets it and answers the one it replaces.
DialogHost* SetActiveDialogHost(DialogHost* host);

}  // namespace vxhost
