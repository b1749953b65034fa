// Units that convert by an SI prefix, and those that do not.
#include <gtest/gtest.h>

#include "base/unit_prefix.h"

namespace vxhost {
namespace {

TEST(UnitPrefix, ConvertsBetweenPrefixesOfOneUnitOnly) {
  // The two spellings given as byte escapes must act as uV does: one equals uV at factor 1, the
  // other makes 1e-6 V.
  const struct {
    const char* from;
    const char* to;
    double factor;
  } converts[] = {
      {"V", "V", 1},          {"mV", "V", 1e-3},        {"V", "mV", 1e3},   {"uV", "mV", 1e-3},
      {"\xC2\xB5V", "uV", 1}, {"\xCE\xBCV", "V", 1e-6}, {"kPa", "Pa", 1e3}, {"Pa", "hPa", 1e-2},
      {"nA", "uA", 1e-3},     {"daN", "N", 10},         {"mm", "m", 1e-3},  {"", "", 1},
  };
  for (const auto& c : converts) {
    double f = 0;
    ASSERT_TRUE(PrefixFactor(c.from, c.to, &f)) << c.from << " -> " << c.to;
    // Dividing by the expected factor makes the tolerance relative, so 1e-6 is held as tightly as
    // 1e3.
    EXPECT_NEAR(f / c.factor, 1, 1e-12) << c.from << " -> " << c.to;
  }
  // A fixed ratio is not enough to convert: min to s is 60, which is no prefix step, and degC to K
  // needs an offset.
  const struct {
    const char* from;
    const char* to;
  } refuses[] = {{"V", "A"}, {"mV", "mA"}, {"V", ""}, {"", "mV"}, {"degC", "K"}, {"min", "s"}, {"mV", "Vm"}};
  for (const auto& c : refuses) {
    double f = 0;
    EXPECT_FALSE(PrefixFactor(c.from, c.to, &f)) << c.from << " -> " << c.to;
  }
}

}  // namespace
}  // namespace vxhost
