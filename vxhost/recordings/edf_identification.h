// The patient and recording identification of an EDF or BDF file as EDF+
// subfields, for an output that carries them over.
#pragma once

#include "recordings/edf_header.h"
#include "recordings/edf_plus_writer.h"

namespace vxhost {

// EDF+'s subfields of the header's patient and recording fields ("X", the
// mark of an unknown one, read as ""); a plain EDF or BDF file's free text
// goes into the "additional" subfields whole.
EdfIdentification IdentificationOf(const EdfHeader& header);

}  // namespace vxhost
