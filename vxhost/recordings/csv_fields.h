// The fields of CSV lines as spreadsheets and instruments write them:
// quoted fields, comma, semicolon or tab separators, decimal commas, column
// names with their units in parentheses or brackets. Our own CSV format and
// the files spreadsheets export share these.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vxhost {

// The host keeps 32 channels; no recording it reads needs more columns than
// this, and a row with more is refused before it is split.
constexpr size_t kMaxCsvColumns = 4096;

// The fields of a line split at `sep`, with spaces around them trimmed; a
// field in double quotes may hold the separator, and its quotes are not
// part of it (a doubled quote inside stays doubled). False, with *count the
// number of fields, when the line has more than `most`; fields then holds
// nothing.
bool SplitCsvFields(std::string_view line, char sep, size_t most, std::vector<std::string_view>* fields, size_t* count);
// A quoted field's text as written, its doubled quotes made single.
std::string UnquotedField(std::string_view field);

// A number in a field, with '.' as its decimal point or, where `decimal`
// is ',', a comma. NaN and infinities are not numbers here.
bool ParseCsvNumber(std::string_view field, char decimal, double* value);
// LastDigitExponent of such a number.
int CsvLastDigitExponent(std::string_view field, char decimal);

// The separator of lines that begin a file: tab, semicolon or comma, the
// first of them that splits every line given into the same number (above
// one) of fields outside quotes; 0 when none does.
char SniffCsvSeparator(const std::vector<std::string>& lines);

// "Photodiode (mV)" and "Photodiode [mV]" as the title and the unit;
// "Detector" has no unit.
void CsvTitleAndUnit(const std::string& column, std::string* title, std::string* unit);

// Whether a column named so holds the samples' times ("Time", "time (s)",
// "t [ms]", "seconds", "elapsed time"), and the seconds one of its units
// stands for (1 for s or none, 0.001 for ms, 60 for min, 3600 for h); false
// for any other name or unit.
bool CsvTimeColumn(const std::string& title, const std::string& unit, double* seconds);

}  // namespace vxhost
