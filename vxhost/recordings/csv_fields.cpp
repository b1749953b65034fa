/*
 * Takes lines of delimited text apart and makes sense of the pieces: it guesses the separator,
 * splits a line, and reads numbers, column titles with units, and time columns. The functions keep
 * no state between calls. Splitting and guessing share one rule for quotes, by which a separator
 * between quotes does not count, so that they agree on the number of fields. Split fields are
 * views into the caller's line and are valid only as long as it is; doubled quotes inside them
 * stay until UnquotedField is called.
 */
#include "recordings/csv_fields.h"

#include <cctype>
#include <cstring>

#include "recordings/text_numbers.h"

namespace vxhost {

namespace {
std::string Lower(std::string_view s) {
  std::string t(s);
  // Through unsigned char, because tolower is undefined for negative values, which bytes above 127
  // are where char is signed.
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

std::string_view TrimQuotes(std::string_view s) {
  s = TrimSpaces(s);
  // The length test keeps a lone quote from being taken for both ends. Spaces inside the quotes
  // stay.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}
}  // namespace

// The line a;"b;c" has two fields at ';', a and b;c. When there are more than `most`, the answer
// is false, with the count set and no fields.
bool SplitCsvFields(std::string_view line, char sep, size_t most, std::vector<std::string_view>* fields,
                    size_t* count) {
  fields->clear();
  // Counted first, so that a line of millions of fields costs no memory.
  size_t n = 1;
  // A doubled quote flips this twice and so changes nothing.
  bool quoted = false;
  for (char c : line) {
    if (c == '"')
      quoted = !quoted;
    else if (c == sep && !quoted)
      ++n;
  }
  *count = n;
  if (n > most) return false;
  size_t start = 0;
  quoted = false;
  // Runs one past the last character to close the last field; an empty line gives one empty field.
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] == '"') quoted = !quoted;
    if (i == line.size() || (line[i] == sep && !quoted)) {
      fields->push_back(TrimQuotes(line.substr(start, i - start)));
      start = i + 1;
    }
  }
  return true;
}

// Turns each doubled quote into one: a""b becomes a"b.
std::string UnquotedField(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    out += field[i];
    if (field[i] == '"' && i + 1 < field.size() && field[i + 1] == '"') ++i;
  }
  return out;
}

bool ParseCsvNumber(std::string_view field, char decimal, double* value) {
  if (decimal != ',' || field.find(',') == std::string_view::npos) return ParseFiniteNumber(field, value);
  // One decimal comma, never beside a point (1.234,5 is no number here).
  if (field.find('.') != std::string_view::npos || field.find(',') != field.rfind(',')) return false;
  char text[64];
  // Fields of 64 characters or more are refused as numbers, but only on this path, where the comma
  // has to be replaced in a copy.
  if (field.size() >= sizeof text) return false;
  std::memcpy(text, field.data(), field.size());
  text[field.find(',')] = '.';
  return ParseFiniteNumber(std::string_view(text, field.size()), value);
}

int CsvLastDigitExponent(std::string_view field, char decimal) {
  if (decimal != ',' || field.find(',') == std::string_view::npos) return LastDigitExponent(field);
  std::string text(field);
  text[text.find(',')] = '.';
  return LastDigitExponent(text);
}

// The order decides when several fit: lines like 1,5;2,5 split evenly at ';' and at ',', and ';'
// is tried first, so decimal commas do not pass for separators. Answers 0 when none fits.
char SniffCsvSeparator(const std::vector<std::string>& lines) {
  for (char sep : {'\t', ';', ','}) {
    size_t first = 0;
    bool same = !lines.empty();
    for (const std::string& line : lines) {
      size_t n = 1;
      bool quoted = false;
      for (char c : line) {
        if (c == '"')
          quoted = !quoted;
        else if (c == sep && !quoted)
          ++n;
      }
      if (first == 0) first = n;
      // Every line needs the same count and at least two fields.
      same = same && n == first && n > 1;
    }
    if (same) return sep;
  }
  return 0;
}

// Makes "Cz [uV]" into Cz and uV. Only a bracket pair at the very end counts, and a column that
// begins with its last opening bracket stays a title as a whole.
void CsvTitleAndUnit(const std::string& column, std::string* title, std::string* unit) {
  for (const char* brackets : {"()", "[]"}) {
    const size_t open = column.rfind(brackets[0]);
    if (column.size() > 2 && column.back() == brackets[1] && open != std::string::npos && open > 0) {
      *title = std::string(TrimSpaces(std::string_view(column).substr(0, open)));
      *unit = std::string(TrimSpaces(std::string_view(column).substr(open + 1, column.size() - open - 2)));
      return;
    }
  }
  *title = column;
  unit->clear();
}

// Gives the factor from the column's unit to seconds, 0.001 for ms. Both the title and the unit
// must be known; otherwise the answer is false and the factor is left as it was.
bool CsvTimeColumn(const std::string& title, const std::string& unit, double* seconds) {
  static const char* const kNames[] = {"time",         "t",      "seconds", "sec", "secs", "elapsed", "elapsed time",
                                       "time elapsed", "time_s", "time (s)"};
  const std::string name = Lower(title);
  bool named = false;
  for (const char* n : kNames) named = named || name == n;
  if (!named) return false;
  const std::string u = Lower(unit);
  if (u.empty() || u == "s" || u == "sec" || u == "secs" || u == "seconds")
    *seconds = 1;
  else if (u == "ms")
    *seconds = 1e-3;
  else if (u == "min")
    *seconds = 60;
  else if (u == "h")
    *seconds = 3600;
  else
    return false;
  // A title that itself says seconds outweighs the unit beside it.
  if (name == "seconds" || name == "sec" || name == "secs" || name == "time_s") *seconds = 1;
  return true;
}

}  // namespace vxhost
