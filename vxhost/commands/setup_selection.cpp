/*
 * Turns a typed START:END in seconds into store ticks and words a notice when the result is too
 * long to preview. The text is parsed and checked for order first, then both times go through the
 * same block search, which either rounds to a sample or throws an error naming the nearest edges.
 * The search expects the blocks in time order and at least one of them. Nothing is kept between
 * calls.
 */
#include "commands/setup_selection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "commands/options.h"
#include "recordings/text_numbers.h"

namespace vxhost {

namespace {

std::string Seconds(double s) {
  char text[40];
  std::snprintf(text, sizeof text, "%.4f", s);
  // Trailing zeros go first and then a bare point: 2.5000 becomes 2.5 and 10.0000 becomes 10,
  // whose own zero is kept because the stripping stops at the point.
  std::string t = text;
  while (t.back() == '0') t.pop_back();
  if (t.back() == '.') t.pop_back();
  return t + " s";
}

double EndOf(const BlockLayout& b) { return b.startSeconds + b.length / b.sampleRate; }

int32_t TickAt(const char* which, double t, const std::vector<BlockLayout>& blocks) {
  for (size_t i = 0; i < blocks.size(); ++i) {
    const BlockLayout& b = blocks[i];
    // Half a sample either side, so that times typed as `vxhost info`
    // prints them (to 4 decimals) find their block.
    const double slack = 0.5 / b.sampleRate;
    // The first block that matches wins, so a time where two blocks touch belongs to the earlier
    // one.
    if (t < b.startSeconds - slack || t > EndOf(b) + slack) continue;
    const long offset = std::lround((t - b.startSeconds) * b.sampleRate);
    // At 100 Hz, 12.346 s in a block starting at 10 s and tick 1000 is offset 234.6, rounded to
    // 235, so tick 1235. The clamp brings times within the slack back into the block, its end
    // included.
    return b.startTick + static_cast<int32_t>(std::clamp<long>(offset, 0, b.length));
  }
  const std::string at = std::string(which) + " " + Seconds(t);
  if (t < blocks.front().startSeconds)
    throw HostError(at + " lies before the recording's first block, which starts at " +
                    Seconds(blocks.front().startSeconds));
  if (t > EndOf(blocks.back()))
    throw HostError(at + " lies after the recording's last block (" + std::to_string(blocks.back().block) +
                    "), which ends at " + Seconds(EndOf(blocks.back())));
  // Finds the last block starting at or before t. The two checks above leave only times between
  // blocks, so a following block exists for the message.
  size_t before = 0;
  while (before + 1 < blocks.size() && blocks[before + 1].startSeconds <= t) ++before;
  throw HostError(at + " lies in the gap between block " + std::to_string(blocks[before].block) + ", which ends at " +
                  Seconds(EndOf(blocks[before])) + ", and block " + std::to_string(blocks[before + 1].block) +
                  ", which starts at " + Seconds(blocks[before + 1].startSeconds) + "; choose a time inside a block");
}

}  // namespace

TickRange SelectionTicks(const std::string& text, const std::vector<BlockLayout>& blocks) {
  const size_t colon = text.find(':');
  double start = 0, end = 0;
  if (colon == std::string::npos || !ParseFiniteNumber(std::string_view(text).substr(0, colon), &start) ||
      !ParseFiniteNumber(std::string_view(text).substr(colon + 1), &end))
    throw UsageError("--select '" + text + "': give START:END in seconds of recording time, such as 2.5:7");
  if (end < start) throw UsageError("--select '" + text + "' is reversed; give the earlier time first (START:END)");
  // TickAt reads the first and last block for its messages, so an empty list has to be stopped
  // here.
  if (blocks.empty()) throw HostError("the recording has no blocks to select in");
  return TickRange{TickAt("START", start, blocks), TickAt("END", end, blocks)};
}

std::string SelectionNotice(const std::string& text, const TickRange& ticks, double sampleRate) {
  // Widened to 64 bits before subtracting, so the difference of two ticks cannot overflow.
  const int64_t length = int64_t{ticks.end} - ticks.start;
  if (length <= kPreviewMostTicks) return "";
  char seconds[40];
  // The limit in seconds depends on the rate: at 250 Hz, 16000 ticks are 64 s. A selection of
  // exactly 16000 gets no notice.
  std::snprintf(seconds, sizeof seconds, "%g", kPreviewMostTicks / sampleRate);
  return "--select " + text + " holds " + std::to_string(length) + " samples, more than the " +
         std::to_string(kPreviewMostTicks) +
         " the dialog's preview shows: the preview will say so and its Use Range "
         "Mean buttons stay disabled, though typed readings still work. Select at most " +
         seconds + " s to take readings from ranges";
}

}  // namespace vxhost
