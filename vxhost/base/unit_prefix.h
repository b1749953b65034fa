// Units that differ only by an SI prefix (mV and V, uA and mA): readings
// taken on one convert to the other by a power of ten, and nothing else
// converts.
#pragma once

#include <string>

namespace vxhost {

// Whether a value in `from` is factor x that value in `to`: true with
// factor 1 for equal units, 1e-3 from "mV" to "V", 1e3 from "kPa" to "Pa".
// The micro sign may be written u, µ (U+00B5) or μ (U+03BC). Units that
// are not the same base unit under a prefix answer false.
bool PrefixFactor(const std::string& from, const std::string& to, double* factor);

}  // namespace vxhost
