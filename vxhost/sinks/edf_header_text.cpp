#include "sinks/edf_header_text.h"

#include <cstdio>
#include <vector>

namespace vxhost {

namespace {

int MonthOf(const std::string& m) {
  static const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  for (int i = 0; i < 12; ++i)
    if (m == kMonths[i]) return i + 1;
  return 0;
}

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

std::string Significant(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.3g", v);
  return buf;
}


// The patient and recording fields of the input as EDF+ subfields; a
// plain EDF file's free text goes into the "additional" subfields.
EdfIdentification IdentificationOf(const EdfHeader& h) {
  EdfIdentification id;
  const std::vector<std::string> p = Words(h.patient), r = Words(h.recording);
  if (h.plus && p.size() >= 4) {
    id.patientCode = Known(p[0]);
    if (p[1] == "M" || p[1] == "F") id.sex = p[1][0];
    int d = 0, y = 0;
    char mon[4] = {};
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

// An annotation's text as EDFlib keeps it: valid UTF-8 without control
// characters (others become '?'), cut to 40 bytes at a character's start.
std::string AnnotationText(const std::string& text, bool* transliterated, bool* cut) {
  std::string clean;
  *transliterated = *cut = false;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = n > 0 && i + n <= text.size();
    for (size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (ok && n == 1 && (c < 0x20 || c == 0x7F)) ok = false;
    if (!ok) {
      clean += '?';
      *transliterated = true;
      i += 1;
      continue;
    }
    clean.append(text, i, n);
    i += n;
  }
  if (clean.size() > kEdfAnnotationTextBytes) {
    size_t end = kEdfAnnotationTextBytes;
    while (end > 0 && (static_cast<unsigned char>(clean[end]) & 0xC0) == 0x80) --end;
    clean.resize(end);
    *cut = true;
  }
  return clean;
}


// How a signal written from values stands in the header, for the summary:
// its header range, a unit changed to fit it, its digital step, and whether
// that step is coarser than the digits its text column printed.
std::string SignalLine(const EdfOutputSignal& o, const EdfDigitalScale& scale, const EdfHeaderNumber& min,
                       const EdfHeaderNumber& max, const std::string& valueUnit, double factor, double printedStep) {
  const std::string unit = o.unit.empty() ? "" : " " + o.unit;
  std::string line = "signal " + o.label + ": " + min.text + " .. " + max.text + unit;
  if (factor != 1)
    line += " (its " + (valueUnit.empty() ? std::string("values") : valueUnit + " values") + " x " + Significant(factor) +
            ", so that EDF's 8-character range fields hold them)";
  line += ", digital step " + Significant(scale.step) + unit;
  if (printedStep > 0 && scale.step / factor > printedStep * (1 + 1e-9))
    line += "; coarser than the " + Significant(printedStep) + (valueUnit.empty() ? "" : " " + valueUnit) +
            " its column prints, so its values are rounded to that step (CSV output keeps every printed digit; a "
            ".bdf output has 256 times finer steps)";
  return line;
}

}  // namespace vxhost
