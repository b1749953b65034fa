// A GDF fixture written by BioSig itself: two signals of 4 records of 50
// samples at 50/s, and, when asked, three events. BioSig's headers must stay
// out of test files that see EDFlib's.
#pragma once

#include <biosig.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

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

}  // namespace rectest
