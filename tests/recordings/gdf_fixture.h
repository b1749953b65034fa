// GDF fixtures written by BioSig itself: two signals of 4 records of 50
// samples at 50/s, and, when asked, three events; and a slow signal beside
// a fast one. BioSig's headers must stay out of test files that see
// EDFlib's.
#pragma once

#include <biosig.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "test_files.h"

namespace rectest {

constexpr int kRecords = 4, kPerRecord = 50;

inline double Value(int k, int i) { return std::cos(0.05 * i) * (k ? 200 : 2); }

// Three events: two user-specified codes with texts and durations, and a
// standard one.
inline void AddEvents(HDRTYPE* h) {
  h->EVENT.SampleRate = 50;
  h->EVENT.N = 3;
  h->EVENT.POS = static_cast<uint32_t*>(realloc(h->EVENT.POS, 3 * sizeof(uint32_t)));
  h->EVENT.TYP = static_cast<uint16_t*>(realloc(h->EVENT.TYP, 3 * sizeof(uint16_t)));
  h->EVENT.DUR = static_cast<uint32_t*>(realloc(h->EVENT.DUR, 3 * sizeof(uint32_t)));
  h->EVENT.CHN = static_cast<uint16_t*>(realloc(h->EVENT.CHN, 3 * sizeof(uint16_t)));
  FreeTextEvent(h, 0, "Dark (shutter closed), 0 %T");
  FreeTextEvent(h, 1, "Blank, 100 %T");
  h->EVENT.TYP[2] = 0x0300;
  const uint32_t pos[] = {0, 60, 150}, dur[] = {50, 40, 0};
  for (int k = 0; k < 3; ++k) {
    h->EVENT.POS[k] = pos[k];
    h->EVENT.DUR[k] = dur[k];
    h->EVENT.CHN[k] = 0;
  }
}

inline void WriteGdf(const std::string& path, bool events = false) {
  HDRTYPE* h = constructHDR(2, 0);
  h->TYPE = GDF;
  h->VERSION = 2.51f;
  h->NRec = kRecords;
  h->SPR = kPerRecord;
  h->SampleRate = 50;
  struct tm t = {};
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
    c.Cal = (c.PhysMax - c.PhysMin) / (c.DigMax - c.DigMin);
    c.Off = c.PhysMin - c.Cal * c.DigMin;
    c.GDFTYP = 3;
    c.SPR = kPerRecord;
  }
  if (events) AddEvents(h);
  h = sopen(path.c_str(), "w", h);
  ASSERT_EQ(h->AS.B4C_ERRNUM, B4C_NO_ERROR) << (h->AS.B4C_ERRMSG ? h->AS.B4C_ERRMSG : "");
  // Column-based: all samples of channel 0, then of channel 1.
  std::vector<double> data(2 * kRecords * kPerRecord);
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < kRecords * kPerRecord; ++i) data[k * kRecords * kPerRecord + i] = Value(k, i);
  swrite(data.data(), kRecords, h);
  sclose(h);
  destructHDR(h);
}

// A slow signal (1 sample a record, 16-bit) beside a fast one (4096 samples
// a record, 8-bit), `records` records of 4098 bytes. BioSig hands out every
// signal at the fastest rate as doubles, so reading the slow one takes 8
// bytes a record of the file's 4096: 640 records (2.6 MB) need 20 MiB.
// BioSig writes 4 records, which are then repeated, so that the test needs
// no 20 MiB of its own.
inline void WriteSlowBesideFastGdf(const std::string& path, int records) {
  constexpr int kWritten = 4, kFast = 4096, kRecordBytes = 2 + kFast;
  ASSERT_EQ(records % kWritten, 0);
  HDRTYPE* h = constructHDR(2, 0);
  h->TYPE = GDF;
  h->VERSION = 2.51f;
  h->NRec = kWritten;
  h->SPR = kFast;
  h->SampleRate = kFast;
  for (int k = 0; k < 2; ++k) {
    CHANNEL_TYPE& c = h->CHANNEL[k];
    c.OnOff = 1;
    std::strcpy(c.Label, k ? "Fast" : "Photometer");
    c.PhysDimCode = PhysDimCode("V");
    c.PhysMin = -3;
    c.PhysMax = 3;
    c.DigMin = k ? -128 : -32768;
    c.DigMax = k ? 127 : 32767;
    c.Cal = (c.PhysMax - c.PhysMin) / (c.DigMax - c.DigMin);
    c.Off = c.PhysMin - c.Cal * c.DigMin;
    c.GDFTYP = k ? 1 : 3;  // int8, int16
    c.SPR = k ? kFast : 1;
  }
  h = sopen(path.c_str(), "w", h);
  ASSERT_EQ(h->AS.B4C_ERRNUM, B4C_NO_ERROR) << (h->AS.B4C_ERRMSG ? h->AS.B4C_ERRMSG : "");
  std::vector<double> data(2 * kWritten * kFast);
  for (size_t i = 0; i < data.size(); ++i) data[i] = std::cos(0.05 * static_cast<double>(i));
  swrite(data.data(), kWritten, h);
  sclose(h);
  destructHDR(h);

  // The header's length (byte 184, in 256-byte units), then the records.
  std::string bytes = ReadFile(path);
  ASSERT_GT(bytes.size(), 186u);
  const size_t header = (static_cast<uint8_t>(bytes[184]) | static_cast<uint8_t>(bytes[185]) << 8) * 256u;
  ASSERT_EQ(bytes.size(), header + kWritten * kRecordBytes) << "records and nothing after them";
  const std::string written = bytes.substr(header);
  for (int r = kWritten; r < records; r += kWritten) bytes += written;
  const int64_t count = records;
  bytes.replace(236, sizeof count, reinterpret_cast<const char*>(&count), sizeof count);  // number of records
  WriteFile(path, bytes);
}

}  // namespace rectest
