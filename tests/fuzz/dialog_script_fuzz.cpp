// Dialog scripts on any text, as `vxhost setup --script` runs them: a bad
// line is a ScriptError before anything opens; a script that parses works
// the extension's setup dialog, and whatever it does ends the dialog (OK,
// Cancel, a failed action, the end of the script or of its dialog time)
// with no misbehaviour and no dialog left open. Snapshots are left out: a
// fuzzer must not write files where it likes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/host.h"
#include "recordings/memory_recording.h"
#include "toolbox/tbhost.h"
#include "ui/script/script.h"
#include "ui/script/script_source.h"

namespace {

vxhost::Host& TheHost() {
  static vxhost::Host* host = [] {
    vxhost::HostOptions options;
    options.diagnostics = nullptr;
    options.misbehaviour = vxhost::MisbehaviourPolicy::kFatal;
    auto* h = new vxhost::Host(options);
    h->loadBundle();
    auto r = std::make_unique<vxhost::MemoryRecording>("fuzz recording");
    r->addSignal("Detector", "V", 100, -10, 10);
    std::vector<float> dark, blank;
    for (int k = 0; k < 200; ++k) {
      dark.push_back(0.05f + 0.001f * static_cast<float>(k % 7));
      blank.push_back(4.8f - 0.002f * static_cast<float>(k % 5));
    }
    r->addBlock(1, 0, {dark}).addBlock(2, 10, {blank});
    h->attachRecording(std::move(r));
    h->setSelection(0, 399);
    TBUseVirtualClock(true);
    return h;
  }();
  return *host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxhost::Script script;
  try {
    script = vxhost::ParseScript(std::string(reinterpret_cast<const char*>(data), size), "fuzz.script");
  } catch (const vxhost::ScriptError&) {
    return 0;
  }
  std::vector<vxhost::ScriptAction> kept;
  for (const vxhost::ScriptAction& a : script.actions)
    if (a.kind != vxhost::ActionKind::kSnapshot) kept.push_back(a);
  script.actions = kept;
  vxhost::Host& host = TheHost();
  host.clearLogs();
  // Ten minutes of dialog time at most, so that each input ends soon.
  vxhost::ScriptedSource source(std::move(script), 10 * 60 * 60);
  source.attach();
  try {
    const vxhost::SetupDialogRun run = host.runSetupDialog(1);
    (void)run;
  } catch (const vxhost::MisbehaviourError&) {
    __builtin_trap();
  }
  source.detach();
  if (!host.errorMessages().empty()) __builtin_trap();
  return 0;
}
