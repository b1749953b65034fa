// GDF goes through BioSig without a header check of ours; a file that
// BioSig itself writes comes back with its signals, units and samples.
// (BioSig's headers must stay out of the other test files, which see
// EDFlib's.)
#include <biosig.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

#include "recordings/file_recording.h"
#include "test_files.h"

namespace vxhost {
namespace {

// Writes a small GDF file with BioSig itself, opens it with OpenRecording and compares signals,
// units, start time and samples. WriteGdf fills both channels from Value, and the test calls Value
// again for the expected numbers, so no sample table is needed. Each channel has 4 x 50 = 200
// samples. The second test writes a header cut off after 108 bytes and expects a RecordingError
// that names the truncation.
constexpr int kRecords = 4, kPerRecord = 50;

// The amplitudes 2 and 200 stay inside the physical ranges -3 .. 3 and -300 .. 300 set in
// WriteGdf, so no sample is clipped.
double Value(int k, int i) { return std::cos(0.05 * i) * (k ? 200 : 2); }

void WriteGdf(const std::string& path) {
  HDRTYPE* h = constructHDR(2, 0);
  h->TYPE = GDF;
  h->VERSION = 2.51f;
  h->NRec = kRecords;
  h->SPR = kPerRecord;
  h->SampleRate = 50;
  struct tm t = {};
  // tm counts years from 1900 and months from 0: 124 and 4 are May 2024, the date the test
  // expects.
  t.tm_year = 124;
  t.tm_mon = 4;
  t.tm_mday = 1;
  t.tm_hour = 10;
  h->T0 = tm_time2gdf_time(&t);
  const char* labels[] = {"Photometer", "Pressure"};
  const char* units[] = {"V", "mmHg"};
  for (int k = 0; k < 2; ++k) {
    CHANNEL_TYPE& c = h->CHANNEL[k];
    c.OnOff = 1;
    std::strcpy(c.Label, labels[k]);
    c.PhysDimCode = PhysDimCode(units[k]);
    c.PhysMin = k ? -300 : -3;
    c.PhysMax = k ? 300 : 3;
    c.DigMin = -32768;
    c.DigMax = 32767;
    // One digital step in physical units: 6 / 65535, about 0.00009 V, for channel 0 and 600 /
    // 65535, about 0.009 mmHg, for channel 1. The tolerances of the read-back are just above one
    // such step.
    c.Cal = (c.PhysMax - c.PhysMin) / (c.DigMax - c.DigMin);
    c.Off = c.PhysMin - c.Cal * c.DigMin;
    c.GDFTYP = 3;
    c.SPR = kPerRecord;
  }
  h = sopen(path.c_str(), "w", h);
  ASSERT_EQ(h->AS.B4C_ERRNUM, B4C_NO_ERROR) << (h->AS.B4C_ERRMSG ? h->AS.B4C_ERRMSG : "");
  // Column-based: all samples of channel 0, then of channel 1.
  std::vector<double> data(2 * kRecords * kPerRecord);
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < kRecords * kPerRecord; ++i) data[k * kRecords * kPerRecord + i] = Value(k, i);
  swrite(data.data(), kRecords, h);
  // Closing comes before freeing the header it works on, and both before the test opens the file
  // for reading.
  sclose(h);
  destructHDR(h);
}

TEST(GdfReader, AFileBiosigWritesComesBackWhole) {
  rectest::ScratchDir dir;
  const std::string path = dir / "run.gdf";
  WriteGdf(path);
  auto rec = OpenRecording(path);
  EXPECT_EQ(rec->formatName(), "GDF");
  ASSERT_EQ(rec->signals().size(), 2u);
  EXPECT_EQ(rec->signals()[0].title, "Photometer");
  EXPECT_EQ(rec->signals()[0].unit, "V");
  EXPECT_EQ(rec->signals()[1].unit, "mmHg");
  EXPECT_DOUBLE_EQ(rec->signals()[1].physicalMax, 300);
  EXPECT_DOUBLE_EQ(rec->signals()[0].sampleRate, 50);
  EXPECT_EQ(rec->startDateTime(), "2024-05-01 10:00:00");
  ASSERT_EQ(rec->blocks().size(), 1u);
  // Must hold before readBlock runs, because the buffer below is sized for exactly this length.
  ASSERT_EQ(rec->blocks()[0].length, kRecords * kPerRecord);
  std::vector<float> v(kRecords * kPerRecord);
  for (int k = 0; k < 2; ++k) {
    rec->readBlock(0, k, v.data());
    for (int i = 0; i < kRecords * kPerRecord; i += 13) EXPECT_NEAR(v[i], Value(k, i), k ? 0.01 : 1e-4) << k << " " << i;
  }
}

TEST(GdfReader, TruncatedHeaderIsRefusedBeforeBiosig) {
  rectest::ScratchDir dir;
  const std::string path = dir / "cut.gdf";
  rectest::WriteFile(path, "GDF 2.51" + std::string(100, '\0'));
  try {
    OpenRecording(path);
    ADD_FAILURE() << "opened";
  } catch (const RecordingError& e) {
    EXPECT_NE(std::string(e.what()).find("the GDF header is truncated: the file has 108 bytes"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace vxhost
