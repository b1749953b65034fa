// What a library prints on its own while it opens a file (BioSig writes
// warnings such as "Warning EDF+ events: tstr not defined" to the standard
// streams): caught while the call runs, kept from the terminal, and said
// once in vxhost's own words as the recording's notices.
//
// The standard streams are the process's, so a capture must not run while
// another thread writes to them: it brackets calls made on the main thread
// before a job's threads start (opening a recording).
#pragma once

#include <string>
#include <vector>

namespace vxhost {

class LibraryOutput {
 public:
  // Starts catching what is written to standard output and error.
  LibraryOutput();
  // Restores the streams (if stop() has not).
  ~LibraryOutput();
  LibraryOutput(const LibraryOutput&) = delete;
  LibraryOutput& operator=(const LibraryOutput&) = delete;
  // Restores the streams and answers the distinct lines caught, in order.
  std::vector<std::string> stop();

 private:
  int saved_[2] = {-1, -1};
  int capture_ = -1;
};

// The distinct lines of what a library printed, in order, each without its
// trailing blanks; empty lines left out.
std::vector<std::string> DistinctLines(const std::string& text);

// A notice for one line BioSig printed, in vxhost's words where the line is
// known: "the recording's events ...".
std::string BiosigNotice(const std::string& line);

}  // namespace vxhost
