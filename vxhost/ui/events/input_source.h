// The host's sources of input for the toolbox's event queue: a script
// (script/script_source.h) and a live window (vxhost/window). Both plug into
// the toolbox through one interface, so that a test, a script and a person
// drive exactly the same dialog code.
#pragma once

#include <cstdint>
#include <string>

#include "base/errors.h"
#include "toolbox/opaque.h"

namespace vxhost {

// Thrown by a source, through the toolbox's loops, to end the dialog that
// is running: HostModalDialog takes it and cancels the dialog.
class InputEnded : public HostError {
 public:
  enum class Why {
    kScriptEnded,   // the script ran out with the dialog still open
    kScriptFailed,  // an action could not be done ("FILE:LINE: ...")
    kWindowClosed,  // the person closed the live window
    kNoInput,       // no source was attached: nobody can work the dialog
  };
  InputEnded(Why reason, const std::string& text) : HostError(text), why(reason) {}
  Why why;
};

class InputSource {
 public:
  InputSource() = default;
  virtual ~InputSource();
  InputSource(const InputSource&) = delete;
  InputSource& operator=(const InputSource&) = delete;

  // Attached while the object lives between attach() and detach() (or its
  // end); the toolbox asks it for one step of input per poll.
  void attach();
  void detach();

  // One step, as TBEventSourceProc answers: true with *step filled, or
  // false when there is nothing this tick.
  virtual bool next(EventRecord* step) = 0;

  // How many sources are attached now.
  static int attachedCount() { return attached_; }

 private:
  static int attached_;
  static Boolean Proc(void* context, EventRecord* step);
  int32_t id_ = 0;
};

}  // namespace vxhost
