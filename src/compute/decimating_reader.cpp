/*
 * ReadDecimated turns the tick and point counts into a fixed-point step and the stretch into a
 * first and last block, then hands the work to one of three loops. ReadCopied locks block after
 * block itself, while ReadPicked and ReadWindowed ask one BlockCursor for single ticks, and the
 * cursor moves on when a tick lies past its locked block. Ticks must not fall from one request to
 * the next, because the cursor never goes back. A stop by the callback shortens the caller's two
 * counts.
 */
#include "compute/decimating_reader.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "host/host_calls.h"
#include "host/host_scopes.h"
#include "toolbox/fixmath.h"

namespace {

enum { kIdleValue = 15 };

// The reader's one locked block and the walk from block to block.
class BlockCursor {
 public:
  BlockCursor(SInt16 channel, bool fromRecorded, ReadStopCallback stopCallback, SInt32 userData)
      : channel_(channel), fromRecorded_(fromRecorded), stopCallback_(stopCallback), userData_(userData) {}

  // Every block is released in the family it was locked in, also when a
  // host entry throws in the middle of the read.
  void Open(SInt16 block) {
    block_ = block;
    // The lock's first argument is true for computed data, the reverse of fromRecorded_. The start
    // and length read next describe this block only and must be renewed with each lock.
    lock_.Lock(!fromRecorded_, channel_, block_);
    start_ = BlockStartTick(block_);
    length_ = StoreBlockLength(block_);
  }

  void Close() { lock_.Unlock(); }

  // Reads the sample at `tick` into *value, moving on block by block until
  // the tick falls inside the locked block or the store's last block is
  // reached (whose last sample then stands for every later tick). Answers
  // false when the stop callback asked to stop at a block change; the block
  // stays locked for the caller's Close.
  bool Read(SInt32 tick, SInt32 pointsDone, float* value) {
    // With a block of 500 ticks starting at 1000, tick 1600 gives offset 600, so the next block is
    // opened; if that starts at 1500, the offset becomes 100 and the loop ends.
    SInt32 offset = tick - start_;
    while (offset >= length_) {
      // This runs with the block still locked. Past the end of the last block it runs again for
      // each later sample, since each one finds its offset too large anew.
      HostIdleProgress(kIdleValue);
      if (stopCallback_ != nullptr && stopCallback_(pointsDone, userData_) != 0) return false;
      if (block_ == StoreLastBlock()) {
        // An empty last block gives offset -1 here, which the range check below turns into a zero
        // sample.
        offset = length_ - 1;
        break;
      }
      lock_.Unlock();
      Open(static_cast<SInt16>(block_ + 1));
      offset = tick - start_;
    }
    // Reads stay inside the locked block; a lock without data reads zeros.
    const float* samples = lock_.data();
    bool inside = samples != nullptr && offset >= 0 && offset < length_;
    *value = inside ? samples[offset] : 0.0f;
    return true;
  }

 private:
  SInt16 channel_;
  bool fromRecorded_;
  ReadStopCallback stopCallback_;
  SInt32 userData_;
  SInt16 block_ = 0;
  BlockLock lock_;
  SInt32 start_ = 0;
  SInt32 length_ = 0;
};

void ReadPicked(BlockCursor& cursor, VXSampleHandle destination, SInt32* pointCount, SInt32 startTick,
                SInt32* tickCount, Fixed step, SInt16 firstBlock) {
  cursor.Open(firstBlock);
  for (SInt32 j = 0; j < *pointCount; ++j) {
    // j is a plain integer and step is 16.16 fixed point, so the product is in whole ticks. With
    // 1000 ticks for 400 points step is 2.5, and point 4 reads startTick + 10.
    SInt32 tick = startTick + FixMul(j, step);
    float value;
    if (!cursor.Read(tick, j, &value)) {
      *pointCount = j;
      *tickCount = FixMul(j, step);
      cursor.Close();
      return;
    }
    (*destination)[j] = value;
  }
  cursor.Close();
}

void ReadWindowed(BlockCursor& cursor, VXSampleHandle destination, SInt32* pointCount, SInt32 startTick,
                  SInt32* tickCount, Fixed step, SInt16 firstBlock, SInt16 mode) {
  const SInt32 lastTick = startTick + *tickCount - 1;
  cursor.Open(firstBlock);
  for (SInt32 j = 0; j < *pointCount; ++j) {
    SInt32 tick = startTick + FixMul(j, step);
    SInt32 windowEnd = startTick + FixMul(j + 1, step);
    if (windowEnd > lastTick) windowEnd = lastTick;

    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    double sum = 0.0;
    SInt32 count = 0;
    // The body runs before the test, so a window without width still reads one sample and count is
    // at least 1 for the division. That happens with fewer ticks than points: 100 ticks for 400
    // points give step 0.25, and point 0 has both ends at startTick.
    do {
      float v;
      // A stop inside a window drops what was gathered for point j. In the pair mode the count
      // handed back is in floats, two per finished point.
      if (!cursor.Read(tick, j, &v)) {
        *pointCount = mode == kDecimateMinMaxPairs ? 2 * j : j;
        *tickCount = tick - startTick;
        cursor.Close();
        return;
      }
      // A NaN sample moves neither extreme but makes the mean NaN; a window of nothing but NaN
      // keeps the infinities it started with.
      if (v < minimum) minimum = v;
      if (v > maximum) maximum = v;
      sum += static_cast<double>(v);
      ++count;
      ++tick;
    } while (tick < windowEnd);

    switch (mode) {
      case kDecimateMean:
        (*destination)[j] = static_cast<float>(sum / count);
        break;
      case kDecimateMinimum:
        (*destination)[j] = minimum;
        break;
      case kDecimateMaximum:
        (*destination)[j] = maximum;
        break;
      case kDecimateMinMaxPairs:
        (*destination)[2 * j] = minimum;
        (*destination)[2 * j + 1] = maximum;
        break;
    }
  }
  cursor.Close();
}

void ReadCopied(VXSampleHandle destination, SInt32* pointCount, SInt16 channel, SInt32 startTick, SInt32* tickCount,
                bool fromRecorded, ReadStopCallback stopCallback, SInt32 userData, SInt16 firstBlock,
                SInt16 lastBlock) {
  SInt32 done = 0;
  // The counter is wider than SInt16 so that the loop also ends when lastBlock is 32767.
  for (SInt32 b = firstBlock; b <= lastBlock; ++b) {
    SInt16 block = static_cast<SInt16>(b);
    BlockLock lock(!fromRecorded, channel, block);
    SInt32 length = StoreBlockLength(block);
    SInt32 offset = 0;
    SInt32 count;
    if (b == firstBlock) {
      SInt32 start = BlockStartTick(block);
      // Only the first block can begin before the stretch. For startTick 1200 in a block of 500
      // ticks starting at 1000, the offset is 200 and at most 300 samples are copied.
      offset = startTick - start;
      count = length - offset;
      if (count > *pointCount) count = *pointCount;
    } else {
      count = length;
      if (done + length > *pointCount) count = *pointCount - done;
    }
    // A block without data leaves its stretch unwritten and counts as copied.
    if (lock.data() != nullptr && count > 0 && offset >= 0)
      HostCopyBytes(lock.data() + offset, *destination + done, count * static_cast<SInt32>(sizeof(float)));
    SInt32 newDone = done + (count > 0 ? count : 0);
    // Released before the idle call and the callback, so both run without a lock held by this
    // loop.
    lock.Unlock();
    HostIdleProgress(kIdleValue);
    if (stopCallback != nullptr && stopCallback(newDone, userData) != 0) {
      *pointCount = newDone;
      *tickCount = newDone;
      return;
    }
    done = newDone;
  }
}

}  // namespace

void ReadDecimated(VXSampleHandle destination, SInt32* pointCount, SInt16 channel, SInt32 startTick, SInt32* tickCount,
                   SInt16 mode, UInt8 fromRecorded, ReadStopCallback stopCallback, SInt32 userData) {
  // The sign of the mode is dropped, so -2 reads means just as 2 does.
  SInt16 m = static_cast<SInt16>(static_cast<SInt32>(std::fabs(static_cast<double>(mode))));
  SInt16 firstBlock = StoreTickToBlock(startTick);
  // The last tick belongs to the stretch, hence the -1; without it a stretch ending exactly at a
  // block's end would take in the next block.
  SInt16 lastBlock = StoreTickToBlock(startTick + *tickCount - 1);
  Fixed step = FixDiv(*tickCount, *pointCount);
  bool recorded = fromRecorded != 0;

  BlockCursor cursor(channel, recorded, stopCallback, userData);
  // With one tick per point, the mean, minimum and maximum of a point are the sample itself, so
  // those modes can share the plain copy. Pairs cannot, as they write two floats per point.
  bool sameCount = *tickCount == *pointCount;
  switch (m) {
    case kDecimatePick:
      if (sameCount)
        ReadCopied(destination, pointCount, channel, startTick, tickCount, recorded, stopCallback, userData, firstBlock,
                   lastBlock);
      else
        ReadPicked(cursor, destination, pointCount, startTick, tickCount, step, firstBlock);
      break;
    case kDecimateMean:
    case kDecimateMinimum:
    case kDecimateMaximum:
      if (sameCount)
        ReadCopied(destination, pointCount, channel, startTick, tickCount, recorded, stopCallback, userData, firstBlock,
                   lastBlock);
      else
        ReadWindowed(cursor, destination, pointCount, startTick, tickCount, step, firstBlock, m);
      break;
    case kDecimateMinMaxPairs:
      ReadWindowed(cursor, destination, pointCount, startTick, tickCount, step, firstBlock, m);
      break;
    default:
      break;
  }
}
