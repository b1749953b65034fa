/*
 * Builds the text that opens a block group and recognises the program's own annotations by exact
 * text or prefix, so both must change together.
 */
#include "steps/host_annotations.h"

namespace vxhost {

namespace {
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
}  // namespace

std::string GroupStartText(int group, const std::string& seconds) {
  return "Group " + std::to_string(group) + " recorded at +" + seconds + " s";
}

bool IsHostAnnotation(const std::string& text) {
  if (StartsWith(text, "BAD") || StartsWith(text, kHostNotePrefix) || StartsWith(text, "0 %T = ") ||
      StartsWith(text, "100 %T = ") || text == "No value" || text == "Padding, not recorded")
    return true;
  if (!StartsWith(text, "Group ")) return false;
  size_t i = 6;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  // Requires at least one digit: "Group 2 recorded at +43200 s" matches, "Group A recorded at +5
  // s" does not.
  return i > 6 && text.compare(i, 14, " recorded at +") == 0;
}

}  // namespace vxhost
