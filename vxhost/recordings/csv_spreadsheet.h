// CSV as spreadsheets and instrument software export it, read as
// pandas.read_csv would: a header row of column names (a unit in
// parentheses or brackets is the column's unit), a time column known by its
// name whose steps give the rate, comma, semicolon or tab separators found
// from the first lines, decimal commas where the separator is not a comma,
// quoted fields, CRLF and a byte-order mark. What the lines cannot tell
// comes from OpenOptions::csv.
#pragma once

#include <memory>
#include <string>

#include "recordings/file_recording.h"

namespace vxhost {

// Reads the whole file once to check every row; the samples are read again
// block by block. Throws RecordingError naming the file and the line, what
// was expected and how to tell the reader (--csv-separator, --csv-decimal,
// --rate).
std::unique_ptr<FileRecording> OpenSpreadsheetCsv(const std::string& path, const OpenOptions& options);

}  // namespace vxhost
