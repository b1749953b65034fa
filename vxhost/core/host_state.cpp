// The state behind a Host: which host the service table serves, the logs,
// and every call into the extension with the checks that follow it.
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>

#include "core/host_state.h"
#include "toolbox/resources.h"
#include "ui/dialogs/dialog_host.h"

namespace vxhost {

// ---- The active host ----------------------------------------------------------

namespace {
HostState* gActiveHost = nullptr;
}  // namespace

HostState* ActiveHost() { return gActiveHost; }

ActiveScope::ActiveScope(HostState* host)
    : previous_(gActiveHost), previousDialogs_(SetActiveDialogHost(host ? host->dialogHost.get() : nullptr)) {
  gActiveHost = host;
}
ActiveScope::~ActiveScope() {
  gActiveHost = previous_;
  SetActiveDialogHost(previousDialogs_);
}

// ---- Logs -----------------------------------------------------------------------

HostState::HostState(HostOptions o)
    : options(o), dialogHost(std::make_unique<DialogHost>(*this, options.hostResources)) {}

HostState::~HostState() { unload(); }

void HostState::diagnostic(const std::string& line) const {
  if (options.diagnostics) {
    std::fprintf(options.diagnostics, "%s\n", line.c_str());
    std::fflush(options.diagnostics);
  }
}

void HostState::report(const std::string& entry, const std::string& why) {
  const std::string line = "extension misbehaving: " + entry + ": " + why;
  misbehaviourLog.push_back(line);
  diagnostic(line);
}

void HostState::showError(const std::string& utf8) {
  // The extension's own texts may already start with its name.
  const std::string prefix = extensionName + ": ";
  const std::string line = utf8.compare(0, prefix.size(), prefix) == 0 ? utf8 : prefix + utf8;
  errorLog.push_back(line);
  diagnostic(line);
}

void HostState::trace(const std::string& line) {
  if (!options.traceMessages) return;
  traceLog.push_back("vxhost: " + line);
  diagnostic("vxhost: " + line);
}

// ---- Calls into the extension ---------------------------------------------------

void HostState::checkMainThread(const char* what) const {
  if (std::this_thread::get_id() == mainThread) return;
  // A host that calls its extension from two threads breaks the extension's
  // one promise it relies on; there is no safe way on.
  std::fprintf(stderr, "vxhost: %s ran on a thread other than the host's main thread; stopping\n", what);
  std::abort();
}

int32_t HostState::call(int16_t selector, void* params) {
  checkMainThread("Main1");
  if (!main1) throw HostError("vxhost: no bundle is loaded; load one before calling the extension");
  if (options.traceSelectors) diagnostic("vxhost: " + DescribeSelectorCall(selector, params));
  ActiveScope scope(this);
  const bool outer = callDepth == 0;
  const uint64_t serial = memory.nextSerial();
  const std::set<Handle> lockedBefore = outer ? memory.lockedHandles() : std::set<Handle>();
  const size_t reportsBefore = misbehaviourLog.size();
  int16_t resourcesBefore = 0;
  if (outer) {
    pendingFailure.clear();
    dialogHost->clearRun();
    // The extension's own file is current while it runs: its catch-all reads
    // its message without HostBeginResources.
    resourcesBefore = CurResFile();
    UseResFile(resourceFile);
  }
  ++callDepth;
  int32_t result = 0;
  try {
    result = main1(selector, params, &ServiceTable());
  } catch (const std::exception& e) {
    report("Main1", "selector " + std::to_string(selector) + " let an exception out: " + e.what());
  } catch (...) {
    report("Main1", "selector " + std::to_string(selector) + " let an exception out");
  }
  --callDepth;
  if (!outer) return result;

  const std::string after = " when selector " + std::to_string(selector) + " returned";
  std::set<Handle> kept;
  if (selector == kSelNewInstance && result) kept.insert(reinterpret_cast<Handle>(static_cast<intptr_t>(result)));
  for (const auto& [channel, f] : functions) {
    kept.insert(f.instance);
    if (memory.owns(f.instance) && memory.handleSize(f.instance) >= static_cast<int32_t>(sizeof(ChannelInstance))) {
      const auto* instance = reinterpret_cast<const ChannelInstance*>(*f.instance);
      kept.insert(instance->settingsHandle);
    }
  }
  for (const std::string& leak : memory.unreportedLeaks(serial, kept))
    report("memory", leak + " allocated during selector " + std::to_string(selector) + " was never disposed");
  for (Handle h : memory.lockedHandles()) {
    if (lockedBefore.count(h)) continue;
    char text[32];
    std::snprintf(text, sizeof text, "%p", static_cast<void*>(h));
    report("HostLockHandle", std::string("handle ") + text + " was left locked" + after);
  }
  for (const std::string& lock : store.heldLocks())
    report("store", lock + " still locked" + after + "; a lock must be released in the call that took it");
  if (!savedResourceFiles.empty()) {
    report("HostBeginResources", std::to_string(savedResourceFiles.size()) + " without HostEndResources" + after +
                                     "; the host restored the resources");
    savedResourceFiles.clear();
  }
  if (busyDepth) {
    report("HostBeginBusy", "without HostEndBusy" + after);
    busyDepth = 0;
  }
  dialogHost->checkAfterCall(after);
  UseResFile(resourcesBefore);
  if (options.misbehaviour == MisbehaviourPolicy::kFatal && misbehaviourLog.size() > reportsBefore)
    throw MisbehaviourError(misbehaviourLog[reportsBefore]);
  return result;
}

}  // namespace vxhost
