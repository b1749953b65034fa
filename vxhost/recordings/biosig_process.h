// The BioSig reader as a child process: started for one file, asked over a
// pipe, watched for the time and memory each answer takes. Any way it ends
// other than answering (a signal, an exit, too long, too much memory) is a
// RecordingError naming the file and the reason; what it printed then goes
// to standard error as it stands, so that nothing it said about its end
// (a sanitizer's report among it) is lost.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "recordings/biosig_recording.h"
#include "recordings/biosig_wire.h"

namespace vxhost {

class BiosigProcess {
 public:
  // Starts the reader on `path`; throws RecordingError when it cannot.
  BiosigProcess(const std::string& path, const BiosigLimits& limits);
  // Ends the reader.
  ~BiosigProcess();
  BiosigProcess(const BiosigProcess&) = delete;
  BiosigProcess& operator=(const BiosigProcess&) = delete;

  // The next answer, which must be of `kind` (an error answer is thrown as
  // the reader's refusal).
  std::string answer(WireKind kind, uint32_t mostBytes);
  void ask(const SampleRequest& request);
  // The lines the reader printed so far (BioSig's warnings), once each.
  std::vector<std::string> printed() const;

 private:
  [[noreturn]] void failed(const std::string& why);
  // The reason when the reader ran out of memory or took more than allowed.
  std::string memoryLimitReached() const;
  bool readFully(void* data, size_t size, double deadline);
  std::string output() const;

  std::string path_;
  BiosigLimits limits_;
  pid_t pid_ = -1;
  int requests_ = -1, answers_ = -1, output_ = -1;
};

}  // namespace vxhost
