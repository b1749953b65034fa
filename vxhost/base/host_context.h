// What the parts of the host below its core need of it: to say what
// happened (a report of the extension's misbehaviour, a trace line, a
// diagnostic for the person running the host) and to run a procedure the
// extension handed over as a call into the extension. The core's HostState
// is the one implementation; the dialogs take it by this interface so that
// they need nothing of the core.
#pragma once

#include <functional>
#include <string>

namespace vxhost {

class HostContext {
 public:
  // "extension misbehaving: ENTRY: WHY", kept in the host's log and, under
  // the fatal policy, made the failure of the call.
  virtual void report(const std::string& entry, const std::string& why) = 0;
  // A line of --trace; nothing unless tracing is on.
  virtual void trace(const std::string& line) = 0;
  // A line for the person running the host, whatever the settings.
  virtual void diagnostic(const std::string& line) const = 0;
  // Runs `procedure` (the extension's code) with this host as the one the
  // service table serves.
  virtual void runExtensionProcedure(const std::function<void()>& procedure) = 0;

 protected:
  ~HostContext() = default;
};

}  // namespace vxhost
