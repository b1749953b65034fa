// A script for `vxhost record`: the recording host's own verbs, with the
// setup dialog's actions (vxhost/README.md, "Scripts") after each `setup`.
//
//   at T             wait until T s of recording time are taken in
//   select S:E       the host's selection, in recording seconds
//   setup            the setup dialog over the selection; the dialog's
//                    actions follow, up to the next verb of the recording
//   stop             stop the recording
//
// The whole file is checked before anything opens. In a recording the
// dialog's actions run in real time, as a person's would (a second between
// two actions, `wait 60` a second more), while the source goes on reading.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "live/recorder.h"
#include "ui/script/script.h"

namespace vxhost {

struct RecordVerb {
  enum class Kind { kAt, kSelect, kSetup, kStop } kind = Kind::kStop;
  int line = 0;
  double at = 0;              // at
  double start = 0, end = 0;  // select
  Script dialog;              // setup: the dialog's actions
};

struct RecordScript {
  std::string file;
  std::vector<RecordVerb> verbs;
  std::string where(const RecordVerb& v) const { return file + ":" + std::to_string(v.line) + ": "; }
};

// Throws ScriptError ("FILE:LINE: what is wrong").
RecordScript ParseRecordScript(const std::string& text, const std::string& file);
RecordScript ReadRecordScript(const std::string& path);

// Runs the script's verbs as the recording reaches them. A verb that cannot
// be done (a selection outside what is recorded, a dialog script that
// fails) stops the recording as failed.
class ScriptController final : public RecordController {
 public:
  explicit ScriptController(RecordScript script) : script_(std::move(script)) {}
  void step(Recorder& recorder) override;

 private:
  void setup(Recorder& recorder, const RecordVerb& verb);

  RecordScript script_;
  size_t next_ = 0;
};

}  // namespace vxhost
