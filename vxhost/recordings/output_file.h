// Output files are written under a temporary name in their own folder and
// renamed to the final name only when complete, so a failed or interrupted
// job never leaves a half-written file where the result belongs.
#pragma once

#include <cstdio>
#include <string>

namespace vxhost {

class PendingOutput {
 public:
  // Checks the folder and creates the temporary file. Throws RecordingError
  // naming the path when the folder does not exist or is not writable.
  explicit PendingOutput(const std::string& finalPath);
  // Removes the temporary file unless commit() has renamed it.
  ~PendingOutput();
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  const std::string& finalPath() const { return finalPath_; }
  const std::string& temporaryPath() const { return temporaryPath_; }
  // Writes `bytes` as the whole temporary file; throws RecordingError naming
  // the final path when they cannot all be written.
  void write(const std::string& bytes) const;
  // Renames the temporary file to the final name (replacing what was there).
  void commit();

 private:
  std::string finalPath_;
  std::string temporaryPath_;
  bool committed_ = false;
};

// An unnamed file in the folder of `besidePath` for data that do not fit
// in memory; it disappears when closed, also when the job dies.
FILE* OpenScratchFile(const std::string& besidePath);

}  // namespace vxhost
