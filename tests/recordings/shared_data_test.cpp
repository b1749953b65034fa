// Real recordings from other projects: each opens with its blocks, ranges,
// units and gaps as the file says. Expected sample values are decoded here
// from the file's bytes, independently of BioSig.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "recordings/file_recording.h"
#include "test_files.h"

namespace vxhost {
namespace {

// The few header facts needed to decode one sample by hand.
class RawEdf {
 public:
  // Loads the whole file and takes the layout from its fixed-width header fields. The file must
  // exist and hold a complete header: substr throws std::out_of_range when a field starts beyond
  // the end.
  explicit RawEdf(const std::string& path) : bytes_(rectest::ReadFile(path)) {
    // A first byte of 0xFF marks BDF, with 3 bytes per sample instead of 2. The cast matters where
    // char is signed, since the byte would otherwise compare as -1.
    bdf_ = static_cast<unsigned char>(bytes_[0]) == 0xFF;
    ns_ = std::atoi(bytes_.substr(252, 4).c_str());
    header_ = 256 * (ns_ + 1);
    for (int k = 0; k < ns_; ++k) {
      // Signal headers are stored field by field: one field for all signals, then the next. The
      // offset is therefore 256 + ns_ x (width of the earlier fields) + k x 8; with 7 signals,
      // this count for k = 2 is at 256 + 1512 + 16 = 1784.
      spr_.push_back(Int(256 + ns_ * 216 + k * 8));
      physMin_.push_back(Num(256 + ns_ * 104 + k * 8));
      physMax_.push_back(Num(256 + ns_ * 112 + k * 8));
      digMin_.push_back(Num(256 + ns_ * 120 + k * 8));
      digMax_.push_back(Num(256 + ns_ * 128 + k * 8));
    }
    for (int k = 0; k < ns_; ++k) recordBytes_ += spr_[k] * (bdf_ ? 3 : 2);
  }

  // Physical value of sample i (counted over the whole file) of signal k.
  double Sample(int k, long i) const {
    const int bps = bdf_ ? 3 : 2;
    // With 100 samples per record, i = 250 is position 50 of record 2. Within a record the signals
    // follow one another, so the samples of the signals before k are skipped next.
    long record = i / spr_[k], within = i % spr_[k];
    long at = header_ + record * recordBytes_;
    for (int j = 0; j < k; ++j) at += spr_[j] * bps;
    at += within * bps;
    long d = 0;
    // Samples are little-endian, so the bytes are joined from the last to the first: FE FF becomes
    // 0xFFFE = 65534.
    for (int b = bps - 1; b >= 0; --b) d = (d << 8) | static_cast<unsigned char>(bytes_[at + b]);
    // Restores the sign of a two's complement value: in 16 bits, 65534 has its top bit set and
    // becomes 65534 - 65536 = -2.
    if (d & (1L << (8 * bps - 1))) d -= 1L << (8 * bps);
    // Also right for a physical minimum above the maximum: the factor turns negative and the
    // values keep their sign.
    return physMin_[k] + (d - digMin_[k]) * (physMax_[k] - physMin_[k]) / (digMax_[k] - digMin_[k]);
  }

 private:
  // Header fields touch each other without a terminator, so each is cut out first; otherwise atol
  // could read on into the digits of the next field.
  long Int(size_t at) const { return std::atol(bytes_.substr(at, 8).c_str()); }
  double Num(size_t at) const { return std::atof(bytes_.substr(at, 8).c_str()); }
  std::string bytes_;
  bool bdf_ = false;
  int ns_ = 0;
  long header_ = 0, recordBytes_ = 0;
  std::vector<long> spr_;
  std::vector<double> physMin_, physMax_, digMin_, digMax_;
};

// Equal to well within one digital step, which differs from BioSig's own
// rounding of the scaling only in the last bits.
void ExpectSamples(FileRecording& rec, size_t block, size_t signal, const RawEdf& raw, int fileSignal,
                   long firstFileSample) {
  // signal counts among the signals the recording kept, fileSignal among those in the file. The
  // two differ as soon as signals are left out.
  const SignalInfo& s = rec.signals()[signal];
  const double tolerance = 1e-6 * std::fabs(s.physicalMax - s.physicalMin);
  std::vector<float> v(static_cast<size_t>(rec.blocks()[block].length));
  rec.readBlock(block, signal, v.data());
  // Needs a block with at least one sample, because size() - 1 wraps around for an empty one.
  const size_t last = v.size() - 1;
  // Checks a spread of samples and always the last. For 3072 samples the step is 439: 0, 439, ...
  // 2634, then 3071, after which i jumps to the size and ends the loop.
  for (size_t i = 0; i < v.size(); i = i == last ? v.size() : std::min(last, i + v.size() / 7 + 1))
    EXPECT_NEAR(v[i], raw.Sample(fileSignal, firstFileSample + static_cast<long>(i)), tolerance)
        << "block " << block + 1 << " sample " << i;
}

TEST(SharedRecordings, MergedEdfPlusDHasTwoGroupsWithTheGapBetween) {
  SKIP_WITHOUT_SHARED_DATA("test_merged.edf");
  const std::string path = rectest::SharedData("test_merged.edf");
  auto rec = OpenRecording(path);
  EXPECT_EQ(rec->formatName(), "EDF+D");
  EXPECT_EQ(rec->signals().size(), 139u);  // the 140th is the annotation signal
  EXPECT_DOUBLE_EQ(rec->signals()[0].sampleRate, 512);
  ASSERT_EQ(rec->blocks().size(), 2u);
  const BlockInfo& a = rec->blocks()[0];
  const BlockInfo& b = rec->blocks()[1];
  EXPECT_EQ(a.group, 1);
  EXPECT_EQ(b.group, 2);
  EXPECT_EQ(a.length, 6 * 512);
  EXPECT_EQ(b.length, 6 * 512);
  EXPECT_DOUBLE_EQ(a.startSeconds, 0);
  EXPECT_DOUBLE_EQ(b.startSeconds, 43200);
  // Block a lasts 3072 / 512 = 6 s, so the gap is 43200 - 6 = 43194 s.
  EXPECT_DOUBLE_EQ(b.startSeconds - (a.startSeconds + a.length / 512.0), 43194);
  RawEdf raw(path);
  ExpectSamples(*rec, 0, 0, raw, 0, 0);
  // The gap takes no space in the file, so the second block starts at file sample 3072, directly
  // after the first.
  ExpectSamples(*rec, 1, 138, raw, 138, 6 * 512);
}

TEST(SharedRecordings, UnevenRatesKeepTheChosenRateAndSurviveTheBadDate) {
  SKIP_WITHOUT_SHARED_DATA("test_uneven_samp.edf");
  const std::string path = rectest::SharedData("test_uneven_samp.edf");
  RawEdf raw(path);
  auto rec = OpenRecording(path);
  // A start date that cannot be used leaves this text empty and adds a notice; the file still
  // opens.
  EXPECT_EQ(rec->startDateTime(), "");
  ASSERT_EQ(rec->signals().size(), 1u);
  EXPECT_EQ(rec->signals()[0].title, "3Hz +5/-5 V");
  EXPECT_DOUBLE_EQ(rec->signals()[0].sampleRate, 100);
  ASSERT_EQ(rec->notices().size(), 2u);
  EXPECT_NE(rec->notices()[0].find("start date '42.00.00'"), std::string::npos) << rec->notices()[0];
  EXPECT_NE(rec->notices()[1].find("signal 2 ('0.2Hz Blk 1/0uV', 12.8/s) is left out"), std::string::npos)
      << rec->notices()[1];
  ASSERT_EQ(rec->blocks().size(), 1u);
  EXPECT_EQ(rec->blocks()[0].length, 11 * 1000);
  ExpectSamples(*rec, 0, 0, raw, 0, 0);

  OpenOptions slow;
  // Counts from 0, while the notice above calls the same signal number 2.
  slow.chosenSignal = 1;
  auto rec2 = OpenRecording(path, slow);
  ASSERT_EQ(rec2->signals().size(), 1u);
  EXPECT_DOUBLE_EQ(rec2->signals()[0].sampleRate, 12.8);
  EXPECT_EQ(rec2->signals()[0].unit, "uV");
  ASSERT_EQ(rec2->blocks().size(), 1u);
  // 1408 samples at 12.8/s last 110 s, the same as 11000 samples at 100/s in the first opening.
  EXPECT_EQ(rec2->blocks()[0].length, 11 * 128);
  ExpectSamples(*rec2, 0, 0, raw, 1, 0);
}

TEST(SharedRecordings, InvertedPhysicalRangeKeepsTheSignOfTheValues) {
  SKIP_WITHOUT_SHARED_DATA("test_subsecond.edf");
  const std::string path = rectest::SharedData("test_subsecond.edf");
  auto rec = OpenRecording(path);
  EXPECT_EQ(rec->formatName(), "EDF+C");
  ASSERT_EQ(rec->signals().size(), 1u);
  EXPECT_EQ(rec->signals()[0].title, "Fp1");
  EXPECT_DOUBLE_EQ(rec->signals()[0].physicalMin, 8711);
  EXPECT_DOUBLE_EQ(rec->signals()[0].physicalMax, -8711);
  ASSERT_EQ(rec->blocks().size(), 3u);  // 698 s at 128/s: 89344 samples
  EXPECT_EQ(rec->blocks()[0].length + rec->blocks()[1].length + rec->blocks()[2].length, 89344);
  for (const BlockInfo& b : rec->blocks()) {
    EXPECT_EQ(b.group, 1);
    // The signal keeps its inverted limits, but the range of a block is in ascending order.
    EXPECT_DOUBLE_EQ(b.rangeLow[0], -8711);
    EXPECT_DOUBLE_EQ(b.rangeHigh[0], 8711);
  }
  // The first block holds 32767 samples, just under 256 s. The third starts at file sample 65534,
  // which leaves it 89344 - 65534 = 23810.
  EXPECT_DOUBLE_EQ(rec->blocks()[1].startSeconds, 32767 / 128.0);
  RawEdf raw(path);
  ExpectSamples(*rec, 0, 0, raw, 0, 0);
  ExpectSamples(*rec, 2, 0, raw, 0, 2 * 32767);
}

// The parameter is the file name; both files have to pass the same checks.
class ShortPsg : public ::testing::TestWithParam<const char*> {};

TEST_P(ShortPsg, UnitsTitlesAndSamplesComeThrough) {
  SKIP_WITHOUT_SHARED_DATA(GetParam());
  const std::string path = rectest::SharedData(GetParam());
  RawEdf raw(path);
  auto fast = OpenRecording(path);
  EXPECT_EQ(fast->fileSignalCount(), 7u);
  ASSERT_EQ(fast->signals().size(), 3u);
  EXPECT_EQ(fast->signals()[2].title, "EOG horizontal");
  EXPECT_EQ(fast->signals()[2].unit, "uV");
  // One notice for each of the 7 - 3 = 4 signals left out.
  EXPECT_EQ(fast->notices().size(), 4u);
  ASSERT_EQ(fast->blocks().size(), 1u);
  EXPECT_EQ(fast->blocks()[0].length, 30000);
  ExpectSamples(*fast, 0, 1, raw, 1, 0);

  OpenOptions slow;
  slow.chosenSignal = 3;
  auto rec = OpenRecording(path, slow);
  ASSERT_EQ(rec->signals().size(), 4u);
  const char* titles[] = {"Resp oro-nasal", "EMG submental", "Temp rectal", "Event marker"};
  const char* units[] = {"", "uV", "DegC", ""};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(rec->signals()[k].title, titles[k]);
    EXPECT_EQ(rec->signals()[k].unit, units[k]) << titles[k];
    // fileSignalNumber counts from 1 and RawEdf from 0: kept signal 0 is number 4 here and index 3
    // in the sample check below.
    EXPECT_EQ(rec->fileSignalNumber(k), k + 4);
    EXPECT_DOUBLE_EQ(rec->signals()[k].sampleRate, 1);
  }
  EXPECT_EQ(rec->blocks()[0].length, 300);
  for (size_t k = 0; k < 4; ++k) ExpectSamples(*rec, 0, k, raw, static_cast<int>(k) + 3, 0);
}

// GoogleTest allows no dot in a test name, so the 10 characters of "short_psg." are dropped,
// leaving "edf" or "bdf".
INSTANTIATE_TEST_SUITE_P(EdfAndBdf, ShortPsg, ::testing::Values("short_psg.edf", "short_psg.bdf"),
                         [](const auto& info) { return std::string(info.param).substr(10); });

}  // namespace
}  // namespace vxhost
