/*
 * Ties an input source to the toolbox, which calls Proc with the object as context; id_ is 0 while
 * detached, so attach and detach can be repeated.
 */
#include "src/events/input_source.h"

#include "toolbox/tbhost.h"

namespace vxhost {

InputSource::~InputSource() { detach(); }

void InputSource::attach() {
  if (!id_) id_ = TBAttachEventSource(&InputSource::Proc, this);
  if (!id_) throw HostError("vxhost: cannot attach an input source to the toolbox (out of memory)");
}

void InputSource::detach() {
  if (id_) TBDetachEventSource(id_);
  id_ = 0;
}

Boolean InputSource::Proc(void* context, EventRecord* step) {
  return static_cast<InputSource*>(context)->next(step);
}

}  // namespace vxhost
