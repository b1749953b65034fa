/*
 * Feeds a parsed script to the toolbox as input events, one per poll. next() hands out queued
 * steps first, then lets the idle ticks pass, and only then has expandNext() turn the next action
 * into steps; coordinates are worked out at that moment from the dialog in front. All actions are
 * checked against the first dialog seen, and each one again just before it runs. Every step and
 * idle tick is charged to the time limit, and failures leave next() as an InputEnded exception.
 */
#include "ui/script/script_source.h"

#include <algorithm>
#include <cmath>

#include "toolbox/dialogs.h"
#include "toolbox/tbhost.h"

namespace vxhost {

namespace {

constexpr int kTicksBetweenSteps = 6;  // between the clicks of one `step` action

Rect Content(DialogRef d) {
  Rect r{0, 0, 0, 0};
  GetWindowBounds(GetDialogWindow(d), kWindowContentRgn, &r);
  return r;
}

// Point takes v before h, as Rect takes top before left; swapping them compiles and sends clicks
// to the wrong place.
Point Centre(const Rect& r) {
  return Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)};
}

std::string PointText(int h, int v) { return "(" + std::to_string(h) + ", " + std::to_string(v) + ")"; }

// The column at fraction f of the item's width, inside it.
int16_t Column(const Rect& r, double f) {
  // A fraction of 1 lands on the right edge, which is already outside, so it is pulled back one
  // column: for an item from 20 to 120, 0.5 gives 70 and 1 gives 119.
  const int x = r.left + static_cast<int>(std::lround(f * (r.right - r.left)));
  return static_cast<int16_t>(std::clamp(x, static_cast<int>(r.left), r.right - 1));
}

}  // namespace

// next_ moves on when an action is expanded, so one whose steps are still queued already counts as
// run.
const ScriptAction* ScriptedSource::firstNotRun() const {
  return next_ < script_.actions.size() ? &script_.actions[next_] : nullptr;
}

void ScriptedSource::fail(const ScriptAction& a, const std::string& what) const {
  throw InputEnded(InputEnded::Why::kScriptFailed, script_.where(a) + what);
}

void ScriptedSource::spend(uint64_t ticks) {
  spentTicks_ += ticks;
  if (spentTicks_ <= limitTicks_) return;
  // next_ is already past the running action, hence the step back; during the idle ticks before
  // the first action, that first action is named.
  const ScriptAction& a = script_.actions[next_ > 0 ? next_ - 1 : 0];
  fail(a, "the script has run for more than its limit of " + std::to_string(limitTicks_ / 60) +
              " s of dialog time; shorten its waits, or raise the limit with --script-time-limit SECONDS");
}

bool ScriptedSource::next(EventRecord* step) {
  if (steps_.empty() && idle_ > 0) {
    // A long wait passes in one jump of the virtual clock; the dialog still
    // gets the last ticks of it as null events, one per poll, as it would
    // between two actions.
    if (idle_ > kTicksBetweenActions) {
      const uint32_t jump = idle_ - kTicksBetweenActions;
      // Charged before the clock moves, so a wait that breaks the limit fails without the jump.
      // With `wait 90`, idle_ is 150: 90 ticks pass here and the last 60 one per poll.
      spend(jump);
      TBAdvanceTicks(jump);
      idle_ = kTicksBetweenActions;
    }
    spend(1);
    --idle_;
    return false;
  }
  if (steps_.empty() && !expandNext()) return false;
  if (steps_.empty()) return false;  // an action without steps (wait, snapshot)
  spend(1);
  *step = steps_.front();
  steps_.pop_front();
  return true;
}

bool ScriptedSource::expandNext() {
  DialogRef dialog = GetDialogFromWindow(FrontWindow());
  if (next_ >= script_.actions.size()) {
    // Queuing the release clears buttonDown_, so a later call falls through to the end-of-script
    // handling below.
    if (buttonDown_) {
      // A press the script never released ends, so that no loop waits on it.
      mouse(mouseUp, mouse_);
      return true;
    }
    if (dialog)
      throw InputEnded(InputEnded::Why::kScriptEnded,
                       script_.file +
                           ": the script ended with the dialog still open; it was cancelled. End the "
                           "script with the action that closes it (item 1 for OK, key escape for "
                           "Cancel)");
    return false;
  }
  // With no dialog in front the action stays unexpanded and next_ unchanged, so a later poll tries
  // it again and firstNotRun() can report it.
  if (!dialog) return false;
  if (!checkedAll_) {
    // Everything the dialog decides (points inside it, its items) is
    // checked before the first action runs.
    checkedAll_ = true;
    for (size_t i = next_; i < script_.actions.size(); ++i) {
      const std::string wrong = check(script_.actions[i], dialog);
      if (!wrong.empty()) fail(script_.actions[i], wrong);
    }
  }
  const ScriptAction& a = script_.actions[next_];
  // Checked again because earlier actions may have changed the dialog, or brought another to the
  // front, since the check of the whole script.
  const std::string wrong = check(a, dialog);
  if (!wrong.empty()) fail(a, wrong);
  ++next_;
  // Set before expand(), since a wait adds its ticks to this value. The queued steps still go out
  // first, as idle_ is only counted down while the queue is empty.
  idle_ = kTicksBetweenActions;
  expand(a, dialog);
  return true;
}

std::string ScriptedSource::check(const ScriptAction& a, DialogRef d) const {
  const Rect content = Content(d);
  const int width = content.right - content.left, height = content.bottom - content.top;
  const DialogItemIndex count = CountDITL(d);
  switch (a.kind) {
    case ActionKind::kClick:
    case ActionKind::kDoubleClick:
    case ActionKind::kDown:
    case ActionKind::kMove:
    case ActionKind::kUp:
      // Valid points run from 0 to one less than the size: in a content 400 wide, X 399 passes and
      // 400 fails.
      if (a.h < 0 || a.v < 0 || a.h >= width || a.v >= height)
        return PointText(a.h, a.v) + " is outside the dialog, whose content is " + std::to_string(width) + " x " +
               std::to_string(height) + " (X 0 to " + std::to_string(width - 1) + ", Y 0 to " +
               std::to_string(height - 1) + ")";
      return "";
    case ActionKind::kItem:
    case ActionKind::kDrag:
    case ActionKind::kChoose:
    case ActionKind::kStep:
      break;
    default:
      return "";
  }
  // Comes before the kind is asked for, so the toolbox is not queried about an item beyond the
  // dialog's last.
  if (a.item > count)
    return "item " + std::to_string(a.item) + " is not in the dialog, which has items 1 to " + std::to_string(count);
  const TBDialogItemKind kind = TBGetDialogItemKind(d, a.item);
  if (a.kind == ActionKind::kChoose) {
    if (kind != kTBItemPopupMenu) return "item " + std::to_string(a.item) + " is not a popup menu";
    const SInt16 items = TBCountPopupMenuItems(d, a.item);
    if (a.menuItem > items)
      return "the popup menu of item " + std::to_string(a.item) + " has menu items 1 to " + std::to_string(items);
  }
  if (a.kind == ActionKind::kStep && kind != kTBItemNumeric)
    return "item " + std::to_string(a.item) + " is not a numeric control with arrows";
  return "";
}

void ScriptedSource::mouse(EventKind what, Point global) {
  EventRecord e{};
  e.what = what;
  e.where = global;
  if (what == osEvt) e.message = UInt32(mouseMovedMessage) << 24;
  // Updated before the modifiers are built, because btnState means the button is up: a mouseDown
  // goes out without it and a mouseUp with it. buttonDown_ and mouse_ describe the end of the
  // queue, not the last step delivered.
  if (what == mouseDown) buttonDown_ = true;
  if (what == mouseUp) buttonDown_ = false;
  e.modifiers = buttonDown_ ? 0 : btnState;
  mouse_ = global;
  steps_.push_back(e);
}

void ScriptedSource::key(const KeyStroke& k) {
  for (EventKind what : {EventKind(keyDown), EventKind(keyUp)}) {
    EventRecord e{};
    e.what = what;
    e.message = k.message();
    e.modifiers = static_cast<EventModifiers>(k.modifiers | (buttonDown_ ? 0 : btnState));
    steps_.push_back(e);
  }
}

// Queues null events as steps, so they keep their place between two clicks of one action; idle_
// only passes after all steps are gone.
void ScriptedSource::pause(int ticks) {
  for (int i = 0; i < ticks; ++i) {
    EventRecord e{};
    e.what = nullEvent;
    steps_.push_back(e);
  }
}

void ScriptedSource::drag(const ScriptAction& a, const Rect& r, const Rect& content) {
  auto global = [&](int h, int v) {
    return Point{static_cast<int16_t>(content.top + v), static_cast<int16_t>(content.left + h)};
  };
  const int16_t v = static_cast<int16_t>((r.top + r.bottom) / 2);
  const int16_t from = Column(r, a.from), to = Column(r, a.to);
  mouse(osEvt, global(from, v));
  mouse(mouseDown, global(from, v));
  // Moves one column per step so the tracking code sees every position: from 30 to 33 it visits
  // 31, 32 and 33. Equal ends give a press and release without movement.
  for (int16_t x = from; x != to;) {
    x = static_cast<int16_t>(x + (to > x ? 1 : -1));
    mouse(osEvt, global(x, v));
  }
  mouse(mouseUp, global(to, v));
}

void ScriptedSource::choose(const ScriptAction& a, DialogRef d, const Rect& r, const Rect& content) {
  Rect menuItem;
  if (TBGetPopupMenuItemBounds(d, a.item, a.menuItem, &menuItem) != noErr)
    fail(a, "the toolbox does not say where menu item " + std::to_string(a.menuItem) + " of item " +
                std::to_string(a.item) + " is");
  // The item's rectangle is local to the dialog, so the content origin is added, unlike the menu
  // item's bounds, which need no conversion.
  const Point centre = Centre(r);
  const Point press{static_cast<int16_t>(content.top + centre.v), static_cast<int16_t>(content.left + centre.h)};
  mouse(osEvt, press);
  mouse(mouseDown, press);
  mouse(osEvt, Centre(menuItem));  // already global
  mouse(mouseUp, Centre(menuItem));
}

void ScriptedSource::expand(const ScriptAction& a, DialogRef d) {
  const Rect content = Content(d);
  auto global = [&](int h, int v) {
    return Point{static_cast<int16_t>(content.top + v), static_cast<int16_t>(content.left + h)};
  };
  auto toGlobal = [&](Point local) { return global(local.h, local.v); };
  auto click = [&](Point at) {
    mouse(osEvt, at);
    mouse(mouseDown, at);
    mouse(mouseUp, at);
  };
  Rect r{0, 0, 0, 0};
  if (a.item > 0) TBGetDialogItemRect(d, a.item, &r);
  switch (a.kind) {
    case ActionKind::kClick:
      click(global(a.h, a.v));
      break;
    case ActionKind::kDoubleClick:
      click(global(a.h, a.v));
      // The second press follows the first by two steps with no idle ticks between them, which
      // keeps the pair within the double-click time.
      mouse(mouseDown, global(a.h, a.v));
      mouse(mouseUp, global(a.h, a.v));
      break;
    case ActionKind::kDown:
      mouse(osEvt, global(a.h, a.v));
      mouse(mouseDown, global(a.h, a.v));
      break;
    case ActionKind::kMove:
      mouse(osEvt, global(a.h, a.v));
      break;
    case ActionKind::kUp:
      mouse(mouseUp, global(a.h, a.v));
      break;
    case ActionKind::kItem:
      click(toGlobal(Centre(r)));
      break;
    case ActionKind::kDrag:
      drag(a, r, content);
      break;
    case ActionKind::kChoose:
      choose(a, d, r, content);
      break;
    case ActionKind::kStep: {
      Rect arrow;
      TBGetDialogItemPartBounds(d, a.item, a.up ? kTBPartUpArrow : kTBPartDownArrow, &arrow);
      for (int32_t i = 0; i < a.count; ++i) {
        // Pauses stand only between clicks: three clicks make 3 x 3 mouse steps and 2 x 6 null
        // events, 21 ticks in all.
        if (i) pause(kTicksBetweenSteps);
        click(toGlobal(Centre(arrow)));
      }
      break;
    }
    case ActionKind::kType:
      for (char c : a.text) {
        KeyStroke k;
        // The cast keeps the MacRoman byte where char is signed. Typed text carries no key code
        // and no shift, even for capitals.
        k.character = static_cast<uint8_t>(c);
        key(k);
      }
      break;
    case ActionKind::kKey:
      key(a.key);
      break;
    case ActionKind::kWait:
      idle_ += a.ticks;
      break;
    case ActionKind::kSnapshot:
      // Happens during expansion, after the previous action's idle ticks have passed, so the
      // picture shows that action's result. The screen is rendered first to bring the port up to
      // date.
      TBRenderScreen();
      if (TBSavePortPNG(TBGetScreenPort(), a.text.c_str()) != noErr) fail(a, "cannot write the snapshot " + a.text);
      break;
  }
}

}  // namespace vxhost
