/*
 * Copies the chosen signal's info and cuts each block's ranges to that signal; signal must index
 * base.signals().
 */
#include "recordings/one_signal.h"

namespace vxhost {

OneSignal::OneSignal(Recording& base, size_t signal) : base_(base), signal_(signal) {
  signals_.push_back(base.signals()[signal]);
  for (const BlockInfo& b : base.blocks()) {
    BlockInfo one = b;
    one.rangeLow = {b.rangeLow[signal]};
    one.rangeHigh = {b.rangeHigh[signal]};
    blocks_.push_back(std::move(one));
  }
}

}  // namespace vxhost
