// A script of actions on the frontmost dialog, for running a dialog without
// a person: tests, documentation pictures and headless machines. The form is
// in vxhost/README.md ("Scripts"); ReadScript checks the whole file before
// anything runs, so a script with a bad line opens nothing.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/script/keys.h"

namespace vxhost {

// "FILE:LINE: what is wrong" (or "FILE: ..." for the file as a whole).
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ActionKind {
  kClick,
  kDoubleClick,
  kDown,
  kMove,
  kUp,        // at a point
  kItem,      // click the centre of an item
  kDrag,      // press in an item at one fraction of its width, release at another
  kChoose,    // a popup's menu item
  kStep,      // a numeric control's arrow
  kType,      // text, key by key
  kKey,       // one key
  kWait,      // ticks of the virtual clock
  kSnapshot,  // the screen as a PNG file
};

struct ScriptAction {
  ActionKind kind = ActionKind::kWait;
  int line = 0;
  int16_t h = 0, v = 0;     // click, double-click, down, move, up: local coordinates
  int16_t item = 0;         // item, drag, choose, step
  double from = 0, to = 0;  // drag: fractions of the item's width
  int16_t menuItem = 0;     // choose: 1-based
  bool up = true;           // step: the upper arrow
  int32_t count = 1;        // step: clicks
  std::string text;         // type: MacRoman bytes; snapshot: the file
  KeyStroke key;            // key
  uint32_t ticks = 0;       // wait
};

struct Script {
  std::string file;  // as named, for messages
  std::vector<ScriptAction> actions;
  // "FILE:LINE: " for an action's messages.
  std::string where(const ScriptAction& a) const { return file + ":" + std::to_string(a.line) + ": "; }
};

// Ticks that pass between two actions: a second, longer than the
// double-click time, so that two clicks are never taken for a double click.
constexpr uint32_t kTicksBetweenActions = 60;

// The dialog time the script takes at least: the ticks between its actions
// and its waits (a drag, a click and a step take more once they run).
uint64_t ScriptTicks(const Script& script);

Script ParseScript(const std::string& text, const std::string& file);
// Reads and parses a file; throws ScriptError naming it when it cannot be read.
Script ReadScript(const std::string& path);

}  // namespace vxhost
