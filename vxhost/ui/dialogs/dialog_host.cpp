/*
 * Keeps the toolbox's dialogs tied to the DialogHost that made them and cleans up whatever a call
 * into the extension leaves behind. newDialog enters each dialog both in the host's own dialogs_
 * and in the process-wide Owners map; toolbox callbacks carry only a dialog, so they find their
 * host through that map. Disposal, whether by the extension or by releaseAll, comes back through
 * DialogDisposed to disposing, which removes both entries. Around each outermost call, clearRun
 * belongs at the start and checkAfterCall at the end. Scales and icon sets are owned by the host
 * and looked up by reference or id.
 */
#include "ui/dialogs/dialog_host.h"

#include <algorithm>

#include "base/errors.h"
#include "base/host_context.h"
#include "toolbox/appearance.h"
#include "toolbox/dialogs.h"
#include "toolbox/resources.h"
#include "toolbox/tbhost.h"

namespace vxhost {

namespace {

constexpr ResType kIconSetType = FOUR_CHAR_CODE('I', 'C', 'S', 'T');
constexpr int16_t kScreenMargin = 16;  // around a dialog the screen is fitted to
constexpr int16_t kChosenRingOutset = 2;

// Every live host's dialogs, for the toolbox's calls that carry only the
// dialog: its disposal and the drawing of its user items.
std::map<DialogRef, DialogHost*>& Owners() {
  static std::map<DialogRef, DialogHost*> owners;
  return owners;
}

// A dialog that no host has registered is passed over silently, so toolbox dialogs made elsewhere
// can be disposed of without a report.
void DialogDisposed(DialogRef dialog, void*) {
  auto it = Owners().find(dialog);
  if (it != Owners().end()) it->second->disposing(dialog);
}

void DrawUserItem(DialogRef dialog, DialogItemIndex item) {
  auto it = Owners().find(dialog);
  if (it != Owners().end()) it->second->drawUserItem(dialog, item);
}

DialogHost* gActiveDialogHost = nullptr;

// The owner comes first; the running host is only the fallback for a dialog missing from Owners.
// The result is null when there is neither, so callers must test it.
DialogHost* HostOf(DialogRef dialog) {
  auto it = Owners().find(dialog);
  if (it != Owners().end()) return it->second;
  return ActiveDialogHost();
}

bool Enabled(DialogRef d, DialogItemIndex item) {
  return TBGetDialogItemKind(d, item) != kTBItemNone && TBIsDialogItemEnabled(d, item);
}

// The host's standard filter: Return and Enter report item 1, Escape and
// command-period item 2, each flashed and only when it is enabled; on idle
// events the usual cursor (a text cursor over an editable field, the arrow
// elsewhere). Everything else is left to the dialog.
Boolean StandardFilter(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit) {
  if (!event) return false;
  if (event->what == nullEvent || event->what == mouseUp) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    // GetMouse answers in the coordinates of the current port, and the item rectangles are in the
    // dialog's. The dialog's port must therefore be current for the PtInRect test below; the
    // caller's port is put back at once.
    SetPortDialogPort(dialog);
    Point p;
    GetMouse(&p);
    SetPort(saved);
    int16_t kind = kArrowCursor;
    for (DialogItemIndex i = 1; i <= CountDITL(dialog); ++i) {
      Rect r;
      if (TBGetDialogItemKind(dialog, i) == kTBItemEditText && Enabled(dialog, i) &&
          TBGetDialogItemRect(dialog, i, &r) == noErr && PtInRect(p, &r))
        kind = kTextCursor;
    }
    if (DialogHost* host = HostOf(dialog)) host->setCursor(kind);
    // False even though the cursor was handled: the dialog still has to see the idle or mouse-up
    // event itself.
    return false;
  }
  if (event->what != keyDown && event->what != autoKey) return false;
  const UInt8 c = static_cast<UInt8>(event->message & charCodeMask);
  DialogItemIndex item = 0;
  if (c == kReturnCharCode || c == kEnterCharCode) item = kStdOkItemIndex;
  if (c == kEscapeCharCode || (c == '.' && (event->modifiers & cmdKey))) item = kStdCancelItemIndex;
  // With the item disabled or absent the key is not swallowed; it goes on to the dialog like any
  // other.
  if (!item || !Enabled(dialog, item)) return false;
  TBFlashDialogItem(dialog, item);  // a push button flashes; other kinds do not
  if (itemHit) *itemHit = item;
  return true;
}

class PortState {
 public:
  PortState() {
    GetPort(&port_);
    GetPenState(&pen_);
    GetForeColor(&fore_);
    GetBackColor(&back_);
  }
  ~PortState() {
    SetPenState(&pen_);
    RGBForeColor(&fore_);
    RGBBackColor(&back_);
    SetPort(port_);
  }

 private:
  GrafPtr port_;
  PenState pen_;
  RGBColor fore_, back_;
};

}  // namespace

DialogHost::DialogHost(HostContext& reports, std::string hostResources)
    : host_(reports), hostResources_(std::move(hostResources)) {
  // The toolbox's disposal procedure is installed once per process, by the first host made. It
  // needs no user data, since DialogDisposed finds the right host through Owners.
  static const bool installed = [] {
    TBSetDialogDisposedProc(&DialogDisposed, nullptr);
    return true;
  }();
  (void)installed;
  standardFilter_ = NewModalFilterUPP(&StandardFilter);
}

DialogHost::~DialogHost() {
  // Dialogs go first, while this host is still whole: DisposeDialog calls back into disposing, and
  // a dialog may still be using the standard filter that is freed next.
  releaseAll();
  DisposeModalFilterUPP(standardFilter_);
  if (resourceFile_ >= 1) CloseResFile(resourceFile_);
}

// ---- Dialogs ---------------------------------------------------------------------

DialogRef DialogHost::newDialog(int16_t resourceId) {
  // The window reference -1 asks the toolbox to put the new dialog in front of all windows. On
  // failure nothing is registered and dialogsMade_ stays as it was.
  DialogRef dialog = GetNewDialog(resourceId, nullptr, reinterpret_cast<WindowRef>(-1));
  if (!dialog) return nullptr;
  dialogs_[dialog] = DialogRecord{};
  Owners()[dialog] = this;
  if (fitScreenToDialog && dialogsMade_ == 0) {
    WindowRef window = GetDialogWindow(dialog);
    Rect content, frame;
    GetWindowBounds(window, kWindowContentRgn, &content);
    GetWindowBounds(window, kWindowStructureRgn, &frame);
    // MoveWindow places the content, not the frame, so the frame's left and top borders are added
    // to the margin. With the frame at 100 and the content at 106, the content moves to 16 + 106 -
    // 100 = 22 and the frame lands at 16. The screen then gets the frame's size plus a margin on
    // both sides: a frame 400 wide gives 432.
    MoveWindow(window, static_cast<int16_t>(kScreenMargin + content.left - frame.left),
               static_cast<int16_t>(kScreenMargin + content.top - frame.top), true);
    TBSetScreenSize(static_cast<int16_t>(frame.right - frame.left + 2 * kScreenMargin),
                    static_cast<int16_t>(frame.bottom - frame.top + 2 * kScreenMargin));
  }
  ++dialogsMade_;
  Rect content, screen;
  // Read again here because the fitting above may have moved the window and resized the screen;
  // the trace gives the final geometry.
  GetWindowBounds(GetDialogWindow(dialog), kWindowContentRgn, &content);
  GetPortBounds(TBGetScreenPort(), &screen);
  host_.trace("dialog " + std::to_string(resourceId) + ": content at (" + std::to_string(content.left) + ", " +
              std::to_string(content.top) + "), " + std::to_string(content.right - content.left) + " x " +
              std::to_string(content.bottom - content.top) + ", on a screen of " + std::to_string(screen.right) +
              " x " + std::to_string(screen.bottom));
  return dialog;
}

bool DialogHost::known(DialogRef dialog) const { return dialog && dialogs_.count(dialog); }

// The window is looked for among the dialogs' own, never read through: the
// extension may hand any pointer.
std::map<DialogRef, DialogHost::DialogRecord>::const_iterator DialogHost::findWindow(WindowRef window) const {
  if (!window) return dialogs_.end();
  return std::find_if(dialogs_.begin(), dialogs_.end(),
                      [window](const auto& d) { return GetDialogWindow(d.first) == window; });
}

bool DialogHost::knownWindow(WindowRef window) const { return findWindow(window) != dialogs_.end(); }

std::optional<WindowHelp> DialogHost::help(WindowRef window) const {
  auto it = findWindow(window);
  return it == dialogs_.end() ? std::nullopt : it->second.help;
}

void DialogHost::setHelp(WindowRef window, const WindowHelp& help) {
  auto it = findWindow(window);
  // findWindow hands out a const iterator, so the record is fetched again by key to be written.
  // Help for an unknown window is dropped.
  if (it != dialogs_.end()) dialogs_.at(it->first).help = help;
}

// May be called twice for the same dialog, as releaseAll does: the second time nothing is found
// and nothing is reported. The report appears only while the dialog is still in modal_, which is
// why releaseAll empties that list before it disposes of anything.
void DialogHost::disposing(DialogRef dialog) {
  auto inModal = std::find(modal_.begin(), modal_.end(), dialog);
  if (inModal != modal_.end()) {
    host_.report("DisposeDialog",
                 "the dialog was disposed between HostBeginModal and HostEndModal; end the modal "
                 "state first");
    modal_.erase(inModal);
  }
  dialogs_.erase(dialog);
  Owners().erase(dialog);
}

// ---- User items ------------------------------------------------------------------

bool DialogHost::setItemProc(DialogRef dialog, int16_t item, VXUserItemProc proc) {
  if (TBGetDialogItemKind(dialog, item) != kTBItemUser) return false;
  dialogs_[dialog].procs[item] = proc;
  // The toolbox is given DrawUserItem, never the extension's own procedure, so that the call runs
  // under runExtensionProcedure and the ring can be drawn after it. A null proc withdraws the
  // drawing procedure.
  TBSetDialogItemDrawProc(dialog, item, proc ? &DrawUserItem : nullptr);
  return true;
}

void DialogHost::drawUserItem(DialogRef dialog, int16_t item) {
  auto it = dialogs_.find(dialog);
  if (it == dialogs_.end()) return;
  auto proc = it->second.procs.find(item);
  if (proc != it->second.procs.end() && proc->second) {
    // The extension's procedure reaches the host through the table.
    host_.runExtensionProcedure([&] { proc->second(dialog, item); });
  }
  auto chosen = dialogs_.find(dialog);  // the procedure may have disposed the dialog
  // The ring comes after the extension's procedure, whose painting could otherwise cover it.
  // Passing true only repeats the stored flag.
  if (chosen != dialogs_.end() && chosen->second.chosen[item]) setUserItemChosen(dialog, item, true);
}

void DialogHost::setUserItemChosen(DialogRef dialog, int16_t item, bool on) {
  auto it = dialogs_.find(dialog);
  if (it == dialogs_.end()) return;
  // The flag is stored before anything is drawn, so that drawUserItem can restore the ring at each
  // later redraw, even if the item's rectangle cannot be had now.
  it->second.chosen[item] = on;
  Rect r;
  if (TBGetDialogItemRect(dialog, item, &r) != noErr) return;
  PortState keep;
  SetPortDialogPort(dialog);
  Rect ring = r;
  // A negative inset grows the rectangle. An item spanning 10 to 30 gets a ring rectangle of 8 to
  // 32, whose one-pixel lines fall on 8 and 31 and leave one pixel free on each side of the item.
  InsetRect(&ring, -kChosenRingOutset, -kChosenRingOutset);
  PenNormal();
  if (on) {
    SetThemePen(kThemeBrushFocusHighlight, 32, true);
    FrameRect(&ring);
    return;
  }
  SetThemeBackground(kThemeBrushDialogBackgroundActive, 32, true);
  // Only the four one-pixel edges that FrameRect painted are erased. Erasing the whole ring
  // rectangle would wipe out the item inside it.
  const Rect edges[] = {{ring.top, ring.left, static_cast<int16_t>(ring.top + 1), ring.right},
                        {static_cast<int16_t>(ring.bottom - 1), ring.left, ring.bottom, ring.right},
                        {ring.top, ring.left, ring.bottom, static_cast<int16_t>(ring.left + 1)},
                        {ring.top, static_cast<int16_t>(ring.right - 1), ring.bottom, ring.right}};
  for (const Rect& e : edges) EraseRect(&e);
}

// ---- The modal state and the end of input -------------------------------------------

void DialogHost::beginModal(DialogRef dialog) { modal_.push_back(dialog); }

// Modal states end innermost first. Ending an outer one also drops all those nested in it but
// still answers false: with A, B, C begun, ending B leaves only A. An unknown dialog changes
// nothing. `why` is written only on failure and must not be null then.
bool DialogHost::endModal(DialogRef dialog, std::string* why) {
  if (modal_.empty()) {
    *why = "called without HostBeginModal";
    return false;
  }
  if (modal_.back() != dialog) {
    *why = "the dialog is not the one of the innermost HostBeginModal";
    auto it = std::find(modal_.begin(), modal_.end(), dialog);
    if (it == modal_.end()) return false;
    modal_.erase(it, modal_.end());
    return false;
  }
  modal_.pop_back();
  return true;
}

void DialogHost::inputEnded(const InputEnded& why) {
  // The first reason stands until clearRun; later ones are ignored.
  if (!ended_) ended_ = why;
}

void DialogHost::clearRun() {
  ended_.reset();
  lastItemHit = 0;
  // Besides resetting dialogShown, this makes the next dialog count as the first again, so
  // newDialog fits the screen to it when asked.
  dialogsMade_ = 0;
}

// ---- Scales, cursor, icons ------------------------------------------------------------

VXScaleRef DialogHost::addScale(std::unique_ptr<ScaleControl> scale) {
  // The address must be taken before the move below, which leaves `scale` null. It serves purely
  // as a map key afterwards, so an unknown reference from the extension is looked up but never
  // followed.
  VXScaleRef ref = reinterpret_cast<VXScaleRef>(scale.get());
  scales_[ref] = std::move(scale);
  return ref;
}

ScaleControl* DialogHost::scale(VXScaleRef ref) const {
  auto it = scales_.find(ref);
  return it == scales_.end() ? nullptr : it->second.get();
}

bool DialogHost::disposeScale(VXScaleRef ref) { return scales_.erase(ref) != 0; }

void DialogHost::setCursor(int16_t kind) {
  // The standard filter calls this on every idle event, so an unchanged kind must not reach the
  // listener. cursor_ is updated before the callback, which can then read the new value.
  if (kind == cursor_) return;
  cursor_ = kind;
  if (cursorChanged) cursorChanged(kind);
}

const IconSet* DialogHost::iconSet(int16_t id) {
  auto known = iconSets_.find(id);
  if (known != iconSets_.end()) return known->second.get();
  const std::string& path = hostResources_;
  if (!resourceFileTried_) {
    // Marked before the attempt, so a file that fails to open is tried and reported once, not for
    // each icon id. The current resource file is restored, since the extension's own lookups
    // depend on it.
    resourceFileTried_ = true;
    const int16_t before = CurResFile();
    resourceFile_ = TBOpenResourceFile(path.c_str());
    if (resourceFile_ < 1) host_.diagnostic(std::string("vxhost: ") + TBResourceErrorText());
    UseResFile(before);
  }
  // Creates the cache entry as null before any of the failures below. Later calls for this id then
  // return null from the cache without repeating the diagnostic.
  std::unique_ptr<IconSet>& set = iconSets_[id];
  if (resourceFile_ < 1) return nullptr;
  const int16_t before = CurResFile();
  UseResFile(resourceFile_);
  const char* body = TBGetResourceText(kIconSetType, id);
  UseResFile(before);
  const std::string where = path + ": resource ICST " + std::to_string(id);
  if (!body) {
    host_.diagnostic("vxhost: " + path + " has no icon set ICST " + std::to_string(id));
    return nullptr;
  }
  try {
    set = std::make_unique<IconSet>(ParseIconSet(body, where));
  } catch (const HostError& e) {
    host_.diagnostic(std::string("vxhost: ") + e.what());
  }
  return set.get();
}

// ---- After a call -----------------------------------------------------------------------

void DialogHost::checkAfterCall(const std::string& after) {
  // Everything is counted and reported before releaseAll, which empties the three containers; the
  // messages that say the host disposed of them become true there.
  if (!modal_.empty()) {
    host_.report("HostBeginModal", std::to_string(modal_.size()) + " without HostEndModal" + after);
    modal_.clear();
  }
  if (!dialogs_.empty())
    host_.report("HostGetNewDialog", std::to_string(dialogs_.size()) +
                                         (dialogs_.size() == 1 ? " dialog was" : " dialogs were") + " never disposed" +
                                         after + "; the host disposed of them");
  if (!scales_.empty())
    host_.report("HostNewScale", std::to_string(scales_.size()) +
                                     (scales_.size() == 1 ? " scale was" : " scales were") + " never disposed" + after +
                                     "; the host disposed of them");
  releaseAll();
}

void DialogHost::releaseAll() {
  modal_.clear();
  // The keys are copied first because disposing erases from dialogs_, which would invalidate a
  // loop running over the map itself.
  std::vector<DialogRef> left;
  for (const auto& [dialog, record] : dialogs_) left.push_back(dialog);
  for (DialogRef dialog : left) {
    DisposeDialog(dialog);
    disposing(dialog);  // the toolbox has told already; forgetting twice does nothing
  }
  scales_.clear();
}

DialogHost* ActiveDialogHost() { return gActiveDialogHost; }

// The caller should hand the returned host back here when its call ends, so that nested calls
// restore the outer one.
DialogHost* SetActiveDialogHost(DialogHost* host) {
  DialogHost* previous = gActiveDialogHost;
  gActiveDialogHost = host;
  return previous;
}

}  // namespace vxhost
