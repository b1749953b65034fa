/*
 * Picks the reader for a recording by its identified format and gives annotations in one form
 * whichever reader is behind it. CSV splits further into results and plain recordings, EDF and BDF
 * share a reader, and the remaining formats go to BioSig.
 */
#include "recordings/biosig_recording.h"
#include "recordings/csv_recording.h"
#include "recordings/csv_result_recording.h"
#include "recordings/edf_reader.h"
#include "recordings/edf_recording.h"
#include "recordings/file_format.h"
#include "recordings/file_recording.h"

namespace vxhost {

std::unique_ptr<FileRecording> OpenRecording(const std::string& path, const OpenOptions& options) {
  RecordingFormat format = IdentifyRecording(path);
  if (format == RecordingFormat::kCsv)
    return IsCsvResult(path) ? OpenCsvResultRecording(path, options) : OpenCsvRecording(path, options);
  if (IsEdfOrBdf(format)) return OpenEdfRecording(path, format, options);
  return OpenBiosigRecording(path, format, options);
}

std::vector<FileAnnotation> AnnotationsOf(const FileRecording& recording) {
  const EdfReader* edf = recording.edfReader();
  // Without an EDF reader the recording's own list serves; otherwise the reader's entries are
  // converted in order.
  if (!edf) return recording.annotations();
  std::vector<FileAnnotation> all;
  for (const EdfAnnotation& a : edf->annotations())
    all.push_back(FileAnnotation{a.onsetSeconds, a.durationSeconds, a.text});
  return all;
}

}  // namespace vxhost
