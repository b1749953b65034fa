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
#include <vector>

#include "recordings/recording.h"

namespace vxhost {

class EdfReader;

// A file that cannot be opened or read as a recording. The text names the
// file (and the line, field or signal where it applies), what is wrong and,
// where it helps, what to do.
class RecordingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An annotation of the file, in recording time: seconds after its first
// sample (GDF's events).
struct FileAnnotation {
  double onsetSeconds = 0;
  double durationSeconds = -1;  // <= 0 when it has none
  std::string text;
};

// How to read a CSV file that a spreadsheet or an instrument wrote, where
// its own lines do not tell (--csv-separator, --csv-decimal, --rate).
struct CsvDialect {
  char separator = 0;  // ',', ';' or '\t'; 0: found from the first lines
  char decimal = 0;    // '.' or ','; 0: '.', and ',' as well where the separator is not a comma
  double rate = 0;     // samples per second where no time column gives them; 0: none given
};

struct OpenOptions {
  // 0-based among the file's data signals: the signal whose rate the
  // recording keeps. Out of range is a RecordingError.
  size_t chosenSignal = 0;
  CsvDialect csv;
};

class FileRecording : public Recording {
 public:
  // "EDF", "EDF+C", "EDF+D", "BDF", "BDF+C", "BDF+D", "GDF" or "CSV".
  virtual const std::string& formatName() const = 0;
  // Data signals in the file, the ones left out included.
  virtual size_t fileSignalCount() const = 0;
  // The file's 1-based number of signals()[kept].
  virtual size_t fileSignalNumber(size_t kept) const = 0;
  // Several signals of one block at once: out[i] receives the block's
  // samples of signals[i]. EDF and BDF read them in one pass.
  virtual void readBlockSignals(size_t block, const std::vector<size_t>& signals, float* const* out) {
    for (size_t i = 0; i < signals.size(); ++i) readBlock(block, signals[i], out[i]);
  }
  // The reader of an EDF or BDF file, with every signal at every rate, the
  // annotations and the digital values; nullptr for other formats.
  virtual const EdfReader* edfReader() const { return nullptr; }
  // The annotations of a format other than EDF+ and BDF+ (whose reader
  // gives them with their records): GDF's event table. None by default.
  virtual std::vector<FileAnnotation> annotations() const { return {}; }
};

// Every annotation of the file in the file's own time: EDF+'s and BDF+'s
// after the header's start, GDF's after the first sample.
std::vector<FileAnnotation> AnnotationsOf(const FileRecording& recording);

// Identifies the file from its first bytes (EDF, EDF+, BDF, GDF) or as our
// CSV format, and opens it. Only GDF ever reaches BioSig; the EDF family is
// read by our own reader, and anything else is refused first. Throws
// RecordingError.
std::unique_ptr<FileRecording> OpenRecording(const std::string& path, const OpenOptions& options = {});

}  // namespace vxhost
