// Numbers for the 8-character fields of an EDF header (physical minimum and
// maximum). A reader sees only what the field's text says, so a writer must
// compute with exactly that number; and EDFlib cuts the digits of the
// double it is given (3.0012 becomes "3.001199"), so it must be handed a
// double whose digits cut to the text.
#pragma once

#include <string>

namespace vxhost {

struct EdfHeaderNumber {
  std::string text;       // at most 8 characters, as the field holds it
  double value = 0;       // what a reader parses from text: compute with this
  double forEdflib = 0;   // what to hand EDFlib so that it writes text
};

// The number nearest x that 8 characters hold, at or above x when `up`, at
// or below it otherwise. False when there is none (|x| of 10^8 or more).
bool EdfHeaderNumberOutward(double x, bool up, EdfHeaderNumber* number);

// The number nearest x that 8 characters hold, on either side: for a range
// copied from a file, whose own field held it.
bool EdfHeaderNumberNearest(double x, EdfHeaderNumber* number);

}  // namespace vxhost
