// Numbers for the 8-character fields of an EDF header (physical minimum and
// maximum, record duration). A reader sees only what the field's text says,
// so a writer must compute with exactly that number.
#pragma once

#include <string>

namespace vxhost {

struct EdfHeaderNumber {
  std::string text;  // at most 8 characters, as the field holds it
  double value = 0;  // what a reader parses from text: compute with this
};

// The number nearest x that 8 characters hold, at or above x when `up`, at
// or below it otherwise. False when there is none (|x| of 10^8 or more).
bool EdfHeaderNumberOutward(double x, bool up, EdfHeaderNumber* number);

// The number nearest x that 8 characters hold, on either side: for a range
// copied from a file, whose own field held it.
bool EdfHeaderNumberNearest(double x, EdfHeaderNumber* number);

}  // namespace vxhost
