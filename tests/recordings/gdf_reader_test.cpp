// GDF goes through BioSig, in a reader process of its own, after a check of
// the header against the file: a file that BioSig itself writes comes back
// with its signals, units, samples and events; each kind of damage is
// refused naming the field, or, where it leads BioSig astray, naming
// BioSig's fault, and the host goes on. (BioSig's headers must stay out of
// the other test files, which see EDFlib's.)
#include <biosig.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "gdf_fixture.h"
#include "recordings/biosig_recording.h"
#include "recordings/file_recording.h"
#include "test_files.h"

namespace vxhost {
namespace {

using rectest::kPerRecord;
using rectest::kRecords;
using rectest::Value;
using rectest::WriteGdf;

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
  ASSERT_EQ(rec->blocks()[0].length, kRecords * kPerRecord);
  std::vector<float> v(kRecords * kPerRecord);
  for (int k = 0; k < 2; ++k) {
    rec->readBlock(0, k, v.data());
    for (int i = 0; i < kRecords * kPerRecord; i += 13)
      EXPECT_NEAR(v[i], Value(k, i), k ? 0.01 : 1e-4) << k << " " << i;
  }
}

TEST(GdfReader, EventsComeInAsTheRecordingsAnnotations) {
  rectest::ScratchDir dir;
  const std::string path = dir / "events.gdf";
  WriteGdf(path, true);
  auto rec = OpenRecording(path);
  const std::vector<FileAnnotation> events = rec->annotations();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].text, "Dark (shutter closed), 0 %T");
  EXPECT_DOUBLE_EQ(events[0].onsetSeconds, 0);
  EXPECT_DOUBLE_EQ(events[0].durationSeconds, 1);
  EXPECT_EQ(events[1].text, "Blank, 100 %T");
  EXPECT_DOUBLE_EQ(events[1].onsetSeconds, 1.2);
  EXPECT_DOUBLE_EQ(events[1].durationSeconds, 0.8);
  EXPECT_DOUBLE_EQ(events[2].onsetSeconds, 3);
  EXPECT_FALSE(events[2].text.empty());
  EXPECT_EQ(AnnotationsOf(*rec).size(), 3u);
}

template <typename T>
std::string Put(std::string bytes, size_t at, T value) {
  return bytes.replace(at, sizeof value, reinterpret_cast<const char*>(&value), sizeof value);
}

// One damaged copy of a good file per fault. The fields the format lets
// the host check are refused before BioSig sees the file; a fault that
// gets past them and crashes BioSig is BioSig's failure, named as such.
TEST(GdfReader, EachKindOfDamageIsRefusedNamingTheFieldOrBiosigsFault) {
  rectest::ScratchDir dir;
  WriteGdf(dir / "good.gdf", true);
  const std::string good = rectest::ReadFile(dir / "good.gdf");
  // Two signals: their headers from byte 256, 256 bytes each, the fields
  // of each side by side; header 3 and its tags from 768; 4 records of 200
  // bytes from 1024, the event table after them.
  ASSERT_EQ(good.size() > 1824u, true);
  const struct {
    const char* what;
    std::string bytes;
    const char* says;
  } faults[] = {
      {"header length beyond the file", Put<uint16_t>(good, 184, 0xffff),
       "'header length' (byte 184) is 16776960 bytes, but the file has"},
      {"header length too short for its signals", Put<uint16_t>(good, 184, 1),
       "'header length' (byte 184) is 256 bytes, but 2 signals need 768"},
      {"no signals", Put<uint16_t>(good, 252, 0), "'number of signals' (byte 252) is 0"},
      {"more signals than the header holds", Put<uint16_t>(good, 252, 300), "but 300 signals need 77056"},
      {"4.5e11 records in a small file", Put<int64_t>(good, 236, 450000000000),
       "'number of data records' (byte 236) is 450000000000, but the file holds 4 records of 200 bytes"},
      {"samples per record past any record", Put<uint32_t>(good, 692, 0xffffffff),
       "signal 2: 'samples per record' (byte 692) is 4294967295"},
      {"no such data type", Put<uint32_t>(good, 696, 99),
       "signal 1: 'data type' (byte 696) is 99, which is no GDF sample type"},
      {"an empty digital range", Put<double>(good, 504, 32767.0),
       "signal 2: 'digital minimum' and 'digital maximum' give no digital range"},
      {"an event table longer than the file", Put<uint8_t>(Put<uint16_t>(good, 1825, 0xffff), 1827, 0xff),
       "the event table (byte 1824) claims 16777215 events"},
      {"a tag of header 3 that runs past it", Put<uint8_t>(good, 771, 0xff), "BioSig failed on "},
  };
  for (const auto& f : faults) {
    const std::string path = dir / "damaged.gdf";
    rectest::WriteFile(path, f.bytes);
    try {
      OpenRecording(path);
      ADD_FAILURE() << f.what << ": opened";
    } catch (const RecordingError& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find(f.says), std::string::npos) << f.what << ": " << m;
      EXPECT_NE(m.find(path), std::string::npos) << f.what << ": " << m;
    }
  }
  // A physical dimension code GDF does not define: read without a unit,
  // with a notice (BioSig answers no text for it).
  rectest::WriteFile(dir / "unit.gdf", Put<uint16_t>(good, 460, 65000));
  auto rec = OpenRecording(dir / "unit.gdf");
  EXPECT_EQ(rec->signals()[0].unit, "");
  ASSERT_FALSE(rec->notices().empty());
  EXPECT_NE(rec->notices().back().find("physical dimension code 65000, which GDF does not define"), std::string::npos)
      << rec->notices().back();
}

// An answer the reader does not give in time ends it: the host says so and
// names the flag that gives it longer.
TEST(GdfReader, AReaderPastItsTimeLimitIsEndedAndNamed) {
  rectest::ScratchDir dir;
  WriteGdf(dir / "run.gdf");
  const BiosigLimits before = CurrentBiosigLimits();
  BiosigLimits hurried = before;
  hurried.seconds = 1e-9;
  SetBiosigLimits(hurried);
  try {
    OpenRecording(dir / "run.gdf");
    ADD_FAILURE() << "opened";
  } catch (const RecordingError& e) {
    EXPECT_NE(std::string(e.what()).find("BioSig failed on " + (dir / "run.gdf") +
                                         ": no answer within 1e-09 s; give --biosig-time-limit SECONDS"),
              std::string::npos)
        << e.what();
  }
  SetBiosigLimits(before);
  EXPECT_EQ(OpenRecording(dir / "run.gdf")->blocks().size(), 1u);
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
