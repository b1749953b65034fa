// Recordings read from files: what every reader adds to the store's
// Recording, and the one way the host opens a file.
//
// A file's signals are numbered from 1 in the file's order, annotation
// signals left out; that is the number a person types (`--channel N`). A
// block has one tick base, so only the signals at the chosen signal's rate
// come in; the others are named in notices().
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

#include "src/recording.h"

namespace vxhost {

// A file that cannot be opened or read as a recording. The text names the
// file (and the line, field or signal where it applies), what is wrong and,
// where it helps, what to do.
class RecordingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct OpenOptions {
  // 0-based among the file's data signals: the signal whose rate the
  // recording keeps. Out of range is a RecordingError.
  size_t chosenSignal = 0;
};

class FileRecording : public Recording {
 public:
  // "EDF", "EDF+C", "EDF+D", "BDF", "BDF+C", "BDF+D", "GDF" or "CSV".
  virtual const std::string& formatName() const = 0;
  // Data signals in the file, the ones left out included.
  virtual size_t fileSignalCount() const = 0;
  // The file's 1-based number of signals()[kept].
  virtual size_t fileSignalNumber(size_t kept) const = 0;
};

// Identifies the file from its first bytes (EDF, EDF+, BDF, GDF) or as our
// CSV format, and opens it. Only the four binary formats ever reach BioSig;
// anything else is refused first. Throws RecordingError.
std::unique_ptr<FileRecording> OpenRecording(const std::string& path,
                                             const OpenOptions& options = {});

}  // namespace vxhost
