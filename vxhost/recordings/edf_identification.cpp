/*
 * Splits the patient and recording texts of a parsed header into words and assigns them by
 * position to EDF+ subfields. A text that lacks the EDF+ form goes whole into its "additional"
 * subfield, so nothing is refused. The two texts are judged separately: one may be split while the
 * other is kept whole.
 */
#include "recordings/edf_identification.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vxhost {

namespace {

int MonthOf(const std::string& m) {
  static const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  for (int i = 0; i < 12; ++i)
    if (m == kMonths[i]) return i + 1;
  return 0;
}

// Runs of spaces count as one separator and give no empty words.
std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> w;
  size_t at = 0;
  while (at < s.size()) {
    while (at < s.size() && s[at] == ' ') ++at;
    size_t end = s.find(' ', at);
    if (end == std::string::npos) end = s.size();
    if (end > at) w.push_back(s.substr(at, end - at));
    at = end;
  }
  return w;
}

std::string Joined(const std::vector<std::string>& w, size_t from) {
  std::string s;
  for (size_t i = from; i < w.size(); ++i) s += (s.empty() ? "" : " ") + w[i];
  return s;
}

// EDF+ writes "X" for a subfield it does not know.
std::string Known(const std::string& subfield) { return subfield == "X" ? "" : subfield; }

}  // namespace

EdfIdentification IdentificationOf(const EdfHeader& h) {
  EdfIdentification id;
  const std::vector<std::string> p = Words(h.patient), r = Words(h.recording);
  if (h.plus && p.size() >= 4) {
    id.patientCode = Known(p[0]);
    if (p[1] == "M" || p[1] == "F") id.sex = p[1][0];
    int d = 0, y = 0;
    char mon[4] = {};
    // %3c writes no terminator; the zeroed fourth byte of mon supplies it. An unknown date such as
    // "X" leaves the birth fields at their defaults.
    if (std::sscanf(p[2].c_str(), "%2d-%3c-%4d", &d, mon, &y) == 3 && MonthOf(mon)) {
      id.birthDay = d;
      id.birthMonth = MonthOf(mon);
      id.birthYear = y;
    }
    id.patientName = Known(p[3]);
    id.patientAdditional = Joined(p, 4);
  } else {
    id.patientAdditional = h.patient;
  }
  if (h.plus && r.size() >= 5 && r[0] == "Startdate") {
    id.adminCode = Known(r[2]);
    id.technician = Known(r[3]);
    id.equipment = Known(r[4]);
    id.recordingAdditional = Joined(r, 5);
  } else {
    id.recordingAdditional = h.recording;
  }
  return id;
}

}  // namespace vxhost
