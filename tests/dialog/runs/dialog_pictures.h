// A snapshot of the setup dialog that vxhost took against a committed
// picture: exact but for text, which is compared by the bounding box of its
// ink in each place where the dialog shows text (tbtest::TextCell).
#ifndef TESTS_DIALOG_RUNS_DIALOG_PICTURES_H
#define TESTS_DIALOG_RUNS_DIALOG_PICTURES_H

#include <string>

// `actual`, `reference` and `failures` name PNG files; the actual picture
// and a diff are kept beside `failures` (its name, then _actual and _diff)
// when the two differ.
void ExpectSamePicture(const std::string& actual, const std::string& reference, const std::string& failures);

#endif
