// Mean, minimum and maximum of the selected preview points, source and
// output values, NaN points and empty ranges.
#include <cmath>
#include <limits>

#include "compute/range_statistics.h"
#include "dialog_fixture.h"

namespace {

// Checks UpdateRangeStatistics on ten fixed preview points, one of them NaN, with output values
// that are the source values plus 100. Select stores the first and last index, both inclusive, and
// runs the update; the tests then read the results from the state. SetUp fills the results
// beforehand with a marker, so a field left alone can be told from one that was written.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class StatisticsTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    NewState();
    SetPreview({5, 1, 2, 3, 6, kNaN, 4, 7, 9, 0});
    for (int i = 0; i < 10; ++i) (*state->previewComputed)[i] = 100.0f + (*state->previewRaw)[i];
    // No mean or extreme of these points can be -99, so finding it means the field was not
    // written.
    state->rangeMean = state->rangeMin = state->rangeMax = -99.0f;
    state->rangeComputedMean = state->rangeComputedMin = state->rangeComputedMax = -99.0f;
  }
  void Select(SInt32 first, SInt32 last) {
    state->rangeFirst = first;
    state->rangeLast = last;
    UpdateRangeStatistics(state);
  }
};

TEST_F(StatisticsTest, ARangeGivesItsMeanAndExtremesInBothValues) {
  // The sum is 12 over 4 - 1 + 1 = 4 points, giving 3; the output values sum to 412, giving 103.
  Select(1, 4);  // 1, 2, 3, 6
  EXPECT_EQ(state->rangeMean, 3.0f);
  EXPECT_EQ(state->rangeMin, 1.0f);
  EXPECT_EQ(state->rangeMax, 6.0f);
  EXPECT_EQ(state->rangeComputedMean, 103.0f);
  EXPECT_EQ(state->rangeComputedMin, 101.0f);
  EXPECT_EQ(state->rangeComputedMax, 106.0f);
}

TEST_F(StatisticsTest, NoRangeChangesNothing) {
  // A negative first index means no range is selected.
  Select(-1, 4);
  EXPECT_EQ(state->rangeMean, -99.0f);
  EXPECT_EQ(state->rangeMin, -99.0f);
  EXPECT_EQ(state->rangeComputedMax, -99.0f);
}

TEST_F(StatisticsTest, OnePointIsItsOwnMeanAndANaNPointIsNeverAnExtreme) {
  Select(7, 7);
  EXPECT_EQ(state->rangeMean, 7.0f);
  EXPECT_EQ(state->rangeMin, 7.0f);
  EXPECT_EQ(state->rangeMax, 7.0f);
  Select(5, 5);
  EXPECT_TRUE(std::isnan(state->rangeMean));
  // Minimum and maximum keep their starting infinities because the only point is NaN.
  EXPECT_EQ(state->rangeMin, kInf);
  EXPECT_EQ(state->rangeMax, -kInf);
  Select(4, 6);  // 6, NaN, 4
  EXPECT_TRUE(std::isnan(state->rangeMean));
  EXPECT_EQ(state->rangeMin, 4.0f);
  EXPECT_EQ(state->rangeMax, 6.0f);
}

TEST_F(StatisticsTest, WithoutOutputValuesOnlyTheSourceStatisticsChange) {
  state->previewComputed = nullptr;
  Select(1, 4);
  EXPECT_EQ(state->rangeMean, 3.0f);
  EXPECT_EQ(state->rangeComputedMean, -99.0f);
  EXPECT_EQ(state->rangeComputedMin, -99.0f);
  EXPECT_EQ(state->rangeComputedMax, -99.0f);
}

TEST_F(StatisticsTest, AnEmptyRangeVisitsNoPoint) {
  Select(3, 2);
  EXPECT_TRUE(std::isnan(state->rangeMean)) << "0 / 0";
  EXPECT_EQ(state->rangeMin, kInf);
  EXPECT_EQ(state->rangeMax, -kInf);
  // The count is 1 - 3 + 1 = -1. Since -0.0 equals 0.0 in a comparison, only the sign bit shows
  // the negative divisor.
  Select(3, 1);
  EXPECT_EQ(state->rangeMean, 0.0f);
  EXPECT_TRUE(std::signbit(state->rangeMean)) << "0 / -1 is -0.0";
}

}  // namespace
