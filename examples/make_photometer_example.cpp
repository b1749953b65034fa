// Makes the example photometer recording: a dark block (shutter closed,
// 0 %T), a blank block (100 %T) and samples of 50 %, 10 % and 1 % T, with
// detector noise and gaps between the blocks, as EDF+D and in our CSV
// format. examples/README.md says what to expect from it.
//
//   make_photometer_example OUTDIR   writes OUTDIR/photometer.edf and .csv
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/photometer_model.h"
#include "edf_plus_file.h"

namespace {

using vxhost::PhotometerNoise;
using vxhost::PhotometerVolts;

constexpr double kRate = vxhost::kPhotometerRate;
constexpr int kSecondsPerBlock = 10;

struct Stage {
  double onset;          // seconds from the start
  double transmittance;  // percent
  const char* label;
};

const Stage kStages[] = {
    {0, 0, "Dark (shutter closed), 0 %T"}, {30, 100, "Blank, 100 %T"}, {60, 50, "Sample A, 50 %T"},
    {90, 10, "Sample B, 10 %T"},           {120, 1, "Sample C, 1 %T"},
};

bool WriteAll(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok &= std::fclose(f) == 0;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_photometer_example OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];

  edfplusfile::Layout layout;
  layout.reserved = "EDF+D";
  layout.patient = "X X X Photometer_example";
  layout.recording = "Startdate 01-MAY-2024 X X Photometer";
  layout.startDate = "01.05.24";
  layout.startTime = "10.00.00";
  edfplusfile::Signal photometer;
  photometer.label = "Photometer";
  photometer.unit = "V";
  photometer.physicalMin = -0.1;
  photometer.physicalMax = 5.0;
  photometer.samplesPerRecord = static_cast<int32_t>(kRate);
  layout.signals = {photometer};
  layout.annotationBytes = 80;

  const int records = static_cast<int>(sizeof kStages / sizeof kStages[0]) * kSecondsPerBlock;
  std::string edf = edfplusfile::Header(layout, records);
  std::string csv =
      "# The example photometer recording (examples/README.md): detector output in volts.\n"
      "# Each block is one stage of the measurement; the gaps between them were not recorded.\n"
      "channels,Photometer\n"
      "units,V\n"
      "rate,100\n"
      "start,2024-05-01 10:00:00\n"
      "low,-0.1\n"
      "high,5\n";
  PhotometerNoise noise;
  std::vector<double> row(static_cast<size_t>(kRate));
  for (const Stage& stage : kStages) {
    csv += "# " + std::string(stage.label) + "\n";
    csv += "block," + edfplusfile::OnsetText(stage.onset) + "\n";
    // The last sample was recorded on the detector's most sensitive range.
    if (stage.transmittance == 1) csv += "low,-0.1\nhigh,0.5\n";
    for (int s = 0; s < kSecondsPerBlock; ++s) {
      for (double& v : row) v = PhotometerVolts(stage.transmittance, noise);
      std::vector<edfplusfile::Annotation> notes;
      if (s == 0) notes.push_back({stage.onset, stage.label});
      edfplusfile::AppendRecord(layout, &edf, stage.onset + s, {row.data()}, notes);
      // The CSV holds what the EDF file holds, to its resolution.
      for (double v : row) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.6f\n",
                      edfplusfile::ToPhysical(photometer, edfplusfile::ToDigital(photometer, v)));
        csv += buf;
      }
    }
  }
  if (!WriteAll(dir + "/photometer.edf", edf) || !WriteAll(dir + "/photometer.csv", csv)) {
    std::fprintf(stderr, "make_photometer_example: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
