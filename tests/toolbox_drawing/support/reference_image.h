// A port's pixels against a committed reference image: every pixel outside
// the text cells must match exactly; inside each text cell the bounding box
// of the ink must match to a pixel, so that a font renderer's hinting may
// vary but text that moves, grows or vanishes is caught. On a mismatch the
// actual image and a diff (mismatches red, text cells outlined in blue)
// are written beside the test's build output.
#ifndef TBDRAW_SUPPORT_REFERENCE_IMAGE_H
#define TBDRAW_SUPPORT_REFERENCE_IMAGE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "toolbox/quickdraw.h"

namespace tbtest {

// A rectangle that holds text and nothing else, on a plain background.
struct TextCell {
  Rect rect;
  uint32_t background;
};

struct ReferenceFiles {
  std::string reference;  // the committed image
  std::string actual;     // written when they differ
  std::string diff;
};

// True when TB_UPDATE_REFERENCE asks for the reference to be rewritten.
bool UpdateReferenceRequested();
// Writes the port's pixels as the new reference; false when it cannot.
bool RewriteReference(CGrafPtr port, const ReferenceFiles& files);
// Compares, recording gtest failures that name the files to look at.
void ExpectMatchesReference(CGrafPtr port, const std::vector<TextCell>& cells, const ReferenceFiles& files);
// The same for a picture already written to files.actual (kept there when
// it differs, removed when it matches).
void ExpectPngMatchesReference(const std::vector<TextCell>& cells, const ReferenceFiles& files);

}  // namespace tbtest

#endif
