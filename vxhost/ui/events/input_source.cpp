/*
 * Hooks a source into the toolbox's event queue by a callback whose context is the object itself;
 * attach and detach can be repeated harmlessly, because a nonzero id_ marks the attached state.
 */
#include "ui/events/input_source.h"

#include "toolbox/tbhost.h"

namespace vxhost {

int InputSource::attached_ = 0;

InputSource::~InputSource() { detach(); }

void InputSource::attach() {
  if (id_) return;
  id_ = TBAttachEventSource(&InputSource::Proc, this);
  if (!id_) throw HostError("vxhost: cannot attach an input source to the toolbox (out of memory)");
  ++attached_;
}

void InputSource::detach() {
  if (!id_) return;
  TBDetachEventSource(id_);
  id_ = 0;
  --attached_;
}

Boolean InputSource::Proc(void* context, EventRecord* step) { return static_cast<InputSource*>(context)->next(step); }

}  // namespace vxhost
