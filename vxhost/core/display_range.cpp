// A channel's display range: kept in stored values, as the extension sets
// and reads it, and told in the output's units (A or %T) through the
// output conversion, which is a straight line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/host_state.h"

namespace vxhost {

namespace {

// Nine significant digits: what a person reads and writes back, without the
// last bits of a round trip through the conversion (0.2 rather than
// 0.20000000000000004).
double Readable(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return std::strtod(text, nullptr);
}

const char* OutputUnit(const LocalDataType* settings) {
  return settings && settings->outputMode == kOutputTransmittance ? "%T" : "A";
}

}  // namespace

std::optional<DisplayRange> HostState::displayRange(int16_t channel) {
  const ChannelFunction* f = function(channel);
  if (!f || !f->rangeSet) return std::nullopt;
  const OutputScaling s = outputScaling(channel);
  // As ToOutputValues, in doubles: the range is not a float sample.
  auto output = [&](double stored) {
    return s.on ? s.offset + s.scale * (stored * s.unitScale) : stored * s.unitScale;
  };
  const double a = output(f->rangeLower), b = output(f->rangeUpper);
  DisplayRange r;
  r.low = Readable(std::min(a, b));
  r.high = Readable(std::max(a, b));
  r.unit = OutputUnit(settingsOf(channel));
  return r;
}

void HostState::setDisplayRange(int16_t channel, const DisplayRange& range) {
  ChannelFunction* f = function(channel);
  if (!f) return;
  const OutputScaling s = outputScaling(channel);
  auto stored = [&](double v) { return (s.on ? (v - s.offset) / s.scale : v) / s.unitScale; };
  const double a = stored(range.low), b = stored(range.high);
  f->rangeLower = std::min(a, b);
  f->rangeUpper = std::max(a, b);
  f->rangeSet = true;
}

std::optional<DisplayRange> Host::displayRange(int16_t channel) { return state_->displayRange(channel); }

}  // namespace vxhost
