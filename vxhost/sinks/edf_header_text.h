// The texts of an EDF+ result's header and annotations, as the EDF+ sink
// writes them: the input's identification as EDF+ subfields, annotation
// texts as EDFlib keeps them, and the summary's line for each signal
// written from values.
#pragma once

#include <string>

#include "recordings/edf_header.h"
#include "recordings/edf_header_number.h"
#include "recordings/edf_plus_writer.h"

namespace vxhost {

// Three significant digits.
std::string Significant(double v);

// The patient and recording fields of the input as EDF+ subfields; a
// plain EDF file's free text goes into the "additional" subfields.
EdfIdentification IdentificationOf(const EdfHeader& h);

// An annotation's text as EDFlib keeps it: valid UTF-8 without control
// characters (others become '?'), cut to 40 bytes at a character's start.
std::string AnnotationText(const std::string& text, bool* transliterated, bool* cut);

// How a signal written from values stands in the header, for the summary:
// its header range, a unit changed to fit it, its digital step, and whether
// that step is coarser than the digits its text column printed.
std::string SignalLine(const EdfOutputSignal& o, const EdfDigitalScale& scale, const EdfHeaderNumber& min,
                       const EdfHeaderNumber& max, const std::string& valueUnit, double factor, double printedStep);

}  // namespace vxhost
