// The annotations vxhost writes into its own EDF+ and BDF+ results. They
// describe the computation, not the experiment, so whatever reads such a
// result as a recording (the summary's steps, readings taken from
// annotations) leaves them out; the texts are declared here once for both.
#pragma once

#include <string>

namespace vxhost {

// Stretches MNE treats as bad spans (descriptions that begin with "BAD").
constexpr const char* kNoValueText = "BAD_no_value";
constexpr const char* kAboveText = "BAD_above_range";
constexpr const char* kBelowText = "BAD_below_range";
constexpr const char* kPaddingText = "BAD_padding, not recorded";
// A gap between block groups that a continuous file fills with samples
// without a value.
constexpr const char* kGapText = "BAD_gap";
// How the result was made: "vxhost: absorbance of Photometer", and each
// reading, "0 %T = 0.05 V (typed)".
constexpr const char* kHostNotePrefix = "vxhost: ";
// Each block group starts with "Group 2 recorded at +43200 s".
std::string GroupStartText(int group, const std::string& seconds);

// Whether vxhost wrote the annotation: the texts above (and those of
// earlier versions, "No value" and "Padding, not recorded"), and any
// description that begins with "BAD", which marks a span to leave out.
bool IsHostAnnotation(const std::string& text);

}  // namespace vxhost
